#include <gtest/gtest.h>

#include <unistd.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTest>
#include <functional>
#include <optional>

#include "BackupFixture.h"
#include "platform/archive/Zip.h"
#include "platform/db/Connection.h"
#include "platform/dialogs/DialogHost.h"
#include "platform/system/Clock.h"
#include "platform/system/Paths.h"
#include "platform/system/TestPoints.h"
#include "shell/TComponentes.h"
#include "shell/TDM.h"
#include "support/FileSizeLimit.h"
#include "support/SqlcipherTool.h"
#include "support/TestEnv.h"

using qv::archive::ZipReader;
using qv::db::Connection;
using qv::db::OpenOptions;

namespace {

using backuptest::keyed;
using backuptest::kKey;
using backuptest::kOtherKey;
using backuptest::readFile;

QStringList snapshotsLeft() {
    return QDir(qv::sys::Paths::tempDir())
        .entryList({QStringLiteral("QuarvelBackUp-*")}, QDir::Files | QDir::Hidden);
}

class SaveBackUpTest : public ::testing::Test {
protected:
    TComponentes comp;
    TDM dm;
    QString db = qvtest::tempPath(QStringLiteral("Quarvel.ABS"));
    QString backups = qvtest::dataDir() + QStringLiteral("/Backups/");

    void SetUp() override {
        comp.WriteSetting(QStringLiteral("Config"), QStringLiteral("DBKey"),
                          QStringLiteral("x'") + QString::fromLatin1(kKey) + QLatin1Char('\''));
        auto conn = Connection::open(db, keyed(kKey, true));
        conn->exec(QStringLiteral("CREATE TABLE HOSPEDE (HOS_CODHOSPEDE TEXT, HOS_NOME TEXT)"));
        conn->exec(QStringLiteral("INSERT INTO HOSPEDE VALUES (?, ?)"),
                   {QStringLiteral("000001"), QStringLiteral("Ana")});
        dm.ArqABS = db;
        // Wednesday 2 July 2025
        qv::sys::Clock::setFixed(QDateTime(QDate(2025, 7, 2), QTime(10, 0)));
    }

    // The names held by the archive's database copy.
    QStringList namesIn(const QString& archive) {
        ZipReader r(archive);
        if (!r.isOpen()) return {QStringLiteral("<no archive>")};
        const QString copy = qvtest::tempPath(QStringLiteral("restored.ABS"));
        QFile::remove(copy);
        if (!r.extract(QStringLiteral("Quarvel.ABS"), copy)) return {QStringLiteral("<no entry>")};
        auto conn = Connection::open(copy, keyed(kKey));
        QStringList names;
        qv::db::Statement st(
            *conn, QStringLiteral("SELECT HOS_NOME FROM HOSPEDE ORDER BY HOS_CODHOSPEDE"));
        while (st.step()) names << st.value(0).toString();
        return names;
    }
};

}  // namespace

TEST_F(SaveBackUpTest, ZipsAnEncryptedCopyUnderTheBareNameIntoTheWeekdayArchive) {
    ASSERT_TRUE(comp.SaveBackUp()) << qPrintable(comp.SaveBackUpError);
    const QString archive = backups + QStringLiteral("QuarvelBackUp4.zip");
    ZipReader r(archive);
    ASSERT_TRUE(r.isOpen()) << qPrintable(r.errorString());
    EXPECT_EQ(r.entryNames(), QStringList{QStringLiteral("Quarvel.ABS")});
    EXPECT_EQ(namesIn(archive), QStringList{QStringLiteral("Ana")});

    // The copy is encrypted with the same key: another key cannot read it.
    const QString copy = qvtest::tempPath(QStringLiteral("restored.ABS"));
    EXPECT_THROW(Connection::open(copy, keyed(kOtherKey)), qv::db::DbError);
    EXPECT_TRUE(snapshotsLeft().isEmpty());
    EXPECT_EQ(QDir(backups).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("QuarvelBackUp4.zip")});
}

TEST_F(SaveBackUpTest, TheWeekdayDigitRunsFromSundayToSaturday) {
    const struct {
        QDate date;
        const char* archive;
    } cases[] = {{QDate(2025, 7, 6), "QuarvelBackUp1.zip"},    // Sunday
                 {QDate(2025, 7, 7), "QuarvelBackUp2.zip"},    // Monday
                 {QDate(2025, 7, 12), "QuarvelBackUp7.zip"}};  // Saturday
    for (const auto& c : cases) {
        qv::sys::Clock::setFixed(QDateTime(c.date, QTime(23, 59)));
        ASSERT_TRUE(comp.SaveBackUp()) << qPrintable(comp.SaveBackUpError);
        EXPECT_TRUE(QFileInfo::exists(backups + QLatin1String(c.archive))) << c.archive;
    }
    EXPECT_EQ(QDir(backups).entryList(QDir::Files).size(), 3);
}

TEST_F(SaveBackUpTest, ASecondBackupOnTheSameWeekdayReplacesTheFirst) {
    ASSERT_TRUE(comp.SaveBackUp());
    {
        auto conn = Connection::open(db, keyed(kKey));
        conn->exec(QStringLiteral("INSERT INTO HOSPEDE VALUES (?, ?)"),
                   {QStringLiteral("000002"), QStringLiteral("Bruno")});
    }
    ASSERT_TRUE(comp.SaveBackUp());
    EXPECT_EQ(namesIn(backups + QStringLiteral("QuarvelBackUp4.zip")),
              (QStringList{QStringLiteral("Ana"), QStringLiteral("Bruno")}));
}

TEST_F(SaveBackUpTest, TheCopyHoldsOnlyCommittedData) {
    auto writer = Connection::open(db, keyed(kKey));
    writer->begin();
    writer->exec(QStringLiteral("INSERT INTO HOSPEDE VALUES (?, ?)"),
                 {QStringLiteral("000003"), QStringLiteral("Carla")});
    ASSERT_TRUE(comp.SaveBackUp()) << qPrintable(comp.SaveBackUpError);
    writer->rollback();
    EXPECT_EQ(namesIn(backups + QStringLiteral("QuarvelBackUp4.zip")),
              QStringList{QStringLiteral("Ana")});
}

TEST_F(SaveBackUpTest, WithoutAFileNamedOnTheDataModuleTheLastOpenedFileIsCopied) {
    dm.ArqABS.clear();
    comp.WriteSetting(QStringLiteral("Config"), QStringLiteral("DBPath"), db);
    ASSERT_TRUE(comp.SaveBackUp()) << qPrintable(comp.SaveBackUpError);
    EXPECT_EQ(namesIn(backups + QStringLiteral("QuarvelBackUp4.zip")),
              QStringList{QStringLiteral("Ana")});
}

TEST_F(SaveBackUpTest, AFailedBackupReportsItAndKeepsThePreviousArchiveOfTheWeekday) {
    ASSERT_TRUE(comp.SaveBackUp());
    const QString archive = backups + QStringLiteral("QuarvelBackUp4.zip");
    const QByteArray previous = readFile(archive);
    ASSERT_FALSE(previous.isEmpty());

    struct Case {
        const char* what;
        std::function<void()> breakIt, repair;
    };
    const QString moved = db + QStringLiteral(".moved");
    std::vector<Case> cases = {
        {"database file missing", [&] { QFile::rename(db, moved); },
         [&] { QFile::rename(moved, db); }},
        {"wrong key",
         [&] {
             comp.WriteSetting(
                 QStringLiteral("Config"), QStringLiteral("DBKey"),
                 QStringLiteral("x'") + QString::fromLatin1(kOtherKey) + QLatin1Char('\''));
         },
         [&] {
             comp.WriteSetting(
                 QStringLiteral("Config"), QStringLiteral("DBKey"),
                 QStringLiteral("x'") + QString::fromLatin1(kKey) + QLatin1Char('\''));
         }},
    };
    if (::geteuid() != 0)  // permissions do not stop the superuser
        cases.push_back(
            {"archive folder not writable",
             [&] { QFile::setPermissions(backups, QFile::ReadOwner | QFile::ExeOwner); },
             [&] {
                 QFile::setPermissions(backups,
                                       QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
             }});
    for (const Case& c : cases) {
        c.breakIt();
        EXPECT_FALSE(comp.SaveBackUp()) << c.what;
        EXPECT_FALSE(comp.SaveBackUpError.isEmpty()) << c.what;
        c.repair();
        EXPECT_EQ(readFile(archive), previous) << c.what;
        EXPECT_EQ(QDir(backups).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("QuarvelBackUp4.zip")})
            << c.what;
        EXPECT_TRUE(snapshotsLeft().isEmpty()) << c.what;
    }
    EXPECT_FALSE(QFileInfo::exists(db + QStringLiteral(".moved")));
    EXPECT_TRUE(QFileInfo(db).size() > 0);
}

// A backup that is not written is told through the dialog host with its reason; the weekday's
// previous archive stays as it was and no copy is left in the temporary folder.
TEST_F(SaveBackUpTest, AFailedBackupIsToldToTheUserWithItsReason) {
    ASSERT_TRUE(comp.SaveBackUp());
    const QString archive = backups + QStringLiteral("QuarvelBackUp4.zip");
    const QByteArray previous = readFile(archive);
    const QString folder = QStringLiteral("'") + qvtest::dataDir() + QStringLiteral("/Backups'");
    const QByteArray good = readFile(db);
    auto writeDb = [&](const QByteArray& bytes) {
        QFile f(db);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    };
    const struct {
        const char* what;
        std::function<void()> run;  // SaveBackUpComAviso under the condition
        QString told;
    } cases[] = {
        {"no room on the disk",
         [&] {
             qvtest::FileSizeLimit limit(1024);
             EXPECT_FALSE(comp.SaveBackUpComAviso(true));
         },
         QStringLiteral("A cópia de segurança automática do banco de dados não foi gravada em ") +
             folder + QStringLiteral(", o disco está cheio.")},
        {"a damaged database: told as damage",
         [&] {
             QByteArray spoiled = good;
             for (int i = 0; i < 16; ++i)
                 spoiled[spoiled.size() - 700 + i] = char(spoiled[spoiled.size() - 700 + i] ^ 0x5A);
             writeDb(spoiled);
             EXPECT_FALSE(comp.SaveBackUpComAviso(true));
             writeDb(good);
         },
         QStringLiteral("O banco de dados '") + db +
             QStringLiteral("' está danificado: a cópia de segurança automática não foi feita e as "
                            "cópias anteriores foram mantidas. O reparo é oferecido ao iniciar o "
                            "programa.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        qvtest::dialogs().clearShown();
        qvtest::dialogs().answerMessage(qv::dlg::Ok);
        c.run();
        EXPECT_EQ(qvtest::dialogs().messagesShown(), QStringList{c.told});
        EXPECT_EQ(readFile(archive), previous);
        EXPECT_EQ(QDir(backups).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("QuarvelBackUp4.zip")});
        EXPECT_TRUE(snapshotsLeft().isEmpty());
    }
    // At start an unreadable database is told by the opening, not by the backup.
    writeDb(QByteArray(4096, 'x'));
    qvtest::dialogs().clearShown();
    EXPECT_FALSE(comp.SaveBackUpComAviso(false));
    EXPECT_TRUE(qvtest::dialogs().messagesShown().isEmpty());
}

// The hubs of a first start, keyed with the test key.
class SaveBackUpThroughTheDataModule : public ::testing::Test {
protected:
    TComponentes comp;
    TDM dm;

    void SetUp() override {
        comp.WriteSetting(QStringLiteral("Config"), QStringLiteral("DBKey"),
                          QStringLiteral("x'") + QString::fromLatin1(kKey) + QLatin1Char('\''));
        dm.DataModuleCreate();
        ASSERT_TRUE(dm.IBD.connected());
        qvtest::dialogs().clearShown();
    }
    void TearDown() override { comp.ParaRede(); }

    // The notice poll started as a desk's start starts it, until its start-up work has ended and
    // what it found has reached the main thread.
    void pollsStart() {
        comp.SetAvisaRede(true);
        ASSERT_TRUE(QTest::qWaitFor([&] { return comp.RedeVerificou(); }, 60000));
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
};

// The first start of a data folder leaves a backup of the new database, written once the desk is
// up (from the notice poll's start), not before the first window.
TEST_F(SaveBackUpThroughTheDataModule, TheFirstStartLeavesABackupOfTheNewDatabase) {
    const int weekday = qv::sys::Clock::today().dayOfWeek() % 7 + 1;
    const QString archive =
        qvtest::dataDir() + QStringLiteral("/Backups/QuarvelBackUp%1.zip").arg(weekday);
    EXPECT_FALSE(QFileInfo::exists(archive)) << "the opening waited for the backup";
    pollsStart();
    EXPECT_TRUE(qvtest::dialogs().messagesShown().isEmpty());
    ZipReader r(archive);
    ASSERT_TRUE(r.isOpen()) << qPrintable(r.errorString());
    EXPECT_EQ(r.entryNames(), QStringList{QStringLiteral("Quarvel.ABS")});
    const QString copy = qvtest::tempPath(QStringLiteral("copy.ABS"));
    ASSERT_TRUE(r.extract(QStringLiteral("Quarvel.ABS"), copy));
    EXPECT_NO_THROW(Connection::open(copy, keyed(kKey)));
    // A backup there: the next start writes none.
    const QDateTime written = QFileInfo(archive).lastModified();
    comp.ParaRede();
    pollsStart();
    EXPECT_EQ(QFileInfo(archive).lastModified(), written);
}

// With "Backups" empty, a first backup that cannot be written is told and the database stays
// open; nothing is left behind.
TEST_F(SaveBackUpThroughTheDataModule, AFirstBackupWithoutRoomIsToldAndTheDatabaseStaysOpen) {
    // Free pages at the file's end: the file's own pages are written in place under the limit,
    // only the copies' ends are refused.
    dm.IBD.connection().exec(QStringLiteral("CREATE TABLE FOLGA (x)"));
    dm.IBD.connection().exec(QStringLiteral("INSERT INTO FOLGA VALUES (zeroblob(65536))"));
    dm.IBD.connection().exec(QStringLiteral("DROP TABLE FOLGA"));
    const QString backups = qvtest::dataDir() + QStringLiteral("/Backups");
    ASSERT_TRUE(QDir(backups).removeRecursively());

    qvtest::dialogs().answerMessage(qv::dlg::Ok);
    qvtest::dialogs().answerMessage(qv::dlg::Ok);
    {
        qvtest::FileSizeLimit limit(QFileInfo(dm.ArqABS).size() - 1);
        pollsStart();
    }
    // The day's check needs a copy too, and says so in its own words.
    EXPECT_EQ(
        qvtest::dialogs().messagesShown(),
        (QStringList{QStringLiteral("Não há espaço em disco para a cópia com que o banco de dados "
                                    "é verificado ao iniciar, a verificação não foi feita; "
                                    "libere espaço na pasta '") +
                         qvtest::dataDir() + QStringLiteral("'."),
                     QStringLiteral("A cópia de segurança automática do banco de dados não foi "
                                    "gravada em '") +
                         backups +
                         QStringLiteral("', o disco está cheio. A pasta de cópias de segurança "
                                        "não contém nenhuma cópia.")}));
    EXPECT_TRUE(dm.IBD.connected());
    EXPECT_TRUE(QDir(backups).entryList(QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_TRUE(QDir(qvtest::dataDir())
                    .entryList({QStringLiteral(".quarvel-backup-*"),
                                QStringLiteral(".quarvel-filecheck-*")},
                               QDir::Files | QDir::Hidden)
                    .isEmpty());
    EXPECT_TRUE(snapshotsLeft().isEmpty());
}

// A passphrase with letters beyond ASCII: the copy is keyed with the very bytes of the file's
// key, passes its check and opens with that passphrase (and not with its Latin-1 reading).
TEST_F(SaveBackUpTest, APassphraseBeyondAsciiKeysTheCopyWithTheSameBytes) {
    const QString passphrase = QStringLiteral("Pousada São João – chave №7 日本");
    const QString file = qvtest::tempPath(QStringLiteral("Acentos.ABS"));
    OpenOptions o = keyed(passphrase.toUtf8(), true);
    o.rawKey = false;
    {
        auto conn = Connection::open(file, o);
        conn->exec(QStringLiteral("CREATE TABLE HOSPEDE (HOS_CODHOSPEDE TEXT, HOS_NOME TEXT)"));
        conn->exec(QStringLiteral("INSERT INTO HOSPEDE VALUES ('000001', 'Conceição')"));
    }
    comp.WriteSetting(QStringLiteral("Config"), QStringLiteral("DBKey"), passphrase);
    dm.ArqABS = file;
    ASSERT_TRUE(comp.SaveBackUp()) << qPrintable(comp.SaveBackUpError);

    ZipReader r(backups + QStringLiteral("QuarvelBackUp4.zip"));
    const QString copy = qvtest::tempPath(QStringLiteral("restored-acentos.ABS"));
    ASSERT_TRUE(r.extract(QStringLiteral("Acentos.ABS"), copy)) << qPrintable(r.errorString());
    o.create = false;
    auto conn = Connection::open(copy, o);
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT HOS_NOME FROM HOSPEDE")).toString(),
              QStringLiteral("Conceição"));
    EXPECT_EQ(conn->scalar(QStringLiteral("PRAGMA integrity_check")).toString(),
              QStringLiteral("ok"));
    OpenOptions latin1 = o;
    latin1.key = QString::fromLatin1(passphrase.toUtf8()).toUtf8();
    EXPECT_THROW(Connection::open(copy, latin1), qv::db::DbError);
}

// Another program (the stock tool) marks every row of a table of 24 MB in one transaction larger
// than its cache, so that its pages reach the file before its end, and then rolls it back or dies
// in it (its journal played back by another reader), while the backup reads the file without a
// lock: in the first passes of each backup, then in all its free passes (the image finished under
// the read lock). Every archive kept holds no marked row and passes the stock tool's integrity
// check.
TEST_F(SaveBackUpTest, AnArchiveHoldsNoTransactionThatWasRolledBackOrDied) {
    {
        auto conn = Connection::open(db, keyed(kKey));
        conn->exec(
            QStringLiteral("CREATE TABLE QV_MARCA (N INTEGER PRIMARY KEY, M INTEGER, B BLOB)"));
        qv::db::Transaction t(*conn);
        for (int i = 0; i < 12000; ++i)
            conn->exec(QStringLiteral("INSERT INTO QV_MARCA VALUES (?, 0, randomblob(2000))"), {i});
        t.commit();
    }
    // Six pieces of 4 MB a pass, at least: room for a transaction begun, read, and ended.
    ASSERT_GT(QFileInfo(db).size(), qint64(24) << 20);
    const QString mark = QStringLiteral(
        "PRAGMA synchronous = OFF;\nPRAGMA cache_size = 50;\nBEGIN;\nUPDATE QV_MARCA SET M = 1;\n");
    const QString counts = QStringLiteral(
        "SELECT count(*) FROM QV_MARCA WHERE M <> 0;\nSELECT count(*) FROM QV_MARCA;\n");
    struct Case {
        const char* name;
        bool killed;
        int passesCrossed;  // the free passes a transaction crosses (4: all of them)
    };
    const QString archive = backups + QStringLiteral("QuarvelBackUp4.zip");
    for (const Case& c :
         {Case{"rolled back, one pass", false, 1}, Case{"rolled back, every free pass", false, 4},
          Case{"killed, two passes", true, 2}, Case{"killed, every free pass", true, 4}}) {
        SCOPED_TRACE(c.name);
        std::optional<qvtest::SqlcipherSession> writer;
        int pass = 0, piece = 0, undone = 0;
        bool spilled = false, announced = false;
        QStringList said;
        qv::sys::setTestPointHook([&](const char* point) {
            const QByteArray name(point);
            if (name == "backup: announced") announced = true;
            if (name == "backup: pass") {
                ++pass;
                piece = 0;
            }
            if (name != "backup: piece read" || announced || pass > c.passesCrossed) return;
            ++piece;
            if (piece == 2) {
                writer.emplace(db, kKey);
                said << writer->run(mark);
                spilled = QFileInfo(db + QStringLiteral("-journal")).size() > 0;
            } else if (piece == 5 && writer) {
                if (c.killed) {
                    writer.reset();  // SIGKILL: the journal stays, hot
                    said << qvtest::sqlcipher(db, kKey, counts).out;
                } else {
                    said << writer->run(QStringLiteral("ROLLBACK;"));
                    writer->quit();
                    writer.reset();
                }
                ++undone;
            }
        });
        const bool ok = comp.SaveBackUp();
        qv::sys::setTestPointHook({});
        writer.reset();
        ASSERT_TRUE(ok) << qPrintable(comp.SaveBackUpError);
        EXPECT_TRUE(spilled) << "the transaction did not reach the file";
        EXPECT_EQ(undone, c.passesCrossed);
        EXPECT_EQ(announced, c.passesCrossed >= 4);
        for (const QString& s : said)
            EXPECT_TRUE(s.isEmpty() || s == QStringLiteral("0\n12000")) << qPrintable(s);

        const QString copy = qvtest::tempPath(QStringLiteral("rolled.ABS"));
        QFile::remove(copy);
        ASSERT_TRUE(ZipReader(archive).extract(QStringLiteral("Quarvel.ABS"), copy));
        EXPECT_EQ(qvtest::integrityCheck(copy, kKey), QStringLiteral("ok"));
        EXPECT_EQ(qvtest::sqlcipher(copy, kKey, counts).out, QStringLiteral("0\n12000"));
        EXPECT_EQ(namesIn(archive), QStringList{QStringLiteral("Ana")});
    }
    EXPECT_EQ(qvtest::sqlcipher(db, kKey, counts).out, QStringLiteral("0\n12000"));
}

// A backup put off says what the folder of archives holds: nothing, an archive older than a day,
// or a recent one (then nothing more); it never says that a previous archive was kept.
TEST_F(SaveBackUpTest, APutOffBackupSaysWhatTheFolderHolds) {
    const QString put = QString::fromUtf8(
        "A cópia de segurança automática foi adiada: outra estação ocupou o banco de dados "
        "durante toda a espera. A próxima estação a fechar fará a cópia.");
    struct Case {
        const char* name;
        std::optional<QDateTime> archive;  // the one archive's time, none: no archive
        QString more;
    };
    const QString archive = backups + QStringLiteral("QuarvelBackUp3.zip");
    for (const Case& c :
         {Case{"none", std::nullopt,
               QString::fromUtf8(" A pasta de cópias de segurança não contém nenhuma cópia.")},
          Case{"two days old", QDateTime(QDate(2025, 6, 30), QTime(9, 0)),
               QString::fromUtf8(" A cópia de segurança mais recente tem mais de um dia.")},
          Case{"this morning", QDateTime(QDate(2025, 7, 2), QTime(8, 0)), QString()}}) {
        SCOPED_TRACE(c.name);
        QDir(backups).removeRecursively();
        if (c.archive) {
            QDir().mkpath(backups);
            QFile f(archive);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            ASSERT_TRUE(f.setFileTime(*c.archive, QFileDevice::FileModificationTime));
        }
        comp.SaveBackUpFalha = CompUtilities::FalhaBackup::Adiada;
        EXPECT_EQ(comp.SaveBackUpMensagem(), put + c.more);
        // The start writes the day's archive when there is none or the newest is a day old.
        EXPECT_EQ(comp.BackupInicialPendente().isEmpty(), c.more.isEmpty());
    }
}
