#include "platform/db/FileReplace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "platform/db/DatabaseFiles.h"
#include "platform/system/DeskLock.h"
#include "platform/system/TestPoints.h"

namespace qv::db {
namespace {

std::function<void(const QString&)> g_checkHook;

QByteArray native(const QString& path) {
    return QFile::encodeName(path);
}

QString journalOf(const QString& path) {
    return path + QStringLiteral("-journal");
}

QString systemError(int code = errno) {
    return QString::fromLocal8Bit(std::strerror(code));
}

bool moveFile(const QString& from, const QString& to) {
    return ::rename(native(from).constData(), native(to).constData()) == 0;
}

// Swaps two names at once, so that no moment leaves either without a file.
bool exchange(const QString& a, const QString& b) {
    if (qv::sys::testRefuses("exchange")) {
        errno = EINVAL;
        return false;
    }
    return ::renameat2(AT_FDCWD, native(a).constData(), AT_FDCWD, native(b).constData(),
                       RENAME_EXCHANGE) == 0;
}

// A second name of the same file.
bool hardLink(const QString& existing, const QString& name) {
    if (qv::sys::testRefuses("link")) {
        errno = EPERM;
        return false;
    }
    return ::link(native(existing).constData(), native(name).constData()) == 0;
}

bool copyDescriptor(int in, int out);

// `fresh` takes the name `target` only while no file has it, at that instant: false (errno
// EEXIST) when one has.
bool placeNew(const QString& fresh, const QString& target) {
    if (!qv::sys::testRefuses("noreplace") &&
        ::renameat2(AT_FDCWD, native(fresh).constData(), AT_FDCWD, native(target).constData(),
                    RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && !qv::sys::testRefuses("noreplace")) return false;
    // A file system without the flag: a second name, which is refused when the name is taken.
    if (hardLink(fresh, target)) {
        ::unlink(native(fresh).constData());
        return true;
    }
    if (errno == EEXIST) return false;
    // Nor links: the name made exclusively, then the new file's bytes copied into it.
    struct stat st {};
    const mode_t mode = ::stat(native(fresh).constData(), &st) == 0 ? (st.st_mode & 0666) : 0600;
    const int out =
        ::open(native(target).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (out < 0) return false;
    const int in = ::open(native(fresh).constData(), O_RDONLY | O_CLOEXEC);
    const bool ok = in >= 0 && copyDescriptor(in, out);
    const int saved = errno;
    if (in >= 0) ::close(in);
    ::close(out);
    if (!ok) {
        ::unlink(native(target).constData());
        errno = saved ? saved : EIO;
        return false;
    }
    ::unlink(native(fresh).constData());
    return true;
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

// Writes the whole of `in` (from its start) to `out`, synced; false on any failure.
bool copyDescriptor(int in, int out) {
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(in, buffer.data(), size_t(buffer.size()), at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out, buffer.constData() + done, size_t(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) return false;
            done += w;
        }
        at += n;
    }
    return ::fdatasync(out) == 0;
}

// The old file kept under `old` by a copy: through the engine while it holds the file, else (a
// file the key does not read, which no connection of this process has open) byte for byte.
bool copyOld(const QString& target, const QString& old, EngineHold* hold) {
    struct stat st {};
    const mode_t mode =
        ::stat(native(target).constData(), &st) == 0 ? (st.st_mode & 0666) : (S_IRUSR | S_IWUSR);
    const int out = ::open(native(old).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (out < 0) return false;
    bool ok = false;
    if (hold && hold->held()) {
        QFile file;
        if (file.open(out, QIODevice::WriteOnly, QFileDevice::DontCloseHandle)) {
            try {
                ok = hold->copyTo(file);
            } catch (const std::exception& e) {
                qWarning("The copy of %s: %s", qPrintable(target), e.what());
            }
        }
    } else {
        const int in = ::open(native(target).constData(), O_RDONLY | O_CLOEXEC);
        if (in >= 0) {
            ok = copyDescriptor(in, out);
            ::close(in);
        }
    }
    const int saved = errno;
    ::close(out);
    if (!ok) {
        ::unlink(native(old).constData());
        errno = saved ? saved : EIO;
    }
    return ok;
}

const char* workingTag(WorkingFile kind) {
    switch (kind) {
        case WorkingFile::New:
            return "new";
        case WorkingFile::Restore:
            return "restore";
        case WorkingFile::Move:
            return "move";
        case WorkingFile::Repair:
            return "repair";
        case WorkingFile::Old:
            return "old";
    }
    return "old";
}

// The options to open a file that exists for writing: never made, never read-only (a hot journal
// is played back), nothing attached.
OpenOptions writableExisting(OpenOptions o) {
    o.create = false;
    o.readOnly = false;
    o.attachMemory = false;
    return o;
}

}  // namespace

namespace {

// The file opened read-only with the key, its integrity check run when `integrity` is set and the
// table `requiredTable` looked for: empty when it passed, else what failed.
QString judgeDatabaseFile(const QString& path, OpenOptions options, const QString& requiredTable,
                          bool integrity) {
    options.create = false;
    options.readOnly = true;
    options.attachMemory = false;
    try {
        auto c = Connection::open(path, options);
        if (integrity) {
            const QString check = c->scalar(QStringLiteral("PRAGMA integrity_check")).toString();
            if (check != QLatin1String("ok")) return QStringLiteral("integrity check: ") + check;
        }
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

}  // namespace

QString checkDatabaseFile(const QString& path, OpenOptions options, const QString& requiredTable) {
    return judgeDatabaseFile(path, std::move(options), requiredTable, true);
}

QString openableDatabaseFile(const QString& path, OpenOptions options,
                             const QString& requiredTable) {
    return judgeDatabaseFile(path, std::move(options), requiredTable, false);
}

QStringList integrityCheck(Connection& c, const QString& schema) {
    QStringList lines;
    Statement st(c, QStringLiteral("PRAGMA %1.integrity_check").arg(schema));
    while (st.step()) lines << st.value(0).toString();
    return lines;
}

bool onlyIndexFaults(const QStringList& lines) {
    static const QRegularExpression indexLine(
        QStringLiteral("^(row \\d+ missing from index \\S+|wrong # of entries in index \\S+|"
                       "non-unique entry in index \\S+)$"));
    if (lines.isEmpty() || lines == QStringList{QStringLiteral("ok")}) return false;
    for (const QString& line : lines)
        if (!indexLine.match(line).hasMatch()) return false;
    return true;
}

bool onlyIndexFaults(const QString& path, OpenOptions options) {
    options.create = false;
    options.readOnly = true;
    options.attachMemory = false;
    try {
        auto c = Connection::open(path, options);
        return onlyIndexFaults(integrityCheck(*c));
    } catch (const std::exception&) {
        return false;
    }
}

QString mendIndexes(const QString& path, OpenOptions options, const QString& requiredTable) {
    const OpenOptions o = writableExisting(options);
    try {
        auto c = Connection::open(path, o);
        c->exec(QStringLiteral("REINDEX"));
    } catch (const std::exception& e) {
        return QStringLiteral("the indexes were not rebuilt: ") + QString::fromUtf8(e.what());
    }
    return checkDatabaseFile(path, options, requiredTable);
}

void settleJournal(const QString& path, const OpenOptions& options) {
    if (!QFileInfo::exists(journalOf(path)) || !QFileInfo::exists(path)) return;
    const OpenOptions o = writableExisting(options);
    try {
        auto c = Connection::open(path, o);
        c->scalar(QStringLiteral("SELECT count(*) FROM sqlite_master"));
    } catch (const std::exception& e) {
        qWarning("The journal of %s: %s", qPrintable(path), e.what());
    }
}

// ---------------------------------------------------------------- working files

QString workingFile(const QString& databasePath, WorkingFile kind) {
    const QFileInfo fi(realDatabasePath(databasePath));
    return fi.dir().filePath(QLatin1Char('.') + fi.fileName() + QLatin1Char('.') +
                             QLatin1String(workingTag(kind)));
}

QStringList leftoverWorkingFiles(const QString& databasePath) {
    const QFileInfo fi(realDatabasePath(databasePath));
    const QString name = QRegularExpression::escape(fi.fileName());
    // Hidden names of the program's own tags, with whatever follows them (a journal, a temporary
    // file written beside them, a number given to a second one); and the repair's earlier name.
    const QRegularExpression ours(
        QStringLiteral("^(\\.%1\\.(new|restore|move|repair|old)([.-].*)?|%1\\.repair(-journal)?)$")
            .arg(name));
    QDir dir = fi.dir();
    dir.setFilter(QDir::Files | QDir::Hidden | QDir::NoSymLinks | QDir::System);
    QStringList out;
    for (const QString& entry : dir.entryList())
        if (ours.match(entry).hasMatch()) out << dir.filePath(entry);
    return out;
}

QStringList removeLeftoverWorkingFiles(const QString& databasePath, const qv::sys::DeskLock& lock,
                                       qint64 minAgeSecs) {
    const bool alone = lock.exclusiveOn(databasePath);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QStringList removed;
    for (const QString& path : leftoverWorkingFiles(databasePath)) {
        const QFileInfo fi(path);
        // The repair's unhidden name of earlier versions goes only while no other desk can be
        // repairing; the hidden names by their age too.
        if (!alone && (!fi.fileName().startsWith(QLatin1Char('.')) ||
                       fi.lastModified().toUTC().secsTo(now) < minAgeSecs))
            continue;
        if (QFile::remove(path)) removed << path;
    }
    if (!removed.isEmpty()) syncFolder(removed.front());
    return removed;
}

// ---------------------------------------------------------------- the engine's hold

EngineHold::EngineHold(const QString& path, const OpenOptions& options) : m_path(path) {
    if (!QFileInfo(path).isFile()) {
        m_state = State::Missing;
        return;
    }
    const OpenOptions o = writableExisting(options);  // a hot journal must be played back
    try {
        m_conn = Connection::open(path, o);
        m_conn->exec(QStringLiteral("BEGIN EXCLUSIVE"));
        m_state = State::Held;
    } catch (const DbError& e) {
        m_conn.reset();
        m_error = e.message();
        m_state = e.kind() == ErrorKind::Busy ? State::Busy : State::Unreadable;
    } catch (const std::exception& e) {
        m_conn.reset();
        m_error = QString::fromUtf8(e.what());
        m_state = State::Unreadable;
    }
}

EngineHold::~EngineHold() {
    release();
}

void EngineHold::release() {
    if (!m_conn) return;
    try {
        m_conn->rollback();
    } catch (const std::exception& e) {
        qWarning("The hold of %s: %s", qPrintable(m_path), e.what());
    }
    m_conn.reset();
    if (m_state == State::Held) m_state = State::Missing;
}

bool EngineHold::copyTo(QFileDevice& out, const std::function<bool(qint64, qint64)>& progress) {
    if (!held()) throw DbError(ErrorKind::Inactive, QStringLiteral("%1 is not held").arg(m_path));
    const qint64 total = m_conn->fileSize();
    constexpr qint64 kPiece = 4 << 20;
    if (!out.flush()) throw DbError(ErrorKind::IO, out.errorString());
    const int fd = out.handle();
    qint64 done = 0;
    while (done < total) {
        if (progress && !progress(done, total)) return false;
        const QByteArray piece = m_conn->readFile(done, kPiece);
        if (piece.isEmpty())
            throw DbError(ErrorKind::IO, QStringLiteral("%1 ended early").arg(m_path));
        for (qint64 at = 0; at < piece.size();) {
            const ssize_t n = ::write(fd, piece.constData() + at, size_t(piece.size() - at));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                const int code = n < 0 ? errno : ENOSPC;
                throw DbError(code == ENOSPC || code == EFBIG ? ErrorKind::DiskFull : ErrorKind::IO,
                              QStringLiteral("Cannot write the copy of %1: %2")
                                  .arg(m_path, systemError(code)));
            }
            at += n;
        }
        done += piece.size();
    }
    if (::fdatasync(fd) != 0)
        throw DbError(errno == ENOSPC ? ErrorKind::DiskFull : ErrorKind::IO,
                      QStringLiteral("Cannot write the copy of %1").arg(m_path));
    if (progress) progress(total, total);
    return true;
}

// ---------------------------------------------------------------- replace and remove

namespace {

using Refusal = Replaced::Refusal;

Replaced refused(Refusal why, const QString& error) {
    Replaced r;
    r.refusal = why;
    r.error = error;
    return r;
}

// The terms every change of a database file runs on; `hold` is the engine's hold the caller has
// (its connection is not counted). A refusal, or nothing when they are met.
std::optional<Replaced> notAlone(const QString& target, const qv::sys::DeskLock& alone,
                                 const EngineHold* hold) {
    if (!alone.exclusiveOn(target))
        return refused(Refusal::NotAlone,
                       QStringLiteral("%1 is not held alone (the workstations' lock)").arg(target));
    int mine = openConnections(target);
    if (hold && hold->held() && realDatabasePath(hold->path()) == target) --mine;
    if (mine > 0)
        return refused(
            Refusal::OwnConnection,
            QStringLiteral("a connection of this program is still open on %1").arg(target));
    return std::nullopt;
}

// The engine's hold of `target`: the caller's, else one taken now. Nothing (and `refusal` set)
// when another program kept reading or writing it; a file the key does not read goes on without.
EngineHold* holdOf(const QString& target, const OpenOptions& options, EngineHold* given,
                   std::optional<EngineHold>& local, std::optional<Replaced>& refusal) {
    if (given && given->held()) return given;
    local.emplace(target, options);
    switch (local->state()) {
        case EngineHold::State::Held:
            return &*local;
        case EngineHold::State::Busy:
            refusal = refused(
                Refusal::InUse,
                QStringLiteral("another program is using %1: %2").arg(target, local->error()));
            return nullptr;
        default:
            qWarning("%s is not held by the engine: %s", qPrintable(target),
                     qPrintable(local->error()));
            return nullptr;
    }
}

}  // namespace

Replaced replaceDatabaseFile(const QString& given, const QString& fresh, const Replacement& how,
                             const qv::sys::DeskLock& alone, EngineHold* held) {
    const QString target = realDatabasePath(given);  // the file, not a link to it
    if (auto no = notAlone(target, alone, held)) return *no;
    if (!QFileInfo(fresh).isFile())
        return refused(Refusal::FileSystem, QStringLiteral("%1 does not exist").arg(fresh));
    const bool had = QFileInfo::exists(target);
    if (had && how.onlyIfFree)
        return refused(Refusal::Taken, QStringLiteral("%1 exists already").arg(target));
    if (had && !QFileInfo(target).isFile())
        return refused(Refusal::FileSystem, QStringLiteral("%1 is not a file").arg(target));

    std::optional<EngineHold> local;
    EngineHold* hold = nullptr;
    if (had) {
        std::optional<Replaced> busy;
        hold = holdOf(target, how.open, held, local, busy);
        if (busy) return *busy;
        // Without the engine's hold (a file the key does not read) the journal is played back if
        // it can be.
        if (!hold) settleJournal(target, how.open);
    }

    Replaced r;
    const QString old =
        freeName(how.keepOldAs.isEmpty() ? workingFile(target, WorkingFile::Old) : how.keepOldAs);
    const QString journal = journalOf(target);
    bool journalMoved = false;
    // A journal the engine did not play back (or one without its file) goes with the old file;
    // under the engine's hold no writer is in the middle of a transaction, so it is nobody's.
    if (QFileInfo::exists(journal)) {
        if (!moveFile(journal, journalOf(old)))
            return refused(Refusal::FileSystem,
                           QStringLiteral("cannot move %1 aside: %2").arg(journal, systemError()));
        journalMoved = true;
        qv::sys::testPoint("replace: journal aside");
    }
    auto journalBack = [&] {
        if (journalMoved && !moveFile(journalOf(old), journal))
            qWarning("The journal %s could not go back beside %s", qPrintable(journalOf(old)),
                     qPrintable(target));
    };

    // The old file kept under `old`, the new one in the place of the old.
    qv::sys::testPoint("replace: placing");
    bool placed = false;
    if (!had) {
        placed = placeNew(fresh, target);
    } else if (hardLink(target, old)) {
        qv::sys::testPoint("replace: old kept");
        placed = moveFile(fresh, target);
        if (!placed) ::unlink(native(old).constData());
    } else if (exchange(fresh, target)) {
        qv::sys::testPoint("replace: exchanged");
        placed = moveFile(fresh, old);
        if (!placed) exchange(fresh, target);  // back as it was
    } else if (copyOld(target, old, hold)) {
        qv::sys::testPoint("replace: old kept");
        placed = moveFile(fresh, target);
        if (!placed) ::unlink(native(old).constData());
    }
    if (!placed) {
        const int code = errno;
        journalBack();
        if (!had && code == EEXIST)
            return refused(Refusal::Taken, QStringLiteral("%1 appeared meanwhile").arg(target));
        return refused(Refusal::FileSystem, QStringLiteral("cannot put %1 in the place of %2: %3")
                                                .arg(fresh, target, systemError(code)));
    }
    syncFolder(target);
    qv::sys::testPoint("replace: placed");

    if (g_checkHook) g_checkHook(target);
    const QString why = how.checkedAlready
                            ? openableDatabaseFile(target, how.open, how.requiredTable)
                            : checkDatabaseFile(target, how.open, how.requiredTable);
    if (!why.isEmpty()) {
        r.refusal = Refusal::CheckFailed;
        r.error = QStringLiteral("the new %1 fails its check in place: %2").arg(target, why);
        // The old file back as it was (the new one goes with the rename), with its journal.
        if (had ? !moveFile(old, target) : !QFile::remove(target))
            qWarning("The old %s could not be put back: %s", qPrintable(target),
                     std::strerror(errno));
        journalBack();
        syncFolder(target);
        return r;
    }
    qv::sys::testPoint("replace: checked");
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
                            const qv::sys::DeskLock& alone, EngineHold* held) {
    const QString target = realDatabasePath(given);
    if (auto no = notAlone(target, alone, held)) return *no;
    std::optional<EngineHold> local;
    std::optional<Replaced> busy;
    EngineHold* hold =
        QFileInfo::exists(target) ? holdOf(target, options, held, local, busy) : nullptr;
    if (busy) return *busy;
    if (!hold) settleJournal(target, options);
    if (QFileInfo::exists(target) && !QFile::remove(target))
        return refused(Refusal::FileSystem,
                       QStringLiteral("cannot delete %1: %2").arg(target, systemError()));
    qv::sys::testPoint("remove: file gone");
    for (const QString& companion : companionFiles(target))
        if (companion != qv::sys::DeskLock::lockPath(target)) QFile::remove(companion);
    syncFolder(target);
    Replaced r;
    r.done = true;
    return r;
}

void setReplaceCheckHook(std::function<void(const QString&)> hook) {
    g_checkHook = std::move(hook);
}

}  // namespace qv::db
