#pragma once

// Members of the data module: the record rules of the registers.
class DMRegisters {
public:
    DMRegisters() = default;
    virtual ~DMRegisters() = default;
};
