#pragma once

#include <QString>
#include <functional>

#include "platform/db/Connection.h"

namespace qv::sys {
class DeskLock;
}

// What replaces or removes a database file runs alone: this process holds the workstations' lock
// of the file exclusively (no other program has it open) and has no connection of its own open on
// it. The engine plays a hot journal of the old file back into it first, and a journal that
// stays goes with the old file wherever the old file goes, never beside another file.
namespace qv::db {

// "" when `path` opens with the key of `options` and passes the engine's integrity check (and
// holds `requiredTable` when one is named); else why not.
QString checkDatabaseFile(const QString& path, OpenOptions options,
                          const QString& requiredTable = {});

// Has the engine open the file, so that a hot journal beside it is played back into it. Nothing
// happens without a journal; a file the key does not read has its journal played back all the
// same (that comes before any page is read).
void settleJournal(const QString& path, const OpenOptions& options);

struct Replacement {
    OpenOptions open;       // the key the new file must open with
    QString requiredTable;  // a table the new file must hold ("" : none)
    QString keepOldAs;      // where the old file stays ("" : deleted once the new one passed)
};

struct Replaced {
    bool done = false;
    QString error;   // why not, for the log
    QString keptAs;  // where the old file stayed, when it was kept
};

// Puts `fresh` (a file beside `target`, on the same file system) in the place of `target` (the
// file a link names, not the link) and checks it there before the old file goes; a failure puts
// the old file back as it was.
// Refused unless `alone` holds the lock of `target` exclusively and no connection of this
// process is open on it.
Replaced replaceDatabaseFile(const QString& target, const QString& fresh, const Replacement& how,
                             const qv::sys::DeskLock& alone);

// Deletes a database file with its journal (never its lock file), on the same terms.
Replaced removeDatabaseFile(const QString& target, const OpenOptions& options,
                            const qv::sys::DeskLock& alone);

// For tests: runs once the new file is in place, before it is checked there.
void setReplaceCheckHook(std::function<void(const QString& target)> hook);

}  // namespace qv::db
