#pragma once

// Members of the data module that belong to the reports.
class DMReports {
public:
    DMReports() = default;
    virtual ~DMReports() = default;
};
