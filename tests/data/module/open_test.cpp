// Locating, creating and opening the database file.
#include <QDir>
#include <QFileInfo>

#include "DmFixture.h"
#include "data/schema/Schema.h"
#include "platform/system/Clock.h"
#include "platform/system/Paths.h"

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
    EXPECT_TRUE(QFileInfo(ini.readString(QStringLiteral("SERVIDOR"), QStringLiteral("Servidor"))) == QFileInfo(abs()));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{8}$"))
                    .match(ini.readString(QStringLiteral("SERVIDOR"), QStringLiteral("ID")))
                    .hasMatch());
    EXPECT_TRUE(QFileInfo(qv::settings::RegIniCtrl().readString(QStringLiteral("Config"), QStringLiteral("DBPath"))) ==
                QFileInfo(abs()));

    const QStringList tables = conn().tables();
    for (const QString& t : quarvel::schema::tableNames())
        EXPECT_TRUE(tables.contains(t, Qt::CaseInsensitive)) << qPrintable(t);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM VERSAO")), 1);
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT NumVers || '|' || Programa FROM VERSAO")).toString(),
              QStringLiteral("0|Quarvel"));
    // Not in Portuguese: only the first unit.
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT group_concat(CODIGO || DESCRICAO || SIGLA) FROM UNIDMED")).toString(),
              QStringLiteral("1UnidadeUN"));
    EXPECT_TRUE(conn().columns(QStringLiteral("CONTACOBR")).size() > 0);
    bool bcIndex = false;
    for (const auto& c : conn().columns(QStringLiteral("CONTACOBR"))) bcIndex |= c.name == QLatin1String("BCIndex");
    EXPECT_TRUE(bcIndex);
    for (const char* t : {"OCUPADO", "RESERVADO", "MAPCHART"}) {
        ASSERT_TRUE(conn().tableExists(QString::fromLatin1(t), QStringLiteral("mem"))) << t;
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM mem.%1").arg(QString::fromLatin1(t))), 0) << t;
    }

    // The "Backups" folder was empty: a backup of this weekday was made before the open.
    const int weekday = qv::sys::Clock::today().dayOfWeek() % 7 + 1;
    EXPECT_TRUE(QFileInfo::exists(qvtest::dataDir() + QStringLiteral("/Backups/QuarvelBackUp%1.zip").arg(weekday)));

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
    comp.RegIniCtrl.writeString(QStringLiteral("Config"), QStringLiteral("DBPath"), QStringLiteral("/nada/Quarvel.ABS"));

    start();

    EXPECT_EQ(dm.ArqABS, other);
    EXPECT_EQ(dm.IBD.fileName(), other);
    EXPECT_FALSE(QFileInfo::exists(abs()));
    EXPECT_EQ(comp.RegIniCtrl.readString(QStringLiteral("Config"), QStringLiteral("DBPath")), other);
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
    EXPECT_EQ(ini.readString(QStringLiteral("SERVIDOR"), QStringLiteral("ID")), QStringLiteral("0A1B2C3D"));
}

TEST_F(DmTest, IniWithoutIdGetsOnlyTheId) {
    makeDatabase(abs());
    writeIni(QStringLiteral("; estação\r\n[SERVIDOR]\r\nServidor=%1\r\n").arg(abs()));

    start();

    const IniFile ini(iniPath());
    EXPECT_EQ(ini.readString(QStringLiteral("SERVIDOR"), QStringLiteral("ID")), QStringLiteral("0A1B2C3D"));
    EXPECT_EQ(ini.readString(QStringLiteral("SERVIDOR"), QStringLiteral("Servidor")), abs());
    EXPECT_TRUE(QString::fromUtf8(bytesOf(iniPath())).startsWith(QStringLiteral("; estação")));
}

TEST_F(DmTest, IniNamingAMissingFileAsksAndCreatesNothing) {
    const QString gone = qvtest::tempPath(QStringLiteral("rede/Quarvel.ABS"));
    const QString chosen = qvtest::tempPath(QStringLiteral("escolhido.ABS"));
    makeDatabase(chosen);
    writeIni(QStringLiteral("[SERVIDOR]\r\nServidor=%1\r\nID=0A1B2C3D\r\n").arg(gone));

    struct Case {
        int answer;
        bool hook;
        bool connected;
    };
    for (const Case& c : {Case{mrNo, true, false}, Case{mrYes, false, false}, Case{mrYes, true, true}}) {
        SCOPED_TRACE(c.answer == mrYes ? (c.hook ? "Yes, a file is chosen" : "Yes, nothing to choose with") : "No");
        dm.ArqABS.clear();
        int hookCalls = 0;
        comp.SelBDOPCHook = c.hook ? std::function<void(bool)>([&](bool onRun) {
            ++hookCalls;
            EXPECT_TRUE(onRun);
            dm.ArqABS = chosen;
        })
                                   : std::function<void(bool)>();
        dialogs().clearShown();
        dialogs().answerMessage(c.answer);

        dm.AbreBancoDados();

        const QStringList shown = dialogs().messagesShown();
        ASSERT_EQ(shown.size(), 1);
        EXPECT_TRUE(shown.front().startsWith(QStringLiteral("Atenção, o banco de dados '") + gone + QLatin1Char('\'')));
        EXPECT_TRUE(shown.front().endsWith(QStringLiteral("Deseja configurar o acesso?")));
        EXPECT_EQ(hookCalls, c.answer == mrYes && c.hook ? 1 : 0);
        EXPECT_EQ(dm.IBD.connected(), c.connected);
        EXPECT_FALSE(QFileInfo::exists(gone));
        EXPECT_FALSE(QFileInfo::exists(QFileInfo(gone).path()));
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
    comp.RegIniCtrl.writeString(QStringLiteral("Config"), QStringLiteral("DBKey"), keySetting(kOtherRawKey));

    // First declining the options, then asking for the repair: neither changes the file.
    for (const bool repair : {false, true}) {
        dialogs().clearShown();
        dialogs().answerMessage(mrOk);
        dialogs().answerMessage(repair ? mrYes : mrNo);
        if (repair) {
            dialogs().answerChoice(QStringLiteral("DecryptErrorOPC"), 1);
            dialogs().answerMessage(mrOk);  // the repair cannot read the file either
        }
        dm.DataModuleCreate();

        EXPECT_FALSE(dm.IBD.connected());
        const QStringList shown = dialogs().messagesShown();
        ASSERT_GE(shown.size(), 2);
        EXPECT_TRUE(shown[0].startsWith(QStringLiteral("Ocorreu uma falha na leitura do banco de dados")));
        EXPECT_EQ(shown[1], QStringLiteral("Deseja visualizar opções de reparo?"));
        EXPECT_EQ(bytesOf(abs()), before);
        EXPECT_FALSE(QFileInfo::exists(abs() + QStringLiteral(".bak")));
        EXPECT_EQ(dialogs().pendingAnswers(), 0);
    }
}
