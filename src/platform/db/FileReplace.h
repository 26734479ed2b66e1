#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "platform/db/Connection.h"

class QFileDevice;

namespace qv::sys {
class DeskLock;
}

// What replaces or removes a database file runs alone: this process holds the workstations' lock
// of the file exclusively (no other workstation has it open), holds the engine's own exclusive
// lock of the file across the change (no other program is in the middle of a read or a write),
// and has no other connection of its own open on it. A hot journal of the old file is played back
// into it first, and a journal that stays goes with the old file wherever the old file goes, never
// beside another file. The path never stands empty: the old file is kept under its other name
// before the new one takes the path in one rename.
namespace qv::db {

// "" when `path` opens with the key of `options` and passes the engine's integrity check (and
// holds `requiredTable` when one is named); else why not.
QString checkDatabaseFile(const QString& path, OpenOptions options,
                          const QString& requiredTable = {});

// "" when `path` opens with the key of `options` (and holds `requiredTable` when one is named),
// without a check of its pages; else why not.
QString openableDatabaseFile(const QString& path, OpenOptions options,
                             const QString& requiredTable = {});

// Every line of the engine's integrity check of `schema` ("ok" alone when it passes).
QStringList integrityCheck(Connection& c, const QString& schema = QStringLiteral("main"));
// True when the check's lines name only indexes that do not match their tables (an entry
// missing, one too many, a unique index with a duplicate): the rows are whole, and rebuilding the
// indexes from them mends the file.
bool onlyIndexFaults(const QStringList& lines);
// Whether the file at `path` fails its integrity check only in its indexes.
bool onlyIndexFaults(const QString& path, OpenOptions options);
// Rebuilds every index of the file at `path` from its table (REINDEX), then checks the file as
// checkDatabaseFile does: "" when it passes.
QString mendIndexes(const QString& path, OpenOptions options, const QString& requiredTable = {});

// Has the engine open the file, so that a hot journal beside it is played back into it. Nothing
// happens without a journal; a file the key does not read has its journal played back all the
// same (that comes before any page is read).
void settleJournal(const QString& path, const OpenOptions& options);

// The working files of the program beside a database file "X": hidden, named after it, each
// made and removed while its maker holds the workstations' lock of X exclusively.
enum class WorkingFile {
    New,      // ".X.new": a new database made whole before it takes the path
    Restore,  // ".X.restore": a backup's database taken out of its archive
    Move,     // ".X.move": the copy a move makes beside its new place
    Repair,   // ".X.repair": the file a repair rebuilds
    Old,      // ".X.old": the file replaced, until the new one passed its check in place
};
QString workingFile(const QString& databasePath, WorkingFile kind);

// The working files a killed run left beside `databasePath`, with their journals and the
// temporary files written beside them (and "X.repair" of earlier versions): only names the
// program gives, never a file the user named.
QStringList leftoverWorkingFiles(const QString& databasePath);
// Removes them: every one while `lock` holds the file's lock exclusively, else (other
// workstations have the file open) the hidden ones unchanged for `minAgeSecs` seconds, never
// "X.repair" of earlier versions. The names removed.
QStringList removeLeftoverWorkingFiles(const QString& databasePath, const qv::sys::DeskLock& lock,
                                       qint64 minAgeSecs);

// The engine's own exclusive lock of a database file (BEGIN EXCLUSIVE on a connection of its
// own, keyed as the file is), taken at construction within the connection's busy timeout: while
// it is held no other program, workstation or not, reads or writes the file, and no writer is in
// the middle of a transaction. A hot journal is played back as it is taken.
class EngineHold {
public:
    enum class State {
        Held,
        Busy,        // another program went on reading or writing the file
        Unreadable,  // the file does not open with the key (damaged, another key, not a database)
        Missing,
    };
    EngineHold(const QString& path, const OpenOptions& options);
    ~EngineHold();  // the transaction ends (it wrote nothing)
    EngineHold(const EngineHold&) = delete;
    EngineHold& operator=(const EngineHold&) = delete;

    State state() const { return m_state; }
    bool held() const { return m_state == State::Held; }
    QString error() const { return m_error; }
    QString path() const { return m_path; }
    // The file's bytes, one moment's image while the hold lasts, written to `out` from its
    // position and synced. `progress` gets the bytes done and the total and stops the copy by
    // returning false. Throws DbError (DiskFull when `out` has no room).
    bool copyTo(QFileDevice& out, const std::function<bool(qint64, qint64)>& progress = {});
    void release();

private:
    QString m_path;
    std::unique_ptr<Connection> m_conn;
    State m_state = State::Missing;
    QString m_error;
};

struct Replacement {
    OpenOptions open;       // the key the new file must open with
    QString requiredTable;  // a table the new file must hold ("" : none)
    QString keepOldAs;      // where the old file stays ("" : deleted once the new one passed)
    // A new file: the path is taken only while no file has it at that instant (a no-replace
    // rename, a link, an exclusive create); a file found there is never replaced (Refusal::Taken).
    bool onlyIfFree = false;
    // The new file's bytes passed the integrity check already (the rename moves those bytes): in
    // place it is opened with the key and its required table looked for, not checked again.
    bool checkedAlready = false;
};

struct Replaced {
    // Why it was not done, for the message the user is told.
    enum class Refusal {
        None,
        NotAlone,       // another workstation holds the workstations' lock
        OwnConnection,  // a connection of this program is still open on the file
        InUse,          // another program went on reading or writing the file
        FileSystem,     // a file could not be made, kept or renamed
        CheckFailed,    // the new file failed its check in place (the old one is back)
        Taken,          // onlyIfFree, and a file had the path: that file is left as it is
    };
    bool done = false;
    Refusal refusal = Refusal::None;
    QString error;   // why not, for the log
    QString keptAs;  // where the old file stayed, when it was kept
};

// Puts `fresh` (a file beside `target`, on the same file system) in the place of `target` (the
// file a link names, not the link) and checks it there before the old file goes; a failure puts
// the old file back as it was. The old file is kept first under its other name (a hard link;
// where the file system refuses one, an exchange of the two names; else a copy), then the new one
// takes the path in one rename. A target that does not exist yet is taken only while still free.
// Refused unless `alone` holds the lock of `target` exclusively; the engine's exclusive lock of
// the old file is taken and held across the change (or `held`, when the caller holds it already,
// is used), and no other connection of this process may be open on it.
Replaced replaceDatabaseFile(const QString& target, const QString& fresh, const Replacement& how,
                             const qv::sys::DeskLock& alone, EngineHold* held = nullptr);

// Deletes a database file with its journal (never its lock file), on the same terms.
Replaced removeDatabaseFile(const QString& target, const OpenOptions& options,
                            const qv::sys::DeskLock& alone, EngineHold* held = nullptr);

// For tests: runs once the new file is in place, before it is checked there.
void setReplaceCheckHook(std::function<void(const QString& target)> hook);

}  // namespace qv::db
