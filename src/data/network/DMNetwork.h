#pragma once

// Members of the data module: the workstation notices.
class DMNetwork {
public:
    DMNetwork() = default;
    virtual ~DMNetwork() = default;
};
