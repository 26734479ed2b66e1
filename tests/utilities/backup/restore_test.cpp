/*
 * Tests the backup and restore flows of TComponentes against an encrypted database, with every
 * dialog answered by a scripted host. The fixture stores the key in the settings, fixes the clock
 * at 09:05 on 3 July 2025, lets the data module create the database file and closes it. It then
 * adds a NOMES table holding one name, so a restore can be told apart from later edits. Each test
 * queues its dialog answers before the call that shows them. It then checks the messages shown, in
 * order, along with the database bytes, the settings and the ini file.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTreeWidget>
#include <functional>

#include "BackupFixture.h"
#include "data/network/FileCheck.h"
#include "platform/archive/Zip.h"
#include "platform/db/Connection.h"
#include "platform/dialogs/DialogHost.h"
#include "platform/system/Clock.h"
#include "shell/TComponentes.h"
#include "shell/TDM.h"
#include "support/SqlcipherTool.h"
#include "support/TestEnv.h"
#include "utilities/BuscFiles.h"

using qv::db::Connection;
using qv::db::OpenOptions;

namespace {

using backuptest::keyed;
using backuptest::kKey;
using backuptest::kOtherKey;
using backuptest::readFile;

// Truncates any earlier content. A failed open stops only this helper, not the calling test, since
// an ASSERT in a void helper just returns from it.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Removes any old file first so the database is created afresh under the given key. Codes are
// sequential and padded to six digits: the first name gets "000001" and the tenth "000010".
void makeDatabase(const QString& path, const QByteArray& key, const QStringList& names) {
    QFile::remove(path);
    auto c = Connection::open(path, keyed(key, true));
    c->exec(QStringLiteral("CREATE TABLE VERSAO (NumVers TEXT)"));
    c->exec(QStringLiteral("INSERT INTO VERSAO VALUES ('1.0')"));
    c->exec(QStringLiteral("CREATE TABLE HOSPEDE (HOS_CODHOSPEDE TEXT, HOS_HOSPEDE TEXT)"));
    int n = 0;
    for (const QString& name : names)
        c->exec(QStringLiteral("INSERT INTO HOSPEDE VALUES (?, ?)"),
                {QString::number(++n).rightJustified(6, QLatin1Char('0')), name});
}

// Opens the file with kKey and returns the NOMES names sorted, so comparisons do not depend on
// insertion order.
QStringList namesIn(const QString& path) {
    auto c = Connection::open(path, keyed(kKey));
    QStringList names;
    qv::db::Statement st(*c, QStringLiteral("SELECT NOME FROM NOMES ORDER BY 1"));
    while (st.step()) names << st.value(0).toString();
    return names;
}

// Returns only the permission bits (mask 0777), for example 0600 for a file only its owner can
// read and write, or -1 when stat fails.
int modeOf(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

class Restore : public ::testing::Test {
protected:
    TComponentes comp;
    TDM dm;
    QString db = qvtest::dataDir() + QStringLiteral("/Quarvel.ABS");
    QString ini = qvtest::dataDir() + QStringLiteral("/Quarvel.Ini");
    QString backups = qvtest::dataDir() + QStringLiteral("/Backups/");

    // The key setting is written in the x'…' form around kKey. Fixing the clock makes the
    // archive's date and the restore question predictable.
    void SetUp() override {
        comp.WriteSetting(QStringLiteral("Config"), QStringLiteral("DBKey"),
                          QStringLiteral("x'") + QString::fromLatin1(kKey) + QLatin1Char('\''));
        qv::sys::Clock::setFixed(QDateTime(QDate(2025, 7, 3), QTime(9, 5)));
        // A first start makes the file; the desk then closes it, as the flow does.
        dm.DataModuleCreate();
        ASSERT_TRUE(dm.IBD.connected());
        ASSERT_EQ(QDir::cleanPath(dm.IBD.fileName()), QDir::cleanPath(db));
        // Closing here lets the direct connection below add NOMES without the data module holding
        // the file.
        comp.FechaBD();
        {
            auto c = Connection::open(db, keyed(kKey));
            c->exec(QStringLiteral("CREATE TABLE NOMES (CODIGO TEXT, NOME TEXT)"));
            c->exec(QStringLiteral("INSERT INTO NOMES (CODIGO, NOME) VALUES (?, ?)"),
                    {QStringLiteral("000001"), QStringLiteral("Ana")});
        }
        // Later tests rely on DBPath naming this exact file and on the ini existing, since restore
        // is checked to remove it.
        ASSERT_EQ(comp.ConfigText(QStringLiteral("DBPath")), db);
        ASSERT_TRUE(QFileInfo::exists(ini));
    }
    // The weekday archive of the database as it is now, dated 09:05 on 3 July 2025.
    QString backupNow() {
        // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a
        // value. The file time is then set to the fixed clock time, because the restore question
        // quotes the archive's time.
        EXPECT_TRUE(comp.SaveBackUp()) << qPrintable(comp.SaveBackUpError);
        const QString archive = backups + QStringLiteral("QuarvelBackUp5.zip");
        QFile f(archive);
        f.open(QIODevice::ReadWrite);
        f.setFileTime(QDateTime(QDate(2025, 7, 3), QTime(9, 5)), QFileDevice::FileModificationTime);
        return archive;
    }
    // Adds a row after a backup, so a restore that works leaves only "Ana".
    void addBruno() {
        auto c = Connection::open(db, keyed(kKey));
        c->exec(QStringLiteral("INSERT INTO NOMES (CODIGO, NOME) VALUES (?, ?)"),
                {QStringLiteral("000002"), QStringLiteral("Bruno")});
    }
    QString setting(const char* key) { return comp.ConfigText(QString::fromLatin1(key)); }
};

// The date and time match those set by backupNow on the archive.
const QString kQuestion = QStringLiteral(
    "Atenção, ao restaurar este BackUp perderá todos os dados registrados após às 09:05 de "
    "03/07/2025, deseja continuar?");

}  // namespace

// No must leave the file byte for byte as it was. Yes must bring back only "Ana", keep DBPath and
// remove the ini. It must also leave the file at mode 0600 with no leftover .bak or .*restore
// files.
TEST_F(Restore, TheQuestionNamesTheArchivesTimeAndYesBringsItsContentBack) {
    const QString archive = backupNow();
    addBruno();
    const QByteArray before = readFile(db);

    // No: nothing changes.
    qvtest::dialogs().answerMessage(qv::dlg::No);
    EXPECT_FALSE(comp.RestauraBackUp(archive));
    EXPECT_EQ(qvtest::dialogs().messagesShown(), QStringList{kQuestion});
    EXPECT_EQ(readFile(db), before);

    // Clearing the log makes the next check see only the messages of the Yes run.
    qvtest::dialogs().clearShown();
    qvtest::dialogs().answerMessage(qv::dlg::Yes);
    ASSERT_TRUE(comp.RestauraBackUp(archive)) << qPrintable(comp.UltimoBackUpMensagem);
    EXPECT_EQ(qvtest::dialogs().messagesShown(), QStringList{kQuestion});
    EXPECT_EQ(namesIn(db), QStringList{QStringLiteral("Ana")});
    EXPECT_EQ(setting("IncPermiss"), QStringLiteral("54"));
    EXPECT_EQ(setting("DBPath"), db);
    EXPECT_FALSE(QFileInfo::exists(ini));
    EXPECT_EQ(modeOf(db), 0600);
    EXPECT_EQ(QDir(qvtest::dataDir())
                  .entryList({QStringLiteral("*.bak"), QStringLiteral(".*restore")},
                             QDir::Files | QDir::Hidden),
              QStringList{});

    // Work goes on: the data module opens the restored file.
    dm.ArqABS.clear();
    // The same pair used to open the database in the menu test, here showing that the restored
    // file opens.
    dm.ConfigDB();
    EXPECT_TRUE(dm.IBD.connected());
}

// Each case builds x.zip, then restores it with Yes to the question and Ok to the error. After
// every case the database, the ini and the settings must be unchanged, with nothing written
// outside the data folder.
TEST_F(Restore, ABadArchiveChangesNoFileNoSettingAndNoIni) {
    const QString good = backupNow();
    const QString dir = qvtest::tempPath(QStringLiteral("archives"));
    QDir().mkpath(dir);
    const QString x = dir + QStringLiteral("/x.zip");
    // Removes x first so the writer starts from no file; a failed commit stops only this lambda.
    auto zipOf = [&](const QList<QPair<QString, QByteArray>>& entries) {
        QFile::remove(x);
        qv::archive::ZipWriter w(x);
        for (const auto& e : entries) w.addData(e.first, e.second);
        ASSERT_TRUE(w.commit()) << qPrintable(w.errorString());
    };
    // A sound database under kOtherKey, which the restore cannot open with the configured key.
    auto otherKeyDb = [&] {
        const QString other = qvtest::tempPath(QStringLiteral("other.ABS"));
        makeDatabase(other, kOtherKey, {QStringLiteral("Zé")});
        return readFile(other);
    };
    const QString noDatabase = QStringLiteral(
        "O arquivo de backup 'x.zip' não contém um banco de dados válido ou este backup não foi "
        "gerado por este programa, a restauração não poderá ser efetuada!");
    const QString invalid = QStringLiteral("O arquivo 'x.zip' é inválido ou está corrompido!");
    const QString unreadable = QStringLiteral(
        "O banco de dados do arquivo de backup 'x.zip' não pôde ser aberto ou está danificado, a "
        "restauração não foi efetuada!");
    // One row per bad archive: a label for the trace, a builder for x.zip, and the second message
    // expected.
    const struct {
        const char* what;
        std::function<void()> make;
        QString told;  // empty: any message
    } cases[] = {
        {"no .ABS entry",
         [&] {
             zipOf({{QStringLiteral("leia.txt"), "x"}});
         },
         noDatabase},
        {"a text file named x.zip", [&] { writeFile(x, "not a zip at all\n"); }, invalid},
        {"a CRC error",
         [&] {
             // Starts from the good archive and flips bytes 200 to 215 with XOR 0x55 (a 0x00 byte
             // becomes 0x55). No message text is pinned for this case, only the count of two.
             QFile::remove(x);
             QFile::copy(good, x);
             QByteArray b = readFile(x);
             for (int i = 200; i < 216; ++i) b[i] = char(b[i] ^ 0x55);  // inside the data
             writeFile(x, b);
         },
         {}},
        {"truncated",
         [&] {
             const QByteArray b = readFile(good);
             // Keeps the first half; a 40000-byte archive becomes 20000 bytes.
             writeFile(x, b.left(b.size() / 2));
         },
         invalid},
        {"../evil.ABS",
         [&] {
             // Written as "zz/evil.ABS", then renamed in place where the zip holds the name.
             zipOf({{QStringLiteral("zz/evil.ABS"), readFile(db)}});
             // Both names are 11 bytes long, so the byte replacement keeps every offset in the zip
             // valid.
             writeFile(x, readFile(x).replace("zz/evil.ABS", "../evil.ABS"));
         },
         noDatabase},
        {"a folder in the name",
         [&] {
             // The only database entry sits inside a folder rather than at the root, and is
             // refused like a missing one.
             zipOf({{QStringLiteral("a/Quarvel.ABS"), readFile(db)}});
         },
         noDatabase},
        {"two databases",
         [&] {
             // Two entries ending in .ABS and .abs, differing only in case, are refused like none.
             zipOf({{QStringLiteral("Quarvel.ABS"), readFile(db)},
                    {QStringLiteral("outro.abs"), readFile(db)}});
         },
         noDatabase},
        {"another key",
         [&] {
             zipOf({{QStringLiteral("Quarvel.ABS"), otherKeyDb()}});
         },
         unreadable},
        {"not a database",
         [&] {
             // 8192 bytes of 'q' have the right entry name but are no database.
             zipOf({{QStringLiteral("Quarvel.ABS"), QByteArray(8192, 'q')}});
         },
         unreadable},
    };
    // The builders run inside the loop, so their copies of db already include "Bruno". The
    // snapshot taken after it is what each case must leave intact.
    addBruno();
    const QByteArray before = readFile(db);
    const QByteArray iniBefore = readFile(ini);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        qvtest::dialogs().clearShown();
        qvtest::dialogs().answerMessage(qv::dlg::Yes);
        // The first answer goes to the question and the second to the error message.
        qvtest::dialogs().answerMessage(qv::dlg::Ok);
        EXPECT_FALSE(comp.RestauraBackUp(x));
        const QStringList shown = qvtest::dialogs().messagesShown();
        // Exactly the question followed by one error.
        ASSERT_EQ(shown.size(), 2);
        if (!c.told.isEmpty()) {
            EXPECT_EQ(shown[1], c.told);
        }
        EXPECT_EQ(readFile(db), before);
        EXPECT_EQ(readFile(ini), iniBefore);
        EXPECT_TRUE(setting("IncPermiss").isEmpty());
        EXPECT_EQ(setting("DBPath"), db);
        // Checks both places a "../" entry could have landed.
        EXPECT_FALSE(QFileInfo::exists(qvtest::tempPath(QStringLiteral("evil.ABS"))));
        EXPECT_FALSE(QFileInfo::exists(qvtest::dataDir() + QStringLiteral("/../evil.ABS")));
        EXPECT_EQ(QDir(qvtest::dataDir())
                      .entryList({QStringLiteral("*.bak"), QStringLiteral(".*restore")},
                                 QDir::Files | QDir::Hidden),
                  QStringList{});
    }
}

// Another program with the database open (its workstation lock held by a process of its own):
// the restore is refused on the recovery path too, and the file stays.
TEST_F(Restore, AnotherProgramHoldingTheFileMakesTheRestoreRefuse) {
    const QString archive = backupNow();
    addBruno();
    const QByteArray before = readFile(db);
    // The python process opens this lock file and takes a shared lockf on its first byte (length
    // 1, start 0). It prints "held" and keeps the lock until its stdin is closed.
    const QString lck = qvtest::dataDir() + QStringLiteral("/Quarvel.lck");
    writeFile(lck, "");
    QProcess other;
    other.start(QStringLiteral("python3"),
                {QStringLiteral("-c"),
                 QStringLiteral("import fcntl,sys\nf=open(sys.argv[1],'r+')\n"
                                "fcntl.lockf(f,fcntl.LOCK_SH,1,0)\nprint('held',flush=True)\n"
                                "sys.stdin.read()\n"),
                 lck});
    // Waits on the other program's own word (or its end), never on a clock.
    QByteArray said;
    // waitForReadyRead(-1) has no timeout and returns false once the process ends, so the loop
    // also stops if python fails.
    while (!said.contains('\n') && other.waitForReadyRead(-1))
        said += other.readAllStandardOutput();
    // On failure, python's stderr is shown.
    ASSERT_EQ(said.trimmed(), QByteArray("held")) << other.readAllStandardError().constData();

    // The recovery path: the flow without the menu's gate, database closed.
    qvtest::dialogs().answerChoice(QStringLiteral("BackUpOPC"), 1);
    // Checks that one archive is listed and clicks Open; the returned value stands as the dialog's
    // result.
    qvtest::dialogs().onExec(QStringLiteral("TBuscFiles"), [](QDialog& d) {
        auto& w = static_cast<TBuscFiles&>(d);
        EXPECT_EQ(w.qtdArquivos(), 1);
        w.BtnProcFAbrirClick();
        return int(QDialog::Rejected);
    });
    qvtest::dialogs().answerMessage(qv::dlg::Yes);
    // Yes goes to the restore question and Ok to the refusal.
    qvtest::dialogs().answerMessage(qv::dlg::Ok);
    comp.SelBackUpOPC(false);
    const QStringList shown = qvtest::dialogs().messagesShown();
    // The question, then the refusal counting one user.
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[1],
              QStringLiteral("Existe(m) 1 usuário(s) na rede usando este banco de dados no "
                             "momento, feche o programa 'Quarvel' em todos os outros computadores "
                             "da rede para poder efetuar procedimentos de \"BackUp\" ou "
                             "\"Atualização\"!"));
    EXPECT_EQ(readFile(db), before);
    EXPECT_TRUE(setting("IncPermiss").isEmpty());

    // Closing stdin ends python's read, so it exits and its lock is released.
    other.closeWriteChannel();
    ASSERT_TRUE(other.waitForFinished(-1));
    // Once the other program is gone, the same restore goes through.
    qvtest::dialogs().clearShown();
    qvtest::dialogs().answerMessage(qv::dlg::Yes);
    EXPECT_TRUE(comp.RestauraBackUp(archive)) << qPrintable(comp.UltimoBackUpMensagem);
    EXPECT_EQ(namesIn(db), QStringList{QStringLiteral("Ana")});
}

// From the menu, with a second workstation counted: the message, and the database stays open.
TEST_F(Restore, ASecondWorkstationStopsTheMenuFlowWithTheDatabaseOpen) {
    // Opens the database through the data module, as the running program holds it.
    dm.ArqABS.clear();
    dm.ConfigDB();
    ASSERT_TRUE(dm.IBD.connected());
    {
        auto c = Connection::open(db, keyed(kKey));
        // A REDEUSERS row stamped with the fixed clock's time, counted as a second workstation.
        c->exec(QStringLiteral("INSERT INTO REDEUSERS (ComputerID, LastUpdate, LastConnect) "
                               "VALUES (?, ?, ?)"),
                {QStringLiteral("0D0E0F10"),
                 qv::sys::Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                 qv::sys::Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))});
    }
    qvtest::dialogs().clearShown();
    qvtest::dialogs().answerMessage(qv::dlg::Ok);
    comp.MenuUtilBackUpExecute();
    EXPECT_EQ(qvtest::dialogs().messagesShown(),
              QStringList{QStringLiteral(
                  "Existe(m) 1 usuário(s) na rede usando este banco de dados no momento, feche o "
                  "programa 'Quarvel' em todos os outros computadores da rede para poder efetuar "
                  "procedimentos de \"BackUp\" ou \"Atualização\"!")});
    // No choice dialog was shown, so the flow stopped before offering backup or restore.
    EXPECT_TRUE(qvtest::dialogs().shownOfKind(QStringLiteral("choice")).empty());
    EXPECT_TRUE(dm.IBD.connected());
}

// A manual backup is checked like the automatic one and its archive is private; a folder that
// cannot be written is told with the possible causes.
TEST_F(Restore, AManualBackupIsCheckedOrTold) {
    // Given without an extension; the backup writes chosen plus ".zip".
    const QString chosen = qvtest::tempPath(QStringLiteral("manual/Copia"));
    QDir().mkpath(QFileInfo(chosen).absolutePath());
    qvtest::dialogs().answerFiles({chosen});
    qvtest::dialogs().answerMessage(qv::dlg::Ok);
    ASSERT_TRUE(comp.BackUpExecute()) << qPrintable(comp.UltimoBackUpMensagem);
    const QString archive = chosen + QStringLiteral(".zip");
    // The dialog opens in the data folder's place of backups; the user is told where it went.
    const auto asked = qvtest::dialogs().shownOfKind(QStringLiteral("file"));
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(QDir::cleanPath(asked.back().text), QDir::cleanPath(backups));
    EXPECT_EQ(
        qvtest::dialogs().messagesShown(),
        QStringList{QStringLiteral("O BackUp foi gravado em '") + archive + QStringLiteral("'.")});
    qv::archive::ZipReader r(archive);
    // The archive holds only the database entry, under its file name.
    EXPECT_EQ(r.entryNames(), QStringList{QStringLiteral("Quarvel.ABS")});
    EXPECT_EQ(modeOf(archive), 0600);

    // None of these folders exist, so the write fails and one message says which file and folder.
    const QString nowhere = qvtest::tempPath(QStringLiteral("no/such/folder/x.zip"));
    qvtest::dialogs().clearShown();
    qvtest::dialogs().answerFiles({nowhere});
    qvtest::dialogs().answerMessage(qv::dlg::Ok);
    EXPECT_FALSE(comp.BackUpExecute());
    ASSERT_EQ(qvtest::dialogs().messagesShown().size(), 1);
    EXPECT_TRUE(qvtest::dialogs().messagesShown()[0].startsWith(
        QStringLiteral("O arquivo 'x.zip' não pôde ser gerado no diretório '")));
}

// Mode "Backup" lists the ring's archives at once, newest first with their dates: the newest
// selected, counters 3 and 1.
TEST_F(Restore, TheBackupListShowsTheRingsArchives) {
    // The sub folder holds a fourth archive that is counted as one folder but not listed among the
    // files.
    QDir().mkpath(backups);
    QDir().mkpath(backups + QStringLiteral("sub"));
    // Written a week, an hour and two days ago.
    const QDateTime now = QDateTime::currentDateTime();
    struct Archive {
        const char* name;
        qint64 ageSecs;
    };
    // Ages of 7 days, 1 hour and 2 days give the expected order 3, 5, 1, with archive 3 selected
    // as the newest.
    for (const Archive& a :
         {Archive{"QuarvelBackUp1.zip", 7 * 86400}, Archive{"QuarvelBackUp3.zip", 3600},
          Archive{"QuarvelBackUp5.zip", 2 * 86400}}) {
        writeFile(backups + QLatin1String(a.name), "zip");
        QFile f(backups + QLatin1String(a.name));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // The real clock is used here, not the fixed one, for the times read by the list.
        ASSERT_TRUE(f.setFileTime(now.addSecs(-a.ageSecs), QFileDevice::FileModificationTime));
    }
    writeFile(backups + QStringLiteral("sub/QuarvelBackUp7.zip"), "zip");
    bool seen = false;
    qvtest::dialogs().onExec(QStringLiteral("TBuscFiles"), [&](QDialog& d) {
        auto& w = static_cast<TBuscFiles&>(d);
        seen = true;
        EXPECT_EQ(w.windowTitle(),
                  QStringLiteral("Lista de Backups (Cópias de Segurança do Banco de Dados)"));
        EXPECT_EQ(w.qtdArquivos(), 3);
        EXPECT_EQ(w.LabelQtdFiles->text(), QStringLiteral("3"));
        EXPECT_EQ(w.LabelQtdDirs->text(), QStringLiteral("1"));
        EXPECT_EQ(w.arquivoSelecionado(), backups + QStringLiteral("QuarvelBackUp3.zip"));
        QStringList order;
        for (int i = 0; i < w.ListViewProcF->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = w.ListViewProcF->topLevelItem(i);
            order << item->text(0);
            // Column 2 carries each row's date and must be filled.
            EXPECT_FALSE(item->text(2).isEmpty()) << qPrintable(item->text(0));
        }
        EXPECT_EQ(order, (QStringList{QStringLiteral("QuarvelBackUp3.zip"),
                                      QStringLiteral("QuarvelBackUp5.zip"),
                                      QStringLiteral("QuarvelBackUp1.zip")}));
        EXPECT_FALSE(w.BtnProcFAbrir->isHidden());
        EXPECT_TRUE(w.PanelProcF1->isHidden());
        EXPECT_TRUE(w.ListViewProcF->isColumnHidden(5));
        return int(QDialog::Rejected);
    });
    // The pattern's "Backup" differs in case from the files' "BackUp", yet all three are listed.
    // The result is empty because the dialog was rejected.
    EXPECT_TRUE(NewBuscWinProcF(QStringLiteral("Backup"), QStringLiteral("QuarvelBackup*.zip"),
                                QStringLiteral("Arquivo de Backup"), false, false)
                    .isEmpty());
    EXPECT_TRUE(seen);
}

// Index damage after the day's full check passed (here the full check of the day's first backup,
// kept as the day's): the next backup is judged by the quick check, which passes such a file, so
// its archive is kept beside the day's sound archive, which stays as it was.
TEST_F(Restore, IndexDamageAfterTheDaysPassLeavesTheDaysSoundArchive) {
    const QString sound = backupNow();
    const QByteArray soundBytes = readFile(sound);
    {
        auto c = Connection::open(db, keyed(kKey));
        // Precondition: the first backup of the day recorded a passed full check.
        ASSERT_EQ(qv::notices::readDayCheck(*c, qv::sys::Clock::now()).state,
                  qv::notices::DayCheck::Passed);
    }
    // Damages an index entry of the live file after that pass.
    ASSERT_TRUE(qvtest::indexEntryMissing(db, kKey));

    // The sound archive keeps its bytes; the new one goes to the R-suffixed name.
    ASSERT_TRUE(comp.SaveBackUp()) << qPrintable(comp.SaveBackUpError);
    EXPECT_EQ(readFile(sound), soundBytes);
    const QString beside = backups + QStringLiteral("QuarvelBackUp5R.zip");
    ASSERT_TRUE(QFileInfo::exists(beside));
    // A later backup of that day replaces the one beside, never the sound one.
    addBruno();
    ASSERT_TRUE(comp.SaveBackUp()) << qPrintable(comp.SaveBackUpError);
    EXPECT_EQ(readFile(sound), soundBytes);
    const QString copy = qvtest::tempPath(QStringLiteral("beside.ABS"));
    QFile::remove(copy);
    ASSERT_TRUE(qv::archive::ZipReader(beside).extract(QStringLiteral("Quarvel.ABS"), copy));
    // The replaced archive beside holds the later data, with both names.
    EXPECT_EQ(namesIn(copy), (QStringList{QStringLiteral("Ana"), QStringLiteral("Bruno")}));
    QFile::remove(copy);
    ASSERT_TRUE(qv::archive::ZipReader(sound).extract(QStringLiteral("Quarvel.ABS"), copy));
    // The day's first archive still passes the engine's integrity check.
    EXPECT_EQ(qvtest::integrityCheck(copy, kKey), QStringLiteral("ok"));
}

// The weekday's archive written a week before is refreshed by the next backup of a day whose full
// check passed (its copy judged by the quick check), and nothing is kept beside it; a later
// backup of that day is kept beside the one written today.
TEST_F(Restore, AWeekOldWeekdayArchiveIsRefreshedOnADayWhoseCheckPassed) {
    const QString archive = backupNow();
    {
        auto c = Connection::open(db, keyed(kKey));
        ASSERT_EQ(qv::notices::readDayCheck(*c, qv::sys::Clock::now()).state,
                  qv::notices::DayCheck::Passed);
    }
    // Sets the archive's time to the given day at 09:05.
    auto dated = [&archive](const QDate& day) {
        QFile f(archive);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime(day, QTime(9, 5)), QFileDevice::FileModificationTime));
    };
    // 26 June 2025 is seven days before the fixed date.
    dated(QDate(2025, 6, 26));  // the same weekday a week before
    addBruno();
    ASSERT_TRUE(comp.SaveBackUp()) << qPrintable(comp.SaveBackUpError);
    const QString beside = backups + QStringLiteral("QuarvelBackUp5R.zip");
    // The week-old archive is overwritten in place and nothing is kept beside it.
    EXPECT_FALSE(QFileInfo::exists(beside));
    const QString copy = qvtest::tempPath(QStringLiteral("refreshed.ABS"));
    QFile::remove(copy);
    ASSERT_TRUE(qv::archive::ZipReader(archive).extract(QStringLiteral("Quarvel.ABS"), copy));
    EXPECT_EQ(namesIn(copy), (QStringList{QStringLiteral("Ana"), QStringLiteral("Bruno")}));

    // Redated to today, the same archive is now kept and the next backup goes beside it.
    dated(QDate(2025, 7, 3));  // written today
    const QByteArray today = readFile(archive);
    ASSERT_TRUE(comp.SaveBackUp()) << qPrintable(comp.SaveBackUpError);
    EXPECT_TRUE(QFileInfo::exists(beside));
    EXPECT_EQ(readFile(archive), today);
}

// An index entry missing: the automatic backup judges its copy as the restore does, keeps the
// sound archive of that weekday and tells the damage; the restore of an archive of such a file
// offers to rebuild the indexes, and Yes ends with a file the engine's integrity check passes.
TEST_F(Restore, AnIndexFaultIsToldByTheBackupAndMendedByTheRestore) {
    const QString sound = backupNow();
    const QByteArray soundBytes = readFile(sound);
    ASSERT_TRUE(qvtest::indexEntryMissing(db, kKey));
    // Precondition: the damage is visible to the integrity check.
    ASSERT_NE(qvtest::integrityCheck(db, kKey), QStringLiteral("ok"));
    // A day whose full check has not passed (the backup's own full check counted as the day's).
    qv::notices::dayCheckWithdrawn(*Connection::open(db, keyed(kKey)));

    // The backup fails, reports the damage, and leaves the earlier archive untouched.
    EXPECT_FALSE(comp.SaveBackUp());
    EXPECT_EQ(comp.SaveBackUpFalha, CompUtilities::FalhaBackup::Danificado);
    EXPECT_EQ(comp.SaveBackUpMensagem(),
              QStringLiteral("O banco de dados '") + comp.ArquivoBancoDados() +
                  QStringLiteral("' está danificado: a cópia de segurança automática não foi "
                                 "feita e as cópias anteriores foram mantidas. O reparo é "
                                 "oferecido ao iniciar o programa."));
    EXPECT_EQ(readFile(sound), soundBytes);

    // An archive of the damaged file, as an older version kept it.
    const QString damaged = backups + QStringLiteral("QuarvelBackUp2.zip");
    {
        qv::archive::ZipWriter zip(damaged);
        // Builds the archive straight from the damaged file.
        ASSERT_TRUE(zip.addFile(QStringLiteral("Quarvel.ABS"), db) && zip.commit());
    }
    const QByteArray before = readFile(db);
    const QString mend = QStringLiteral(
        "Os índices do banco de dados do arquivo de backup 'QuarvelBackUp2.zip' estão danificados, "
        "os seus registros estão inteiros. Deseja reconstruir os índices e restaurar este BackUp?");
    struct Case {
        const char* name;
        int answer;
        bool restored;
    };
    // No runs first so the database is still the original when Yes is tried. Each run shows the
    // restore question and then the rebuild offer.
    for (const Case& c : {Case{"no", qv::dlg::No, false}, Case{"yes", qv::dlg::Yes, true}}) {
        SCOPED_TRACE(c.name);
        qvtest::dialogs().clearShown();
        qvtest::dialogs().answerMessage(qv::dlg::Yes);
        qvtest::dialogs().answerMessage(c.answer);
        EXPECT_EQ(comp.RestauraBackUp(damaged), c.restored)
            << qPrintable(comp.UltimoBackUpMensagem);
        const QStringList shown = qvtest::dialogs().messagesShown();
        ASSERT_EQ(shown.size(), 2);
        EXPECT_EQ(shown[1], mend);
        if (!c.restored) {
            EXPECT_EQ(readFile(db), before);
        }
    }
    // After Yes, the file passes the check, and the query forced through the index counts 3 rows.
    EXPECT_EQ(qvtest::integrityCheck(db, kKey), QStringLiteral("ok"));
    EXPECT_EQ(qvtest::sqlcipher(db, kKey,
                                QStringLiteral("SELECT count(*) FROM QV_TESTE_IX "
                                               "INDEXED BY QV_TESTE_IX_X WHERE X > 0;\n"))
                  .out,
              QStringLiteral("3"));
    EXPECT_EQ(namesIn(db), QStringList{QStringLiteral("Ana")});
}
