// Locating, creating and opening the database file.
#include <sys/stat.h>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTest>
#include <cstring>
#include <functional>
#include <utility>

#include "DmFixture.h"
#include "data/schema/Schema.h"
#include "platform/db/FileReplace.h"
#include "platform/system/Clock.h"
#include "platform/system/DeskLock.h"
#include "platform/system/Paths.h"
#include "platform/system/TestPoints.h"
#include "support/FileSizeLimit.h"

using namespace dmtest;
using qv::db::ErrorKind;
using qv::settings::IniFile;

namespace {

ErrorKind openKind(const QString& path, const qv::db::OpenOptions& o) {
    try {
        qv::db::Connection::open(path, o);
    } catch (const qv::db::DbError& e) {
        return e.kind();
    }
    return ErrorKind::Other;
}

struct ExeDirGuard {
    explicit ExeDirGuard(const QString& dir) { qv::sys::Paths::setExeDir(dir); }
    ~ExeDirGuard() { qv::sys::Paths::setExeDir(QString()); }
};

}  // namespace

TEST_F(DmTest, FirstStartCreatesAKeyedFileWithItsStationAndSchema) {
    start();

    EXPECT_TRUE(QFileInfo(dm.ArqABS) == QFileInfo(abs()));
    const IniFile ini(iniPath());
    ASSERT_TRUE(ini.exists());
    EXPECT_TRUE(QFileInfo(ini.readString(QStringLiteral("SERVIDOR"), QStringLiteral("Servidor"))) ==
                QFileInfo(abs()));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{8}$"))
                    .match(ini.readString(QStringLiteral("SERVIDOR"), QStringLiteral("ID")))
                    .hasMatch());
    EXPECT_TRUE(QFileInfo(qv::settings::RegIniCtrl().readString(
                    QStringLiteral("Config"), QStringLiteral("DBPath"))) == QFileInfo(abs()));

    const QStringList tables = conn().tables();
    for (const QString& t : quarvel::schema::tableNames())
        EXPECT_TRUE(tables.contains(t, Qt::CaseInsensitive)) << qPrintable(t);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM VERSAO")), 1);
    EXPECT_EQ(
        conn().scalar(QStringLiteral("SELECT NumVers || '|' || Programa FROM VERSAO")).toString(),
        QStringLiteral("0|Quarvel"));
    // Not in Portuguese: only the first unit.
    EXPECT_EQ(conn()
                  .scalar(QStringLiteral(
                      "SELECT group_concat(CODIGO || DESCRICAO || SIGLA) FROM UNIDMED"))
                  .toString(),
              QStringLiteral("1UnidadeUN"));
    EXPECT_TRUE(conn().columns(QStringLiteral("CONTACOBR")).size() > 0);
    bool bcIndex = false;
    for (const auto& c : conn().columns(QStringLiteral("CONTACOBR")))
        bcIndex |= c.name == QLatin1String("BCIndex");
    EXPECT_TRUE(bcIndex);
    for (const char* t : {"OCUPADO", "RESERVADO", "MAPCHART"}) {
        ASSERT_TRUE(conn().tableExists(QString::fromLatin1(t), QStringLiteral("mem"))) << t;
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM mem.%1").arg(QString::fromLatin1(t))),
                  0)
            << t;
    }

    // The "Backups" folder was empty: its first backup is left to the notice poll, once the desk
    // is up; the opening does not wait for it.
    const int weekday = qv::sys::Clock::today().dayOfWeek() % 7 + 1;
    EXPECT_FALSE(QFileInfo::exists(qvtest::dataDir() +
                                   QStringLiteral("/Backups/QuarvelBackUp%1.zip").arg(weekday)));

    // The file is encrypted: no plain SQLite header, and another key cannot read it.
    dm.DataModuleDestroy();
    EXPECT_FALSE(bytesOf(abs()).startsWith("SQLite format 3"));
    EXPECT_EQ(openKind(abs(), keyed(kOtherRawKey)), ErrorKind::WrongKey);
    EXPECT_NO_THROW(qv::db::Connection::open(abs(), keyed()));
}

TEST_F(DmTest, WithoutAKeySettingTheBuiltInPasswordKeysTheFileAndIsNeverStored) {
    comp.RegIniCtrl.deleteKey(QStringLiteral("Config"), QStringLiteral("DBKey"));
    start();
    dm.DataModuleDestroy();
    comp.RegIniCtrl.sync();

    const QString password = comp.CryptText(CompData::kCryptDBPassword);
    ASSERT_FALSE(password.isEmpty());
    qv::db::OpenOptions o;
    o.key = password.toUtf8();
    EXPECT_NO_THROW(qv::db::Connection::open(abs(), o));
    EXPECT_EQ(openKind(abs(), keyed()), ErrorKind::WrongKey);
    // Neither the settings nor the station INI hold it.
    EXPECT_FALSE(bytesOf(qv::sys::Paths::settingsFile()).contains(password.toUtf8()));
    EXPECT_FALSE(bytesOf(iniPath()).contains(password.toUtf8()));
}

TEST_F(DmTest, IniNamingAnExistingFileElsewhereIsUsedAsItIs) {
    const QString other = qvtest::tempPath(QStringLiteral("shared/Hotel.ABS"));
    QDir().mkpath(QFileInfo(other).path());
    makeDatabase(other);
    writeIni(QStringLiteral("[SERVIDOR]\r\nServidor=%1\r\nID=11111111\r\n").arg(other));
    const QByteArray iniBefore = bytesOf(iniPath());
    comp.RegIniCtrl.writeString(QStringLiteral("Config"), QStringLiteral("DBPath"),
                                QStringLiteral("/nada/Quarvel.ABS"));

    start();

    EXPECT_EQ(dm.ArqABS, other);
    EXPECT_EQ(dm.IBD.fileName(), other);
    EXPECT_FALSE(QFileInfo::exists(abs()));
    EXPECT_EQ(comp.RegIniCtrl.readString(QStringLiteral("Config"), QStringLiteral("DBPath")),
              other);
    EXPECT_EQ(bytesOf(iniPath()), iniBefore);
    EXPECT_TRUE(conn().tableExists(QStringLiteral("HOSPEDE")));
}

TEST_F(DmTest, WithoutIniTheLastDatabaseOfDbPathIsUsedAndRecorded) {
    const QString other = qvtest::tempPath(QStringLiteral("outra/Quarvel.ABS"));
    QDir().mkpath(QFileInfo(other).path());
    makeDatabase(other);
    comp.RegIniCtrl.writeString(QStringLiteral("Config"), QStringLiteral("DBPath"), other);

    start();

    EXPECT_EQ(dm.ArqABS, other);
    EXPECT_FALSE(QFileInfo::exists(abs()));
    const IniFile ini(iniPath());
    EXPECT_EQ(ini.readString(QStringLiteral("SERVIDOR"), QStringLiteral("Servidor")), other);
    EXPECT_EQ(ini.readString(QStringLiteral("SERVIDOR"), QStringLiteral("ID")),
              QStringLiteral("0A1B2C3D"));
}

TEST_F(DmTest, IniWithoutIdGetsOnlyTheId) {
    makeDatabase(abs());
    writeIni(QStringLiteral("; estação\r\n[SERVIDOR]\r\nServidor=%1\r\n").arg(abs()));

    start();

    const IniFile ini(iniPath());
    EXPECT_EQ(ini.readString(QStringLiteral("SERVIDOR"), QStringLiteral("ID")),
              QStringLiteral("0A1B2C3D"));
    EXPECT_EQ(ini.readString(QStringLiteral("SERVIDOR"), QStringLiteral("Servidor")), abs());
    EXPECT_TRUE(QString::fromUtf8(bytesOf(iniPath())).startsWith(QStringLiteral("; estação")));
}

// A station file naming a file that cannot be reached: No, or Yes with the choice cancelled,
// creates nothing and opens nothing; Yes with another file chosen opens that one and the station
// file names it.
TEST_F(DmTest, IniNamingAMissingFileAsksAndOpensOnlyAFileChosen) {
    const QString gone = qvtest::tempPath(QStringLiteral("rede/Quarvel.ABS"));
    const QString other = qvtest::tempPath(QStringLiteral("local/Hotel.ABS"));
    QDir().mkpath(QFileInfo(other).absolutePath());
    makeDatabase(other);
    const struct {
        const char* what;
        int answer;
        bool choose;
    } cases[] = {
        {"No", mrNo, false}, {"Yes, cancelled", mrYes, false}, {"Yes, chosen", mrYes, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeIni(QStringLiteral("[SERVIDOR]\r\nServidor=%1\r\nID=0A1B2C3D\r\n").arg(gone));
        dm.ArqABS.clear();
        dialogs().clearShown();
        dialogs().answerMessage(c.answer);
        if (c.answer == mrYes) {
            dialogs().answerChoice(QStringLiteral("BDOPC"), 0);
            dialogs().answerFiles(c.choose ? QStringList{other} : QStringList{});
        }

        dm.AbreBancoDados();

        const QStringList shown = dialogs().messagesShown();
        ASSERT_EQ(shown.size(), 1);
        EXPECT_TRUE(shown.front().startsWith(QStringLiteral("Atenção, o banco de dados '") + gone +
                                             QLatin1Char('\'')));
        EXPECT_TRUE(shown.front().endsWith(QStringLiteral("Deseja configurar o acesso?")));
        EXPECT_EQ(dialogs().pendingAnswers(), 0);
        EXPECT_FALSE(QFileInfo::exists(gone));
        EXPECT_FALSE(QFileInfo::exists(QFileInfo(gone).path()));
        EXPECT_EQ(dm.IBD.connected(), c.choose);
        if (c.choose) {
            EXPECT_EQ(QDir::cleanPath(dm.IBD.fileName()), other);
            EXPECT_EQ(IniFile(iniPath()).readString(QStringLiteral("SERVIDOR"),
                                                    QStringLiteral("Servidor")),
                      other);
        }
        dm.IBD.close();
    }
}

TEST_F(DmTest, AnOldIniBesideTheProgramGoesOnlyWhenTheDataFolderIsElsewhere) {
    const QString bin = qvtest::tempPath(QStringLiteral("bin"));
    QDir().mkpath(bin);
    const QString oldIni = bin + QStringLiteral("/Quarvel.Ini");
    {
        QFile f(oldIni);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[SERVIDOR]\r\nServidor=/velho/Quarvel.ABS\r\n");
    }
    {
        ExeDirGuard exe(bin);
        start();
    }
    EXPECT_FALSE(QFileInfo::exists(oldIni));
    EXPECT_TRUE(QFileInfo(dm.ArqABS) == QFileInfo(abs()));

    // Running from the data folder itself: the INI there is the station INI and stays.
    dm.IBD.close();
    ExeDirGuard exe(qvtest::dataDir());
    dm.ConfigDB();
    EXPECT_TRUE(QFileInfo::exists(iniPath()));
    EXPECT_TRUE(dm.IBD.connected());
}

TEST_F(DmTest, AWrongKeyGoesToTheReadFailureAndNeverTouchesTheFile) {
    start();
    dm.DataModuleDestroy();
    const QByteArray before = bytesOf(abs());
    comp.RegIniCtrl.writeString(QStringLiteral("Config"), QStringLiteral("DBKey"),
                                keySetting(kOtherRawKey));

    // Such a file is not damaged: the repair is never offered; the backup is, and declined
    // nothing changes.
    dialogs().clearShown();
    dialogs().answerMessage(mrOk);
    dialogs().answerMessage(mrNo);  // "Deseja visualizar opções de reparo?"
    dm.DataModuleCreate();

    EXPECT_FALSE(dm.IBD.connected());
    const QStringList shown = dialogs().messagesShown();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_TRUE(
        shown[0].startsWith(QStringLiteral("Ocorreu uma falha na leitura do banco de dados")));
    EXPECT_TRUE(dialogs().shownOfKind(QStringLiteral("choice")).empty());
    EXPECT_EQ(bytesOf(abs()), before);
    EXPECT_FALSE(QFileInfo::exists(abs() + QStringLiteral(".bak")));
    EXPECT_EQ(dialogs().pendingAnswers(), 0);
}

// A file that opens but cannot be written is told at start, not at the first save, and the
// database is not used.
TEST_F(DmTest, AFileThatCannotBeWrittenIsToldAtStart) {
    start();
    dm.DataModuleDestroy();
    const QByteArray before = bytesOf(abs());
    const QString journal = abs() + QStringLiteral("-journal");
    const struct {
        const char* what;
        std::function<void()> open;
        QString told;
    } cases[] = {
        {"the journal cannot be made beside the file",
         [&] {
             // The journal's name leads into a folder that does not exist: it cannot be created
             // (a read-only folder does the same, but not to the superuser).
             ASSERT_TRUE(QFile::link(qvtest::tempPath(QStringLiteral("gone/journal")), journal));
             dm.ConfigDB();
             QFile::remove(journal);
         },
         QStringLiteral("Não é possível gravar na pasta do banco de dados '") + qvtest::dataDir() +
             QStringLiteral("', o programa precisa criar nela o arquivo de controle das gravações; "
                            "verifique a "
                            "permissão de gravação da pasta!")},
        {"no room on the disk",
         [&] {
             qvtest::FileSizeLimit limit(256);
             dm.ConfigDB();
         },
         QStringLiteral("O disco onde está o banco de dados '") + abs() +
             QStringLiteral("' está cheio, libere espaço no disco e repita a operação!")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dialogs().clearShown();
        dialogs().answerMessage(mrOk);
        dm.ArqABS.clear();
        c.open();
        EXPECT_EQ(dialogs().messagesShown(), QStringList{c.told});
        EXPECT_FALSE(dm.IBD.connected());
        EXPECT_EQ(bytesOf(abs()), before);
    }
    // Once it can be written, it opens as before.
    dm.ConfigDB();
    EXPECT_TRUE(dm.IBD.connected());
}

// A first start in a folder made for it: the folders are its owner's only (0700), and so are
// the files it writes there (0600), whatever the umask lets others have.
TEST(PrivateFiles, AFirstStartMakesItsFoldersAndFilesForItsOwnerOnly) {
    const QString data = qvtest::tempPath(QStringLiteral("home/.local/share/Quarvel"));
    const QString settings = qvtest::tempPath(QStringLiteral("home/.config/Quarvel/Quarvel.conf"));
    qv::sys::Paths::setDataDir(data);
    qv::sys::Paths::setSettingsFile(settings);
    const mode_t oldMask = ::umask(022);
    {
        qv::settings::RegIniCtrl().writeString(QStringLiteral("Config"), QStringLiteral("DBKey"),
                                               keySetting(kRawKey));
        TComponentes comp;
        TDM dm;
        dm.DataModuleCreate();
        ASSERT_TRUE(dm.IBD.connected());
        // The first backup, written from the notice poll's start.
        comp.SetAvisaRede(true);
        ASSERT_TRUE(QTest::qWaitFor([&] { return comp.RedeVerificou(); }, 60000));
        QCoreApplication::processEvents();
        comp.ParaRede();
        dm.DataModuleDestroy();
    }
    ::umask(oldMask);
    const int weekday = qv::sys::Clock::today().dayOfWeek() % 7 + 1;
    const struct {
        QString path;
        mode_t mode;
    } made[] = {
        {data, 0700},
        {data + QStringLiteral("/Backups"), 0700},
        {QFileInfo(settings).path(), 0700},
        {data + QStringLiteral("/Quarvel.ABS"), 0600},
        {data + QStringLiteral("/Quarvel.Ini"), 0600},
        {settings, 0600},
        {data + QStringLiteral("/Backups/QuarvelBackUp%1.zip").arg(weekday), 0600},
    };
    for (const auto& m : made) {
        SCOPED_TRACE(qPrintable(m.path));
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(m.path).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, m.mode);
    }
}

namespace {

// The scripted host, with something done at the first message of a name before it is answered
// (a share mounted again while the question is up).
class HostThatActs : public qv::dlg::ScriptedDialogHost {
public:
    QString name;
    std::function<void()> act;
    int message(const qv::dlg::MessageRequest& r) override {
        if (act && r.objectName == name) std::exchange(act, nullptr)();
        return ScriptedDialogHost::message(r);
    }
};

// A hotel's file elsewhere, with a room of its own, closed.
void hotelAt(const QString& path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    makeDatabase(path);
    auto c = qv::db::Connection::open(path, keyed());
    c->exec(QStringLiteral("CREATE TABLE MARCA (NOME TEXT)"));
    c->exec(QStringLiteral("INSERT INTO MARCA VALUES ('hotel')"));
}

QStringList databasesIn(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral("*.ABS*"), QStringLiteral(".*.ABS*")},
                                  QDir::Files | QDir::Hidden);
}

}  // namespace

// A file the settings or the station file name that cannot be reached (its folder gone, a file
// where its folder should be) is told with its path; nothing is made in its place or anywhere
// else and the settings and the station file stay as they were. Retry once it is back opens it.
TEST_F(DmTest, ANamedFileThatCannotBeReachedIsNeverMadeAnew) {
    const QString share = qvtest::tempPath(QStringLiteral("rede"));
    const QString hotel = share + QStringLiteral("/Quarvel.ABS");
    const QString away = qvtest::tempPath(QStringLiteral("rede-desmontada"));
    hotelAt(hotel);
    const QString notAFolder = qvtest::tempPath(QStringLiteral("arquivo.txt"));
    {
        QFile f(notAFolder);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const struct {
        const char* what;
        bool stationFile;  // named by the station file (else by the settings alone)
        QString named;
    } cases[] = {
        {"the settings, the share not mounted", false, hotel},
        {"the station file, the share not mounted", true, hotel},
        {"the settings, a file where the folder should be", false,
         notAFolder + QStringLiteral("/Quarvel.ABS")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(QDir().rename(share, away));
        QFile::remove(iniPath());
        if (c.stationFile)
            writeIni(QStringLiteral("[SERVIDOR]\r\nServidor=%1\r\nID=0A1B2C3D\r\n").arg(c.named));
        const QByteArray iniBefore = bytesOf(iniPath());
        comp.RegIniCtrl.writeString(QStringLiteral("Config"), QStringLiteral("DBPath"), c.named);
        dm.ArqABS.clear();
        dialogs().clearShown();
        dialogs().answerMessage(QStringLiteral("BancoInacessivel"), mrNo);

        dm.ConfigDB();

        EXPECT_FALSE(dm.IBD.connected());
        const QStringList shown = dialogs().messagesShown();
        ASSERT_EQ(shown.size(), 1);
        EXPECT_TRUE(shown.front().contains(QLatin1Char('\'') + c.named + QLatin1Char('\'')))
            << qPrintable(shown.front());
        EXPECT_EQ(databasesIn(qvtest::dataDir()), QStringList()) << "no new hotel at home";
        EXPECT_FALSE(QFileInfo::exists(c.named));
        EXPECT_EQ(bytesOf(iniPath()), iniBefore);
        EXPECT_EQ(comp.RegIniCtrl.readString(QStringLiteral("Config"), QStringLiteral("DBPath")),
                  c.named);
        ASSERT_TRUE(QDir().rename(away, share));
    }

    // The question is up while the share is mounted again: Retry opens the hotel's file.
    ASSERT_TRUE(QDir().rename(share, away));
    QFile::remove(iniPath());
    comp.RegIniCtrl.writeString(QStringLiteral("Config"), QStringLiteral("DBPath"), hotel);
    auto owned = std::make_unique<HostThatActs>();
    owned->name = QStringLiteral("BancoInacessivel");
    owned->act = [&] { ASSERT_TRUE(QDir().rename(away, share)); };
    owned->answerMessage(QStringLiteral("BancoInacessivel"), mrRetry);
    auto previous = qv::dlg::setHost(std::move(owned));
    dm.ArqABS.clear();
    dm.ConfigDB();
    const auto used = qv::dlg::setHost(std::move(previous));
    ASSERT_TRUE(dm.IBD.connected());
    EXPECT_EQ(dm.IBD.fileName(), hotel);
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT NOME FROM MARCA")).toString(),
              QStringLiteral("hotel"));
    EXPECT_EQ(IniFile(iniPath()).readString(QStringLiteral("SERVIDOR"), QStringLiteral("Servidor")),
              hotel);
    EXPECT_EQ(databasesIn(qvtest::dataDir()), QStringList());
}

// A new file is made only where a person chose to: the database choice of the question names a
// file that does not exist, its making is confirmed, and the opening makes it there.
TEST_F(DmTest, ANewFileNamedInTheQuestionIsMadeOnlyOnceConfirmed) {
    const QString gone = qvtest::tempPath(QStringLiteral("rede/Quarvel.ABS"));
    const QString novo = qvtest::tempPath(QStringLiteral("local/Novo.ABS"));
    QDir().mkpath(QFileInfo(novo).absolutePath());
    comp.RegIniCtrl.writeString(QStringLiteral("Config"), QStringLiteral("DBPath"), gone);
    for (const int confirmed : {mrNo, mrYes}) {
        SCOPED_TRACE(confirmed == mrYes ? "made" : "not made");
        dm.ArqABS.clear();
        dialogs().clearShown();
        dialogs().answerMessage(QStringLiteral("BancoInacessivel"), mrYes);
        dialogs().answerChoice(QStringLiteral("BDOPC"), 0);
        dialogs().answerFiles({novo});
        dialogs().answerMessage(confirmed);  // "... não existe, deseja criá-lo?"
        dm.ConfigDB();
        EXPECT_EQ(dialogs().pendingAnswers(), 0);
        EXPECT_EQ(dm.IBD.connected(), confirmed == mrYes);
        EXPECT_EQ(QFileInfo::exists(novo), confirmed == mrYes);
        EXPECT_FALSE(QFileInfo::exists(gone));
        EXPECT_FALSE(QFileInfo::exists(abs()));
    }
    EXPECT_EQ(dm.IBD.fileName(), novo);
    EXPECT_TRUE(conn().tableExists(QStringLiteral("VERSAO")));
    EXPECT_EQ(comp.RegIniCtrl.readString(QStringLiteral("Config"), QStringLiteral("DBPath")), novo);
}

// A new file takes its path whole: what a killed creation left under its working name goes and
// the file is made again; a file of zero bytes a first start of an earlier version left at this
// workstation's own place, which it never opened, is made again too, while one it opened before
// is a damaged file, told and left.
TEST_F(DmTest, AFirstStartKilledMidwayIsMadeAgainAndNeverTakenForADamagedHotel) {
    const QString work = qvtest::dataDir() + QStringLiteral("/.Quarvel.ABS.new");
    for (const char* left : {"", "-journal"}) {
        QFile f(work + QLatin1String(left));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'p'));
    }
    start();
    EXPECT_FALSE(QFileInfo::exists(work));
    EXPECT_FALSE(QFileInfo::exists(work + QStringLiteral("-journal")));
    EXPECT_TRUE(conn().tableExists(QStringLiteral("VERSAO")));
    dm.DataModuleDestroy();

    // The station file names it, the settings never did: an unfinished first start.
    QFile::resize(abs(), 0);
    comp.RegIniCtrl.deleteKey(QStringLiteral("Config"), QStringLiteral("DBPath"));
    dm.ArqABS.clear();
    dialogs().clearShown();
    dm.ConfigDB();
    ASSERT_TRUE(dm.IBD.connected());
    EXPECT_TRUE(dialogs().messagesShown().isEmpty());
    EXPECT_TRUE(conn().tableExists(QStringLiteral("HOSPEDE")));
    dm.DataModuleDestroy();

    // Opened before (the settings name it): damaged, told, left empty.
    QFile::resize(abs(), 0);
    dm.ArqABS.clear();
    dialogs().answerMessage(mrOk);
    dialogs().answerMessage(mrNo);  // "Deseja visualizar opções de reparo?"
    dm.ConfigDB();
    EXPECT_FALSE(dm.IBD.connected());
    EXPECT_TRUE(dialogs().messagesShown().value(0).contains(QStringLiteral("vazio ou danificado")))
        << qPrintable(dialogs().messagesShown().join(QLatin1Char('\n')));
    EXPECT_EQ(QFileInfo(abs()).size(), 0);
}

// What a killed restore, repair or move left beside the file goes at the next start that holds
// the file alone; with another program on the file, only what has been left untouched a while.
TEST_F(DmTest, TheStartRemovesWhatAKilledRunLeftBesideTheFile) {
    start();
    dm.DataModuleDestroy();
    const QString dir = qvtest::dataDir();
    const QStringList left = {
        QStringLiteral(".Quarvel.ABS.restore"), QStringLiteral(".Quarvel.ABS.old"),
        QStringLiteral(".Quarvel.ABS.old-journal"), QStringLiteral("Quarvel.ABS.repair")};
    auto leave = [&] {
        for (const QString& name : left) {
            QFile f(dir + QLatin1Char('/') + name);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(8192, 'x'));
        }
    };
    leave();
    {
        // Another program has the file open.
        qv::sys::DeskLock other;
        ASSERT_TRUE(other.holdShared(abs()));
        dm.ArqABS.clear();
        dm.ConfigDB();
        ASSERT_TRUE(dm.IBD.connected());
        for (const QString& name : left)
            EXPECT_TRUE(QFileInfo::exists(dir + QLatin1Char('/') + name)) << qPrintable(name);
        dm.DataModuleDestroy();
    }
    dm.ArqABS.clear();
    dm.ConfigDB();
    ASSERT_TRUE(dm.IBD.connected());
    for (const QString& name : left)
        EXPECT_FALSE(QFileInfo::exists(dir + QLatin1Char('/') + name)) << qPrintable(name);
    EXPECT_TRUE(QFileInfo::exists(abs()));
}

// Another workstation holds the file in a write longer than the wait: the opening tells it,
// with a countdown, and tries again; given up, the database stays closed and nothing escapes.
TEST_F(DmTest, AnOpeningThatMeetsALongWriteWaitsAndTriesAgain) {
    start();
    conn().exec(QStringLiteral("UPDATE VERSAO SET NumVers = ?"), {comp.GetVersion()});
    dm.DataModuleDestroy();
    dm.IBD.setBusyTimeout(100);
    auto other = qv::db::Connection::open(abs(), keyed());
    other->exec(QStringLiteral("BEGIN EXCLUSIVE"));
    const QString waiting =
        QStringLiteral("O banco de dados '") + abs() +
        QStringLiteral(
            "' está ocupado neste momento por uma gravação demorada de outra estação "
            "de trabalho; a abertura será tentada novamente.");

    // Given up.
    dialogs().answerMessage(QStringLiteral("BancoOcupado"), mrCancel);
    dm.ArqABS.clear();
    EXPECT_NO_THROW(dm.ConfigDB());
    EXPECT_FALSE(dm.IBD.connected());
    EXPECT_EQ(dialogs().messagesShown(), QStringList{waiting});
    {
        qv::sys::DeskLock lock;
        EXPECT_TRUE(lock.tryExclusive(abs())) << "a closed database holds no lock";
    }

    // Waited for: the first countdown runs out while the other write goes on; it has ended by
    // the second, and Retry opens the file.
    auto owned = std::make_unique<HostThatActs>();
    HostThatActs& host = *owned;
    host.name = QStringLiteral("BancoOcupado");
    host.act = [&] {
        host.letCountdownExpire();
        host.act = [&] {
            other->exec(QStringLiteral("COMMIT"));
            host.answerMessage(QStringLiteral("BancoOcupado"), mrRetry);
        };
    };
    auto previous = qv::dlg::setHost(std::move(owned));
    dm.ArqABS.clear();
    EXPECT_NO_THROW(dm.ConfigDB());
    const auto used = qv::dlg::setHost(std::move(previous));
    EXPECT_TRUE(dm.IBD.connected());
    EXPECT_EQ(host.messagesShown(), (QStringList{waiting, waiting}));
}

// A hotel file moved onto the path while a new file is being made there: the new file never
// replaces it; that file is kept as it was and opened.
TEST_F(DmTest, AFileMovedOntoThePathWhileANewOneIsMadeIsKeptAndOpened) {
    start();
    conn().exec(QStringLiteral("CREATE TABLE QV_MARCA (V TEXT)"));
    conn().exec(QStringLiteral("INSERT INTO QV_MARCA (V) VALUES (?)"), {QStringLiteral("hotel")});
    dm.DataModuleDestroy();
    const QString guardado = qvtest::dataDir() + QStringLiteral("/guardado.ABS");
    ASSERT_TRUE(QFile::rename(abs(), guardado));
    // Nothing names a file: the next start makes one at the workstation's own place.
    ASSERT_TRUE(QFile::remove(iniPath()));
    comp.RegIniCtrl.deleteKey(QStringLiteral("Config"), QStringLiteral("DBPath"));
    dm.ArqABS.clear();
    bool movido = false;
    qv::sys::setTestPointHook([&](const char* point) {
        if (std::strcmp(point, "create: tables made") == 0 && !movido)
            movido = QFile::rename(guardado, abs());
    });
    dialogs().clearShown();
    dm.ConfigDB();
    qv::sys::setTestPointHook({});
    ASSERT_TRUE(movido);
    ASSERT_TRUE(dm.IBD.connected()) << qPrintable(dialogs().messagesShown().join(u'\n'));
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT V FROM QV_MARCA")).toString(),
              QStringLiteral("hotel"));
    EXPECT_TRUE(dialogs().messagesShown().isEmpty());
    EXPECT_EQ(qv::db::leftoverWorkingFiles(abs()), QStringList());
}
