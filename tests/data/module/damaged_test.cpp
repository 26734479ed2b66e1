// Empty, damaged and foreign database files: what the user is told, the file left byte for byte
// as it was, the repair offered only for real damage and never under another workstation.
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>
#include <atomic>
#include <functional>
#include <memory>

#include "DmFixture.h"
#include "data/network/FileCheck.h"
#include "data/network/Notices.h"
#include "data/network/RedeAvisos.h"
#include "platform/system/Clock.h"
#include "support/FileSizeLimit.h"

using namespace dmtest;
using qv::sys::Clock;

namespace {

QByteArray sha256(const QString& path) {
    return QCryptographicHash::hash(bytesOf(path), QCryptographicHash::Sha256);
}

void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

const QString kOutra = QStringLiteral("B0B0B0B0");  // the other workstation

}  // namespace

class Danificado : public DmTest {
protected:
    std::shared_ptr<std::atomic<qint64>> fake = std::make_shared<std::atomic<qint64>>(0);

    void SetUp() override {
        Clock::setFixed(QDateTime(QDate(2024, 5, 10), QTime(10, 0)));
        comp.SetRedeTempo([t = fake] { return t->load(); }, true);
    }
    void TearDown() override { comp.ParaRede(); }

    // A database of this program with some hundreds of guests (many pages), closed; the station
    // INI names it. With `outra`, another workstation counted itself a minute ago.
    void goodDatabase(bool outra = false) {
        start();
        // Current: the next opens run no upgrade.
        conn().exec(QStringLiteral("UPDATE VERSAO SET NumVers = ?"), {comp.GetVersion()});
        if (outra) qv::notices::countStations(conn(), kOutra, Clock::now().addSecs(-60));
        for (int i = 1; i <= 400; ++i)
            insertRow(conn(), QStringLiteral("HOSPEDE"),
                      {{QStringLiteral("HOS_CODHOSPEDE"),
                        QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0'))},
                       {QStringLiteral("HOS_HOSPEDE"),
                        QStringLiteral("Hóspede número %1 com um nome comprido").arg(i)}});
        dm.DataModuleDestroy();
    }
    // Spoils bytes inside the last page: the first pages (header, schema, workstations) stay.
    void damageLastPage() {
        QByteArray d = bytesOf(abs());
        for (int i = 0; i < 16; ++i) d[d.size() - 700 + i] = char(d[d.size() - 700 + i] ^ 0x5A);
        writeBytes(abs(), d);
    }
    // Opens the file as at start and, once connected, lets the poll check it.
    void open() {
        dm.ArqABS.clear();
        dm.ConfigDB();
        if (!dm.IBD.connected()) return;
        QSignalSpy checked(&comp.RedeEventos(), &RedeAvisos::fileChecked);
        comp.SetAvisaRede(true);
        ASSERT_TRUE(checked.wait(10000));
    }
    // The answers of a user who sees the damage, asks for the options and takes the repair;
    // with `toldAfter`, an OK for what the repair then says.
    void takesTheRepair(bool toldAfter) {
        dialogs().answerMessage(mrOk);
        dialogs().answerMessage(mrYes);
        dialogs().answerChoice(QStringLiteral("DecryptErrorOPC"), 1);
        if (toldAfter) dialogs().answerMessage(mrOk);
    }
    QStringList filesBesideTheDatabase() {
        return QDir(qvtest::dataDir())
            .entryList({QStringLiteral("Quarvel.ABS*")}, QDir::Files | QDir::Hidden);
    }
};

TEST_F(Danificado, EachKindOfFileIsToldForWhatItIsAndLeftAsItWas) {
    const QString told_damaged =
        QStringLiteral("O banco de dados '") + abs() + QStringLiteral("' está danificado.");
    const QString told_empty =
        QStringLiteral("O arquivo do banco de dados '") + abs() +
        QStringLiteral("' está vazio ou danificado e não será usado como um banco de dados novo.");
    const QString told_unreadable = QStringLiteral(
        "Ocorreu uma falha na leitura do banco de dados, o arquivo pode estar corrompido, você "
        "terá que reabrir o "
        "programa 'Quarvel'.");
    const struct {
        const char* what;
        std::function<void()> make;
        QString told;
        // Options shown but not offered: 1 the repair. The backup (0) and another database for
        // the next start (2) are always offered.
        QList<int> disabled;
    } cases[] = {
        {"zero bytes, station file present", [&] { writeBytes(abs(), {}); }, told_empty, {1}},
        {"zero bytes, no station file",
         [&] {
             writeBytes(abs(), {});
             QFile::remove(iniPath());
         },
         told_empty,
         {1}},
        {"one damaged page", [&] { damageLastPage(); }, told_damaged, {}},
        {"half of it cut off",
         [&] { writeBytes(abs(), bytesOf(abs()).left(bytesOf(abs()).size() / 2)); },
         told_damaged,
         {}},
        {"another key",
         [&] {
             QFile::remove(abs());
             makeDatabase(abs(), kOtherRawKey);
         },
         told_unreadable,
         {1}},
        {"a plain SQLite file",
         [&] {
             QFile::remove(abs());
             auto c = qv::db::Connection::open(qvtest::tempPath(QStringLiteral("keyed.db")),
                                               keyed(kRawKey, true));
             c->exec(QStringLiteral("ATTACH DATABASE ? AS plain KEY ''"), {abs()});
             c->exec(QStringLiteral("CREATE TABLE plain.HOSPEDE (HOS_CODHOSPEDE TEXT)"));
             c->exec(QStringLiteral("DETACH DATABASE plain"));
             ASSERT_TRUE(bytesOf(abs()).startsWith("SQLite format 3"));
         },
         told_unreadable,
         {1}},
        {"random bytes",
         [&] {
             QByteArray d(8192, '\0');
             for (char& b : d) b = char(QRandomGenerator::global()->bounded(256));
             writeBytes(abs(), d);
         },
         told_unreadable,
         {1}},
    };
    goodDatabase();
    const QByteArray good = bytesOf(abs());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeBytes(abs(), good);
        c.make();
        const QByteArray before = sha256(abs());
        const bool asked = c.disabled.size() < 3;
        dialogs().clearShown();
        dialogs().answerMessage(mrOk);
        if (asked) {
            dialogs().answerMessage(mrYes);  // "Deseja visualizar opções de reparo?"
            dialogs().answerChoice(QStringLiteral("DecryptErrorOPC"),
                                   std::nullopt);  // and none is taken
        }

        open();

        const QStringList shown = dialogs().messagesShown();
        ASSERT_EQ(shown.size(), asked ? 2 : 1);
        EXPECT_EQ(shown[0], c.told);
        const auto choices = dialogs().shownOfKind(QStringLiteral("choice"));
        ASSERT_EQ(choices.size(), asked ? 1u : 0u);
        if (asked) {
            EXPECT_EQ(shown[1], QStringLiteral("Deseja visualizar opções de reparo?"));
            EXPECT_EQ(choices[0].disabled, c.disabled);
        }
        EXPECT_EQ(dialogs().pendingAnswers(), 0);
        EXPECT_EQ(sha256(abs()), before);
        EXPECT_EQ(filesBesideTheDatabase(), QStringList{QStringLiteral("Quarvel.ABS")});
        comp.ParaRede();
        dm.IBD.close();
        if (!QFileInfo::exists(iniPath()))
            writeIni(QStringLiteral("[SERVIDOR]\r\nServidor=%1\r\nID=0A1B2C3D\r\n").arg(abs()));
    }
}

// An empty file cannot be repaired, but a backup can still be restored over it: the options are
// offered; declined, nothing changes.
TEST_F(Danificado, AnEmptyFileStillOffersTheBackupAndDeclinedChangesNothing) {
    goodDatabase();
    writeBytes(abs(), {});
    dialogs().answerMessage(mrOk);
    dialogs().answerMessage(mrNo);  // "Deseja visualizar opções de reparo?"
    open();
    EXPECT_EQ(dialogs().messagesShown().size(), 2);
    EXPECT_TRUE(dialogs().shownOfKind(QStringLiteral("choice")).empty());
    EXPECT_FALSE(dm.IBD.connected());
    EXPECT_EQ(bytesOf(abs()).size(), 0);
}

// The repair is refused while another workstation is counted: the file stays as it was. Once the
// other one is gone, the repair keeps the damaged file beside the rebuilt one.
TEST_F(Danificado, TheRepairWaitsUntilNoOtherWorkstationIsCounted) {
    goodDatabase(true);
    damageLastPage();
    const QByteArray damaged = sha256(abs());

    takesTheRepair(true);
    open();
    const QStringList shown = dialogs().messagesShown();
    ASSERT_EQ(shown.size(), 3);
    EXPECT_EQ(shown[2],
              QStringLiteral(
                  "Existe(m) 1 usuário(s) na rede usando este banco de dados no momento, feche o "
                  "programa 'Quarvel' em todos os outros computadores da rede para poder reparar "
                  "o banco de dados!"));
    EXPECT_TRUE(dm.IBD.connected());
    comp.ParaRede();
    dm.IBD.close();
    EXPECT_EQ(sha256(abs()), damaged);
    EXPECT_EQ(filesBesideTheDatabase(), QStringList{QStringLiteral("Quarvel.ABS")});

    // Ten minutes later the other workstation has not renewed its presence: it is gone.
    Clock::setFixed(Clock::now().addSecs(600));
    dialogs().clearShown();
    takesTheRepair(false);
    open();
    EXPECT_EQ(dialogs().pendingAnswers(), 0);
    EXPECT_EQ(sha256(abs() + QStringLiteral(".bak")), damaged);
    ASSERT_TRUE(dm.IBD.connected());
    EXPECT_EQ(conn().scalar(QStringLiteral("PRAGMA integrity_check")).toString(),
              QStringLiteral("ok"));
    EXPECT_GT(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM HOSPEDE")).toLongLong(), 300);
}

// A repair that cannot rebuild the file says so in a sentence of the program, not the engine's
// text, and leaves the file as it was.
TEST_F(Danificado, AFailedRepairIsToldInOurWordsAndLeavesTheFile) {
    goodDatabase();
    const QByteArray whole = bytesOf(abs());
    writeBytes(abs(), whole.left(whole.size() / 2));
    const QByteArray before = sha256(abs());
    takesTheRepair(true);
    open();
    const QStringList shown = dialogs().messagesShown();
    ASSERT_EQ(shown.size(), 3);
    EXPECT_EQ(shown[2], QStringLiteral("Não foi possível reparar o banco de dados '") + abs() +
                            QStringLiteral("', o arquivo foi mantido como estava."));
    EXPECT_EQ(sha256(abs()), before);
    EXPECT_EQ(filesBesideTheDatabase(), QStringList{QStringLiteral("Quarvel.ABS")});
}

// The start-up check works on a copy made without a lock. Commits of another workstation that
// tear the copy neither leave the file unchecked nor raise a false alarm: a torn copy is read again
// against the file until it is the file's image, or, when commits never stop, judged as it is and
// made the exact image (holding the file) only if it looks damaged. A real damage is still found.
class CopiaRasgada : public Danificado {
protected:
    static inline QStringList warnings;

    // What another workstation commits between the pieces the check reads: a range of guests
    // deleted once (pages freed that the copied first page does not list); 180 categories in three
    // commits (the damaged last page left alone); or, until the check ends, one category's name
    // rewritten in its page, or the last hundred guests deleted and added again by turns.
    enum class Commits { DeleteOnce, InsertThrice, RenameEndlessly, ChurnEndlessly };

    qv::notices::FileCheckTrace checkWhileCommitting(bool damaged, Commits commits) {
        goodDatabase();
        dm.ArqABS.clear();
        dm.ConfigDB();
        EXPECT_TRUE(dm.IBD.connected());
        insertRow(conn(), QStringLiteral("CATEGORIA"),
                  {{QStringLiteral("CAT_CODCATEGORIA"), QStringLiteral("R")},
                   {QStringLiteral("CAT_CATEGORIA"), QStringLiteral("nome 00000")}});
        dm.DataModuleDestroy();
        if (damaged) damageLastPage();
        dm.ArqABS.clear();
        dm.ConfigDB();
        EXPECT_TRUE(dm.IBD.connected());
        auto poll = dm.IBD.openSibling();
        int next = 0;
        warnings.clear();
        const QtMessageHandler previous =
            qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& m) {
                if (type == QtWarningMsg) warnings << m;
            });
        const auto category = [this](int n) {
            insertRow(conn(), QStringLiteral("CATEGORIA"),
                      {{QStringLiteral("CAT_CODCATEGORIA"), QStringLiteral("T%1").arg(n)},
                       {QStringLiteral("CAT_CATEGORIA"), QString(120, QChar(u'a' + n % 26))}});
        };
        qv::notices::setCopyPieces(4096, [&] {
            qv::db::Transaction t(conn());
            switch (commits) {
                case Commits::DeleteOnce:
                    if (next++ > 0) return;
                    conn().exec(
                        QStringLiteral("DELETE FROM HOSPEDE WHERE rowid BETWEEN 40 AND 300"));
                    break;
                case Commits::InsertThrice:
                    for (int i = 0; next < 180 && i < 60; ++i) category(next++);
                    break;
                case Commits::RenameEndlessly:
                    conn().exec(QStringLiteral("UPDATE CATEGORIA SET CAT_CATEGORIA = ?"
                                               " WHERE CAT_CODCATEGORIA = 'R'"),
                                {QStringLiteral("nome %1").arg(++next, 5, 10, QLatin1Char('0'))});
                    break;
                case Commits::ChurnEndlessly:
                    if (next++ % 2 == 0) {
                        conn().exec(QStringLiteral("DELETE FROM HOSPEDE WHERE rowid > 300"));
                        break;
                    }
                    for (int i = 0; i < 100; ++i)
                        insertRow(
                            conn(), QStringLiteral("HOSPEDE"),
                            {{QStringLiteral("HOS_CODHOSPEDE"),
                              QStringLiteral("9%1").arg(next * 1000 + i, 6, 10, QLatin1Char('0'))},
                             {QStringLiteral("HOS_HOSPEDE"), QStringLiteral("Hóspede %1").arg(i)}});
                    break;
            }
            t.commit();
        });
        qv::notices::FileCheckTrace trace;
        const std::optional<bool> found = qv::notices::checkFileByCopy(
            *poll, [] { return false; }, &trace);
        qv::notices::setCopyPieces(0, {});
        qInstallMessageHandler(previous);
        EXPECT_TRUE(trace.torn);
        EXPECT_TRUE(found.has_value());
        EXPECT_EQ(found.value_or(!damaged), damaged);
        // The file itself is checked, holding it, only when its image was found damaged.
        EXPECT_EQ(trace.fileChecked, damaged);
        const bool alarm = std::any_of(warnings.cbegin(), warnings.cend(), [](const QString& w) {
            return w.contains(QStringLiteral("failed its check"));
        });
        EXPECT_EQ(alarm, damaged) << warnings.join(QLatin1Char('\n')).toStdString();
        return trace;
    }
};

TEST_F(CopiaRasgada, AWholeFileTornByCommitsPassesWithoutAnAlarm) {
    // Torn once: read again without a lock, the copy is the file's image; nothing held the file.
    EXPECT_FALSE(checkWhileCommitting(false, Commits::DeleteOnce).settledHolding);
}

TEST_F(CopiaRasgada, ADamagedFileTornByCommitsIsStillFound) {
    checkWhileCommitting(true, Commits::InsertThrice);
}

// Commits that never stop while the check reads: pages rewritten in place leave a copy that
// passes as it is, so no other workstation ever waits; pages appended may make the torn copy look
// damaged, and then its exact image (taken holding the file) passes; a damage is still found.
TEST_F(CopiaRasgada, CommitsThatNeverStopLeaveTheFileFreeAndTheVerdictTrue) {
    EXPECT_FALSE(checkWhileCommitting(false, Commits::RenameEndlessly).settledHolding);
}

TEST_F(CopiaRasgada, ChurnThatNeverStopsRaisesNoFalseAlarm) {
    // The torn copy looks damaged; its exact image, taken holding the file, passes.
    EXPECT_TRUE(checkWhileCommitting(false, Commits::ChurnEndlessly).settledHolding);
}

TEST_F(CopiaRasgada, ADamagedFileUnderEndlessCommitsIsStillFound) {
    EXPECT_TRUE(checkWhileCommitting(true, Commits::RenameEndlessly).settledHolding);
}

// A start-up check that cannot make its copy of the file (no room on the disk) says so, once in
// the run however often the poll starts again, and so does the first backup of the data folder,
// which needs a copy too; the file is left as it was.
TEST_F(Danificado, ACheckWithoutRoomForItsCopyIsToldOnce) {
    goodDatabase();
    dm.ArqABS.clear();
    dm.ConfigDB();
    ASSERT_TRUE(dm.IBD.connected());
    const QByteArray before = sha256(abs());
    const QString told =
        QStringLiteral(
            "Não há espaço em disco para a cópia com que o banco de dados é verificado "
            "ao iniciar, a verificação não foi feita; libere espaço na pasta '") +
        qvtest::dataDir() + QStringLiteral("'.");
    const QString backupTold =
        QStringLiteral("A cópia de segurança automática do banco de dados não foi gravada em '") +
        qvtest::dataDir() +
        QStringLiteral(
            "/Backups', o disco está cheio. A pasta de cópias de segurança não contém "
            "nenhuma cópia.");
    // The copy's last piece is refused; the file's own pages are written in place.
    qvtest::FileSizeLimit limit(QFileInfo(abs()).size() - 1);
    dialogs().clearShown();
    dialogs().answerMessage(mrOk);
    dialogs().answerMessage(mrOk);
    for (int poll = 1; poll <= 2; ++poll) {
        SCOPED_TRACE(poll);
        comp.SetAvisaRede(true);
        ASSERT_TRUE(QTest::qWaitFor([&] { return comp.RedeVerificou(); }, 60000));
        // What the check found reaches the main thread through its queue.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        EXPECT_EQ(dialogs().messagesShown(), (QStringList{told, backupTold}));
        comp.ParaRede();
    }
    EXPECT_EQ(sha256(abs()), before);
    EXPECT_TRUE(QDir(qvtest::dataDir())
                    .entryList({QStringLiteral(".quarvel-filecheck-*"),
                                QStringLiteral(".quarvel-backup-*")},
                               QDir::Files | QDir::Hidden)
                    .isEmpty());
}
