#pragma once

// Members of the operations form: the workstation notices and the worker thread.
class CompNetwork {
public:
    CompNetwork() = default;
    virtual ~CompNetwork() = default;
};
