#include "platform/db/BackupArchive.h"

#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <QFile>
#include <QSysInfo>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <future>
#include <optional>
#include <thread>

#include "platform/archive/Zip.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/system/LockClaim.h"
#include "platform/system/Paths.h"
#include "platform/system/ScratchFile.h"
#include "platform/system/TestPoints.h"

namespace qv::db {

namespace {

// The shares of the work in the progress told: the copy, the archive written, the archive read
// back; the rest while the check ends.
constexpr int kCopied = 35;
constexpr int kWritten = 70;
constexpr int kReadBack = 95;

int between(int from, int to, double share) {
    if (share < 0) share = 0;
    if (share > 1) share = 1;
    return from + int(double(to - from) * share);
}

constexpr qint64 kPiece = 4 << 20;  // bytes read at a time
// Passes over the file without a lock before the one that holds it.
constexpr int kFreePasses = 4;
// The longest wait for the file's clock to pass its last write's stamp (see witness()).
constexpr qint64 kStampWaitMs = 2500;

qint64 steadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

[[noreturn]] void writeFailed(const QString& path, int code) {
    throw DbError(code == ENOSPC || code == EFBIG ? ErrorKind::DiskFull : ErrorKind::IO,
                  QStringLiteral("Cannot write the copy of %1: %2")
                      .arg(path, QString::fromLocal8Bit(std::strerror(code))));
}

// What the file looked like at one moment when no writer was in it: taken holding the engine's
// read lock (SHARED; a hot journal is played back by the engine as it is taken). In rollback
// journal mode a process writes the file's bytes only while it holds the EXCLUSIVE lock, which it
// cannot get while this SHARED lock is held; every write() stamps the file's modification time
// with the kernel's coarse clock. So: two witnesses equal in size, inode, modification time and
// data_version, each taken under the read lock, prove that nothing wrote the file between them
// (a commit, a page spilled and rolled back, a dead writer's journal played back) provided that a
// write after the first lock ends gets a stamp unlike the first: the lock is held until the
// coarse clock has passed the stamp (a file system stamping whole milliseconds or coarser: 2 s
// past it). A stamp the clock does not pass in time (a clock set back, a share's own clock)
// makes the witness unusable, and the image is finished under the lock.
struct Witness {
    qint64 size = -1;
    qint64 inode = -1;
    qint64 sec = 0, nsec = 0;
    QVariant version;
    bool usable = false;
    bool operator==(const Witness& o) const {
        return usable && o.usable && size == o.size && inode == o.inode && sec == o.sec &&
               nsec == o.nsec && version == o.version;
    }
};

Witness witness(Connection& c) {
    Witness w;
    std::optional<ReadTransaction> held;
    try {
        held.emplace(c, ReadTransaction::Lock::Now);
    } catch (const DbError& e) {
        if (e.kind() != ErrorKind::Busy) throw;
        return w;  // a long write: no witness (the image is finished under the lock)
    }
    ReadTransaction& read = *held;
    w.version = c.scalar(QStringLiteral("PRAGMA data_version"));
    struct stat st {};
    if (::stat(QFile::encodeName(c.path()).constData(), &st) != 0) return w;
    w.size = qint64(st.st_size);
    w.inode = qint64(st.st_ino);
    w.sec = qint64(st.st_mtim.tv_sec);
    w.nsec = qint64(st.st_mtim.tv_nsec);
    if (w.size != c.fileSize()) return w;  // another file at the path
    const bool coarse = w.nsec % 1000000 == 0;
    const qint64 began = steadyMs();
    for (;;) {
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
        const bool passed = coarse ? qint64(now.tv_sec) > w.sec + 2
                                   : (qint64(now.tv_sec) > w.sec || (qint64(now.tv_sec) == w.sec &&
                                                                     qint64(now.tv_nsec) > w.nsec));
        if (passed) {
            w.usable = true;
            break;
        }
        if (steadyMs() - began > kStampWaitMs) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    read.end();
    return w;
}

enum class Pass { Whole, Torn, Stopped };

// One pass over the file's bytes, read through the connection's own handle into `fd`; with
// `patch` only the pieces that differ from the copy are written. A file that ends early (it
// shrank while read without a lock) is a torn pass.
Pass copyPass(Connection& c, int fd, bool patch, const std::function<bool(qint64, qint64)>& tell) {
    qv::sys::testPoint("backup: pass");
    const qint64 total = c.fileSize();
    if (::ftruncate(fd, off_t(total)) != 0) writeFailed(c.path(), errno);
    QByteArray mine;
    for (qint64 at = 0; at < total; at += kPiece) {
        if (tell && !tell(at, total)) return Pass::Stopped;
        qv::sys::testPoint("backup: piece read");
        const QByteArray piece = c.readFile(at, kPiece);
        if (piece.size() < std::min(kPiece, total - at)) return Pass::Torn;
        if (patch) {
            mine.resize(piece.size());
            if (::pread(fd, mine.data(), size_t(mine.size()), off_t(at)) == mine.size() &&
                mine == piece)
                continue;
        }
        for (qint64 done = 0; done < piece.size();) {
            const ssize_t n = ::pwrite(fd, piece.constData() + done, size_t(piece.size() - done),
                                       off_t(at + done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) writeFailed(c.path(), n < 0 ? errno : ENOSPC);
            done += n;
        }
    }
    return Pass::Whole;
}

}  // namespace

bool backupAnnounced(const QString& databasePath) {
    return qv::sys::LockClaim::heldElsewhere(databasePath, kBackupClaim);
}

namespace {

constexpr int kNoteSlot = 0;
std::atomic<qint64> g_stallLimitMs{0};

// The claim's note kept by its holder: "QVB1 beat done total holder".
struct ClaimNote {
    qv::sys::LockClaim& claim;
    QString holder;
    quint64 beat = 0;
    qint64 done = 0, total = 0;
    void tell() {
        ++beat;
        claim.writeNote(kNoteSlot, QStringLiteral("QVB1 %1 %2 %3 %4")
                                       .arg(beat)
                                       .arg(done)
                                       .arg(total)
                                       .arg(holder)
                                       .toUtf8()
                                       .left(qv::sys::LockClaim::kNoteSize));
    }
};

QString thisDesk() {
    return QStringLiteral("%1 (%2)").arg(qv::sys::stationId(), QSysInfo::machineHostName());
}

}  // namespace

BackupClaimNote backupClaimNote(const QString& databasePath) {
    BackupClaimNote n;
    const QString text = QString::fromUtf8(qv::sys::LockClaim::readNote(databasePath, kNoteSlot));
    const QStringList f = text.split(QLatin1Char(' '));
    if (f.size() < 5 || f[0] != QLatin1String("QVB1")) return n;
    n.beat = f[1].toULongLong();
    n.done = f[2].toLongLong();
    n.total = f[3].toLongLong();
    n.holder = text.section(QLatin1Char(' '), 4);
    n.read = true;
    return n;
}

qint64 backupStallLimitMs() {
    if (const qint64 set = g_stallLimitMs.load(); set > 0) return set;
    static const qint64 fromEnv = qEnvironmentVariableIntValue("QUARVEL_BACKUP_STALL_MS");
    return fromEnv > 0 ? fromEnv : 60000;
}

void setBackupStallLimitMs(qint64 ms) {
    g_stallLimitMs.store(ms > 0 ? ms : 0);
}

ImageResult copyImage(Connection& c, QFileDevice& out,
                      const std::function<bool(qint64, qint64)>& progress) {
    if (c.inTransaction())
        throw DbError(ErrorKind::Busy,
                      QStringLiteral("Cannot copy the file while a transaction is open"));
    if (c.scalar(QStringLiteral("PRAGMA journal_mode"))
            .toString()
            .compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0)
        throw DbError(ErrorKind::Other,
                      QStringLiteral("A database in WAL mode is not copied as a file"));
    if (!out.flush()) throw DbError(ErrorKind::IO, out.errorString());
    const int fd = out.handle();
    // Its own announcement does not hold this connection's waits.
    struct OwnWaits {
        Connection& c;
        ~OwnWaits() { c.setWaitsForBackups(true); }
    } ownWaits{c};
    c.setWaitsForBackups(false);
    ImageResult r;
    auto synced = [&] {
        if (::fdatasync(fd) != 0) writeFailed(c.path(), errno);
        if (progress) progress(1, 1);
        return r;
    };
    // Without a lock: passes until one between two equal witnesses (nothing wrote the file while
    // it was read: its bytes are the file's at the second witness).
    Witness before = witness(c);
    for (int pass = 0; pass < kFreePasses; ++pass) {
        const Pass p = copyPass(c, fd, pass > 0, progress);
        if (p == Pass::Stopped) {
            r.stopped = true;
            return r;
        }
        ++r.passes;
        qv::sys::testPoint("backup: free pass read");
        Witness after = witness(c);
        if (p == Pass::Whole && after == before) return synced();
        before = std::move(after);
    }
    // The file kept changing: the backup is announced beside the file (other workstations wait
    // for it, told, instead of failing) and one more pass holds the read lock however long it
    // takes, comparing every piece and writing those that changed: the image of that moment.
    // Another desk's backup holding the claim is waited for; the file is never held unannounced.
    qv::sys::LockClaim announced;
    BackupClaimNote seen;
    qint64 movedMs = steadyMs();
    while (!announced.take(c.path(), kBackupClaim)) {
        if (!backupAnnounced(c.path())) {
            // The lock file cannot be written: no claim, so no held pass.
            r.putOff = true;
            return r;
        }
        r.waitedForOther = true;
        const BackupClaimNote now = backupClaimNote(c.path());
        if (r.otherHolder.isEmpty()) r.otherHolder = now.holder;
        if (now != seen) {
            seen = now;
            movedMs = steadyMs();
        } else if (steadyMs() - movedMs >= backupStallLimitMs()) {
            r.otherStalled = true;
            r.putOff = true;
            return r;
        }
        if (progress && !progress(0, 1)) {
            r.stopped = true;
            return r;
        }
        qv::sys::testPoint("backup: waits for another");
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ClaimNote note{announced, thisDesk()};
    note.total = c.fileSize();
    note.tell();
    r.announced = true;
    qv::sys::testPoint("backup: announced");
    {
        std::optional<ReadTransaction> read;
        // A writer in the middle of a long transaction is waited for, a few turns of the
        // connection's wait; past them the backup is put off.
        for (int turn = 0; !read; ++turn) {
            try {
                read.emplace(c, ReadTransaction::Lock::Now);
            } catch (const DbError& e) {
                if (e.kind() != ErrorKind::Busy || turn >= 11) {
                    if (e.kind() != ErrorKind::Busy) throw;
                    r.putOff = true;
                    return r;
                }
                note.tell();
            }
        }
        r.held = true;
        ++r.passes;
        qv::sys::testPoint("backup: held");
        const Pass p = copyPass(c, fd, true, [&](qint64 done, qint64 total) {
            note.done = done;
            note.total = total;
            note.tell();
            return !progress || progress(done, total);
        });
        read->end();
        announced.release();
        if (p == Pass::Stopped) {
            r.stopped = true;
            return r;
        }
        if (p == Pass::Torn)
            throw DbError(ErrorKind::IO, QStringLiteral("%1 ended early").arg(c.path()));
    }
    return synced();
}

BackupOutcome backupArchive(Connection& source, const BackupRequest& r) {
    using Failure = BackupOutcome::Failure;
    BackupOutcome out;
    auto fail = [&out](Failure f, const QString& why) {
        out.failure = f;
        out.error = why;
        return out;
    };
    bool stopped = false;
    auto tell = [&](int percent) {
        if (!stopped && r.progress && !r.progress(percent)) stopped = true;
        return !stopped;
    };

    qv::sys::ScratchFile copia(r.workDir, QStringLiteral("backup-"));
    if (!copia.open())
        return fail(Failure::Write, QStringLiteral("cannot make a copy in %1").arg(r.workDir));
    try {
        const ImageResult image = copyImage(source, copia.file(), [&](qint64 done, qint64 total) {
            return tell(total > 0 ? between(0, kCopied, double(done) / double(total)) : 0);
        });
        out.image = image;
        if (image.stopped) return fail(Failure::Stopped, QStringLiteral("stopped"));
        if (image.putOff)
            return fail(Failure::PutOff,
                        QStringLiteral("the file changed through every pass of its copy"));
    } catch (const DbError& e) {
        return fail(e.kind() == ErrorKind::DiskFull ? Failure::DiskFull : Failure::Read,
                    e.message());
    } catch (const std::exception& e) {
        return fail(Failure::Read, QString::fromLocal8Bit(e.what()));
    }
    const QString imagem = copia.fileName();
    qv::sys::testPoint("backup: copied");

    // The check of the copy beside the archive's writing; always waited for before the copy goes.
    std::future<QString> check = std::async(std::launch::async, [&r, imagem]() -> QString {
        try {
            return r.check ? r.check(imagem) : QString();
        } catch (const std::exception& e) {
            return QString::fromLocal8Bit(e.what());
        }
    });
    auto checked = [&]() -> QString {
        // The window stays alive while the check ends; a stop asked for now is heeded after it.
        while (check.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready)
            tell(kReadBack);
        return check.get();
    };

    bool danificado = false, unjudged = false;
    auto verify = [&](const QString& written) -> QString {
        qv::sys::testPoint("backup: archive written");
        if (!tell(kWritten)) return QStringLiteral("stopped");
        qv::archive::ZipReader reader(written);
        if (!reader.matches(r.entry, imagem, [&](qint64 done, qint64 total) {
                return tell(total > 0 ? between(kWritten, kReadBack, double(done) / double(total))
                                      : kWritten);
            }))
            return stopped ? QStringLiteral("stopped")
                           : QStringLiteral("the archive does not read back as the file: ") +
                                 reader.errorString();
        out.checked = checked();
        if (stopped) return QStringLiteral("stopped");
        if (out.checked.isEmpty()) {
            unjudged = true;
            return QStringLiteral("the copy could not be checked");
        }
        if (out.checked != QLatin1String("ok")) {
            danificado = true;
            return QStringLiteral("the database fails its check: ") + out.checked;
        }
        return {};
    };
    qv::archive::ZipWriter zip(r.archive);
    zip.setPermissions(r.permissions);
    zip.setCompressionLevel(0);
    zip.setProgress([&](double share) { return tell(between(kCopied, kWritten, share)); });
    const bool written = zip.addFile(r.entry, imagem) && zip.commit(verify);
    if (check.valid()) {
        const QString found = checked();
        if (out.checked.isEmpty()) out.checked = found;
        if (!written && !stopped && !found.isEmpty() && found != QLatin1String("ok"))
            danificado = true;
    }
    if (written) {
        tell(100);
        return out;
    }
    if (stopped) return fail(Failure::Stopped, QStringLiteral("stopped"));
    if (danificado)
        return fail(Failure::Damaged,
                    QStringLiteral("the database fails its check: ") + out.checked);
    if (unjudged) return fail(Failure::Unchecked, QStringLiteral("the copy could not be checked"));
    const int code = zip.systemError();
    return fail(code == ENOSPC || code == EFBIG ? Failure::DiskFull : Failure::Write,
                zip.errorString());
}

}  // namespace qv::db
