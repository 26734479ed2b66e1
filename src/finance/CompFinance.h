#pragma once

// Members of the operations form that belong to billing and stock.
class CompFinance {
public:
    CompFinance() = default;
    virtual ~CompFinance() = default;
};
