#pragma once

// Members of the data module that belong to the front desk.
class DMFrontDesk {
public:
    DMFrontDesk() = default;
    virtual ~DMFrontDesk() = default;
};
