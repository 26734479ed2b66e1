#include "platform/db/BackupArchive.h"

#include <cerrno>
#include <chrono>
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

}  // namespace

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
        const bool whole = source.copyFileTo(copia.file(), [&](qint64 done, qint64 total) {
            return tell(total > 0 ? between(0, kCopied, double(done) / double(total)) : 0);
        });
        if (!whole) return fail(Failure::Stopped, QStringLiteral("stopped"));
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
