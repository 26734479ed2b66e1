// Start-up to the main window shown, on a hotel's file against an empty database's start: the
// operations form, the data module opening its file, the report form, the main window and its
// first show (the start-up configuration and the first board build).
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>

#include "Jobs.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/settings/RegIniCtrl.h"
#include "shell/Start.h"
#include "support/RealProgram.h"

namespace bench {

// Builds two data files, one with the hotel's shape and one empty ({0,0,0}). It times the
// program's start on each, with the empty file's start serving as the floor.
void startJobs(Runner& run, const DataShape& shape) {
    DataFolder hotel, empty;
    makeDataFile(hotel, shape);
    makeDataFile(empty, DataShape{0, 0, 0});
    std::unique_ptr<qv::start::TStart> running;
    // Dropping the `TStart` tears down the running program. `processEvents` then runs the windows'
    // deferred deletes, so the next run does not start beside the previous run's windows.
    auto stop = [&](int) {
        running.reset();
        QApplication::processEvents();  // the windows' deferred deletes
    };
    run.run(QStringLiteral("start-up to the main window"), shape.label(),
            Side{[&](int) { running = startProgram(hotel); }, {}, stop},
            Side{[&](int) { running = startProgram(empty); }, {}, stop},
            QStringLiteral("floor: an empty database's start"));
}

}  // namespace bench

namespace bench {

namespace {

// The file made older in place: the guests without their search key column, the name indexed on
// the program's UUPPER as before (the other indexes of the guests kept as they are).
void makeOlder(const QString& file) {
    // Rebuilds the guest table inside one transaction: it records the columns without `HOS_BUSCA`
    // and the table's `CREATE` text, then copies the rows into the trimmed table.
    auto c = bareConnection(file);
    qv::db::Transaction t(*c);
    QStringList columns;
    // Compares column names case-insensitively, so `hos_busca` is excluded too.
    for (const auto& col : c->columns(QStringLiteral("HOSPEDE")))
        if (col.name.compare(QStringLiteral("HOS_BUSCA"), Qt::CaseInsensitive) != 0)
            columns << col.name;
    QString create =
        c->scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'HOSPEDE'"))
            .toString();
    // Cuts the `CREATE TABLE` text at the last comma before the last `HOS_BUSCA` and closes the
    // parenthesis. This expects that column's definition to come last; for example, "CREATE TABLE
    // HOSPEDE (A, B, HOS_BUSCA TEXT)" becomes "CREATE TABLE HOSPEDE (A, B)".
    const int at = create.lastIndexOf(QStringLiteral("HOS_BUSCA"), -1, Qt::CaseInsensitive);
    create = create.left(create.lastIndexOf(QLatin1Char(','), at)) + QLatin1Char(')');
    QStringList indexes;
    {
        // Keeps the `CREATE INDEX` text of the guest indexes that don't touch `HOS_BUSCA`. The
        // `sql IS NOT NULL` condition skips SQLite's automatic indexes, which have no text to
        // replay.
        qv::db::Statement st(*c, QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'index'"
                                                " AND tbl_name = 'HOSPEDE' AND sql IS NOT NULL"
                                                " AND sql NOT LIKE '%HOS_BUSCA%'"));
        while (st.step()) indexes << st.value(0).toString();
    }
    // Drops the trigger on the search-key column before the rebuild, because the new table will
    // not have that column.
    c->exec(QStringLiteral("DROP TRIGGER IF EXISTS qv_stale_HOSPEDE_HOS_BUSCA"));
    // The renamed table takes its indexes with it. When it is dropped below, their names become
    // free again for the replay.
    c->exec(QStringLiteral("ALTER TABLE HOSPEDE RENAME TO HOSPEDE_KEYED"));
    c->exec(create);
    // The same column list `%1` fills both the target and the select. `ORDER BY rowid` keeps the
    // rows in their former order.
    c->exec(QStringLiteral("INSERT INTO HOSPEDE (%1) SELECT %1 FROM HOSPEDE_KEYED ORDER BY rowid")
                .arg(columns.join(QStringLiteral(", "))));
    c->exec(QStringLiteral("DROP TABLE HOSPEDE_KEYED"));
    for (const QString& sql : indexes) c->exec(sql);
    // Adds the name index in its older form, on `UUPPER` of the name.
    c->exec(QStringLiteral("CREATE INDEX QV_HOSPEDE_NOME ON HOSPEDE (UUPPER(HOS_HOSPEDE))"));
    // The commit comes before `VACUUM` because SQLite refuses to vacuum inside an open
    // transaction.
    t.commit();
    c->exec(QStringLiteral("VACUUM"));
}

}  // namespace

// Times a start on the older file against a start on a current file of the same shape. The current
// file's start is the floor.
void keyConversionJobs(Runner& run, const DataShape& shape) {
    DataFolder older, current;
    makeDataFile(older, shape);
    makeDataFile(current, shape);
    makeOlder(older.file());
    // A pristine copy of the older file, kept so that each run can start again from the
    // unconverted state.
    const QString kept = older.root() + QStringLiteral("/older.ABS");
    QFile::remove(kept);
    if (!QFile::copy(older.file(), kept)) throw std::runtime_error("the older file was not kept");
    std::unique_ptr<qv::start::TStart> running;
    auto stop = [&](int) {
        running.reset();
        QApplication::processEvents();
    };
    // Puts the kept copy back before each run of the older side, because a start on that file
    // changes it in place.
    auto fresh = [&](int) {
        QFile::remove(older.file());
        if (!QFile::copy(kept, older.file()))
            throw std::runtime_error("the older file was not put back");
    };
    run.run(QStringLiteral("start converting an older file's search keys"), shape.label(),
            Side{[&](int) { running = startProgram(older); }, fresh, stop},
            Side{[&](int) { running = startProgram(current); }, {}, stop},
            QStringLiteral("floor: the same file's start once converted"));
}

}  // namespace bench

namespace bench {

namespace {

// Another desk on its own connection and thread, committing one row after another (a short pause
// between them) until stopped: the slowest commit while it ran.
class CommittingDesk {
public:
    explicit CommittingDesk(QString file) : m_file(std::move(file)) {}
    // Stops a thread that is still running, because destroying a joinable `std::thread` calls
    // `std::terminate`.
    ~CommittingDesk() {
        if (m_thread.joinable()) stop();
    }
    // Resets the slowest time and the failure count, so that `stop` and `failed` report only this
    // start's commits.
    void start() {
        m_stop = false;
        m_slowest = 0;
        m_failed = 0;
        m_thread = std::thread([this] { loop(); });
    }
    double stop() {
        m_stop = true;
        m_thread.join();
        return m_slowest;
    }
    int failed() const { return m_failed; }

private:
    // Runs on the desk's own thread with its own connection, separate from the program's.
    void loop() {
        auto c = bareConnection(m_file);
        while (!m_stop) {
            QElapsedTimer t;
            t.start();
            try {
                // `BEGIN IMMEDIATE` takes the write lock at once, so each measured time includes
                // any wait behind another writer.
                c->exec(QStringLiteral("BEGIN IMMEDIATE"));
                // Writes the first room's maintenance value back to itself (a null becomes 0).
                // This makes a real write without changing data the jobs read.
                c->exec(
                    QStringLiteral("UPDATE APARTAMENTO SET APA_MANUTENCAO ="
                                   " COALESCE(APA_MANUTENCAO, 0) WHERE rowid ="
                                   " (SELECT min(rowid) FROM APARTAMENTO)"));
                c->exec(QStringLiteral("COMMIT"));
            } catch (const qv::db::DbError&) {
                ++m_failed;
                c->rollback();
            }
            // Converts nanoseconds to milliseconds; for example, 12,500,000 ns is 12.5 ms. Only
            // this thread writes the value while it runs, and `stop` reads it after the join.
            m_slowest = std::max(m_slowest.load(), double(t.nsecsElapsed()) / 1e6);
            // Pauses 2 ms between commits, so the desk does not hold the lock back to back.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    QString m_file;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<double> m_slowest{0};
    std::atomic<int> m_failed{0};
};

// Reads a process's lines until one starts with `start` (true) or it ends or `timeoutMs` passes.
bool waitForLine(QProcess& p, const QString& start, int timeoutMs, QStringList* said) {
    // Reads only complete lines, trims them, and appends every one to `said` when `said` is given.
    // It returns true on the first line starting with `start`.
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < timeoutMs) {
        while (p.canReadLine()) {
            const QString line = QString::fromUtf8(p.readLine()).trimmed();
            if (said) *said << line;
            if (line.startsWith(start)) return true;
        }
        // Checked only after the buffered lines are drained, so a process that printed its line
        // and then ended still counts as a match.
        if (p.state() == QProcess::NotRunning) return false;
        p.waitForReadyRead(50);
    }
    return false;
}

}  // namespace

// Launches the real program and the `start_floor` process as separate processes on the same hotel
// file. During each launch, another desk commits on that file.
void programStartJobs(Runner& run, const DataShape& shape) {
    const QString program =
        QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/quarvel");
    const QString floorProgram =
        QCoreApplication::applicationDirPath() + QStringLiteral("/start_floor");
    if (!QFileInfo(program).isExecutable() || !QFileInfo(floorProgram).isExecutable())
        throw std::runtime_error("build the targets quarvel and start_floor first");
    DataFolder hotel;
    makeDataFile(hotel, shape);
    // The program's own data folder and settings, its database the hotel's file.
    const QString home = hotel.root() + QStringLiteral("/program");
    QDir().mkpath(home + QStringLiteral("/data"));
    qv::settings::RegIniCtrl(home + QStringLiteral("/Quarvel.conf"))
        .writeString(QStringLiteral("Config"), QStringLiteral("DBPath"), hotel.file());
    CommittingDesk desk(hotel.file());
    // Keyed by run index, so the second job below can report each start's commit time next to that
    // start.
    std::map<int, double> programCommit, floorCommit;
    int failedCommits = 0;

    // From the launch to the main window painted; the other desk commits from the launch until the
    // start's file check told its finding (the start's last read of the file).
    const auto programStart = [&](int i) {
        // The other desk starts committing before the launch, so its commits overlap the whole
        // start.
        desk.start();
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.setProcessEnvironment(qvtest::programEnvironment(home, QStringLiteral("BE5E0101")));
        QElapsedTimer t;
        t.start();
        p.start(program);
        QStringList said;
        const bool shown =
            waitForLine(p, QStringLiteral("quarvel.events: main window"), 120000, &said);
        // Timed when the main-window line was read, not when the file check ended.
        const double ms = double(t.nsecsElapsed()) / 1e6;
        // The file check runs beside the start: on a small file it may end before the window.
        const QString check = QStringLiteral("quarvel.events: file check");
        // The file check counts as seen if its line was already read while waiting for the window.
        // Otherwise the wait continues for up to 120 s more.
        const bool checked =
            shown && (std::any_of(said.cbegin(), said.cend(),
                                  [&check](const QString& l) { return l.startsWith(check); }) ||
                      waitForLine(p, check, 120000, &said));
        // Stops the desk only once the file check was seen, so its slowest commit covers the
        // start's last read of the file.
        programCommit[i] = desk.stop();
        failedCommits += desk.failed();
        // Asks the program to end, and kills it if it has not finished within 60 s.
        p.terminate();
        if (!p.waitForFinished(60000)) p.kill();
        // On failure, prints the last 4000 characters of the program's output before throwing.
        if (!shown || !checked) {
            std::fprintf(stderr, "%s\n", qPrintable(said.join(QLatin1Char('\n')).right(4000)));
            throw std::runtime_error("the program did not show its main window and check its file");
        }
        return ms;
    };
    const auto floorStart = [&](int i) {
        desk.start();
        QProcess p;
        QElapsedTimer t;
        t.start();
        p.start(floorProgram, {hotel.file()});
        p.waitForStarted(60000);
        // Writes the passphrase as hex plus a newline, then closes stdin; `start_floor` reads
        // exactly one line.
        p.write(passphrase().toHex() + '\n');
        p.closeWriteChannel();
        const bool shown = waitForLine(p, QStringLiteral("shown"), 120000, nullptr);
        const double ms = double(t.nsecsElapsed()) / 1e6;
        // `start_floor` quits by itself after printing "shown", so the desk is stopped only after
        // the process has finished.
        p.waitForFinished(60000);
        floorCommit[i] = desk.stop();
        failedCommits += desk.failed();
        if (!shown)
            throw std::runtime_error("the start's floor did not show its window: exit code " +
                                     std::to_string(p.exitCode()));
        return ms;
    };
    run.run(QStringLiteral("program start to its main window"), shape.label(),
            Side{{}, {}, {}, programStart}, Side{{}, {}, {}, floorStart},
            QStringLiteral("a process from its launch, the file's opening included; floor: a bare"
                           " Qt window and the keyed open of the same file (raw SQLCipher API)"));
    // Reports the commit times recorded during the starts above, per run index. An index the first
    // job never ran reads 0 through `std::map::operator[]`.
    Result r = run.run(QStringLiteral("program start: other desk's commit"), shape.label(),
                       Side{{}, {}, {}, [&](int i) { return programCommit[i]; }},
                       Side{{}, {}, {}, [&](int i) { return floorCommit[i]; }});
    run.setNote(r,
                QStringLiteral("the slowest commit of a desk committing from the launch until the"
                               " start's file check ended, in the starts above; floor: during the"
                               " floor's starts; %1 commits failed")
                    .arg(failedCommits));
}

}  // namespace bench
