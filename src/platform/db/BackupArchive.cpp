#include "platform/db/BackupArchive.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <future>

#include "platform/archive/Zip.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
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
// The longest pass held under the read lock (well inside another desk's wait for a lock); a file
// that changes through every free pass and whose pass takes longer puts the backup off.
constexpr qint64 kHoldMs = 3000;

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

// One pass over the file's bytes, read through the connection's own handle into `fd`; with
// `patch` only the pieces that differ from the copy are written. False when stopped.
bool copyPass(Connection& c, int fd, bool patch, const std::function<bool(qint64, qint64)>& tell) {
    const qint64 total = c.fileSize();
    if (::ftruncate(fd, off_t(total)) != 0) writeFailed(c.path(), errno);
    QByteArray mine;
    for (qint64 at = 0; at < total; at += kPiece) {
        if (tell && !tell(at, total)) return false;
        const QByteArray piece = c.readFile(at, kPiece);
        if (piece.isEmpty())
            throw DbError(ErrorKind::IO, QStringLiteral("%1 ended early").arg(c.path()));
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
    return true;
}

}  // namespace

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
    const QString versao = QStringLiteral("PRAGMA data_version");
    ImageResult r;
    auto synced = [&] {
        if (::fdatasync(fd) != 0) writeFailed(c.path(), errno);
        if (progress) progress(1, 1);
        return r;
    };
    // Without a lock: reading data_version waits out a commit being written (and plays back a
    // hot journal), so a pass it did not see move is the file's image of one moment.
    qint64 lastPassMs = 0;
    for (int pass = 0; pass < kFreePasses; ++pass) {
        const QVariant before = c.scalar(versao);
        const qint64 began = steadyMs();
        if (!copyPass(c, fd, pass > 0, progress)) {
            r.stopped = true;
            return r;
        }
        lastPassMs = steadyMs() - began;
        ++r.passes;
        if (c.scalar(versao) == before) return synced();
    }
    // The file kept changing: one more pass holding the read lock (only the pieces that changed
    // are written), when such a pass is short; else the backup is put off.
    if (lastPassMs > kHoldMs) {
        r.putOff = true;
        return r;
    }
    {
        ReadTransaction read(c, ReadTransaction::Lock::Now);
        r.held = true;
        ++r.passes;
        const bool whole = copyPass(c, fd, true, progress);
        read.end();
        if (!whole) {
            r.stopped = true;
            return r;
        }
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

    bool danificado = false;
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
        if (out.checked != QLatin1String("ok")) {
            danificado = true;
            return QStringLiteral("the database fails its check: ") +
                   (out.checked.isEmpty() ? QStringLiteral("it could not be checked")
                                          : out.checked);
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
        if (!written && !stopped && found != QLatin1String("ok")) danificado = true;
    }
    if (written) {
        tell(100);
        return out;
    }
    if (stopped) return fail(Failure::Stopped, QStringLiteral("stopped"));
    if (danificado)
        return fail(
            Failure::Damaged,
            QStringLiteral("the database fails its check: ") +
                (out.checked.isEmpty() ? QStringLiteral("it could not be checked") : out.checked));
    const int code = zip.systemError();
    return fail(code == ENOSPC || code == EFBIG ? Failure::DiskFull : Failure::Write,
                zip.errorString());
}

}  // namespace qv::db
