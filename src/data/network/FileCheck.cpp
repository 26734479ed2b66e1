#include "data/network/FileCheck.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "data/network/Notices.h"
#include "data/schema/Schema.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/FileReplace.h"
#include "platform/system/Clock.h"
#include "platform/system/Events.h"
#include "platform/system/LockClaim.h"

namespace qv::notices {

namespace {

const QString kItem = QStringLiteral("ARQUIVO");

QString table() {
    return QString::fromLatin1(quarvel::schema::kFileCheck);
}

QDateTime moment(const QVariant& text) {
    return QDateTime::fromString(text.toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

struct Row {
    bool found = false;
    QString station;
    QDateTime begun;
    bool passed = false;
};

Row readRow(qv::db::Connection& c) {
    Row r;
    qv::db::Statement st(
        c, QStringLiteral("SELECT ESTACAO, INICIO, FIM FROM %1 WHERE ITEM = ?").arg(table()));
    st.bind(1, kItem);
    if (!st.step()) return r;
    r.found = true;
    r.station = st.value(0).toString();
    r.begun = moment(st.value(1));
    r.passed = !st.value(2).isNull();
    return r;
}

bool passedOn(const Row& r, const QDate& day) {
    return r.found && r.passed && r.begun.isValid() && r.begun.date() == day;
}

// The day's pass taken back is a mark beside the file, never a write into it: a file found
// damaged is left as it was. What the mark holds is not read: its presence voids every pass, and
// its identity (as the file system gives it) tells a check whether it was there when it began.
QString markPath(const qv::db::Connection& c) {
    const QString real = QFileInfo(c.path()).canonicalFilePath();
    const QFileInfo fi(real.isEmpty() ? c.path() : real);
    return fi.dir().filePath(fi.completeBaseName() + QStringLiteral(".verificar"));
}

qint64 nanoseconds(const struct timespec& t) {
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

DayCheckMark markAt(const QString& path) {
    DayCheckMark m;
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0) {
        // Gone, or a folder this process cannot look into: the latter counts as a mark.
        m.present = errno != ENOENT && errno != ENOTDIR;
        return m;
    }
    m.present = true;
    m.device = qint64(st.st_dev);
    m.inode = qint64(st.st_ino);
    m.size = qint64(st.st_size);
    m.modifiedNs = nanoseconds(st.st_mtim);
    m.changedNs = nanoseconds(st.st_ctim);
    // Opened as the mark it is: never through a link, never waiting on a pipe's writer.
    const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        struct stat f {};
        m.regular = ::fstat(fd, &f) == 0 && S_ISREG(f.st_mode) && f.st_ino == st.st_ino &&
                    f.st_dev == st.st_dev;
        ::close(fd);
    }
    return m;
}

// Whether a pass stands with the mark as it is now.
bool noMark(const qv::db::Connection& c) {
    return !markAt(markPath(c)).present;
}

// The copy's integrity check (the indexes compared with their tables too) through an attachment
// to `c` (the file's key): "ok" when sound, else what it found; empty when it could not judge.
QString fullCheckAttached(qv::db::Connection& c, const QString& copy) {
    try {
        attachCopy(c, copy);
    } catch (const qv::db::DbError& e) {
        return e.kind() == qv::db::ErrorKind::Corrupt || e.kind() == qv::db::ErrorKind::WrongKey
                   ? e.message()
                   : QString();
    }
    QString r;
    try {
        r = qv::db::integrityCheck(c, QStringLiteral("qv_copia"))
                .mid(0, 10)
                .join(QLatin1Char('\n'));
    } catch (const qv::db::DbError& e) {
        if (e.kind() == qv::db::ErrorKind::Corrupt || e.kind() == qv::db::ErrorKind::WrongKey)
            r = e.message();
    }
    try {
        c.exec(QStringLiteral("DETACH DATABASE qv_copia"));
    } catch (const qv::db::DbError& e) {
        qWarning("The check of the backup's copy: %s", qPrintable(e.message()));
    }
    return r;
}

}  // namespace

void attachCopy(qv::db::Connection& c, const QString& copy) {
    c.exec(QStringLiteral("ATTACH DATABASE ? AS qv_copia"), {copy});
    try {
        // An attached schema starts with the engine's small default cache: the check would read
        // the copy's pages again and again.
        c.exec(QStringLiteral("PRAGMA qv_copia.cache_size = %1")
                   .arg(c.scalar(QStringLiteral("PRAGMA main.cache_size")).toLongLong()));
    } catch (...) {
        c.exec(QStringLiteral("DETACH DATABASE qv_copia"));
        throw;
    }
}

DayCheckState readDayCheck(qv::db::Connection& c, const QDateTime& now) {
    try {
        if (!c.tableExists(table())) return {};
        const Row r = readRow(c);
        if (passedOn(r, now.date()) && noMark(c)) return {DayCheck::Passed, r.station, r.begun};
    } catch (const std::exception& e) {
        qWarning("The day's file check is not read from the file: %s", e.what());
    }
    return {};
}

DayCheckMark dayCheckMark(const qv::db::Connection& c) {
    return markAt(markPath(c));
}

void dayCheckPassed(qv::db::Connection& c, const QString& station, const QDateTime& begun,
                    const QDateTime& now, const DayCheckMark* seen) {
    const QString path = markPath(c);
    const DayCheckMark mark = markAt(path);
    // A pass taken back after this check began (or by a mark it did not see) is not kept.
    if (mark.present && (!seen || !(mark == *seen))) {
        qCInfo(qv::sys::events()) << "the day's file check taken back during the check: not kept";
        return;
    }
    try {
        if (!c.tableExists(table())) return;
        qv::db::Transaction t(c);
        const Row r = readRow(c);
        // Another workstation kept one meanwhile.
        if (!(passedOn(r, begun.date()) && !mark.present)) {
            c.exec(QStringLiteral("INSERT OR REPLACE INTO %1 (ITEM, ESTACAO, INICIO, FIM)"
                                  " VALUES (?, ?, ?, ?)")
                       .arg(table()),
                   {kItem, station, momentText(begun), momentText(now)});
        }
        t.commit();
    } catch (const std::exception& e) {
        qWarning("The day's file check is not kept in the file: %s", e.what());
        return;
    }
    // The mark this pass outlives goes (a link itself, never what it points at), unless it was
    // made again meanwhile.
    if (mark.present && markAt(path) == mark &&
        ::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT)
        qCWarning(qv::sys::events()) << "the mark beside the file is not removed:"
                                     << QString::fromLocal8Bit(strerror(errno));
}

void dayCheckWithdrawn(qv::db::Connection& c) {
    const QString path = markPath(c);
    // Whoever may open the database may read the mark: it has the database's rights.
    mode_t mode = S_IRUSR | S_IWUSR;
    struct stat st {};
    if (::stat(QFile::encodeName(c.path()).constData(), &st) == 0)
        mode = st.st_mode & (S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH);
    // A new file in the same folder, renamed over the name: whatever stood there (a link, a
    // pipe, another user's file) is replaced, and nothing is written through it.
    QByteArray temp = QFile::encodeName(path + QStringLiteral(".XXXXXX"));
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    const char* failed = nullptr;
    if (fd < 0) {
        failed = "made";
    } else {
        static const char kText[] = "the day's check taken back\n";
        if (::fchmod(fd, mode) != 0 ||
            ::write(fd, kText, sizeof kText - 1) != ssize_t(sizeof kText - 1))
            failed = "written";
        if (::close(fd) != 0 && !failed) failed = "written";
        if (!failed && ::rename(temp.constData(), QFile::encodeName(path).constData()) != 0)
            failed = "put in place";
        if (failed) ::unlink(temp.constData());
    }
    if (failed)
        qWarning("The day's file check is not taken back: the mark %s could not be %s: %s",
                 qPrintable(path), failed, strerror(errno));
}

namespace {

// How long a start waits for another's check before it checks the file all the same.
constexpr qint64 kClaimWaitMs = 15 * 60 * 1000;

enum class Claim { Mine, Passed, Stopped };

// Today's check claimed for this process; while another workstation's start holds the claim it is
// waited for, on this thread (said once as an event), and its pass read once it lets the claim go.
// The row is read again under the claim: a pass kept meanwhile is taken (Passed).
Claim claimDayCheck(qv::db::Connection& c, const QDateTime& start, DayCheckState& day,
                    qv::sys::LockClaim& claim, const std::function<bool()>& stop) {
    QElapsedTimer waited;
    waited.start();
    bool said = false;
    for (;;) {
        if (stop()) return Claim::Stopped;
        if (claim.take(c.path(), kDayCheckClaim) || waited.elapsed() > kClaimWaitMs) {
            const DayCheckState now = readDayCheck(c, start.addMSecs(waited.elapsed()));
            if (now.state == DayCheck::Passed) {
                claim.release();
                day = now;
                return Claim::Passed;
            }
            return Claim::Mine;
        }
        // Another workstation checks the file now.
        if (!said) qCInfo(qv::sys::events()) << "waiting for the day's file check";
        said = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

}  // namespace

StartFindings startChecks(qv::db::Connection& c, const QString& station, const QDateTime& now,
                          const FirstBackup& backup, const std::function<bool()>& stop) {
    StartFindings f;
    // The mark this start's check began with: its pass removes that one only.
    const DayCheckMark seen = dayCheckMark(c);
    if (seen.present)
        qCInfo(qv::sys::events()) << (seen.regular ? "the day's file check was taken back"
                                                   : "a mark beside the file that is not a "
                                                     "readable file: the file is checked whole");
    f.day = readDayCheck(c, now);
    bool due = f.day.state == DayCheck::Due;
    if (!due) f.damaged = false;
    qv::sys::LockClaim claim;
    if (due) {
        switch (claimDayCheck(c, now, f.day, claim, stop)) {
            case Claim::Mine:
                break;
            case Claim::Passed:
                f.damaged = false;
                f.waited = true;
                due = false;
                break;
            case Claim::Stopped:
                return f;
        }
    }

    if (!backup.archive.isEmpty() && !stop()) {
        qv::db::BackupRequest r;
        r.archive = backup.archive;
        r.entry = QFileInfo(c.path()).fileName();
        r.workDir = backup.workDir;
        // The poll's connection judges the copy while this thread writes the archive; this
        // thread leaves it alone until the backup has ended.
        r.check = [&c](const QString& copy) { return fullCheckAttached(c, copy); };
        r.progress = [&stop](int) { return !stop(); };
        f.backup = qv::db::backupArchive(c, r);
        // A copy of one moment, checked: the day's check is made.
        if (due && f.backup->ok()) {
            f.damaged = false;
            f.byBackup = true;
            due = false;
        }
    }
    if (due && !stop()) {
        f.damaged = checkFileByCopy(c, stop, &f.trace);
        f.copied = true;
    }
    if (f.day.state == DayCheck::Due && !f.waited && f.damaged == std::optional<bool>(false) &&
        !stop())
        dayCheckPassed(c, station, now, qv::sys::Clock::now(), &seen);
    return f;
}

}  // namespace qv::notices
