// The program itself, several copies of it as desks of their own, started and told to end
// (SIGTERM) over and over on one large hotel file while the race desks write on it: some copies
// are told while their start-up check of the file runs, the others after it. What the copies
// found, showed and left, how they ended and how long it took, what the writers met, and the file
// judged afterwards by the stock sqlcipher tool and by the consistency check.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

#include "Jobs.h"
#include "platform/db/Connection.h"
#include "platform/settings/RegIniCtrl.h"
#include "support/Consistency.h"
#include "support/RealProgram.h"

namespace bench {

namespace {

QString u8(const char* s) {
    return QString::fromUtf8(s);
}

const QString kEvents = u8("quarvel.events: ");

bool isShown(const QString& line) {
    if (line.startsWith(kEvents + u8("file check "))) return false;
    for (const char* kind : {"message ", "choice ", "input ", "file ", "window "})
        if (line.startsWith(kEvents + QLatin1String(kind))) return true;
    return false;
}

// One copy of the program: its own data folder, settings and station.
struct Copy {
    int n = 0;
    QString home;
    std::unique_ptr<QProcess> proc;
    QStringList lines;   // every run's
    qsizetype from = 0;  // the current run's first line
    int round = 0;
    bool during = false;        // this run is told while its check runs
    bool told = false;          // SIGTERM sent
    bool toldChecking = false;  // told while its working copy was there and no finding yet
    QElapsedTimer run;          // since the start
    qint64 checkedMs = -1;      // when the finding was read
    qint64 toldMs = -1;
    bool killed = false;

    QString data() const { return home + u8("/data"); }

    void read() {
        while (proc->canReadLine()) lines << QString::fromUtf8(proc->readLine()).trimmed();
        if (proc->state() == QProcess::NotRunning) {
            const QString rest = QString::fromUtf8(proc->readAll()).trimmed();
            if (!rest.isEmpty()) lines << rest.split(QLatin1Char('\n'));
        }
    }
    QStringList events(const QString& what) const {
        QStringList out;
        for (qsizetype i = from; i < lines.size(); ++i)
            if (lines[i].startsWith(kEvents + what)) out << lines[i].mid(kEvents.size());
        return out;
    }
    bool shownNow() const {
        for (qsizetype i = from; i < lines.size(); ++i)
            if (isShown(lines[i])) return true;
        return false;
    }
    QStringList copies(const QStringList& patterns) const {
        return QDir(data()).entryList(patterns, QDir::Files | QDir::Hidden);
    }

    void start(const QString& program) {
        from = lines.size();
        told = toldChecking = killed = false;
        checkedMs = toldMs = -1;
        during = (n + round) % 2 == 0;
        proc = std::make_unique<QProcess>();
        proc->setProcessChannelMode(QProcess::MergedChannels);
        proc->setProcessEnvironment(qvtest::programEnvironment(
            home, QStringLiteral("BE5E%1").arg(n, 4, 16, QLatin1Char('0'))));
        proc->start(program);
        run.start();
    }
};

struct Ended {
    bool during = false, told = false, normal = false, killed = false;
    int code = -1;
    QString finding;  // passed, unfinished, damaged, none
    int backups = 0;
    qint64 checkedMs = -1, endMs = -1;  // start to finding, SIGTERM to end
};

double medianOf(std::vector<double> v) {
    return v.empty() ? 0 : median(std::move(v));
}
double maxOf(const std::vector<double>& v) {
    return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
}

// Debian's sqlcipher on the file, keyed with the program's passphrase: "ok" or what it found.
QString stockCheck(const QString& file, const QByteArray& passphrase) {
    const QString tool = QStandardPaths::findExecutable(u8("sqlcipher"));
    if (tool.isEmpty()) return u8("not run (no sqlcipher tool)");
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(tool, {u8("-batch"), u8("-bail"), file});
    if (!p.waitForStarted(30000)) return u8("not run");
    QByteArray quoted = passphrase;
    quoted.replace('\'', "''");
    p.write("PRAGMA key = '" + quoted + "';\nSELECT 'qv-start';\nPRAGMA integrity_check;\n");
    p.closeWriteChannel();
    if (!p.waitForFinished(-1)) return u8("did not end");
    QString out = QString::fromUtf8(p.readAll());
    const int at = out.indexOf(u8("qv-start\n"));
    if (at >= 0) out = out.mid(at + 9);
    return out.trimmed().left(400);
}

}  // namespace

void restartJobs(int megabytes, int seconds, int desks, int writers) {
    const QString program = QCoreApplication::applicationDirPath() + u8("/../bin/quarvel");
    if (!QFileInfo(program).isExecutable())
        throw std::runtime_error("build the target quarvel first: " + program.toStdString());
    DataFolder folder;
    makeDataFile(folder, DataShape{200, 0, 0});
    const int rooms = writers + 2;
    {
        auto c = bareConnection(folder.file());
        deskHotel(*c, rooms, writers);
        // A table the program never reads, of random pages: the checks and copies move real bytes.
        QElapsedTimer grown;
        grown.start();
        c->exec(u8("CREATE TABLE BENCH_ENCHIMENTO (ID INTEGER PRIMARY KEY, DADOS BLOB)"));
        c->exec(u8("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?)"
                   " INSERT INTO BENCH_ENCHIMENTO SELECT i, randomblob(4000) FROM n"),
                {qint64(megabytes) * 1024 * 1024 / 4300});
        std::printf("# file grown to %lld MB in %.1f s\n",
                    QFileInfo(folder.file()).size() / (1024 * 1024),
                    double(grown.elapsed()) / 1000);
    }
    auto judge = bareConnection(folder.file(), true);
    const qvtest::Consistency baseline(*judge);
    std::printf("# %d copies of the program restarting, %d race desks writing on %d rooms, %d s\n",
                desks, writers, rooms, seconds);
    std::fflush(stdout);

    std::vector<std::unique_ptr<QProcess>> writing;
    for (int w = 1; w <= writers; ++w)
        writing.push_back(startRaceWorker(w, folder.root(), seconds, rooms));
    QElapsedTimer clock;
    clock.start();

    std::vector<Copy> copies(static_cast<size_t>(desks));
    for (int d = 0; d < desks; ++d) {
        Copy& c = copies[size_t(d)];
        c.n = d + 1;
        c.home = folder.root() + QStringLiteral("/program%1").arg(c.n);
        QDir().mkpath(c.data());
        qv::settings::RegIniCtrl(c.home + u8("/Quarvel.conf"))
            .writeString(u8("Config"), u8("DBPath"), folder.file());
        c.start(program);
    }
    std::vector<Ended> ended;
    int running = desks;
    while (running > 0) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        for (Copy& c : copies) {
            if (!c.proc) continue;
            c.read();
            const bool on = c.proc->state() != QProcess::NotRunning;
            const QStringList found = c.events(u8("file check"));
            if (!found.isEmpty() && c.checkedMs < 0) c.checkedMs = c.run.elapsed();
            if (!c.told && on) {
                const bool checking = c.during && found.isEmpty() &&
                                      !c.copies({u8(".quarvel-filecheck-*")}).isEmpty();
                if (!checking && found.isEmpty() && !c.shownNow()) continue;
                c.told = true;
                c.toldChecking = checking;
                c.toldMs = c.run.elapsed();
                c.proc->terminate();
                continue;
            }
            if (on) {
                // Ended by the bench only when it hangs far past the program's own watchdog.
                if (c.told && c.run.elapsed() - c.toldMs > 120000 && !c.killed) {
                    c.killed = true;
                    c.proc->kill();
                }
                continue;
            }
            Ended e;
            e.during = c.toldChecking;
            e.told = c.told;
            e.killed = c.killed;
            e.normal = c.proc->exitStatus() == QProcess::NormalExit;
            e.code = c.proc->exitCode();
            e.finding = found.isEmpty() ? u8("none") : found.back().mid(11);
            e.backups = int(c.events(u8("backup ")).size());
            e.checkedMs = c.checkedMs;
            e.endMs = c.toldMs >= 0 ? c.run.elapsed() - c.toldMs : -1;
            ended.push_back(e);
            ++c.round;
            if (clock.elapsed() < qint64(seconds) * 1000) {
                c.start(program);
            } else {
                c.proc.reset();
                --running;
            }
        }
        QThread::msleep(5);
    }
    const RaceOutcome race = finishRaceWorkers(writing, folder.file());

    // What the copies showed and met, and what they left behind.
    int shown = 0, faults = 0, left = 0;
    QStringList samples;
    for (const Copy& c : copies) {
        for (const QString& line : c.lines) {
            if (isShown(line)) ++shown;
            if (qvtest::saysFault(line)) ++faults;
            if ((isShown(line) || qvtest::saysFault(line)) && samples.size() < 8 &&
                !samples.contains(line))
                samples << line;
        }
        left += int(c.copies({u8(".quarvel-filecheck-*"), u8(".quarvel-backup-*")}).size());
    }
    int writerFaults = 0;
    for (const QString& line : race.said)
        if (qvtest::saysFault(line)) ++writerFaults;

    std::map<QString, int> findings;
    int during = 0, notTold = 0, clean = 0, killed = 0, backups = 0;
    std::vector<double> toCheck, endDuring, endAfter;
    for (const Ended& e : ended) {
        ++findings[e.finding];
        during += e.during;
        notTold += !e.told;
        clean += e.told && !e.killed && e.normal && e.code == 0;
        killed += e.killed;
        backups += e.backups;
        if (e.checkedMs >= 0) toCheck.push_back(double(e.checkedMs));
        if (e.endMs >= 0) (e.during ? endDuring : endAfter).push_back(double(e.endMs));
    }
    // A copy's first start backs the file up at start too.
    const int first = std::min<int>(desks, int(ended.size()));

    const QStringList consistency = baseline.faults();
    const QString stock = stockCheck(folder.file(), passphrase());

    std::printf(
        "  restarts %d (told during the start-up check %d, after it %d), ended before told %d\n",
        int(ended.size()), during, int(ended.size()) - during - notTold, notTold);
    QStringList f;
    for (const auto& [k, v] : findings) f << QStringLiteral("%1 %2").arg(k).arg(v);
    std::printf("  start-up check findings: %s\n", qPrintable(f.join(u8(", "))));
    std::printf(
        "  ended by themselves with exit 0: %d of %d, killed after 120 s: %d, backups written %d "
        "(%d expected)\n",
        clean, int(ended.size()), killed, backups, int(ended.size()) + first);
    std::printf("  start to the check's finding: median %.0f ms, max %.0f ms\n", medianOf(toCheck),
                maxOf(toCheck));
    std::printf(
        "  SIGTERM to the end (exit backup included): told during the check median %.0f ms, max "
        "%.0f ms; after it median %.0f ms, max %.0f ms\n",
        medianOf(endDuring), maxOf(endDuring), medianOf(endAfter), maxOf(endAfter));
    std::printf("  windows shown %d, fault lines %d, working copies left %d\n", shown, faults,
                left);
    for (const QString& s : samples) std::printf("    %s\n", qPrintable(s.left(300)));
    std::printf(
        "  writers: operations %d, refusals %d, raw lock errors %d, other errors %d, lines %d, "
        "lost "
        "writes %d, fault lines %d, failed %d\n",
        race.ops, race.refusals, race.locks, race.errors, race.lines, race.lost, writerFaults,
        race.failed);
    for (const QString& c : consistency.mid(0, 20)) std::printf("  fault: %s\n", qPrintable(c));
    std::printf(
        "%d MB, %d s, %d copies, %d writers: restarts %d, commits %lld, windows shown %d, fault "
        "lines %d, stock integrity check %s, consistency faults %d, working copies left %d\n",
        int(QFileInfo(folder.file()).size() / (1024 * 1024)), seconds, desks, writers,
        int(ended.size()), static_cast<long long>(race.commits), shown, faults + writerFaults,
        qPrintable(stock), int(consistency.size()), left);
    std::fflush(stdout);
}

}  // namespace bench
