#pragma once

// Members of the data module that belong to billing and stock.
class DMFinance {
public:
    DMFinance() = default;
    virtual ~DMFinance() = default;
};
