#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include "../backup/BackupFixture.h"
#include "platform/db/Connection.h"
#include "platform/db/FileReplace.h"
#include "platform/dialogs/DialogHost.h"
#include "platform/system/DeskLock.h"
#include "shell/TComponentes.h"
#include "shell/TDM.h"
#include "shell/users/UserControl.h"
#include "support/TestEnv.h"

using backuptest::keyed;
using backuptest::kKey;

namespace {

class Location : public ::testing::Test {
protected:
    TComponentes comp;
    TDM dm;
    QString db = qvtest::dataDir() + QStringLiteral("/Quarvel.ABS");

    void SetUp() override {
        comp.WriteSetting(QStringLiteral("Config"), QStringLiteral("DBKey"),
                          QStringLiteral("x'") + QString::fromLatin1(kKey) + QLatin1Char('\''));
        dm.DataModuleCreate();
        ASSERT_TRUE(dm.IBD.connected());
        dm.IBD.connection().exec(QStringLiteral("CREATE TABLE MARCA (NOME TEXT)"));
        dm.IBD.connection().exec(QStringLiteral("INSERT INTO MARCA VALUES (?)"),
                                 {QStringLiteral("D'Ávila")});
        qvtest::dialogs().clearShown();
    }
    QString openName() { return QDir::cleanPath(dm.IBD.fileName()); }
    QString marca() {
        return dm.IBD.connection().scalar(QStringLiteral("SELECT NOME FROM MARCA")).toString();
    }
    int filesAsked() { return int(qvtest::dialogs().shownOfKind(QStringLiteral("file")).size()); }
};

// A holder of the workstations' lock of a file, as another program with the database open.
class OtherProgram {
public:
    explicit OtherProgram(const QString& database) {
        const QString lck = qv::sys::DeskLock::lockPath(database);
        QFile f(lck);
        if (!f.exists()) f.open(QIODevice::WriteOnly);
        m_p.start(QStringLiteral("python3"),
                  {QStringLiteral("-c"),
                   QStringLiteral("import fcntl,sys\nf=open(sys.argv[1],'r+')\n"
                                  "fcntl.lockf(f,fcntl.LOCK_SH,1,0)\nprint('held',flush=True)\n"
                                  "sys.stdin.read()\n"),
                   lck});
        // Waits on the other program's own word (or its end), never on a clock.
        QByteArray said;
        while (!said.contains('\n') && m_p.waitForReadyRead(-1))
            said += m_p.readAllStandardOutput();
        m_held = said.trimmed() == "held";
    }
    ~OtherProgram() {
        m_p.closeWriteChannel();
        m_p.waitForFinished(-1);
    }
    bool held() const { return m_held; }

private:
    QProcess m_p;
    bool m_held = false;
};

const QString kOthers = QStringLiteral(
    "Existe(m) 1 usuário(s) na rede usando este banco de dados no momento, feche o programa "
    "'Quarvel' em todos os outros computadores da rede para poder efetuar procedimentos de "
    "\"BackUp\" ou \"Atualização\"!");

}  // namespace

// A file chosen while running that does not exist: asked, and Yes makes an empty database there
// that the program goes on with; No leaves the open one.
TEST_F(Location, AMissingFileChosenWhileRunningIsCreatedOnlyAfterYes) {
    const QString novo = qvtest::tempPath(QStringLiteral("outra/Novo.ABS"));
    QDir().mkpath(QFileInfo(novo).absolutePath());
    const QString pergunta = QStringLiteral("O arquivo de banco de dados ") + novo +
                             QStringLiteral(" não existe, deseja criá-lo?");

    qvtest::dialogs().answerChoice(QStringLiteral("BDOPC"), 0);
    qvtest::dialogs().answerFiles({novo});
    qvtest::dialogs().answerMessage(qv::dlg::No);
    EXPECT_FALSE(comp.SelBDOPC(true));
    EXPECT_EQ(qvtest::dialogs().messagesShown(), QStringList{pergunta});
    EXPECT_FALSE(QFileInfo::exists(novo));
    EXPECT_EQ(openName(), QDir::cleanPath(db));
    EXPECT_EQ(marca(), QStringLiteral("D'Ávila"));

    qvtest::dialogs().clearShown();
    qvtest::dialogs().answerChoice(QStringLiteral("BDOPC"), 0);
    qvtest::dialogs().answerFiles({novo});
    qvtest::dialogs().answerMessage(qv::dlg::Yes);
    ASSERT_TRUE(comp.SelBDOPC(true));
    EXPECT_EQ(qvtest::dialogs().messagesShown().value(0), pergunta);
    ASSERT_TRUE(dm.IBD.connected());
    EXPECT_EQ(openName(), novo);
    EXPECT_EQ(
        dm.IBD.connection().scalar(QStringLiteral("SELECT count(*) FROM APARTAMENTO")).toInt(), 0);
    EXPECT_FALSE(dm.IBD.connection().tableExists(QStringLiteral("MARCA")));
    // The old file is left as it was; the next start opens the new one.
    EXPECT_TRUE(QFileInfo::exists(db));
    EXPECT_EQ(comp.ConfigText(QStringLiteral("DBPath")), novo);
}

// The program's real file dialog takes a new file's name (typed, as a user does): the creation
// question follows, and Yes opens a new keyed database there.
TEST_F(Location, TheRealDialogTakesANewFilesName) {
    // Real file dialogs; every message recorded and answered Yes.
    class RealFiles : public qv::dlg::QtDialogHost {
    public:
        QStringList asked;
        int message(const qv::dlg::MessageRequest& r) override {
            asked << r.text;
            return qv::dlg::Yes;
        }
    };
    auto owned = std::make_unique<RealFiles>();
    RealFiles& host = *owned;
    auto previous = qv::dlg::setHost(std::move(owned));
    const QString novo = qvtest::tempPath(QStringLiteral("outra/Novo.ABS"));
    QDir().mkpath(QFileInfo(novo).absolutePath());
    bool typed = false;
    QTimer::singleShot(0, [&] {
        QFileDialog* dialog = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) dialog = d;
        auto* name =
            dialog ? dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
        if (!name) return;
        typed = true;
        // A dialog that takes existing files only answers a new name with a warning of its own:
        // that warning, then the dialog, are closed. The name is typed as a user types it, into
        // the focused name field.
        QTimer::singleShot(0, [dialog] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                    box->reject();
                    dialog->reject();
                }
        });
        QApplication::setActiveWindow(dialog);
        name->setFocus();
        name->selectAll();
        QTest::keyClicks(name, novo);
        QTest::keyClick(name, Qt::Key_Return);
    });
    comp.LocalDataBaseDialog.InitialDir = qvtest::dataDir();
    comp.LocalDataBaseDialog.FileName = QStringLiteral("Quarvel.ABS");
    const bool chosen = comp.SelecionaArquivoBD(true, true);
    // The recording host is kept alive for what it recorded.
    const auto recorded = qv::dlg::setHost(std::move(previous));
    EXPECT_TRUE(typed) << "the file dialog was shown";
    ASSERT_TRUE(chosen) << qPrintable(host.asked.join(QLatin1Char('\n')));
    EXPECT_EQ(host.asked.value(0), QStringLiteral("O arquivo de banco de dados ") + novo +
                                       QStringLiteral(" não existe, deseja criá-lo?"));
    ASSERT_TRUE(dm.IBD.connected());
    EXPECT_EQ(openName(), novo);
    dm.IBD.close();
    EXPECT_EQ(qv::db::checkDatabaseFile(novo, backuptest::keyed(kKey), QStringLiteral("VERSAO")),
              QString());
}

// Without running, the choice is kept for the next opening: Config/DBPath, no station file.
TEST_F(Location, AChoiceForTheNextStartIsKeptAndTheStationFileGoes) {
    const QString outro = qvtest::tempPath(QStringLiteral("outra/Hotel.ABS"));
    QDir().mkpath(QFileInfo(outro).absolutePath());
    ASSERT_TRUE(QFile::copy(db, outro));
    const QString ini = comp.IniFileBase();
    ASSERT_TRUE(QFileInfo::exists(ini));
    qvtest::dialogs().answerChoice(QStringLiteral("BDOPC"), 0);
    qvtest::dialogs().answerFiles({outro});
    EXPECT_TRUE(comp.SelBDOPC(false));
    EXPECT_EQ(comp.ConfigText(QStringLiteral("DBPath")), outro);
    EXPECT_FALSE(QFileInfo::exists(ini));
    EXPECT_EQ(openName(), QDir::cleanPath(db));  // the running program stays where it is

    comp.FechaBD();
    dm.ArqABS.clear();
    dm.ConfigDB();
    EXPECT_EQ(openName(), outro);

    // A cancelled option list or dialog changes nothing.
    qvtest::dialogs().answerChoice(QStringLiteral("BDOPC"), std::nullopt);
    EXPECT_FALSE(comp.SelBDOPC(false));
    qvtest::dialogs().answerChoice(QStringLiteral("BDOPC"), 0);
    qvtest::dialogs().answerFiles({});
    EXPECT_FALSE(comp.SelBDOPC(false));
    EXPECT_EQ(comp.ConfigText(QStringLiteral("DBPath")), outro);
}

// Moving the database: into its own folder only the notice; elsewhere the copy is checked and
// opened, the old file goes and the work goes on there with its data.
TEST_F(Location, AMoveGoesOnInTheNewFolderWithTheSameData) {
    qvtest::dialogs().answerFiles({qvtest::dataDir()});
    qvtest::dialogs().answerMessage(qv::dlg::Ok);
    EXPECT_FALSE(comp.MoveBancoDados());
    EXPECT_EQ(qvtest::dialogs().messagesShown(),
              QStringList{
                  QStringLiteral("O banco de dados já está armazenado no diretório selecionado!")});
    EXPECT_EQ(openName(), QDir::cleanPath(db));

    const QString pasta = qvtest::tempPath(QStringLiteral("movido"));
    QDir().mkpath(pasta);
    qvtest::dialogs().clearShown();
    qvtest::dialogs().answerFiles({pasta});
    qvtest::dialogs().answerMessage(qv::dlg::Ok);
    ASSERT_TRUE(comp.MoveBancoDados());
    EXPECT_EQ(qvtest::dialogs().messagesShown(),
              QStringList{QStringLiteral("O banco de dados foi movido para o diretório '") + pasta +
                          QStringLiteral("' com sucesso!")});
    const QString alvo = pasta + QStringLiteral("/Quarvel.ABS");
    ASSERT_TRUE(dm.IBD.connected());
    EXPECT_EQ(openName(), alvo);
    EXPECT_EQ(marca(), QStringLiteral("D'Ávila"));
    EXPECT_FALSE(QFileInfo::exists(db));
    EXPECT_EQ(QFile::permissions(alvo) & (QFile::ReadGroup | QFile::ReadOther), 0);
    EXPECT_EQ(comp.ConfigText(QStringLiteral("DBPath")), alvo);
    qv::sys::DeskLock probe;
    EXPECT_FALSE(probe.tryExclusive(alvo)) << "this desk holds the new file's lock";
    probe.release();
    // Work goes on there.
    dm.IBD.connection().exec(QStringLiteral("INSERT INTO MARCA VALUES (?)"),
                             {QStringLiteral("Bruno")});
    comp.FechaBD();
    auto c = qv::db::Connection::open(alvo, keyed(kKey));
    EXPECT_EQ(c->scalar(QStringLiteral("SELECT count(*) FROM MARCA")).toInt(), 2);
}

// A target that cannot be written (a folder of the system; a folder whose "Quarvel.ABS" is a
// folder, replaced after the question): the program stays on the old file, unchanged, and says
// so; no copy is left behind.
TEST_F(Location, AMoveThatCannotBeWrittenStaysOnTheOldFileUnchanged) {
    const QString pasta = qvtest::tempPath(QStringLiteral("ocupada"));
    QDir().mkpath(pasta + QStringLiteral("/Quarvel.ABS"));
    const QString substituir = QStringLiteral(
        "Existe um arquivo com o mesmo nome no diretório selecionado, deseja substituí-lo?");
    const struct {
        const char* what;
        QString folder;
        QStringList before;  // messages before the failure's
    } cases[] = {{"a read-only system folder", QStringLiteral("/proc"), {}},
                 {"a folder in the file's place", pasta, {substituir}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        qvtest::dialogs().clearShown();
        qvtest::dialogs().answerFiles({c.folder});
        if (!c.before.isEmpty()) qvtest::dialogs().answerMessage(qv::dlg::Yes);
        qvtest::dialogs().answerMessage(qv::dlg::Ok);
        EXPECT_FALSE(comp.MoveBancoDados());
        EXPECT_EQ(
            qvtest::dialogs().messagesShown(),
            c.before +
                QStringList{QStringLiteral("O banco de dados não pôde ser movido "
                                           "para o diretório '") +
                            c.folder + QStringLiteral("', o programa continua usando o arquivo '") +
                            db + QStringLiteral("'.")});
        ASSERT_TRUE(dm.IBD.connected());
        EXPECT_EQ(openName(), QDir::cleanPath(db));
        EXPECT_EQ(marca(), QStringLiteral("D'Ávila"));
        EXPECT_EQ(dm.IBD.connection().scalar(QStringLiteral("SELECT count(*) FROM MARCA")).toInt(),
                  1);
        qv::sys::DeskLock probe;
        EXPECT_FALSE(probe.tryExclusive(db)) << "this desk holds its file's lock again";
        EXPECT_TRUE(QFileInfo(c.folder + QStringLiteral("/Quarvel.ABS")).isDir() ||
                    !QFileInfo::exists(c.folder + QStringLiteral("/Quarvel.ABS")));
    }
}

// Another program with the file open: a move, a switch and the repair are refused with the count
// of the others, before any other dialog, and the file stays open and unchanged.
TEST_F(Location, AnotherProgramOnTheFileRefusesMoveSwitchAndRepair) {
    OtherProgram other(db);
    ASSERT_TRUE(other.held());
    const QString pasta = qvtest::tempPath(QStringLiteral("movido"));
    QDir().mkpath(pasta);
    const struct {
        const char* what;
        std::function<void()> run;
    } cases[] = {{"move", [&] { comp.MoveBancoDados(); }},
                 {"switch", [&] { comp.SelBDOPC(true); }},
                 {"repair", [&] { comp.MenuUtilReparaExecute(); }}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        qvtest::dialogs().clearShown();
        qvtest::dialogs().answerMessage(qv::dlg::Ok);
        c.run();
        EXPECT_EQ(qvtest::dialogs().messagesShown(), QStringList{kOthers});
        EXPECT_EQ(filesAsked(), 0);
        EXPECT_TRUE(qvtest::dialogs().shownOfKind(QStringLiteral("choice")).empty());
        ASSERT_TRUE(dm.IBD.connected());
        EXPECT_EQ(openName(), QDir::cleanPath(db));
        EXPECT_EQ(marca(), QStringLiteral("D'Ávila"));
    }
    EXPECT_FALSE(QFileInfo::exists(pasta + QStringLiteral("/Quarvel.ABS")));
}

// The logoff mode belongs to the database: moving it keeps the mode the file holds.
TEST_F(Location, AMoveKeepsTheDatabasesLogoffMode) {
    comp.GravaModoLogoff(QStringLiteral("1"));
    const QString pasta = qvtest::tempPath(QStringLiteral("movido"));
    QDir().mkpath(pasta);
    qvtest::dialogs().answerFiles({pasta});
    qvtest::dialogs().answerMessage(qv::dlg::Ok);
    ASSERT_TRUE(comp.MoveBancoDados());
    EXPECT_EQ(qv::uc::UserControl::LeConfig(dm.IBD.connection(), QStringLiteral("IncPass")),
              QStringLiteral("1"));
}
