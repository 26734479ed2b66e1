#pragma once

#include <QString>
#include <QStringList>

// The database files of this process: the ones a connection has open and the ones the program
// names as its database, with their companions (the rollback journal, the WAL and its index, the
// workstations' lock file). Any other descriptor of such a file, opened and closed in this
// process, would drop the locks SQLite holds on it, and a file written over it would destroy it:
// code outside the engine asks here before it reads or writes a path it was given.
namespace qv::db {

// The rollback journal, the WAL, the WAL index and the lock file of a database file.
QStringList companionFiles(const QString& databasePath);

// The program names `path` as its database file (opened or not): it stays guarded until
// another name replaces it. Connections register their files themselves while they are open.
void nameDatabaseFile(const QString& path);

// True when `path`, however it is spelled (relative, "..", a symbolic link of it or of a folder on
// the way, a hard link), is a guarded database file or one of its companions (the files of
// `alsoThese` counted as guarded too).
bool isDatabaseFile(const QString& path, const QStringList& alsoThese = {});

// The file a database path reaches: links followed, when it exists.
QString realDatabasePath(const QString& path);

// The connections of this process open on that file.
int openConnections(const QString& databasePath);

namespace internal {
void connectionOpened(const QString& path);
void connectionClosed(const QString& path);
}  // namespace internal

}  // namespace qv::db
