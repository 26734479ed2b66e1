// The program itself (build/bin/quarvel), several copies of it as desks of their own, on one
// hotel file of tens of MB while two other desks write without a pause: each copy is started and
// told to end (SIGTERM) again and again, some while their start-up check of the file runs (its
// copy made, or the day's check waited for while another holds its claim), others after it. The
// file stays sound and consistent, no desk meets a damaged, locked or unreadable file, every copy
// ends by itself with its exit backup and leaves no working copy behind. And a copy with a question
// open ends on SIGTERM and lets go of everything the next start needs.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "frontdesk/race/RaceFixture.h"
#include "platform/settings/RegIniCtrl.h"
#include "platform/system/DeskLock.h"
#include "support/RealProgram.h"
#include "support/SqlcipherTool.h"

using namespace racetest;

namespace {

const QString kEvents = u8("quarvel.events: ");

QString program() {
    return QCoreApplication::applicationDirPath() + u8("/../bin/quarvel");
}

// The file forgets that its check passed today: the next start checks it again.
void forgetTheDaysCheck(const QString& file) {
    qv::db::Connection::open(file, dmtest::keyed())->exec(u8("DELETE FROM QV_VERIFICACAO"));
}

QStringList faultLines(const QString& output) {
    QStringList out;
    for (const QString& line : output.split(QLatin1Char('\n')))
        if (qvtest::saysFault(line)) out << line;
    return out;
}

// A copy of the program as a desk of its own (data folder, settings, station), what it tells on
// its standard error kept line by line.
class ProgramDesk {
public:
    ProgramDesk(const QString& home, const QString& station) : m_home(home), m_station(station) {
        QDir().mkpath(dataDir());
    }
    ~ProgramDesk() {
        if (m_proc && m_proc->state() != QProcess::NotRunning) {
            m_proc->kill();
            m_proc->waitForFinished(30000);
        }
    }

    QString dataDir() const { return m_home + u8("/data"); }
    QString settingsFile() const { return m_home + u8("/Quarvel.conf"); }

    // The settings name the file and its key.
    void useDatabase(const QString& file) const {
        qv::settings::RegIniCtrl settings(settingsFile());
        settings.writeString(u8("Config"), u8("DBPath"), file);
        settings.writeString(u8("Config"), u8("DBKey"), dmtest::keySetting(dmtest::kRawKey));
    }

    void start(const QStringList& args = {}) {
        m_from = m_lines.size();
        m_proc = std::make_unique<QProcess>();
        m_proc->setProcessChannelMode(QProcess::MergedChannels);
        m_proc->setProcessEnvironment(qvtest::programEnvironment(m_home, m_station));
        m_proc->start(program(), args);
    }

    // Takes in what it wrote; true while it runs.
    bool running() {
        if (!m_proc) return false;
        const bool on = m_proc->state() != QProcess::NotRunning;
        while (m_proc->canReadLine()) m_lines << QString::fromUtf8(m_proc->readLine()).trimmed();
        if (!on) {
            const QString rest = QString::fromUtf8(m_proc->readAll()).trimmed();
            if (!rest.isEmpty()) m_lines << rest.split(QLatin1Char('\n'));
        }
        return on;
    }
    void terminate() { m_proc->terminate(); }  // SIGTERM
    bool normalExit() const { return m_proc->exitStatus() == QProcess::NormalExit; }
    int exitCode() const { return m_proc->exitCode(); }

    // The events of this run that start with `what` ("file check", "message", ...), without the
    // category.
    QStringList events(const QString& what) const {
        QStringList out;
        for (qsizetype i = m_from; i < m_lines.size(); ++i)
            if (m_lines[i].startsWith(kEvents + what)) out << m_lines[i].mid(kEvents.size());
        return out;
    }
    // The windows it showed (messages, choices, inputs, file choices, windows), in every run or
    // in this one.
    QStringList shown(bool thisRun = false) const {
        QStringList out;
        for (qsizetype i = thisRun ? m_from : 0; i < m_lines.size(); ++i)
            for (const char* kind : {"message ", "choice ", "input ", "file ", "window "})
                if (m_lines[i].startsWith(kEvents + QLatin1String(kind)) &&
                    !m_lines[i].startsWith(kEvents + u8("file check ")))
                    out << m_lines[i];
        return out;
    }
    QString output() const { return m_lines.join(QLatin1Char('\n')); }
    QString runOutput() const { return m_lines.mid(m_from).join(QLatin1Char('\n')); }

    bool checkRunning() const { return !copies({u8(".quarvel-filecheck-*")}).isEmpty(); }
    QStringList copiesLeft() const {
        return copies({u8(".quarvel-filecheck-*"), u8(".quarvel-backup-*")});
    }

private:
    QStringList copies(const QStringList& patterns) const {
        return QDir(dataDir()).entryList(patterns, QDir::Files | QDir::Hidden);
    }

    QString m_home, m_station;
    std::unique_ptr<QProcess> m_proc;
    QStringList m_lines;
    qsizetype m_from = 0;  // the first line of the current run
};

// Another desk writing without a pause: qv_desk_station (built beside the test programs) running
// its "loop" (check-in, lines, check-out in its room) until it is killed. What it says on the
// standard error is kept; what it was told it prints only at an end it never reaches, so a write
// it was refused shows in the file (DesksOnOneFile::shortStays).
class Writer {
public:
    Writer(const QString& file, const QString& station, const QString& room, const QString& product)
        : m_room(room) {
        m_proc.start(QCoreApplication::applicationDirPath() + u8("/qv_desk_station"),
                     {u8("--db"), file, u8("--key"), QString::fromLatin1(dmtest::kRawKey),
                      u8("--station"), station, u8("loop"), room, product});
    }
    ~Writer() { kill(); }

    bool running() {
        const bool on = m_proc.state() != QProcess::NotRunning;
        while (m_proc.canReadLine()) {
            const QString line = QString::fromUtf8(m_proc.readLine()).trimmed();
            if (!line.startsWith(u8("step "))) continue;
            ++m_steps;
            if (line.endsWith(u8(" checkout"))) ++m_checkouts;
        }
        m_errors += QString::fromUtf8(m_proc.readAllStandardError());
        return on;
    }
    void kill() {
        if (m_proc.state() == QProcess::NotRunning) return;
        m_proc.kill();
        m_proc.waitForFinished(30000);
        running();
    }
    int steps() const { return m_steps; }
    int checkouts() const { return m_checkouts; }
    QString room() const { return m_room; }
    QString errors() const { return m_errors; }

private:
    QProcess m_proc;
    QString m_room;
    int m_steps = 0, m_checkouts = 0;
    QString m_errors;
};

// Another process holding the claim of the day's check (qv_desk_station "dayclaim") while the
// test says so: a start that finds the day's check due waits on it, and says so, until it is let
// go or the start is told to end.
class ClaimHolder {
public:
    explicit ClaimHolder(const QString& file) {
        m_proc.start(QCoreApplication::applicationDirPath() + u8("/qv_desk_station"),
                     {u8("--db"), file, u8("--key"), QString::fromLatin1(dmtest::kRawKey),
                      u8("--station"), u8("0D0E0F23"), u8("dayclaim")});
    }
    ~ClaimHolder() {
        m_proc.closeWriteChannel();
        if (!m_proc.waitForFinished(30000)) m_proc.kill();
    }

    // Asks for the claim (taken once another start's check lets it go) or lets it go; held()
    // says whether it holds it now, every order answered.
    void want(bool held) {
        if (held == m_wanted) return;
        m_wanted = held;
        ++m_unanswered;
        m_proc.write(held ? "take\n" : "release\n");
    }
    bool held() {
        while (m_proc.canReadLine()) {
            const QByteArray line = m_proc.readLine().trimmed();
            if (line == "claimed" || line == "released") {
                m_held = line == "claimed";
                --m_unanswered;
            }
        }
        return m_held && m_unanswered == 0;
    }
    bool running() const { return m_proc.state() != QProcess::NotRunning; }
    QString errors() { return QString::fromUtf8(m_proc.readAllStandardError()); }

private:
    QProcess m_proc;
    bool m_wanted = false, m_held = false;
    int m_unanswered = 0;
};

// The hotel of the race tests (101 holds a stay; products 000001 and 000002) with a third room
// and a filler table of 32 MB the program never reads, so that the start-up check and the backups
// copy real bytes. Every process on the machine's clock.
class DesksOnOneFile : public TwoDesks {
protected:
    void SetUp() override {
        TwoDesks::SetUp();
        room("000003", "103");
        conn().exec(u8("CREATE TABLE QV_ENCHIMENTO (ID INTEGER PRIMARY KEY, DADOS BLOB)"));
        conn().exec(u8("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?)"
                       " INSERT INTO QV_ENCHIMENTO SELECT i, randomblob(?) FROM n"),
                    {8000, 4000});
        qv::sys::Clock::reset();
    }

    // The stays a writer closed in its room that lack a line of its loop (two of the bar, one
    // call, one advance): a write it was refused or lost.
    QStringList shortStays(const QString& room) {
        QStringList out;
        qv::db::Statement st(
            conn(),
            u8("SELECT E.ENT_CODENTRADA, (SELECT COUNT(*) FROM BAR B WHERE B.BAR_CODENTRADA ="
               " E.ENT_CODENTRADA), (SELECT COUNT(*) FROM LIGACAO L WHERE L.LIG_CODENTRADA ="
               " E.ENT_CODENTRADA), (SELECT COUNT(*) FROM PAGPEND P WHERE P.CODENTRADA ="
               " E.ENT_CODENTRADA) FROM ENTRAHOSPEDE E WHERE E.ENT_CODAPARTAMENTO = ? AND"
               " E.ENT_HORASAIDA IS NOT NULL"));
        st.bind(1, room);
        while (st.step())
            if (st.value(1).toInt() != 2 || st.value(2).toInt() != 1 || st.value(3).toInt() != 1)
                out << QStringLiteral("%1: bar %2, calls %3, advances %4")
                           .arg(st.value(0).toString(), st.value(1).toString(),
                                st.value(2).toString(), st.value(3).toString());
        return out;
    }
};

}  // namespace

TEST_F(DesksOnOneFile, CopiesStartedAndEndedWhileOthersWriteLeaveTheFileSound) {
    ASSERT_TRUE(QFileInfo(program()).isExecutable()) << "build the target quarvel first";
    const QString file = abs();
    ASSERT_GT(QFileInfo(file).size(), qint64(30) << 20);
    Writer first(file, u8("0D0E0F21"), u8("000002"), u8("000001"));
    Writer second(file, u8("0D0E0F22"), u8("000003"), u8("000002"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const bool on = first.running() & second.running();
            return !on || (first.steps() > 0 && second.steps() > 0);
        },
        60000));
    ASSERT_TRUE(first.running() && second.running())
        << qPrintable(first.errors() + second.errors());
    const int firstBefore = first.steps(), secondBefore = second.steps();

    // Four desks, three starts each; a start ends while its check runs when desk and round add
    // up to an even number, after the check otherwise. The second starts of those (desks 1 and 3)
    // are made while another process holds the day's claim with the day's check forgotten: they
    // wait on it until told to end, so that some end during their check whatever the machine's
    // load; the others are told as soon as their own copy or their wait is seen.
    constexpr int kDesks = 4, kRounds = 3;
    const auto held = [](int d, int round) { return round == 1 && (d + round) % 2 == 0; };
    ClaimHolder holder(file);
    struct Ending {
        int desk = 0, round = 0;
        bool told = false;         // SIGTERM was sent (it had not ended by itself)
        bool duringCheck = false;  // its working copy was there, or it waited on the day's
                                   // claim, and no finding yet
        bool normal = false;
        int code = -1;
        QStringList checks, backups;
        QString output;  // what it wrote in that run
    };
    struct State {
        int round = 0;
        bool ending = false, done = false;
        bool starting = false;  // the next start waits for the holder's claim
        Ending now;
    };
    std::vector<std::unique_ptr<ProgramDesk>> desks;
    std::vector<State> states(kDesks);
    std::vector<Ending> endings;
    for (int d = 0; d < kDesks; ++d) {
        desks.push_back(std::make_unique<ProgramDesk>(
            qvtest::tempPath(QStringLiteral("desk%1").arg(d)),
            QStringLiteral("0DE5C0%1").arg(d, 2, 10, QLatin1Char('0'))));
        desks.back()->useDatabase(file);
        forgetTheDaysCheck(file);
        desks.back()->start();
    }
    const bool allEnded = QTest::qWaitFor(
        [&] {
            first.running();
            second.running();
            // The claim is held while a start made under it has not been told to end.
            bool claimWanted = false;
            for (int d = 0; d < kDesks; ++d)
                claimWanted |= !states[d].done && held(d, states[d].round) && !states[d].ending;
            holder.want(claimWanted);
            const bool claimHeld = holder.held();
            if (!holder.running()) return true;
            bool done = true;
            for (int d = 0; d < kDesks; ++d) {
                ProgramDesk& desk = *desks[d];
                State& s = states[d];
                if (s.done) continue;
                done = false;
                if (s.starting) {
                    // Another desk's exit backup may keep its full check as the day's pass:
                    // this start forgets the day's check only once none is ending.
                    bool othersEnding = false;
                    for (int o = 0; o < kDesks; ++o) othersEnding |= o != d && states[o].ending;
                    if (!claimHeld || othersEnding) continue;
                    forgetTheDaysCheck(file);
                    desk.start();
                    s.starting = false;
                }
                const bool running = desk.running();
                if (!s.ending) {
                    const bool checked = !desk.events(u8("file check")).isEmpty();
                    const bool waits =
                        !desk.events(u8("waiting for the day's file check")).isEmpty();
                    // Made under the claim: told once its wait is seen (it cannot end before).
                    if (held(d, s.round) && running && !waits && !checked &&
                        desk.shown(true).isEmpty())
                        continue;
                    const bool during =
                        (d + s.round) % 2 == 0 && (desk.checkRunning() || waits) && !checked;
                    if (running && !during && !checked && desk.shown(true).isEmpty()) continue;
                    s.now = Ending{};
                    s.now.desk = d;
                    s.now.round = s.round;
                    s.now.told = running;
                    s.now.duringCheck = during && running;
                    if (running) desk.terminate();
                    s.ending = true;
                } else if (!running) {
                    s.now.normal = desk.normalExit();
                    s.now.code = desk.exitCode();
                    s.now.checks = desk.events(u8("file check"));
                    s.now.backups = desk.events(u8("backup "));
                    s.now.output = desk.runOutput();
                    endings.push_back(s.now);
                    s.ending = false;
                    if (++s.round == kRounds) {
                        s.done = true;
                    } else if (held(d, s.round)) {
                        s.starting = true;  // once the holder has the claim
                    } else {
                        forgetTheDaysCheck(file);
                        desk.start();
                    }
                }
            }
            return done;
        },
        240000);
    EXPECT_TRUE(allEnded) << "a desk did not end after SIGTERM";
    ASSERT_TRUE(holder.running()) << "the claim's holder ended: " << qPrintable(holder.errors());

    // The writers wrote all along and still do.
    EXPECT_GT(first.steps(), firstBefore);
    EXPECT_GT(second.steps(), secondBefore);
    const int firstAfter = first.steps(), secondAfter = second.steps();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const bool on = first.running() & second.running();
            return !on || (first.steps() > firstAfter && second.steps() > secondAfter);
        },
        60000));
    EXPECT_TRUE(first.running()) << "the first writer ended: " << qPrintable(first.errors());
    EXPECT_TRUE(second.running()) << "the second writer ended: " << qPrintable(second.errors());
    first.kill();
    second.kill();

    int endedDuringCheck = 0;
    ASSERT_EQ(endings.size(), size_t(kDesks * kRounds));
    for (const Ending& e : endings) {
        SCOPED_TRACE(QStringLiteral("desk %1, start %2:\n%3")
                         .arg(e.desk)
                         .arg(e.round + 1)
                         .arg(e.output)
                         .toStdString());
        EXPECT_TRUE(e.told) << "it ended before it was told to";
        EXPECT_TRUE(e.normal && e.code == 0) << "exit code " << e.code;
        // Told while it ran, the check is stopped or ends; otherwise it passed (or another desk's
        // check passed since this start's was forgotten). Once each.
        const QStringList passed{u8("file check passed")};
        if (held(e.desk, e.round)) {
            EXPECT_TRUE(e.duringCheck) << "it was told before its wait on the claim";
            EXPECT_EQ(e.checks, QStringList{u8("file check unfinished")});
        }
        if (e.duringCheck) {
            EXPECT_TRUE(e.checks == passed || e.checks == QStringList{u8("file check unfinished")})
                << qPrintable(e.checks.join(u8("; ")));
        } else {
            EXPECT_TRUE(e.checks == passed ||
                        e.checks == QStringList{u8("file check passed today")})
                << qPrintable(e.checks.join(u8("; ")));
        }
        // The first start of a desk makes its first backup too, unless it was told to end while
        // its start's work waited or ran (the backup is stopped with it); the exit backup is
        // always made.
        if (e.round == 0 && e.duringCheck)
            EXPECT_TRUE(e.backups.size() == 1 || e.backups.size() == 2) << e.backups.size();
        else
            EXPECT_EQ(e.backups.size(), e.round == 0 ? 2 : 1) << "the exit backup";
        endedDuringCheck += e.duringCheck;
    }
    EXPECT_GT(endedDuringCheck, 0) << "no desk was told to end while its check ran";
    RecordProperty("ended_during_check", endedDuringCheck);
    RecordProperty("checks_stopped",
                   int(std::count_if(endings.begin(), endings.end(), [](const Ending& e) {
                       return e.checks == QStringList{u8("file check unfinished")};
                   })));
    RecordProperty("writer_steps", first.steps() + second.steps());
    for (int d = 0; d < kDesks; ++d) {
        SCOPED_TRACE(QStringLiteral("desk %1").arg(d).toStdString());
        EXPECT_TRUE(faultLines(desks[d]->output()).isEmpty())
            << qPrintable(faultLines(desks[d]->output()).join(QLatin1Char('\n')));
        EXPECT_TRUE(desks[d]->shown().isEmpty())
            << qPrintable(desks[d]->shown().join(QLatin1Char('\n')));
        EXPECT_TRUE(desks[d]->copiesLeft().isEmpty())
            << qPrintable(desks[d]->copiesLeft().join(u8(", ")));
    }
    for (Writer* w : {&first, &second}) {
        SCOPED_TRACE(w->room().toStdString());
        EXPECT_TRUE(faultLines(w->errors()).isEmpty()) << qPrintable(w->errors());
        // Every check-out it said it did is there (one more when it was killed before saying
        // so), each stay with every line of its loop.
        const qint64 closed =
            rows(u8("SELECT COUNT(*) FROM ENTRAHOSPEDE WHERE ENT_CODAPARTAMENTO = ? AND"
                    " ENT_HORASAIDA IS NOT NULL"),
                 {w->room()});
        EXPECT_GT(w->checkouts(), 0);
        EXPECT_GE(closed, w->checkouts());
        EXPECT_LE(closed, w->checkouts() + 1);
        const QStringList shortOnes = shortStays(w->room());
        EXPECT_TRUE(shortOnes.isEmpty()) << qPrintable(shortOnes.join(QLatin1Char('\n')));
    }
    EXPECT_EQ(qvtest::integrityCheck(file, dmtest::kRawKey), u8("ok"));
    const QStringList faults = consistency->faults();
    EXPECT_TRUE(faults.isEmpty()) << qPrintable(faults.join(QLatin1Char('\n')));
}

namespace {

// A hotel's file made by the program's data module, with a table the start never reads, closed
// and let go: only the copies of the test hold it.
class QuestionOpen : public dmtest::DmTest {
protected:
    void SetUp() override {
        start();
        conn().exec(u8("CREATE TABLE QV_ENCHIMENTO (ID INTEGER PRIMARY KEY, DADOS BLOB)"));
        conn().exec(u8("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?)"
                       " INSERT INTO QV_ENCHIMENTO SELECT i, randomblob(?) FROM n"),
                    {300, 4000});
        comp.FechaBD();
    }

    // The desk's station file names `database`.
    static void stationFile(const ProgramDesk& desk, const QString& database,
                            const QString& station) {
        qv::settings::IniFile ini(desk.dataDir() + u8("/Quarvel.Ini"));
        ini.writeString(u8("SERVIDOR"), u8("Servidor"), database);
        ini.writeString(u8("SERVIDOR"), u8("ID"), station);
        ASSERT_TRUE(ini.save());
    }
    // A desk that has backups already: its start makes none.
    static void hasBackups(const ProgramDesk& desk) {
        QDir().mkpath(desk.dataDir() + u8("/Backups"));
        QFile keep(desk.dataDir() + u8("/Backups/keep"));
        ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
    }
    // Writes `bytes` at `at` in the file; returns what was there.
    static QByteArray overwrite(const QString& path, qint64 at, const QByteArray& bytes) {
        QFile f(path);
        if (!f.open(QIODevice::ReadWrite) || !f.seek(at)) return {};
        const QByteArray before = f.read(bytes.size());
        if (!f.seek(at) || f.write(bytes) != bytes.size()) return {};
        return before;
    }
};

}  // namespace

TEST_F(QuestionOpen, SigtermEndsTheCopyAndTheNextStartWorks) {
    ASSERT_TRUE(QFileInfo(program()).isExecutable()) << "build the target quarvel first";
    const QString file = abs();
    // Inside the last page, the filler's: the start reads everything but it.
    const qint64 at = QFileInfo(file).size() - 700;
    QByteArray sound;
    const struct Case {
        const char* name;
        std::function<void(ProgramDesk&, const QString& station)> prepare;
        const char* finding;  // the start-up check's, before the question; null: none
        const char* told;
        std::function<void(ProgramDesk&, const QString& station)> mend;
        bool opensFile;
    } cases[] = {
        {"at start: the station file names a missing database",
         [&](ProgramDesk& desk, const QString& station) {
             stationFile(desk, qvtest::tempPath(u8("gone/Quarvel.ABS")), station);
         },
         nullptr, "is not accessible",
         [&](ProgramDesk& desk, const QString& station) { stationFile(desk, file, station); },
         false},
        {"with the main window up: the start-up check finds the file damaged",
         [&](ProgramDesk& desk, const QString&) {
             hasBackups(desk);
             forgetTheDaysCheck(file);  // the check of the start before passed it today
             sound = overwrite(file, at, QByteArray(16, 'Q'));
             ASSERT_EQ(sound.size(), 16);
         },
         "file check damaged", "is damaged",
         [&](ProgramDesk&, const QString&) { ASSERT_EQ(overwrite(file, at, sound).size(), 16); },
         true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString station = QStringLiteral("0DE5D0%1").arg(++n, 2, 10, QLatin1Char('0'));
        ProgramDesk desk(qvtest::tempPath(QStringLiteral("question%1").arg(n)), station);
        desk.useDatabase(file);
        c.prepare(desk, station);
        desk.start();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !desk.running() || !desk.events(u8("message ")).isEmpty(); }, 60000));
        ASSERT_TRUE(desk.running()) << qPrintable(desk.output());
        EXPECT_TRUE(desk.events(u8("message ")).front().contains(QLatin1String(c.told)))
            << qPrintable(desk.output());
        if (c.finding) {
            EXPECT_EQ(desk.events(u8("file check")), QStringList{QLatin1String(c.finding)});
        }

        desk.terminate();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !desk.running(); }, 60000))
            << "it did not end by itself";
        EXPECT_TRUE(desk.normalExit() && desk.exitCode() == 0)
            << "exit code " << desk.exitCode() << "\n"
            << qPrintable(desk.output());
        if (c.opensFile) {
            qv::sys::DeskLock lock;
            EXPECT_TRUE(lock.tryExclusive(file)) << "its hold of the file outlived it";
        }

        c.mend(desk, station);
        desk.start({u8("--self-test-start")});
        ASSERT_TRUE(QTest::qWaitFor([&] { return !desk.running(); }, 120000));
        EXPECT_EQ(desk.exitCode(), 0) << "4: the ended copy still held the desk\n"
                                      << qPrintable(desk.output());
        {
            qv::sys::DeskLock lock;
            EXPECT_TRUE(lock.tryExclusive(file));
        }
        EXPECT_TRUE(desk.copiesLeft().isEmpty()) << qPrintable(desk.copiesLeft().join(u8(", ")));
        EXPECT_EQ(qvtest::integrityCheck(file, dmtest::kRawKey), u8("ok"));
    }
}
