#pragma once

// Members of the operations form that belong to the reports.
class CompReports {
public:
    CompReports() = default;
    virtual ~CompReports() = default;
};
