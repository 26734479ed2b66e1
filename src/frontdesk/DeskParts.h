#pragma once

// The parts the front desk's sources reach most, and a column's trimmed text.

#include <QString>

#include "data/DMData.h"
#include "frontdesk/DMFrontDesk.h"
#include "platform/db/Dataset.h"
#include "windows/records/CompRecords.h"

namespace qv::frontdesk::internal {

inline DMData& dm() {
    return qv::part<DMData>();
}

inline DMFrontDesk& desk() {
    return qv::part<DMFrontDesk>();
}

inline CompRecords& records() {
    return qv::part<CompRecords>();
}

// A text column of a record, trimmed; empty when the dataset has no such field.
inline QString text(const qv::db::Dataset& ds, const QString& column) {
    const qv::db::Field* f = ds.findField(column);
    return f ? f->asString().trimmed() : QString();
}

}  // namespace qv::frontdesk::internal
