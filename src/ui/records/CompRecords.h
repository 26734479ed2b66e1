#pragma once

// Members of the operations form: the lookup and record windows.
class CompRecords {
public:
    CompRecords() = default;
    virtual ~CompRecords() = default;
};
