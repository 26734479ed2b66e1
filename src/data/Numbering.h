#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "data/schema/Schema.h"

namespace qv::db {
class Connection;
}

// The numbers of the numbered columns: the registers' codes, the stays' and reservations' codes,
// the consumption lines and calls, the stock movements. The next number is one above the highest
// the column ever gave out: the larger of the column's highest all-digit code (one probe of the
// partial index on its numeric value), the highest number another table still refers to, and the
// column's counter (QV_NUMERACAO), which the transaction writing a row that took a number moves
// up with it. A number whose row was deleted is never given again; a file without counters
// numbers on from its highest code.
namespace qv::numbering {

inline constexpr const char* kCounters = "QV_NUMERACAO";

struct Column {
    QString table;
    QString column;
};

// The registers' numbered keys (their rows in data/registers/Registers.cpp).
QList<Column> registerColumns();
// The indexes of the next code of those keys that the schema's own list
// (quarvel::schema::indexDefs) does not name; the schema step adds both lists.
QList<quarvel::schema::IndexDef> registerIndexes();
// The statements the numbering of table.column runs, for a look at their plans.
QStringList statements(const QString& table, const QString& column);

// The next number of table.column, nothing written. Names must be plain identifiers (the caller
// checks them). Throws qv::db::DbError (Conversion) when the highest number cannot grow.
qint64 next(qv::db::Connection& c, const QString& table, const QString& column);
// The counter of table.column moves up to `used` (never down), in the caller's transaction.
// Nothing happens on a file without the counters' table.
void keep(qv::db::Connection& c, const QString& table, const QString& column, qint64 used);
// next and keep: the number is the caller's, in its transaction.
qint64 take(qv::db::Connection& c, const QString& table, const QString& column);

}  // namespace qv::numbering
