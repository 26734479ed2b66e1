#pragma once

#include <QFile>
#include <QFileDevice>
#include <QString>
#include <functional>

namespace qv::db {

class Connection;

// A checked backup archive of a database file. The file's bytes of one moment are copied through
// the engine (copyImage: no lock for the whole copy) into a working copy of `workDir`; the copy is
// stored in a zip archive (the pages are encrypted: deflate gains nothing) while `check` judges it
// on a thread of its own; the archive is then read back whole against the copy (its CRC checked).
// The archive takes its path only when it reads back as the copy and the check said "ok": a backup
// is never kept unchecked, and a failure leaves an older archive of that name as it was.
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

// How the image of the file was taken.
struct ImageResult {
    int passes = 0;          // passes over the file
    bool held = false;       // the last pass held the read lock
    bool announced = false;  // the held pass was announced beside the file (its claim taken)
    bool putOff = false;     // the held pass could not get the read lock (a long write held it)
    bool stopped = false;
    // Another desk's backup held the claim: this one waited for its end (waitedForOther) or, the
    // other showing no progress within backupStallLimitMs(), put its copy off (putOff too).
    bool waitedForOther = false;
    bool otherStalled = false;
    QString otherHolder;  // the desk whose backup held the claim
};

// The claim (qv::sys::LockClaim) a backup takes beside the file while a pass of its copy holds
// the file's read lock: another workstation's wait for the file goes on while it is held.
inline constexpr qint64 kBackupClaim = qint64(1) << 41;
// True while a backup of another process (or another claim of this one) announced holds it.
bool backupAnnounced(const QString& databasePath);

// What the holder of the backup's claim says beside the file while it holds it: a beat it moves
// at every piece of its held pass (and every turn of its wait for the read lock), the bytes done
// and the total, and the desk that copies ("station (host)"). Empty when no note was read.
struct BackupClaimNote {
    quint64 beat = 0;
    qint64 done = 0, total = 0;
    QString holder;
    bool read = false;
    int percent() const { return total > 0 ? int(done * 100 / total) : 0; }
    bool operator==(const BackupClaimNote&) const = default;
};
BackupClaimNote backupClaimNote(const QString& databasePath);

// How long a claim whose note does not move ends the others' waits for it: their statement
// refused (ErrorKind::Busy naming the holder, DbError::holder), another backup's wait for the
// claim put off. 60 s; QUARVEL_BACKUP_STALL_MS or the setter change it (tests).
qint64 backupStallLimitMs();
void setBackupStallLimitMs(qint64 ms);  // 0 or less: the default again

// The file `c` has open written into `out` (from its start, through its descriptor, synced) as
// its bytes of one moment: passes over its bytes through the connection's own handle without a
// lock, each after the first writing only the pieces that changed, until one between two equal
// witnesses (size, inode, modification time and data_version, each read under the read lock:
// nothing wrote the file meanwhile, not even a transaction rolled back); when the file changes
// through every such pass, the backup is announced (kBackupClaim) and a last pass holds the read
// lock however long it takes, comparing every piece, its note (backupClaimNote) moved at each
// piece. When another backup holds the claim, its end is waited for (told through `progress` as
// no progress), then the claim is taken; a claim whose note stands still past
// backupStallLimitMs() puts this copy off. `progress` gets the bytes done and the
// total, and stops the copy by returning false. Throws DbError (DiskFull, IO, Busy inside a
// transaction).
ImageResult copyImage(Connection& c, QFileDevice& out,
                      const std::function<bool(qint64, qint64)>& progress = {});

struct BackupOutcome {
    enum class Failure {
        None,
        Read,       // the file could not be read
        DiskFull,   // no room for the copy or the archive (or past a file-size limit)
        Write,      // the copy or the archive could not be written
        Damaged,    // the check found the copy damaged
        Unchecked,  // the check could not judge the copy (it said nothing)
        Stopped,    // the progress asked to stop
        PutOff      // the file kept changing and a write held it past the held pass's wait
    };
    Failure failure = Failure::None;
    QString error;    // what failed, for the log
    QString checked;  // what the check said
    ImageResult image;
    bool ok() const { return failure == Failure::None; }
};

// Writes the archive of the file `source` has open (the caller's connection, used on the calling
// thread only, for the copy). Throws nothing.
BackupOutcome backupArchive(Connection& source, const BackupRequest& request);

}  // namespace qv::db
