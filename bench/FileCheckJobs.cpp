// The work that reads the whole database file: the exit backup (what the clerk closing the desk
// waits for) and the start's file check (its time and the bytes it writes per desk start), each
// against the least the bare engine must do for it.
#include <sqlite3.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QThread>
#include <cstdio>
#include <stdexcept>
#include <vector>

#include "Jobs.h"
#include "data/CompData.h"
#include "data/DMData.h"
#include "data/network/CompNetwork.h"
#include "platform/archive/Zip.h"
#include "platform/db/CipherKey.h"
#include "platform/settings/RegIniCtrl.h"
#include "platform/system/Clock.h"
#include "platform/system/Paths.h"
#include "shell/TComponentes.h"
#include "shell/TDM.h"
#include "utilities/CompUtilities.h"

namespace bench {

namespace {

// The bare engine on a file keyed with its raw key (derived once per file, as the program
// derives it once), so that no floor pays the key's derivation at every open.
sqlite3* openKeyed(const QString& file, int flags) {
    // Keeps one derived key per file path. operator[] creates an empty entry on first use, and
    // that empty entry triggers the one derivation. A derivation that yields an empty key throws
    // and leaves the entry empty.
    static QHash<QString, qv::db::Secret> keys;
    sqlite3* db = nullptr;
    // sqlite3_open_v2 can return a handle even when it fails, so that handle is closed before the
    // throw.
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, flags, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        throw std::runtime_error("cannot open " + file.toStdString());
    }
    qv::db::Secret& key = keys[file];
    if (key.isEmpty()) key = qv::db::internal::deriveKey(db, qv::db::Secret(passphrase())).raw;
    if (key.isEmpty() || sqlite3_key(db, key.constData(), int(key.size())) != SQLITE_OK) {
        const std::string why = db ? sqlite3_errmsg(db) : "cannot open";
        sqlite3_close(db);
        throw std::runtime_error(why);
    }
    return db;
}

// The first row of a pragma of a keyed file ("ok" when sound).
QString pragmaOf(const QString& file, const char* pragma) {
    sqlite3* db = openKeyed(file, SQLITE_OPEN_READONLY);
    sqlite3_stmt* st = nullptr;
    QString result = QStringLiteral("cannot check");
    if (sqlite3_prepare_v2(db, pragma, -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        result = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    sqlite3_close(db);
    return result;
}

// A checked backup on the bare engine, its copy judged by `pragma`.
void backupRaw(const QString& file, const QString& folder, const char* pragma) {
    checkedBackupFloor(
        folder,
        [&file](const QString& copy) {
            copyThroughEngine(openKeyed(file, SQLITE_OPEN_READONLY), copy);
        },
        [pragma](const QString& copy) { return pragmaOf(copy, pragma); });
}

// Bytes this process handed to write() so far (/proc/self/io "wchar"); -1 where unreadable.
qint64 bytesWritten() {
    // Only works where /proc/self/io exists. For example, the line "wchar: 12345" gives mid(6) = "
    // 12345", which trims to 12345.
    QFile f(QStringLiteral("/proc/self/io"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("wchar:")) return line.mid(6).trimmed().toLongLong();
    return -1;
}

// Divides by 2^20 and keeps one decimal. For example, 3145728 bytes gives "3.0 MB".
QString megabytes(qint64 bytes) {
    return QString::number(double(bytes) / (1 << 20), 'f', 1) + QStringLiteral(" MB");
}

QString sizeOf(const QString& file) {
    return megabytes(QFileInfo(file).size());
}

}  // namespace

void exitBackupJobs(Context& ctx) {
    CompUtilities& u = qv::part<CompUtilities>();
    // The floor's copies go in a folder under the data folder, and that folder is removed at the
    // end.
    const QString tmp = qv::sys::Paths::dataDir() + QStringLiteral("/floor");
    QDir().mkpath(tmp);
    const QString size = ctx.shape.label() + QLatin1Char(' ') + sizeOf(ctx.file);
    Result r = ctx.runner.run(
        QStringLiteral("exit backup (what the clerk waits)"), size,
        [&](int) {
            // A failed backup ends the run with the program's own error text.
            if (!u.SaveBackUp()) throw std::runtime_error(u.SaveBackUpError.toStdString());
        },
        [&](int) { backupRaw(ctx.file, tmp, "PRAGMA quick_check"); },
        QStringLiteral("floor: the bare engine's copy under one read lock, stored in a zip while"
                       " quick_check reads the copy, the archive read back"));
    // One extra run outside the runner, with the slower integrity_check, goes only into the note.
    QElapsedTimer t;
    t.start();
    backupRaw(ctx.file, tmp, "PRAGMA integrity_check");
    ctx.runner.setNote(r, QStringLiteral("the same floor with integrity_check in place of"
                                         " quick_check: %1 ms (one run)")
                              .arg(double(t.nsecsElapsed()) / 1e6, 0, 'f', 0));
    QDir(tmp).removeRecursively();
}

void fileCheckJobs(Context& ctx) {
    CompNetwork& net = qv::part<CompNetwork>();
    const QString size = ctx.shape.label() + QLatin1Char(' ') + sizeOf(ctx.file);
    // Every round of the first desk's start is on a day of its own.
    const QDateTime first(QDate(2031, 3, 3), QTime(8, 0));
    int day = 0;
    std::vector<qint64> written;
    // The poll started as a desk's start starts it, until its file check has ended.
    const auto check = [&](int) {
        const qint64 before = bytesWritten();
        QElapsedTimer t;
        t.start();
        net.SetAvisaRede(true);
        // Polls every 2 ms, with a cap of 900 seconds. A check that has not ended by then makes
        // the job throw.
        while (!net.RedeVerificou() && t.elapsed() < 900000) {
            QCoreApplication::processEvents();
            QThread::msleep(2);
        }
        const double ms = double(t.nsecsElapsed()) / 1e6;
        if (!net.RedeVerificou()) throw std::runtime_error("the start's file check did not end");
        // If /proc is unreadable, both readings are -1 and the round records 0.
        written.push_back(bytesWritten() - before);
        QCoreApplication::processEvents();  // its finding handed over
        return ms;
    };
    const auto stop = [&](int) { net.ParaRede(); };
    const auto floor = [&](int) {
        const QString r = pragmaOf(ctx.file, "PRAGMA quick_check");
        if (r != QLatin1String("ok")) throw std::runtime_error("the file fails its check");
    };
    const QString floorNote =
        QStringLiteral("floor: the bare engine's quick_check of the file in place");
    // Takes the median of the rounds so far and clears them, so the second job's note counts only
    // its own rounds.
    const auto writtenNote = [&] {
        std::vector<double> mb;
        for (qint64 b : written) mb.push_back(double(b));
        written.clear();
        return QStringLiteral("bytes written per start (median): ") + megabytes(qint64(median(mb)));
    };
    qv::sys::Clock::setFixed(first);
    Result r = ctx.runner.run(QStringLiteral("start's file check, first desk"), size,
                              Side{{},
                                   [&](int) {
                                       net.ParaRede();
                                       // Every round of the first job starts as the same
                                       // workstation.
                                       net.MaquinaID = QStringLiteral("BE0C0001");
                                       qv::sys::Clock::setFixed(first.addDays(++day));
                                   },
                                   stop,
                                   check},
                              Side{floor}, floorNote);
    ctx.runner.setNote(r, writtenNote());
    // Other desks starting later the same day.
    int desk = 1;
    Result r2 = ctx.runner.run(QStringLiteral("start's file check, next desks"), size,
                               Side{{},
                                    [&](int) {
                                        net.ParaRede();
                                        // Each round is a new workstation with its number padded
                                        // to four digits. For example, desk 2 gives "BE0C0002".
                                        // Its clock is one hour after the day of the last
                                        // first-desk round.
                                        net.MaquinaID = QStringLiteral("BE0C%1").arg(
                                            ++desk, 4, 10, QLatin1Char('0'));
                                        qv::sys::Clock::setFixed(first.addDays(day).addSecs(3600));
                                    },
                                    stop,
                                    check},
                               Side{floor}, floorNote);
    ctx.runner.setNote(r2, writtenNote());
    // Restores the real clock and the first workstation's ID for the jobs that follow.
    qv::sys::Clock::reset();
    net.MaquinaID = QStringLiteral("BE0C0001");
}

// An existing file at `path` is reused as it is. Otherwise a file is built with `rows` guests and
// closed stays and 200 rooms, then moved into place. If the rename fails, for instance across file
// systems, it is copied instead.
void useHotelFile(const QString& path, int rows) {
    if (QFileInfo::exists(path)) return;
    QDir().mkpath(QFileInfo(path).absolutePath());
    DataFolder made;
    makeDataFile(made, DataShape{rows, 200, rows});
    if (!QFile::rename(made.file(), path) && !QFile::copy(made.file(), path))
        throw std::runtime_error("the hotel file could not be put at " + path.toStdString());
    std::printf("# the hotel file %s: %s\n", qPrintable(path), qPrintable(sizeOf(path)));
    std::fflush(stdout);
}

void onHotelFile(Runner& runner, const QString& path, int rows,
                 const std::function<void(Context&)>& jobs) {
    // A temporary folder holds the settings, and its DBPath points at the hotel file rather than
    // at a file of its own.
    DataFolder folder;
    folder.activate();
    qv::settings::RegIniCtrl(qv::sys::Paths::settingsFile())
        .writeString(QStringLiteral("Config"), QStringLiteral("DBPath"), path);
    TComponentes comp;
    TDM dm;
    // The passphrase is set before the data module opens, so bare connections made by the jobs can
    // be keyed.
    setPassphrase(qv::part<CompData>().CryptText(CompData::kCryptDBPassword).toUtf8());
    QElapsedTimer opening;
    opening.start();
    dm.DataModuleCreate();
    if (!dm.IBD.connected())
        throw std::runtime_error("the data module did not open the hotel file");
    std::printf("# %s opened from a data folder with no backup yet in %.0f ms\n", qPrintable(path),
                double(opening.nsecsElapsed()) / 1e6);
    std::fflush(stdout);
    // The context's shape repeats the one useHotelFile builds, so size labels and room numbers
    // match the file.
    Context ctx{runner, dm, DataShape{rows, 200, rows}, path};
    jobs(ctx);
    // The data module is closed after the jobs, before the temporary folder goes away.
    dm.DataModuleDestroy();
}

}  // namespace bench
