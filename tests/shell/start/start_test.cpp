#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "platform/archive/Zip.h"
#include "platform/db/DbError.h"
#include "platform/dialogs/DialogHost.h"
#include "platform/settings/RegIniCtrl.h"
#include "platform/system/Clock.h"
#include "platform/system/Paths.h"
#include "platform/system/SingleInstance.h"
#include "reports/Reports.h"
#include "shell/Principal.h"
#include "shell/Start.h"
#include "shell/TComponentes.h"
#include "shell/TDM.h"
#include "support/TestEnv.h"
#include "ui/Traduz.h"

using qv::start::StartResult;
using qv::start::TStart;

namespace {

const QString kRawKey =
    QStringLiteral("x'00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff'");

// A fast key for the database of the test (no key derivation).
void useRawKey() {
    qv::settings::RegIniCtrl().writeString(QStringLiteral("Config"), QStringLiteral("DBKey"),
                                           kRawKey);
}

QString weekdayArchive(const QString& dataDir) {
    return dataDir + QStringLiteral("/Backups/QuarvelBackUp%1.zip")
                         .arg(qv::sys::Clock::today().dayOfWeek() % 7 + 1);
}

}  // namespace

TEST(Start, OnACleanMachineTheStepsCreateTheDatabaseAndTheMainWindow) {
    useRawKey();
    TStart s;
    ASSERT_EQ(qv::start::RunStart(s), StartResult::MainWindow);
    ASSERT_TRUE(s.Componentes && s.DM && s.ListReport && s.MenuPrincipal);
    EXPECT_TRUE(s.DM->IBD.connected());
    EXPECT_TRUE(QFileInfo(qvtest::tempPath(QStringLiteral("Quarvel.ABS"))).size() > 0);
    EXPECT_TRUE(QFileInfo::exists(qvtest::tempPath(QStringLiteral("Quarvel.Ini"))));
    // The data folder's first backup is the notice poll's, once the main window is shown: the
    // start has not waited for it.
    EXPECT_FALSE(QFileInfo::exists(weekdayArchive(qvtest::dataDir())));
    EXPECT_EQ(s.MenuPrincipal->windowTitle(), QStringLiteral("Quarvel"));
    EXPECT_FALSE(s.MenuPrincipal->windowIcon().isNull());
    EXPECT_FALSE(QGuiApplication::windowIcon().isNull());
    EXPECT_TRUE(s.Componentes->AppInstances && s.Componentes->AppInstances->isPrimary());
    EXPECT_EQ(s.Componentes->ConfigText(QStringLiteral("NewCBXDLL")), QStringLiteral("4"));
    EXPECT_TRUE(qvtest::dialogs().shown().empty());
    s.MenuPrincipal->show();
    EXPECT_TRUE(s.MenuPrincipal->isVisible());
}

TEST(Start, ASecondCopyTellsTheUserAndEndsBeforeTheDatabase) {
    useRawKey();
    qv::sys::SingleInstance first(qv::sys::Paths::dataDir());
    ASSERT_TRUE(first.acquire());
    QSignalSpy pedidos(&first, &qv::sys::SingleInstance::commandReceived);
    qvtest::dialogs().answerMessage(mrOk);
    TStart s;
    EXPECT_EQ(qv::start::RunStart(s), StartResult::AlreadyRunning);
    QCoreApplication::processEvents();
    ASSERT_EQ(pedidos.size(), 1);
    EXPECT_EQ(pedidos.front().front().toString(), QStringLiteral("show"))
        << "the running copy is asked to the front";
    ASSERT_EQ(qvtest::dialogs().messagesShown().size(), 1);
    // A clean machine speaks English, the default language.
    EXPECT_EQ(qvtest::dialogs().messagesShown().front(),
              QStringLiteral("The program 'Quarvel' is already running!"));
    EXPECT_FALSE(s.DM);
    EXPECT_FALSE(s.MenuPrincipal);
    EXPECT_FALSE(QFileInfo::exists(qvtest::tempPath(QStringLiteral("Quarvel.ABS"))));
}

TEST(Start, ASecondStartRaisesTheFirst) {
    useRawKey();
    TStart first;
    ASSERT_EQ(qv::start::RunStart(first), StartResult::MainWindow);
    THOTELJanelaMenuPrincipal& janela = *first.MenuPrincipal;
    janela.show();
    QApplication::processEvents();
    QWidget outra;  // a window of another program
    outra.resize(200, 100);

    struct Caso {
        const char* nome;
        std::function<void()> prepara;
        std::function<bool()> longe;  // the window is out of the user's sight
    } casos[] = {
        {"minimised", [&] { janela.showMinimized(); }, [&] { return janela.isMinimized(); }},
        {"behind another window",
         [&] {
             outra.show();
             outra.activateWindow();
         },
         [&] { return !janela.isActiveWindow(); }},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        caso.prepara();
        QApplication::processEvents();
        ASSERT_TRUE(caso.longe());
        qvtest::dialogs().answerMessage(mrOk);
        EXPECT_FALSE(qv::start::AcquireSingleInstance()) << "the second start ends";
        QApplication::processEvents();
        EXPECT_FALSE(janela.isMinimized());
        EXPECT_TRUE(janela.isActiveWindow());
    }
    EXPECT_EQ(qvtest::dialogs().messagesShown().size(), 2) << "each second start told the user";
}

TEST(Start, WithoutADatabaseNoWindowIsCreated) {
    useRawKey();
    // The station file names a database that is not there; the user declines to look for it.
    {
        qv::settings::IniFile ini(qvtest::tempPath(QStringLiteral("Quarvel.Ini")));
        ini.writeString(QStringLiteral("SERVIDOR"), QStringLiteral("Servidor"),
                        qvtest::tempPath(QStringLiteral("gone.ABS")));
        ini.writeString(QStringLiteral("SERVIDOR"), QStringLiteral("ID"),
                        QStringLiteral("0A1B2C3D"));
        ASSERT_TRUE(ini.save());
    }
    qvtest::dialogs().answerMessage(mrNo);
    TStart s;
    EXPECT_EQ(qv::start::RunStart(s), StartResult::NoDatabase);
    EXPECT_TRUE(s.DM && !s.DM->IBD.connected());
    EXPECT_FALSE(s.ListReport);
    EXPECT_FALSE(s.MenuPrincipal);
    EXPECT_FALSE(QFileInfo::exists(qvtest::tempPath(QStringLiteral("gone.ABS"))));
}

TEST(Start, ErrorsThatEscapeAHandlerReachTheErrorHandler) {
    TComponentes comp;
    qvtest::dialogs().allowUnanswered(true);
    qv::start::HandleException(nullptr, std::make_exception_ptr(std::runtime_error("disco cheio")));
    qv::start::HandleException(nullptr, std::make_exception_ptr(42));
    qv::start::HandleException(nullptr, std::make_exception_ptr(qv::db::Abort()));
    const QStringList shown = qvtest::dialogs().messagesShown();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_TRUE(shown[0].contains(QStringLiteral("DISCO CHEIO"))) << qPrintable(shown[0]);
    EXPECT_TRUE(shown[1].contains(QStringLiteral("OCORREU UM ERRO DESCONHECIDO")))
        << qPrintable(shown[1]);
}

// The program as the README starts it, on a new data folder.
TEST(Start, TheBuiltProgramStartsOnANewDatabase) {
    const QString binary =
        QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/quarvel");
    ASSERT_TRUE(QFileInfo(binary).isExecutable())
        << "build the target quarvel first: " << qPrintable(binary);
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString data = home.path() + QStringLiteral("/data");

    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QUARVEL_DATA_DIR"), data);
    env.insert(QStringLiteral("QUARVEL_SETTINGS_FILE"),
               home.path() + QStringLiteral("/Quarvel.conf"));
    env.insert(QStringLiteral("QUARVEL_STATION_ID"), QStringLiteral("0A1B2C3D"));
    env.insert(QStringLiteral("QUARVEL_DESKTOP_DIR"), home.path() + QStringLiteral("/desktop"));
    p.setProcessEnvironment(env);
    p.start(binary, {QStringLiteral("--self-test-start")});
    ASSERT_TRUE(p.waitForFinished(120000)) << "the program did not end";
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();

    EXPECT_GT(QFileInfo(data + QStringLiteral("/Quarvel.ABS")).size(), 0);
    EXPECT_TRUE(QFileInfo::exists(data + QStringLiteral("/Quarvel.Ini")));
    // The first backup is the notice poll's, after the first window: an end as soon as the
    // window is shown may stop it, and leaves no working copy or unfinished archive.
    if (QFileInfo::exists(weekdayArchive(data))) {
        qv::archive::ZipReader backup(weekdayArchive(data));
        EXPECT_EQ(backup.entryNames(), QStringList{QStringLiteral("Quarvel.ABS")});
    }
    EXPECT_EQ(QDir(data).entryList(
                  {QStringLiteral(".quarvel-backup-*"), QStringLiteral(".quarvel-filecheck-*")},
                  QDir::Files | QDir::Hidden),
              QStringList());
    EXPECT_EQ(QDir(data + QStringLiteral("/Backups"))
                  .entryList({QStringLiteral("*.quarvel-tmp-*")}, QDir::Files | QDir::Hidden),
              QStringList());
    const qv::settings::RegIniCtrl settings(home.path() + QStringLiteral("/Quarvel.conf"));
    EXPECT_EQ(settings.readString(QStringLiteral("Config"), QStringLiteral("DBPath")),
              data + QStringLiteral("/Quarvel.ABS"));
    EXPECT_FALSE(
        settings.readString(QStringLiteral("Config"), QStringLiteral("SoftPath")).isEmpty());
    // The first start puts its shortcut on the desktop.
    QFile atalho(home.path() + QStringLiteral("/desktop/quarvel.desktop"));
    ASSERT_TRUE(atalho.open(QIODevice::ReadOnly));
    EXPECT_TRUE(atalho.readAll().contains(QFileInfo(binary).canonicalFilePath().toUtf8()));
}

// A start on a data folder an older installation left open to everyone (0755, a layout 0644):
// the folder and what it holds become the owner's only, and so does what the start writes.
// The start removes what a killed run of the program left (its hidden, stamped names), and never
// a file a person made that looks like one.
TEST(Start, TheStartRemovesOnlyTheWorkingFilesAKilledRunLeft) {
    const QString data = qvtest::dataDir();
    ASSERT_TRUE(QDir().mkpath(data + QStringLiteral("/Backups")));
    const QStringList ours = {
        QStringLiteral(".quarvel-backup-Ab12Cd"),
        QStringLiteral(".quarvel-filecheck-Zz99Yy"),
        QStringLiteral(".quarvel-xlsstrQw3rTy"),
        QStringLiteral(".quarvel-xlsrowsQw3rTy"),
        QStringLiteral("Backups/.QuarvelBackUp3.zip.quarvel-tmp-0123456789abcdef"),
        QStringLiteral("Backups/.QuarvelBackUp3.zip.quarvel-tmp-0123456789abcdef.a1B2c3")};
    const QStringList persons = {QStringLiteral("backup-agosto"),
                                 QStringLiteral("filecheck-minha"),
                                 QStringLiteral("Backups/notas.zip.tmp-1a2b"),
                                 QStringLiteral("Backups/.notas.zip.tmp-1a2b"),
                                 QStringLiteral(".xlsstrAbCdEf"),
                                 QStringLiteral("Backups/QuarvelBackUp3.zip")};
    for (const QString& name : ours + persons) {
        QFile f(data + QLatin1Char('/') + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << qPrintable(name);
        f.write("conteúdo");
    }
    qv::start::RemoveStaleCopies();
    for (const QString& name : ours)
        EXPECT_FALSE(QFileInfo::exists(data + QLatin1Char('/') + name)) << qPrintable(name);
    for (const QString& name : persons)
        EXPECT_TRUE(QFileInfo::exists(data + QLatin1Char('/') + name)) << qPrintable(name);
}

TEST(Start, TheDataFolderIsTightenedAtStart) {
    useRawKey();
    const QString data = qvtest::dataDir();
    const mode_t before = ::umask(022);
    ASSERT_TRUE(QDir(data).mkpath(QStringLiteral("Docs")));
    for (const char* dir : {"", "/Docs"})
        ASSERT_EQ(::chmod(QFile::encodeName(data + QLatin1String(dir)).constData(), 0755), 0);
    {
        QFile old(data + QStringLiteral("/Docs/Antigo.dft"));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        ASSERT_TRUE(old.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                       QFile::ReadOther));
    }
    TStart s;
    ASSERT_EQ(qv::start::RunStart(s), StartResult::MainWindow);
    int files = 0;
    const QStringList wrong = qvtest::notPrivate(data, &files);
    ::umask(before);
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(QLatin1Char('\n')).toStdString();
    EXPECT_GE(files, 4);  // the layout, the database, the station file, the backup
    EXPECT_TRUE(qvtest::dialogs().messagesShown().isEmpty());
}

// ---------------------------------------------------------------- a folder that cannot be
// tightened

// The start of a workstation on the data folder and settings the parent names, which prints what
// the start told and ends (run by TheFilesItCannotTightenAreToldOnce).
TEST(DISABLED_StartChild, Run) {
    qv::sys::Paths::setDataDir(qEnvironmentVariable("QV_START_DATA"));
    qv::sys::Paths::setSettingsFile(qEnvironmentVariable("QV_START_SETTINGS"));
    qvtest::dialogs().allowUnanswered(true);
    {
        TStart s;
        ASSERT_EQ(qv::start::RunStart(s), StartResult::MainWindow);
        for (const QString& m : qvtest::dialogs().messagesShown())
            std::printf("told: %s\n", qPrintable(m));
        std::fflush(stdout);
    }
    std::_Exit(0);
}

// Files of another user in the data folder, which no owner of the folder can narrow (the start
// runs in a user namespace of its own where that user is nobody it may act for): the start goes
// on and tells it once, naming a folder that holds one, however many there are.
TEST(Start, TheFilesItCannotTightenAreToldOnce) {
    if (::geteuid() != 0 || QStandardPaths::findExecutable(QStringLiteral("unshare")).isEmpty())
        GTEST_SKIP() << "needs root to give a file to another user, and unshare";
    // A chroot or a container may refuse new user namespaces.
    QProcess probe;
    probe.start(QStringLiteral("unshare"), {QStringLiteral("-r"), QStringLiteral("true")});
    if (!probe.waitForFinished(30000) || probe.exitStatus() != QProcess::NormalExit ||
        probe.exitCode() != 0)
        GTEST_SKIP() << "this machine refuses a user namespace: "
                     << probe.readAllStandardError().constData();
    useRawKey();
    const QString data = qvtest::dataDir();
    QStringList alheios;
    for (const char* dir : {"/Docs", "/Outros"}) {
        ASSERT_TRUE(QDir(data).mkpath(data + QLatin1String(dir)));
        const QString f = data + QLatin1String(dir) + QStringLiteral("/alheio.dft");
        {
            QFile file(f);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        ASSERT_EQ(::chmod(QFile::encodeName(f).constData(), 0644), 0);
        ASSERT_EQ(::chown(QFile::encodeName(f).constData(), 12345, 12345), 0);
        alheios << f;
    }
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QV_START_DATA"), data);
    env.insert(QStringLiteral("QV_START_SETTINGS"), qv::sys::Paths::settingsFile());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("unshare"),
            {QStringLiteral("-r"), QCoreApplication::applicationFilePath(),
             QStringLiteral("--gtest_filter=DISABLED_StartChild.Run"),
             QStringLiteral("--gtest_also_run_disabled_tests")});
    ASSERT_TRUE(p.waitForFinished(120000));
    const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
    ASSERT_EQ(p.exitCode(), 0) << qPrintable(out) << p.readAllStandardError().constData();
    QStringList told;
    for (const QString& line : out.split(QLatin1Char('\n')))
        if (line.startsWith(QStringLiteral("told: "))) told << line.mid(6);
    ASSERT_EQ(told.size(), 1) << qPrintable(told.join(QLatin1Char('\n')));
    // In English, the language of a machine with no saved choice.
    EXPECT_TRUE(told.front().contains(QStringLiteral("could not be restricted to your user")))
        << qPrintable(told.front());
    EXPECT_TRUE(told.front().contains(data + QStringLiteral("/Docs")) ||
                told.front().contains(data + QStringLiteral("/Outros")))
        << qPrintable(told.front());
    for (const QString& f : alheios) {
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(f).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0644u) << "another user's file is left as it was";
    }
    // What the start could narrow, it did: the folder is its owner's only.
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(data).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}
