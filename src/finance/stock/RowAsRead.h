#pragma once

#include <QString>

namespace qv::db {
class Connection;
class Dataset;
}  // namespace qv::db

// What the save of an edited row that moves money or stock rests on: the row its edit began
// from, as the window read it. The stock movements and the front desk's charge lines read it
// again inside their save's transaction, before anything is written, so that a row another
// workstation changed or deleted meanwhile is refused whether or not the user changed a value
// (a save that changes nothing still moves the line's exit and the stay's totals).
namespace qv::finance {

enum class RowNow {
    AsRead,   // a row with the key as read holds every value as read (or the record is new)
    Changed,  // the key is there with other values
    Gone,     // no row holds the key as read
};

// The current record of `ds` (a table's dataset) against `table` on `c`: the rows whose
// `keyColumn` holds the record's value as read, compared column by column with the values as
// read. A record being inserted is AsRead.
RowNow rowNow(qv::db::Connection& c, const qv::db::Dataset& ds, const QString& table,
              const QString& keyColumn);

// The same as a refusal: a row changed or deleted meanwhile raises RecordChanged (naming the
// first field whose value changed, with its label) or RecordDeleted named after the dataset,
// which the error handler tells the user as a record changed or deleted at another workstation.
// The caller rolls its transaction back.
void requireRowAsRead(qv::db::Connection& c, const qv::db::Dataset& ds, const QString& table,
                      const QString& keyColumn);

}  // namespace qv::finance
