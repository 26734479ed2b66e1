#pragma once

// Members of the operations form: the register actions and lookup buttons.
class CompRegisters {
public:
    CompRegisters() = default;
    virtual ~CompRegisters() = default;
};
