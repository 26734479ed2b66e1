#include "platform/db/FileReplace.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/db/DatabaseFiles.h"
#include "platform/system/DeskLock.h"

namespace qv::db {
namespace {

std::function<void(const QString&)> g_checkHook;

QByteArray native(const QString& path) {
    return QFile::encodeName(path);
}

QString journalOf(const QString& path) {
    return path + QStringLiteral("-journal");
}

bool moveFile(const QString& from, const QString& to) {
    return ::rename(native(from).constData(), native(to).constData()) == 0;
}

// Swaps two names at once, so that no moment leaves the target without a file; false where the
// file system cannot (the caller then renames in two steps).
bool exchange(const QString& a, const QString& b) {
    return ::renameat2(AT_FDCWD, native(a).constData(), AT_FDCWD, native(b).constData(),
                       RENAME_EXCHANGE) == 0;
}

void syncFolder(const QString& path) {
    const int fd = ::open(native(QFileInfo(path).absolutePath()).constData(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

QString freeName(const QString& base) {
    QString name = base;
    for (int n = 1; QFileInfo::exists(name) || QFileInfo::exists(journalOf(name)); ++n)
        name = base + QLatin1Char('.') + QString::number(n);
    return name;
}

QString notAlone(const QString& target, const qv::sys::DeskLock& alone) {
    if (!alone.exclusiveOn(target))
        return QStringLiteral("%1 is not held alone (the workstations' lock)").arg(target);
    if (openConnections(target) > 0)
        return QStringLiteral("a connection of this program is still open on %1").arg(target);
    return {};
}

}  // namespace

QString checkDatabaseFile(const QString& path, OpenOptions options, const QString& requiredTable) {
    options.create = false;
    options.readOnly = true;
    options.attachMemory = false;
    try {
        auto c = Connection::open(path, options);
        const QString check = c->scalar(QStringLiteral("PRAGMA integrity_check")).toString();
        if (check != QLatin1String("ok")) return QStringLiteral("integrity check: ") + check;
        if (!requiredTable.isEmpty() &&
            c->scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' "
                                     "AND upper(name) = upper(?)"),
                      {requiredTable})
                    .toInt() != 1)
            return QStringLiteral("no table %1").arg(requiredTable);
        return {};
    } catch (const std::exception& e) {
        return QStringLiteral("cannot be opened: ") + QString::fromUtf8(e.what());
    }
}

void settleJournal(const QString& path, const OpenOptions& options) {
    if (!QFileInfo::exists(journalOf(path)) || !QFileInfo::exists(path)) return;
    OpenOptions o = options;
    o.create = false;
    o.readOnly = false;
    o.attachMemory = false;
    try {
        auto c = Connection::open(path, o);
        c->scalar(QStringLiteral("SELECT count(*) FROM sqlite_master"));
    } catch (const std::exception& e) {
        qWarning("The journal of %s: %s", qPrintable(path), e.what());
    }
}

Replaced replaceDatabaseFile(const QString& given, const QString& fresh, const Replacement& how,
                             const qv::sys::DeskLock& alone) {
    Replaced r;
    const QString target = realDatabasePath(given);  // the file, not a link to it
    if (r.error = notAlone(target, alone); !r.error.isEmpty()) return r;
    if (!QFileInfo(fresh).isFile()) {
        r.error = QStringLiteral("%1 does not exist").arg(fresh);
        return r;
    }
    const bool had = QFileInfo::exists(target);
    if (had && !QFileInfo(target).isFile()) {
        r.error = QStringLiteral("%1 is not a file").arg(target);
        return r;
    }
    const QString old =
        freeName(how.keepOldAs.isEmpty() ? target + QStringLiteral(".old") : how.keepOldAs);
    const QString journal = journalOf(target);
    bool journalMoved = false;
    if (had) settleJournal(target, how.open);
    // A journal the engine did not play back (or one without its file) goes with the old file.
    if (QFileInfo::exists(journal)) {
        if (!moveFile(journal, journalOf(old))) {
            r.error = QStringLiteral("cannot move %1 aside: %2")
                          .arg(journal, QString::fromLocal8Bit(std::strerror(errno)));
            return r;
        }
        journalMoved = true;
    }
    auto journalBack = [&] {
        if (journalMoved && !moveFile(journalOf(old), journal))
            qWarning("The journal %s could not go back beside %s", qPrintable(journalOf(old)),
                     qPrintable(target));
    };

    // The new file in place; the old one under `old`.
    bool placed = false;
    if (!had) {
        placed = ::renameat2(AT_FDCWD, native(fresh).constData(), AT_FDCWD,
                             native(target).constData(), RENAME_NOREPLACE) == 0 ||
                 (errno == EINVAL && moveFile(fresh, target));
    } else if (exchange(fresh, target)) {
        placed = moveFile(fresh, old);
        if (!placed) exchange(fresh, target);  // back as it was
    } else if (moveFile(target, old)) {
        placed = moveFile(fresh, target);
        if (!placed) moveFile(old, target);
    }
    if (!placed) {
        r.error = QStringLiteral("cannot put %1 in the place of %2: %3")
                      .arg(fresh, target, QString::fromLocal8Bit(std::strerror(errno)));
        journalBack();
        return r;
    }
    syncFolder(target);

    if (g_checkHook) g_checkHook(target);
    const QString why = checkDatabaseFile(target, how.open, how.requiredTable);
    if (!why.isEmpty()) {
        r.error = QStringLiteral("the new %1 fails its check in place: %2").arg(target, why);
        // The old file back as it was (the new one goes with the rename), with its journal.
        if (had ? !moveFile(old, target) : !QFile::remove(target))
            qWarning("The old %s could not be put back: %s", qPrintable(target),
                     std::strerror(errno));
        journalBack();
        syncFolder(target);
        return r;
    }
    if (how.keepOldAs.isEmpty()) {
        QFile::remove(journalOf(old));
        QFile::remove(old);
        syncFolder(target);
    } else if (had) {
        r.keptAs = old;
    }
    r.done = true;
    return r;
}

Replaced removeDatabaseFile(const QString& given, const OpenOptions& options,
                            const qv::sys::DeskLock& alone) {
    Replaced r;
    const QString target = realDatabasePath(given);
    if (r.error = notAlone(target, alone); !r.error.isEmpty()) return r;
    settleJournal(target, options);
    if (QFileInfo::exists(target) && !QFile::remove(target)) {
        r.error = QStringLiteral("cannot delete %1").arg(target);
        return r;
    }
    for (const QString& companion : companionFiles(target))
        if (companion != qv::sys::DeskLock::lockPath(target)) QFile::remove(companion);
    syncFolder(target);
    r.done = true;
    return r;
}

void setReplaceCheckHook(std::function<void(const QString&)> hook) {
    g_checkHook = std::move(hook);
}

}  // namespace qv::db
