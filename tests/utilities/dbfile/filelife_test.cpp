// The hotel's file at the edges of its life, with real processes: a desk whose file cannot be
// reached makes none in its place; the program killed (SIGKILL) at every point of a first start,
// a restore (on a file system refusing a second name, or an exchange too), a backup, a repair and
// a move, and at random moments, always leaves a whole file at the path (the stock tool's
// integrity check) and nothing of its work after the next start; a restore or a move meeting
// another program's write is refused for that reason and moves nothing; an opening meeting
// another desk's long write waits and goes on.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <functional>
#include <memory>
#include <utility>

#include "data/module/DmFixture.h"
#include "platform/db/FileReplace.h"
#include "platform/settings/RegIniCtrl.h"
#include "platform/system/DeskLock.h"
#include "support/RealProgram.h"
#include "support/SqlcipherTool.h"

using dmtest::kRawKey;

// Failures show texts as texts.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QStringList& l, std::ostream* os) {
    *os << '{' << l.join(QStringLiteral(", ")).toStdString() << '}';
}

namespace {

QString u8(const char* s) {
    return QString::fromUtf8(s);
}

QString binary(const char* name) {
    return QCoreApplication::applicationDirPath() + QLatin1String(name);
}
QString program() {
    return binary("/../bin/quarvel");
}
QString deskStation() {
    return binary("/qv_desk_station");
}

// One run of a process to its end (or to its kill): what it wrote, how it ended, the test points
// it told.
struct Ran {
    bool killed = false;  // ended by a signal
    int code = -1;
    QString out;
    int points = 0;  // the last test point it told
};

// Runs `exe` with `env`; with `killAfterMs` >= 0 it is killed then if it still runs (a random
// point of its work: whatever the moment, what it leaves must hold).
Ran run(const QString& exe, const QStringList& args, const QProcessEnvironment& env,
        int killAfterMs = -1) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setProcessEnvironment(env);
    p.start(exe, args);
    Ran r;
    if (!p.waitForStarted(-1)) return r;
    if (killAfterMs >= 0 && !p.waitForFinished(killAfterMs)) p.kill();
    p.waitForFinished(-1);
    r.out = QString::fromUtf8(p.readAll());
    r.killed = p.exitStatus() == QProcess::CrashExit;
    r.code = p.exitCode();
    static const QRegularExpression point(QStringLiteral("^test point (\\d+) "),
                                          QRegularExpression::MultilineOption);
    for (auto it = point.globalMatch(r.out); it.hasNext();)
        r.points = it.next().captured(1).toInt();
    return r;
}

QProcessEnvironment withPoints(QProcessEnvironment env, const QString& killAt = {}) {
    if (killAt.isEmpty())
        env.insert(u8("QUARVEL_TEST_POINTS"), u8("1"));
    else
        env.insert(u8("QUARVEL_TEST_KILL_AT"), killAt);
    return env;
}

// The settings of a desk living in `home` name the file and its key.
void deskSettings(const QString& home, const QString& database) {
    qv::settings::RegIniCtrl settings(home + u8("/Quarvel.conf"));
    settings.writeString(u8("Config"), u8("DBKey"), dmtest::keySetting(kRawKey));
    if (!database.isEmpty()) settings.writeString(u8("Config"), u8("DBPath"), database);
}

// The file a desk in `home` opens next: the one its station file names, else its settings'.
QString namedBy(const QString& home) {
    const qv::settings::IniFile ini(home + u8("/data/Quarvel.Ini"));
    if (ini.exists()) return ini.readString(u8("SERVIDOR"), u8("Servidor"));
    return qv::settings::RegIniCtrl(home + u8("/Quarvel.conf"))
        .readString(u8("Config"), u8("DBPath"));
}

// What the program's work leaves in a desk's data folder: the working copies, the backups'
// unfinished archives, the note of a move.
QStringList leftInDataFolder(const QString& home) {
    QStringList out;
    const QString data = home + u8("/data");
    for (const QString& f : QDir(data).entryList(
             {u8(".quarvel-backup-*"), u8(".quarvel-filecheck-*"), u8(".quarvel-move")},
             QDir::Files | QDir::Hidden))
        out << data + u8("/") + f;
    for (const QString& f :
         QDir(data + u8("/Backups")).entryList({u8("*.quarvel-tmp-*")}, QDir::Files | QDir::Hidden))
        out << data + u8("/Backups/") + f;
    return out;
}

// A hotel of the program's own making, current (no upgrade at its next start), with rooms of a
// mark: closed and let go, only the processes of the test hold it.
class FileLife : public dmtest::DmTest {
protected:
    void SetUp() override {
        start();
        conn().exec(u8("UPDATE VERSAO SET NumVers = ?"), {comp.GetVersion()});
        conn().exec(u8("CREATE TABLE QV_MARCA (NOME TEXT)"));
        mark(u8("antes"));
    }
    void mark(const QString& name) {
        conn().exec(u8("DELETE FROM QV_MARCA"));
        conn().exec(u8("INSERT INTO QV_MARCA VALUES (?)"), {name});
    }
    void letGo() { comp.FechaBD(); }

    static QString markOf(const QString& file) {
        const qvtest::ToolRun r =
            qvtest::sqlcipher(file, kRawKey, u8("SELECT NOME FROM QV_MARCA;\n"));
        return r.code == 0 ? r.out : QString();
    }
    // A whole database at `file`: the stock tool's integrity check passes and it holds its
    // tables.
    static void whole(const QString& file) {
        EXPECT_EQ(qvtest::integrityCheck(file, kRawKey), u8("ok")) << qPrintable(file);
        EXPECT_EQ(qv::db::checkDatabaseFile(file, dmtest::keyed(), u8("VERSAO")), QString())
            << qPrintable(file);
    }

    // The next start of the desk in `home`: the program run to its main window, and ended.
    static void nextStart(const QString& home, const QString& station) {
        const Ran r =
            run(program(), {u8("--self-test-start")}, qvtest::programEnvironment(home, station));
        EXPECT_FALSE(r.killed);
        EXPECT_EQ(r.code, 0) << qPrintable(r.out);
    }

    // Runs `once` (a fresh run of the work, killed at `killAt`, or with its points told when
    // empty) at every point the work crosses and at random moments; after each, `check`.
    // Returns how many kills there were.
    static int killEverywhere(const std::function<Ran(const QString& killAt, int afterMs)>& once,
                              const std::function<void(const QString& how)>& check,
                              int randomKills) {
        QElapsedTimer took;
        took.start();
        const Ran listing = once({}, -1);
        const qint64 duration = took.elapsed();
        EXPECT_FALSE(listing.killed) << qPrintable(listing.out);
        EXPECT_GT(listing.points, 0) << qPrintable(listing.out);
        int kills = 0;
        for (int n = 1; n <= listing.points; ++n) {
            const QString how = QStringLiteral("killed at its point %1").arg(n);
            SCOPED_TRACE(how.toStdString());
            const Ran r = once(u8("#") + QString::number(n), -1);
            EXPECT_TRUE(r.killed) << qPrintable(r.out);
            kills += r.killed;
            check(how);
        }
        QRandomGenerator random(20251215);
        for (int k = 0; k < randomKills; ++k) {
            const int after = int(random.bounded(qint64(duration) + 1));
            const QString how = QStringLiteral("killed after %1 ms").arg(after);
            SCOPED_TRACE(how.toStdString());
            kills += once(u8("-"), after).killed;
            check(how);
        }
        return kills;
    }
};

// The desk station run with its own home on `database`: one command, its environment given.
Ran station(const QString& home, const QString& database, const QStringList& command,
            const QString& killAt, int afterMs, const QString& refuse = {}) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u8("QT_QPA_PLATFORM"), u8("offscreen"));
    if (killAt != u8("-")) env = withPoints(env, killAt);
    if (!refuse.isEmpty()) env.insert(u8("QUARVEL_TEST_REFUSE"), refuse);
    return run(deskStation(),
               QStringList{u8("--db"), database, u8("--key"), QString::fromLatin1(kRawKey),
                           u8("--station"), u8("0D0E0F31"), u8("--home"), home} +
                   command,
               env, afterMs);
}

}  // namespace

// ★ A desk without its station file whose settings name a file in a folder that is not there (a
// share not mounted): the message names the file, nothing is made anywhere, the settings stay;
// once the folder is back, the next start opens the hotel's file with all its rows.
TEST_F(FileLife, ADeskWaitsForItsHotelsFolderAndMakesNoNewHotel) {
    ASSERT_TRUE(QFileInfo(program()).isExecutable()) << "build the target quarvel first";
    conn().exec(u8("CREATE TABLE QV_LINHAS (N INTEGER)"));
    conn().exec(
        u8("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 500)"
           " INSERT INTO QV_LINHAS SELECT i FROM n"));
    letGo();
    const QString share = qvtest::tempPath(u8("share"));
    const QString hotel = share + u8("/Quarvel.ABS");
    ASSERT_TRUE(QDir().mkpath(share));
    ASSERT_TRUE(QFile::rename(abs(), hotel));
    const QString home = qvtest::tempPath(u8("desk"));
    QDir().mkpath(home + u8("/data"));
    deskSettings(home, hotel);
    const QString away = qvtest::tempPath(u8("share-unmounted"));
    ASSERT_TRUE(QDir().rename(share, away));

    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setProcessEnvironment(qvtest::programEnvironment(home, u8("0DE5F001")));
    p.start(program(), {});
    QString told, out;
    while (told.isEmpty() && (p.canReadLine() || p.waitForReadyRead(-1))) {
        const QString line = QString::fromUtf8(p.readLine());
        out += line;
        if (line.startsWith(u8("quarvel.events: message "))) told = line;
    }
    ASSERT_FALSE(told.isEmpty()) << "no message: " << qPrintable(out + p.readAll());
    EXPECT_TRUE(told.contains(hotel)) << qPrintable(told);
    p.terminate();
    p.waitForFinished(-1);
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);

    EXPECT_EQ(QDir(home + u8("/data")).entryList({u8("*.ABS*")}, QDir::Files | QDir::Hidden),
              QStringList());
    EXPECT_FALSE(QFileInfo::exists(home + u8("/data/Quarvel.Ini")));
    EXPECT_FALSE(QFileInfo::exists(share));
    EXPECT_EQ(namedBy(home), hotel);

    ASSERT_TRUE(QDir().rename(away, share));
    nextStart(home, u8("0DE5F001"));
    EXPECT_EQ(qv::settings::IniFile(home + u8("/data/Quarvel.Ini"))
                  .readString(u8("SERVIDOR"), u8("Servidor")),
              hotel);
    EXPECT_EQ(markOf(hotel), u8("antes"));
    EXPECT_EQ(
        qvtest::sqlcipher(hotel, kRawKey, u8("SELECT count(*), sum(N) FROM QV_LINHAS;\n")).out,
        u8("500|125250"));
    EXPECT_EQ(QDir(home + u8("/data")).entryList({u8("*.ABS*")}, QDir::Files | QDir::Hidden),
              QStringList());
}

// ★ The first start killed at each of its points and at random moments: the path holds no file
// or a whole one, and the next start works on a sound file and leaves nothing of the killed one.
TEST_F(FileLife, AFirstStartKilledAnywhereLeavesAWholeFileOrNone) {
    ASSERT_TRUE(QFileInfo(program()).isExecutable()) << "build the target quarvel first";
    letGo();
    int round = 0;
    QString home;
    const int kills = killEverywhere(
        [&](const QString& killAt, int afterMs) {
            home = qvtest::tempPath(QStringLiteral("first%1").arg(++round));
            QDir().mkpath(home);
            deskSettings(home, {});
            QProcessEnvironment env = qvtest::programEnvironment(home, u8("0DE5F002"));
            if (killAt != u8("-")) env = withPoints(env, killAt);
            return run(program(), {u8("--self-test-start")}, env, afterMs);
        },
        [&](const QString&) {
            const QString file = home + u8("/data/Quarvel.ABS");
            if (QFileInfo::exists(file)) {
                EXPECT_EQ(qvtest::integrityCheck(file, kRawKey), u8("ok"));
            }
            nextStart(home, u8("0DE5F002"));
            whole(file);
            EXPECT_EQ(qv::db::leftoverWorkingFiles(file), QStringList());
            EXPECT_EQ(leftInDataFolder(home), QStringList());
        },
        4);
    RecordProperty("kills", kills);
}

// ★ A restore killed at each of its points and at random moments, on a file system that refuses
// a second name (the two names are exchanged) and on one that refuses the exchange too (the old
// file is copied): the path holds the old hotel or the restored one, whole; the next start leaves
// nothing of the restore.
TEST_F(FileLife, ARestoreKilledAnywhereLeavesTheOldFileOrTheNewOneWhole) {
    ASSERT_TRUE(QFileInfo(deskStation()).isExecutable()) << "build the target qv_desk_station";
    ASSERT_TRUE(comp.SaveBackUp()) << qPrintable(comp.SaveBackUpError);
    const QString archive = QDir(qvtest::dataDir() + u8("/Backups"))
                                .entryInfoList({u8("QuarvelBackUp*.zip")}, QDir::Files)
                                .value(0)
                                .absoluteFilePath();
    ASSERT_FALSE(archive.isEmpty());
    letGo();
    const QByteArray before = dmtest::bytesOf(abs());
    for (const char* refuse : {"link", "link,exchange"}) {
        SCOPED_TRACE(refuse);
        int round = 0;
        QString home;
        killEverywhere(
            [&](const QString& killAt, int afterMs) {
                // The hotel as it is now (its mark "depois"); the archive holds it as "antes".
                QFile::remove(abs() + u8("-journal"));
                {
                    QFile f(abs());
                    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
                    f.write(before);
                }
                auto c = qv::db::Connection::open(abs(), dmtest::keyed());
                c->exec(u8("UPDATE QV_MARCA SET NOME = 'depois'"));
                c.reset();
                home = qvtest::tempPath(
                    QStringLiteral("restore-%1-%2").arg(QLatin1String(refuse).size()).arg(++round));
                QDir().mkpath(home);
                deskSettings(home, abs());
                return station(home, abs(), {u8("restore"), archive}, killAt, afterMs,
                               QLatin1String(refuse));
            },
            [&](const QString&) {
                whole(abs());
                const QString m = markOf(abs());
                EXPECT_TRUE(m == u8("antes") || m == u8("depois")) << qPrintable(m);
                nextStart(home, u8("0D0E0F31"));
                whole(abs());
                EXPECT_EQ(markOf(abs()), m);
                EXPECT_EQ(qv::db::leftoverWorkingFiles(abs()), QStringList());
            },
            2);
    }
}

// ★ A backup, a repair and a move killed at each of their points and at random moments: the
// hotel's file stays whole where the desk names it, and the next start leaves nothing of the
// work (working copies, unfinished archives, the move's copy nothing uses).
TEST_F(FileLife, ABackupARepairAndAMoveKilledAnywhereLeaveNothingBehind) {
    ASSERT_TRUE(QFileInfo(deskStation()).isExecutable()) << "build the target qv_desk_station";
    ASSERT_TRUE(QFileInfo(program()).isExecutable()) << "build the target quarvel first";
    letGo();
    const QByteArray before = dmtest::bytesOf(abs());
    const QString elsewhere = qvtest::tempPath(u8("elsewhere"));
    const QString moved = elsewhere + u8("/Quarvel.ABS");
    const struct {
        const char* name;
        QStringList command;
    } works[] = {
        {"backup", {u8("backup")}},
        {"repair", {u8("repair")}},
        {"move", {u8("movedb"), elsewhere}},
    };
    for (const auto& work : works) {
        SCOPED_TRACE(work.name);
        int round = 0;
        QString home;
        killEverywhere(
            [&](const QString& killAt, int afterMs) {
                // The hotel back in its place, nothing of an earlier round beside it or moved.
                QDir(elsewhere).removeRecursively();
                QDir().mkpath(elsewhere);
                for (const QString& f : qv::db::leftoverWorkingFiles(abs())) QFile::remove(f);
                QFile::remove(abs() + u8(".bak"));
                QFile::remove(abs() + u8("-journal"));
                {
                    QFile f(abs());
                    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
                    f.write(before);
                }
                home = qvtest::tempPath(
                    QStringLiteral("%1-%2").arg(QLatin1String(work.name)).arg(++round));
                QDir().mkpath(home);
                deskSettings(home, abs());
                return station(home, abs(), work.command, killAt, afterMs);
            },
            [&](const QString&) {
                const QString named = namedBy(home);
                whole(named);
                nextStart(home, u8("0D0E0F31"));
                whole(named);
                EXPECT_EQ(markOf(named), u8("antes"));
                EXPECT_EQ(qv::db::leftoverWorkingFiles(abs()), QStringList());
                EXPECT_EQ(qv::db::leftoverWorkingFiles(moved), QStringList());
                EXPECT_EQ(leftInDataFolder(home), QStringList());
                // Of the move's two files, only the one the desk uses is left.
                if (work.command.front() == u8("movedb")) {
                    EXPECT_EQ(QFileInfo::exists(abs()) + QFileInfo::exists(moved), 1);
                }
            },
            2);
    }
}

// The refusals of a restore and a move, each for its true reason: another workstation holds
// the file, another program is in the middle of a write (it is waited for, then refused; its
// journal stays and its commit goes through; nothing is moved), a connection of this program is
// still open on it.
TEST_F(FileLife, ARestoreOrAMoveRefusedTellsWhy) {
    ASSERT_TRUE(comp.SaveBackUp()) << qPrintable(comp.SaveBackUpError);
    const QString archive = QDir(qvtest::dataDir() + u8("/Backups"))
                                .entryInfoList({u8("QuarvelBackUp*.zip")}, QDir::Files)
                                .value(0)
                                .absoluteFilePath();
    mark(u8("depois"));
    const QString file = QStringLiteral("'%1'").arg(abs());
    const QString anotherDesk =
        u8("Existe(m) 1 usuário(s) na rede usando este banco de dados no momento, feche o programa "
           "'Quarvel' em todos os outros computadores da rede para poder efetuar procedimentos de "
           "\"BackUp\" ou \"Atualização\"!");
    const QString anotherProgram =
        u8("O banco de dados ") + file +
        u8(" está sendo usado por outro programa neste momento; feche esse programa e tente "
           "novamente.");
    const QString thisProgram =
        u8("O banco de dados ") + file +
        u8(" ainda está aberto em outra janela deste programa; feche-a e tente novamente.");
    std::unique_ptr<qvtest::SqlcipherSession> cli;
    std::unique_ptr<qv::sys::DeskLock> desk;
    std::unique_ptr<qv::db::Connection> mine;
    const struct {
        const char* what;
        std::function<void()> hold;
        QString told;
    } cases[] = {
        {"another workstation has the file open",
         [&] {
             desk = std::make_unique<qv::sys::DeskLock>();
             ASSERT_TRUE(desk->holdShared(abs()));
         },
         anotherDesk},
        {"the stock tool is in the middle of a write",
         [&] {
             cli = std::make_unique<qvtest::SqlcipherSession>(abs(), kRawKey);
             ASSERT_EQ(cli->run(u8("BEGIN IMMEDIATE; UPDATE QV_MARCA SET NOME = 'ferramenta';")),
                       QString());
         },
         anotherProgram},
        {"a connection of this program is open on it",
         [&] { mine = qv::db::Connection::open(abs(), dmtest::keyed()); }, thisProgram},
    };
    comp.FechaBD();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray bytes = dmtest::bytesOf(abs());
        c.hold();
        dialogs().clearShown();
        dialogs().answerMessage(mrYes);
        dialogs().answerMessage(mrOk);
        EXPECT_FALSE(comp.RestauraBackUp(archive));
        const QStringList shown = dialogs().messagesShown();
        ASSERT_EQ(shown.size(), 2);
        EXPECT_EQ(shown[1], c.told);
        EXPECT_EQ(dmtest::bytesOf(abs()), bytes);
        EXPECT_EQ(qv::db::leftoverWorkingFiles(abs()), QStringList());
        if (cli) {
            EXPECT_TRUE(QFileInfo::exists(abs() + u8("-journal"))) << "its live journal stays";
            EXPECT_EQ(cli->run(u8("COMMIT;")), QString()) << "its commit goes through";
            EXPECT_EQ(cli->quit(), 0);
            cli.reset();
            EXPECT_EQ(markOf(abs()), u8("ferramenta"));
        }
        desk.reset();
        mine.reset();
    }
    EXPECT_EQ(qvtest::integrityCheck(abs(), kRawKey), u8("ok"));

    // A move during the stock tool's write: refused for it, not as a failed update of the
    // structure. The reopening meets the same write and waits, told so; the write ends meanwhile
    // and the program goes on with its file.
    dm.ArqABS.clear();
    dm.ConfigDB();
    ASSERT_TRUE(dm.IBD.connected());
    cli = std::make_unique<qvtest::SqlcipherSession>(abs(), kRawKey);
    ASSERT_EQ(cli->run(u8("BEGIN IMMEDIATE; UPDATE QV_MARCA SET NOME = 'movida';")), QString());
    const QString elsewhere = qvtest::tempPath(u8("elsewhere"));
    QDir().mkpath(elsewhere);
    class CommitsWhileWaiting : public qv::dlg::ScriptedDialogHost {
    public:
        std::function<void()> commit;
        int message(const qv::dlg::MessageRequest& r) override {
            if (r.objectName == u8("BancoOcupado") && commit) {
                std::exchange(commit, nullptr)();
                answerMessage(u8("BancoOcupado"), mrRetry);
            }
            return ScriptedDialogHost::message(r);
        }
    };
    auto owned = std::make_unique<CommitsWhileWaiting>();
    CommitsWhileWaiting& host = *owned;
    host.commit = [&] { EXPECT_EQ(cli->run(u8("COMMIT;")), QString()); };
    host.answerFiles({elsewhere});
    host.answerMessage(mrOk);
    auto previous = qv::dlg::setHost(std::move(owned));
    const bool moved = comp.MoveBancoDados();
    const auto used = qv::dlg::setHost(std::move(previous));
    EXPECT_FALSE(moved);
    const QStringList shown = host.messagesShown();
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown.back(), anotherProgram) << qPrintable(shown.join(u8("\n")));
    for (const QString& m : shown)
        EXPECT_FALSE(m.contains(u8("estrutura do banco de dados"))) << qPrintable(m);
    EXPECT_FALSE(QFileInfo::exists(elsewhere + u8("/Quarvel.ABS")));
    EXPECT_TRUE(dm.IBD.connected());
    EXPECT_EQ(QDir::cleanPath(dm.IBD.fileName()), QDir::cleanPath(abs()));
    EXPECT_EQ(cli->quit(), 0);
    EXPECT_EQ(conn().scalar(u8("SELECT NOME FROM QV_MARCA")).toString(), u8("movida"));
}

// A desk starting while another desk holds a long write: it tells the clerk the database is
// busy and tries again by itself, and once the write has ended it opens the file (an older
// version of the file is upgraded then) and shows its main window; nothing else is said.
TEST_F(FileLife, AStartMeetingAnotherDesksLongWriteWaitsAndGoesOn) {
    ASSERT_TRUE(QFileInfo(program()).isExecutable()) << "build the target quarvel first";
    ASSERT_TRUE(QFileInfo(deskStation()).isExecutable()) << "build the target qv_desk_station";
    conn().exec(u8("UPDATE VERSAO SET NumVers = '0'"));  // an upgrade is due at the next start
    letGo();
    QProcess holder;
    holder.setProcessChannelMode(QProcess::MergedChannels);
    holder.start(deskStation(), {u8("--db"), abs(), u8("--key"), QString::fromLatin1(kRawKey),
                                 u8("--station"), u8("0D0E0F32"), u8("hold")});
    QByteArray said;
    while (!said.contains("held\n") && holder.waitForReadyRead(-1)) said += holder.readAll();
    ASSERT_TRUE(said.contains("held\n")) << said.constData();

    const QString home = qvtest::tempPath(u8("desk"));
    QDir().mkpath(home + u8("/data/Backups"));
    QFile(home + u8("/data/Backups/keep")).open(QIODevice::WriteOnly);
    deskSettings(home, abs());
    QProcess desk;
    desk.setProcessChannelMode(QProcess::MergedChannels);
    desk.setProcessEnvironment(qvtest::programEnvironment(home, u8("0DE5F003")));
    desk.start(program(), {u8("--self-test-start")});
    QStringList shown;
    QString out;
    auto readLines = [&] {
        while (desk.canReadLine()) {
            const QString line = QString::fromUtf8(desk.readLine()).trimmed();
            out += line + u8("\n");
            if (line.startsWith(u8("quarvel.events: message ")) ||
                line.startsWith(u8("quarvel.events: choice ")))
                shown << line;
        }
    };
    // Told to wait, while the other desk holds on.
    while (shown.isEmpty() && (desk.canReadLine() || desk.waitForReadyRead(-1))) readLines();
    ASSERT_FALSE(shown.isEmpty()) << qPrintable(out);
    EXPECT_TRUE(shown.front().startsWith(u8("quarvel.events: message BancoOcupado ")))
        << qPrintable(shown.front());
    // The other desk's write ends (its program is gone): the start goes on by itself.
    holder.kill();
    holder.waitForFinished(-1);
    while (desk.state() != QProcess::NotRunning && desk.waitForReadyRead(-1)) readLines();
    desk.waitForFinished(-1);
    out += QString::fromUtf8(desk.readAll());
    readLines();
    EXPECT_EQ(desk.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(desk.exitCode(), 0) << qPrintable(out);
    EXPECT_TRUE(out.contains(u8("quarvel.events: main window"))) << qPrintable(out);
    for (const QString& line : shown)
        EXPECT_TRUE(line.startsWith(u8("quarvel.events: message BancoOcupado ")))
            << qPrintable(line);
    EXPECT_FALSE(out.contains(u8("Unhandled"))) << qPrintable(out);
    EXPECT_EQ(qvtest::integrityCheck(abs(), kRawKey), u8("ok"));
}
