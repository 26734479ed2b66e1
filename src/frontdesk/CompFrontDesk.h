#pragma once

// Members of the operations form that belong to the front desk.
class CompFrontDesk {
public:
    CompFrontDesk() = default;
    virtual ~CompFrontDesk() = default;
};
