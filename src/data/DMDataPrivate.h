#pragma once

// Helpers shared by the sources of the data module's part DMData (not for other code).

#include <QString>
#include <exception>
#include <functional>

#include "platform/db/DbError.h"
#include "platform/system/DeskLock.h"

namespace qv::db {
class Connection;
}

namespace qv::data::internal {

// Counts the database steps under way (a queued repair waits until none is).
struct Busy {
    explicit Busy(int& n) : m_n(n) { ++m_n; }
    ~Busy() { --m_n; }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;
    int& m_n;
};

// The lock this program holds on the open database file (see qv::sys::DeskLock).
qv::sys::DeskLock& deskLock();
// Every product of PRODUTO and ACADPROD with its twin in the other list.
void reconciliaProdutos(qv::db::Connection& c);
// Stays without an expected exit get one, a batch at a time (porLotes).
void completaPrevisoes(qv::db::Connection& c, const std::function<void()>& aposLote = {});

// A fill of rows any workstation could write, run over `table` a batch of row ids at a time, each
// batch in a transaction of its own committed at once and sized to last about a tenth of a second,
// the file left free a moment after each, so that another workstation's write waiting for the file
// goes through between two batches. `lote(de, ate)` fills the rows with row ids from `de` to `ate`
// that still need it: a run cut short anywhere leaves whole batches, and the next run finishes
// the rest. `aposLote` runs after each committed batch. Raises what a batch raised.
void porLotes(qv::db::Connection& c, const QString& table,
              const std::function<void(qint64 de, qint64 ate)>& lote,
              const std::function<void()>& aposLote = {});

inline QString quoteIdent(const QString& name) {
    QString q = name;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

// Logs a failed statement with its SQLite code (or the error's text).
inline void logFailure(const QString& where, const std::exception& e, const QString& sql) {
    if (const auto* db = dynamic_cast<const qv::db::DbError*>(&e))
        qWarning("%s: SQLite error %d (extended %d, %s): %s; statement: %s", qPrintable(where),
                 db->code(), db->extendedCode(), qPrintable(qv::db::DbError::kindName(db->kind())),
                 qPrintable(db->message()), qPrintable(sql.left(500)));
    else
        qWarning("%s: %s; statement: %s", qPrintable(where), e.what(), qPrintable(sql.left(500)));
}

}  // namespace qv::data::internal
