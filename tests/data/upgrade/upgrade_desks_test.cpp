// The fills of an older file at a desk's first start, among desks that are processes of their
// own: written in short transactions, so that another desk saving meanwhile never fails, a start
// killed between two batches leaves a sound file that the next start finishes, and a fill that
// another program's write lock keeps out is left to the next start, told: the program itself
// keeps the older version and the next start finishes the fills and raises it.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <algorithm>
#include <csignal>
#include <iostream>

#include "data/module/DmFixture.h"
#include "platform/db/Connection.h"
#include "platform/settings/RegIniCtrl.h"
#include "support/OtherDesk.h"
#include "support/RealProgram.h"
#include "support/SqlcipherTool.h"
#include "support/TestEnv.h"

using namespace dmtest;

namespace {

QString u8(const char* s) {
    return QString::fromUtf8(s);
}

constexpr int kStays = 100000;
constexpr int kGuests = 3000;  // a third of them without their client twin

class OlderFile : public DmTest {
protected:
    void SetUp() override {
        start();
        makeOlder();
    }

    qvtest::OtherDeskOptions desk(const char* station) {
        qvtest::OtherDeskOptions o;
        o.file = abs();
        o.rawKey = kRawKey;
        o.station = u8(station);
        return o;
    }

    // INSERT ... SELECT over the numbers 1..n (column N): the columns given as expressions, the
    // other required ones a sample value.
    static void fill(qv::db::Connection& c, const QString& table, int n,
                     const QMap<QString, QString>& exprs) {
        QStringList names, values;
        for (const auto& col : c.columns(table)) {
            const QString e = exprs.value(col.name.toUpper());
            if (e.isEmpty() && !(col.notNull && col.defaultValue.isNull())) continue;
            names << col.name;
            if (!e.isEmpty()) {
                values << e;
            } else {
                const QVariant v = sampleFor(col.declaredType);
                values << (v.typeId() == QMetaType::QString ? u8("'%1'").arg(v.toString())
                                                            : v.toString());
            }
        }
        c.exec(u8("WITH RECURSIVE seq(N) AS (SELECT 1 UNION ALL SELECT N + 1 FROM seq WHERE "
                  "N < %1) INSERT INTO %2 (%3) SELECT %4 FROM seq")
                   .arg(n)
                   .arg(table, names.join(u8(", ")), values.join(u8(", "))));
    }

    // What an older build leaves: stays without an expected exit (all gone with their exit but one
    // in 2,000, still in), guests without their client twin, names without their search key
    // (written by a bare connection, which keeps none); its version comes with older().
    void makeOlder() {
        auto c = qv::db::Connection::open(abs(), keyed());
        qv::db::Transaction t(*c);
        // Of this version until older(): a desk started on it makes no fill.
        c->exec(u8("UPDATE VERSAO SET NumVers = ?"), {comp.GetVersion()});
        fill(*c, u8("ENTRAHOSPEDE"), kStays,
             {{u8("ENT_CODENTRADA"), u8("printf('%06d', N)")},
              {u8("ENT_CODAPARTAMENTO"), u8("printf('%03d', N % 50 + 1)")},
              {u8("ENT_CODHOSPEDE"), u8("printf('%06d', N % 3000 + 1)")},
              {u8("ENT_DATAENTRADA"), u8("date('2020-01-01', '+' || (N / 30) || ' days')")},
              {u8("ENT_HORAENTRADA"), u8("'12:00:00'")},
              {u8("ENT_DATASAIDA"),
               u8("CASE WHEN N % 2000 <> 0 THEN date('2020-01-03', '+' || (N / 30) || ' days') "
                  "END")},
              {u8("ENT_HORASAIDA"), u8("CASE WHEN N % 2000 <> 0 THEN '10:00:00' END")},
              {u8("ENT_PREVISAO"), u8("''")}});
        fill(*c, u8("HOSPEDE"), kGuests,
             {{u8("HOS_CODHOSPEDE"), u8("printf('%06d', N)")},
              {u8("HOS_HOSPEDE"), u8("'Hóspede ' || N")}});
        fill(*c, u8("ACADCLIE"), kGuests * 2 / 3,
             {{u8("CODIGO"), u8("printf('%06d', N)")}, {u8("NOME"), u8("'Hóspede ' || N")}});
        t.commit();
        ASSERT_EQ(count(u8("SELECT count(*) FROM ENTRAHOSPEDE WHERE ENT_PREVISAO = ''")), kStays);
    }

    // The older build's version and empty search keys, in one short write (a desk started on the
    // file before makes no fill of its own).
    void older() {
        auto c = qv::db::Connection::open(abs(), keyed());
        qv::db::Transaction t(*c);
        c->exec(u8("UPDATE VERSAO SET NumVers = '2.0.0.0'"));
        c->exec(u8("UPDATE HOSPEDE SET HOS_BUSCA = NULL"));
        t.commit();
    }

    // The fills' figures, read by a connection of this process.
    void expectFilled() {
        auto c = qv::db::Connection::open(abs(), keyed());
        auto n = [&](const char* sql) { return c->scalar(u8(sql)).toLongLong(); };
        EXPECT_EQ(n("SELECT count(*) FROM ENTRAHOSPEDE WHERE ENT_PREVISAO = ENT_DATASAIDA AND "
                    "ENT_HORAPREVISAO = '10:00:00'"),
                  kStays - kStays / 2000);
        // The stays still in take their entry (a desk at work may have moved one on since, or
        // removed one of a room that is not there).
        EXPECT_EQ(n("SELECT count(*) FROM ENTRAHOSPEDE WHERE COALESCE(ENT_PREVISAO, '') = '' OR "
                    "COALESCE(ENT_HORAPREVISAO, '') = ''"),
                  0);
        EXPECT_EQ(n("SELECT count(*) FROM ENTRAHOSPEDE WHERE ENT_DATASAIDA IS NULL AND "
                    "ENT_PREVISAO < ENT_DATAENTRADA"),
                  0);
        EXPECT_EQ(n("SELECT count(*) FROM HOSPEDE WHERE HOS_CODHOSPEDE NOT IN (SELECT CODIGO "
                    "FROM ACADCLIE)"),
                  0);
        EXPECT_EQ(n("SELECT count(*) FROM HOSPEDE WHERE HOS_BUSCA IS NULL"), 0);
        EXPECT_EQ(c->scalar(u8("PRAGMA integrity_check")).toString(), u8("ok"));
    }
};

// The program itself (build/bin/quarvel) started as a desk of its own on the test's file, what it
// tells on its standard error kept line by line.
class Program {
public:
    explicit Program(const QString& home) : m_home(home) {
        QDir().mkpath(home + u8("/data/Backups"));
        // A desk that has backups already: its start makes none.
        QFile keep(home + u8("/data/Backups/keep"));
        if (keep.open(QIODevice::WriteOnly)) keep.close();
    }
    ~Program() {
        if (m_proc.state() == QProcess::NotRunning) return;
        m_proc.kill();
        m_proc.waitForFinished(30000);
    }
    static QString path() { return QCoreApplication::applicationDirPath() + u8("/../bin/quarvel"); }

    void start(const QString& file, const QStringList& args, const QString& stopAt = {}) {
        qv::settings::RegIniCtrl settings(m_home + u8("/Quarvel.conf"));
        settings.writeString(u8("Config"), u8("DBPath"), file);
        settings.writeString(u8("Config"), u8("DBKey"), keySetting(kRawKey));
        QProcessEnvironment env = qvtest::programEnvironment(m_home, u8("0B0B0B0B"));
        if (!stopAt.isEmpty()) env.insert(u8("QUARVEL_TEST_STOP_AT"), stopAt);
        m_from = m_lines.size();
        m_proc.setProcessChannelMode(QProcess::MergedChannels);
        m_proc.setProcessEnvironment(env);
        m_proc.start(path(), args);
    }
    // Reads until a line of this run contains `text` (true) or the program ended (false).
    bool waitFor(const QString& text) {
        for (qsizetype seen = m_from;;) {
            for (; seen < m_lines.size(); ++seen)
                if (m_lines[seen].contains(text)) return true;
            if (m_proc.state() == QProcess::NotRunning) return false;
            m_proc.waitForReadyRead(300000);
            take();
        }
    }
    void signal(int sig) const { ::kill(pid_t(m_proc.processId()), sig); }
    // Waits for its end; its exit code (-1 when it did not end normally).
    int finish() {
        if (m_proc.state() != QProcess::NotRunning && !m_proc.waitForFinished(300000)) return -1;
        take();
        return m_proc.exitStatus() == QProcess::NormalExit ? m_proc.exitCode() : -1;
    }
    // The windows it showed in this run ("message NAME TEXT", ...).
    QStringList shown() const {
        QStringList out;
        const QString events = u8("quarvel.events: ");
        for (qsizetype i = m_from; i < m_lines.size(); ++i)
            for (const char* kind : {"message ", "choice ", "input ", "file ", "window "})
                if (m_lines[i].startsWith(events + QLatin1String(kind)) &&
                    !m_lines[i].startsWith(events + u8("file check")))
                    out << m_lines[i].mid(events.size());
        return out;
    }
    QString output() const { return m_lines.mid(m_from).join(QLatin1Char('\n')); }

private:
    void take() {
        while (m_proc.canReadLine()) m_lines << QString::fromUtf8(m_proc.readLine()).trimmed();
        if (m_proc.state() == QProcess::NotRunning) {
            const QString rest = QString::fromUtf8(m_proc.readAll()).trimmed();
            if (!rest.isEmpty()) m_lines << rest.split(QLatin1Char('\n'));
        }
    }

    QString m_home;
    QProcess m_proc;
    QStringList m_lines;
    qsizetype m_from = 0;
};

// One figure read by the stock tool.
QString judged(const QString& file, const char* sql) {
    const qvtest::ToolRun r = qvtest::sqlcipher(file, kRawKey, u8(sql));
    return r.code == 0 ? r.out : QStringLiteral("exit %1: %2").arg(r.code).arg(r.out);
}

// The version raised and every fill done, judged by the stock tool: every stay gone takes its
// exit (99,950: all but one in 2,000) and none is left without. (The 50 still in are of rooms the
// fixture lacks: the program's room board removes them.)
void expectUpgraded(const QString& file, const QString& version) {
    EXPECT_EQ(qvtest::integrityCheck(file, kRawKey), u8("ok"));
    EXPECT_EQ(judged(file, "SELECT NumVers FROM VERSAO;"), version);
    EXPECT_EQ(judged(file,
                     "SELECT count(*) FROM ENTRAHOSPEDE WHERE ENT_PREVISAO = ENT_DATASAIDA "
                     "AND ENT_HORAPREVISAO = '10:00:00';"),
              u8("99950"));
    EXPECT_EQ(judged(file,
                     "SELECT count(*) FROM ENTRAHOSPEDE WHERE COALESCE(ENT_PREVISAO, '') = "
                     "'' OR COALESCE(ENT_HORAPREVISAO, '') = '';"),
              u8("0"));
    EXPECT_EQ(judged(file,
                     "SELECT count(*) FROM HOSPEDE WHERE HOS_CODHOSPEDE NOT IN (SELECT "
                     "CODIGO FROM ACADCLIE) OR HOS_BUSCA IS NULL;"),
              u8("0"));
}

QStringList linesOf(const QString& output, const QString& start) {
    QStringList out;
    for (const QString& line : output.split(QLatin1Char('\n')))
        if (line.startsWith(start)) out << line;
    return out;
}

}  // namespace

// Another desk saves a guest every 100 ms from before the start until after it: none of its
// saves fails, and the start wrote its fills in many batches.
TEST_F(OlderFile, ADesksFirstStartHoldsNoOtherDeskOut) {
    qvtest::RunningDesk outra(desk("0D0E0F10"), {u8("work"), u8("000001"), u8("100")});
    ASSERT_FALSE(outra.waitForLine({u8("save ")}).isEmpty()) << outra.output().toStdString();
    older();

    const qvtest::DeskRun inicio = qvtest::runOtherDesk(desk("0A0A0A0A"), {u8("open")});
    ASSERT_TRUE(outra.waitForProgress(2)) << outra.output().toStdString();
    outra.tell("end");
    const qvtest::DeskRun run = outra.finish();
    ASSERT_TRUE(inicio.ran()) << inicio.errors.toStdString() << inicio.output.toStdString()
                              << run.output.toStdString();
    ASSERT_TRUE(run.ran()) << run.errors.toStdString() << run.output.toStdString();

    QStringList failed;
    int saves = 0, slowest = 0;
    for (const QString& line : linesOf(run.output, u8("save "))) {
        const QStringList f = line.split(QLatin1Char(' '));
        ++saves;
        slowest = std::max(slowest, f.value(2).toInt());
        if (f.value(3) != u8("ok")) failed << line;
    }
    const qsizetype lotes = linesOf(inicio.output, u8("batch completaPrevisoes ")).size();
    std::cout << "[ the start's fills: " << linesOf(inicio.output, u8("batch ")).size()
              << " batches (" << lotes << " of stays); the other desk: " << saves
              << " saves, slowest " << slowest << " ms ]\n";
    EXPECT_EQ(failed.join(u8("\n")), QString());
    EXPECT_GT(lotes, 1);
    expectFilled();
}

// A start killed after a few batches of stays leaves a sound file, part of the stays filled;
// the next start finishes the fills.
TEST_F(OlderFile, AStartKilledBetweenBatchesIsFinishedByTheNext) {
    older();
    {
        qvtest::RunningDesk morta(desk("0A0A0A0A"), {u8("open"), u8("completaPrevisoes"), u8("3")});
        ASSERT_FALSE(morta.waitForLine({u8("paused")}).isEmpty()) << morta.output().toStdString();
        morta.kill();
    }
    EXPECT_EQ(qvtest::integrityCheck(abs(), kRawKey), u8("ok"));
    const qint64 feitas = count(u8("SELECT count(*) FROM ENTRAHOSPEDE WHERE ENT_PREVISAO <> ''"));
    EXPECT_GT(feitas, 0);
    EXPECT_LT(feitas, kStays);

    const qvtest::DeskRun inicio = qvtest::runOtherDesk(desk("0A0A0A0A"), {u8("open")});
    ASSERT_TRUE(inicio.ran()) << inicio.errors.toStdString() << inicio.output.toStdString();
    expectFilled();
    EXPECT_EQ(count(u8("SELECT count(*) FROM ENTRAHOSPEDE WHERE ENT_DATASAIDA IS NULL AND "
                       "ENT_PREVISAO = ENT_DATAENTRADA AND ENT_HORAPREVISAO = '12:00:00'")),
              kStays / 2000);
}

// Another program takes the file's write lock while the start is between two batches of its
// stays, and holds it past the start's wait: the start tells its fills pending (its version is
// not raised) and the file is sound; once the lock is let go, the next start finishes the fills.
TEST_F(OlderFile, AFillAnotherProgramHoldsOutIsLeftToTheNextStart) {
    older();
    {
        qvtest::RunningDesk inicio(desk("0A0A0A0A"),
                                   {u8("open"), u8("completaPrevisoes"), u8("2")});
        ASSERT_FALSE(inicio.waitForLine({u8("paused")}).isEmpty()) << inicio.output().toStdString();
        qvtest::SqlcipherSession outro(abs(), kRawKey);
        ASSERT_EQ(outro.run(u8("BEGIN IMMEDIATE;")), QString());
        inicio.tell("go\n");
        const qvtest::DeskRun r = inicio.finish();
        EXPECT_EQ(outro.run(u8("ROLLBACK;")), QString());
        outro.quit();
        ASSERT_TRUE(r.ran()) << r.errors.toStdString() << r.output.toStdString();
        EXPECT_EQ(linesOf(r.output, u8("fills pending")).size(), 1) << r.output.toStdString();
        EXPECT_EQ(linesOf(r.output, u8("opened")).size(), 1) << r.output.toStdString();
    }
    EXPECT_EQ(qvtest::integrityCheck(abs(), kRawKey), u8("ok"));
    EXPECT_GT(count(u8("SELECT count(*) FROM ENTRAHOSPEDE WHERE ENT_PREVISAO = ''")), 0);

    const qvtest::DeskRun inicio = qvtest::runOtherDesk(desk("0A0A0A0A"), {u8("open")});
    ASSERT_TRUE(inicio.ran()) << inicio.errors.toStdString() << inicio.output.toStdString();
    EXPECT_TRUE(linesOf(inicio.output, u8("fills pending")).isEmpty())
        << inicio.output.toStdString();
    expectFilled();
}

// The program's own first start on the older file: another program takes the write lock after the
// first batch of stays and holds it until the start's wait for it has run out. The start keeps the
// older version and tells the fill pending; judged from outside, the stays past that batch lack
// their expected exit. The next start, the lock free, fills them all and raises the version.
TEST_F(OlderFile, TheProgramKeepsTheOlderVersionUntilAStartFinishesTheFills) {
    ASSERT_TRUE(QFileInfo(Program::path()).isExecutable()) << "build the target quarvel first";
    older();
    const QString file = abs();
    const QString version = comp.GetVersion();
    ASSERT_NE(version, u8("2.0.0.0"));
    comp.FechaBD();  // only the processes of the test hold the file

    Program desk(qvtest::tempPath(u8("desk")));
    desk.start(file, {u8("--self-test-start")},
               u8("upgrade: batch completaPrevisoes,upgrade: fill left"));
    ASSERT_TRUE(desk.waitFor(u8("upgrade: batch completaPrevisoes stopped")))
        << desk.output().toStdString();
    {
        qvtest::SqlcipherSession outro(file, kRawKey);
        ASSERT_EQ(outro.run(u8("BEGIN IMMEDIATE;")), QString());
        desk.signal(SIGCONT);
        // The next batch waited for the lock past its wait and gave up: let go only then.
        ASSERT_TRUE(desk.waitFor(u8("upgrade: fill left stopped"))) << desk.output().toStdString();
        EXPECT_EQ(outro.run(u8("ROLLBACK;")), QString());
        EXPECT_EQ(outro.quit(), 0);
    }
    desk.signal(SIGCONT);
    // What it tells waits for an answer: it is ended there (a start that tells nothing ends by
    // itself with its main window up).
    if (desk.waitFor(u8("quarvel.events: message "))) desk.signal(SIGTERM);
    EXPECT_EQ(desk.finish(), 0) << desk.output().toStdString();
    const QStringList told = desk.shown();
    EXPECT_EQ(told.size(), 1) << told.join(u8("\n")).toStdString();
    EXPECT_TRUE(told.value(0).startsWith(u8("message InicialConfigAtualizacaoPendente ")))
        << told.value(0).toStdString();

    // The first batch is 512 stays, all gone with their exit: 99,950 - 512 gone without it. The
    // other fills ran once the lock was let go.
    EXPECT_EQ(qvtest::integrityCheck(file, kRawKey), u8("ok"));
    EXPECT_EQ(judged(file, "SELECT NumVers FROM VERSAO;"), u8("2.0.0.0"));
    EXPECT_EQ(judged(file,
                     "SELECT count(*) FROM ENTRAHOSPEDE WHERE ENT_DATASAIDA IS NOT NULL AND "
                     "ENT_PREVISAO = '';"),
              u8("99438"));
    EXPECT_EQ(judged(file,
                     "SELECT count(*) FROM HOSPEDE WHERE HOS_CODHOSPEDE NOT IN "
                     "(SELECT CODIGO FROM ACADCLIE);"),
              u8("0"));

    desk.start(file, {u8("--self-test-start")});
    EXPECT_EQ(desk.finish(), 0) << desk.output().toStdString();
    EXPECT_EQ(desk.shown(), QStringList()) << desk.output().toStdString();
    expectUpgraded(file, version);
}

// The program's first start on the older file while another program already holds the write lock:
// the opening is told the file busy and tries again; once the lock is let go it goes through
// with every fill done and the version raised.
TEST_F(OlderFile, TheProgramsFirstStartWaitsOutAWriteLockHeldBeforeIt) {
    ASSERT_TRUE(QFileInfo(Program::path()).isExecutable()) << "build the target quarvel first";
    older();
    const QString file = abs();
    const QString version = comp.GetVersion();
    comp.FechaBD();

    Program desk(qvtest::tempPath(u8("desk")));
    {
        qvtest::SqlcipherSession outro(file, kRawKey);
        ASSERT_EQ(outro.run(u8("BEGIN IMMEDIATE;")), QString());
        desk.start(file, {u8("--self-test-start")});
        ASSERT_TRUE(desk.waitFor(u8("quarvel.events: message BancoOcupado ")))
            << desk.output().toStdString();
        EXPECT_EQ(outro.run(u8("ROLLBACK;")), QString());
        EXPECT_EQ(outro.quit(), 0);
    }
    EXPECT_EQ(desk.finish(), 0) << desk.output().toStdString();
    for (const QString& shown : desk.shown())
        EXPECT_TRUE(shown.startsWith(u8("message BancoOcupado "))) << shown.toStdString();
    expectUpgraded(file, version);
}
