#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "data/Cascade.h"
#include "platform/db/Connection.h"
#include "platform/system/LockClaim.h"

namespace qv::db {
class Dataset;
}  // namespace qv::db

// The runs of the menu import. An import writes in short transactions, so that the other
// workstations save and read between them; every row it writes is marked in the file, in the
// transaction that writes it, with its run (QV_IMPORTADOS: run, the row's number among the data
// rows, its rowid and a signature of its values), and the run (QV_IMPORTACAO) is claimed by the
// process that carries it (qv::sys::LockClaim on the run's number). A run that ends unfinished
// (cancelled, failed, its process killed) is undone: its marked rows are removed through their
// table's own delete rules, also in short transactions; a row another workstation used since
// (a row pointing at it, a save of its stay, a change of its twin) is kept. A run no process
// claims any more is undone by the next workstation that looks (its start, or its next import).
namespace qv::gridexport::runs {

inline constexpr const char* kRuns = "QV_IMPORTACAO";
inline constexpr const char* kMarks = "QV_IMPORTADOS";
// The work of one transaction, in milliseconds, and the least pause after it, long enough for
// another workstation waiting for the file (it tries again every few milliseconds) to take it.
inline constexpr int kShareMs = 250;
inline constexpr int kPauseMs = 10;

// The file left to the other workstations for a moment after a transaction that took `shareMs`:
// a tenth of that, at least kPauseMs and at most 100 ms (on a busy machine a waiting desk is slow
// to run again, as the share itself was).
void pause(qint64 shareMs = 0);
// BEGIN IMMEDIATE into `t`, tried again (three tries in all) while another workstation's write
// runs out the wait; throws what the last try met.
void begin(std::optional<qv::db::Transaction>& t, qv::db::Connection& conn);

// The table a dataset writes (empty when it writes none).
QString tableOf(const qv::db::Dataset& table);

// What ties a row of a table to the rest of the file: the references between the tables that the
// file's shape holds, by the row's side (the rows that point at it, and the stays it points at).
struct Ties {
    QList<qv::data::Reference> dependents, stays;
    QStringList twins;  // the statements of the rows its rules take along (by the row's rowid)
    // The rows of other tables that point at a twin (a product's supplier, composition, price
    // list and warranty rows; a guarantee or billing record naming a guest's client record):
    // each statement reads their rowids by the rowid of the imported row.
    QStringList twinDependents;
};

// A run of this process, claimed while the object lives or until release().
class Run {
public:
    // Its record written and committed, and claimed. Throws DbError (the file; Busy when the
    // claim cannot be taken).
    Run(qv::db::Connection& conn, const QString& table);
    qint64 id() const { return m_id; }
    // Inside the transaction that wrote it: the current record of `table` (just posted) marked
    // as the data row `line`. Throws when the row is not found in the file.
    void mark(qv::db::Dataset& table, int line);
    // Inside the transaction that writes its last rows: the run finished, its rows kept.
    void finish();
    // After finish() committed: the marks and the record dropped, a share at a time (what a
    // failure leaves, the next look drops). False when that failed.
    bool clear();
    // The claim given up: unfinished, the run is then undone by the next workstation that looks.
    void release() { m_claim.release(); }

private:
    qv::db::Connection& m_conn;
    QString m_table;
    qint64 m_id = 0;
    QString m_keySql;  // the rowid of the row of a primary key
    QStringList m_keyColumns;
    qv::sys::LockClaim m_claim;
    std::shared_ptr<Ties> m_ties;
};

// What undoing a run did.
struct Undo {
    int removed = 0;
    int kept = 0;           // changed by another workstation meanwhile, or refused by the table's
                            // delete rules (a row another workstation uses): kept, logged
    int keptPointedAt = 0;  // of those, the rows another row (or one pointing at its twin) names
    bool finished = false;  // false: stopped by a failure of the file, the run left as it is
    QString error;          // that failure, as the user is told it
};
using UndoProgress = std::function<void(int done, int total)>;

// Removes the run's rows (the caller holds its claim, and `table` is the dataset of the run's
// table) through the table's delete rules, newest first, each in a savepoint and a short
// transaction with its notices, the dialog host collecting: a row whose values changed since it
// was written, or that its rules refuse to delete, is kept and told in `log` ("Linha N: ...").
// The run's record goes with its last mark. The dataset's filter comes back at the end.
Undo undo(qv::db::Connection& conn, qv::db::Dataset& table, qint64 run, QStringList& log,
          const UndoProgress& progress = {});
// The marks and the record of a finished run dropped (the caller holds its claim).
bool clearFinished(qv::db::Connection& conn, qint64 run);

// A run of the file, as read.
struct Pending {
    qint64 id = 0;
    QString table;
    bool finished = false;
};
std::vector<Pending> pending(qv::db::Connection& conn);
// The run as it stands now (for a claim just taken); false when it is gone.
bool reread(qv::db::Connection& conn, Pending& run);

}  // namespace qv::gridexport::runs
