#pragma once

#include <QFile>
#include <QString>
#include <functional>

namespace qv::db {

class Connection;

// A checked backup archive of a database file. The file's bytes of one moment are copied through
// the engine (Connection::copyFileTo: one read lock that lasts only the reading) into a working
// copy of `workDir`; the copy is stored in a zip archive (the pages are encrypted: deflate gains
// nothing) while `check` judges it on a thread of its own; the archive is then read back whole
// against the copy (its CRC checked). The archive takes its path only when it reads back as the
// copy and the check said "ok": a backup is never kept unchecked, and a failure leaves an older
// archive of that name as it was.
struct BackupRequest {
    QString archive;  // the archive's path
    QString entry;    // the database's name inside it
    QString workDir;  // where the working copy is made (removed when done)
    QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner;
    // Judges the copy, on a thread of its own: "ok" when sound, else what it found (an empty text
    // when it could not judge). It must not use the source's connection unless the caller leaves
    // that connection alone until backupArchive() returns.
    std::function<QString(const QString& copyPath)> check;
    // The work done, 0 to 100, on the calling thread (also while it waits for the check);
    // returning false stops the work, and nothing is kept.
    std::function<bool(int percent)> progress;
};

struct BackupOutcome {
    enum class Failure {
        None,
        Read,      // the file could not be read
        DiskFull,  // no room for the copy or the archive (or past a file-size limit)
        Write,     // the copy or the archive could not be written
        Damaged,   // the check found the copy damaged, or could not judge it
        Stopped    // the progress asked to stop
    };
    Failure failure = Failure::None;
    QString error;    // what failed, for the log
    QString checked;  // what the check said
    bool ok() const { return failure == Failure::None; }
};

// Writes the archive of the file `source` has open (the caller's connection, used on the calling
// thread only, for the copy). Throws nothing.
BackupOutcome backupArchive(Connection& source, const BackupRequest& request);

}  // namespace qv::db
