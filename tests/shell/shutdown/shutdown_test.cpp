#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QProcess>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <utility>

#include "platform/archive/Zip.h"
#include "platform/db/Connection.h"
#include "platform/dialogs/DialogHost.h"
#include "platform/system/Clock.h"
#include "platform/system/Paths.h"
#include "shell/Shutdown.h"
#include "shell/mainwindow/MainWindowFixture.h"
#include "support/SqlcipherTool.h"
#include "ui/LangTable.h"

using mwtest::MainWindowTest;

namespace {

const QString kSair = QString::fromUtf8("Deseja realmente sair do programa 'Quarvel'?");
const QString kIdioma = QString::fromUtf8("Deseja gravar as configurações de idioma?");
const QString kOutra = QStringLiteral("99999999");  // another workstation

const QByteArray kChave = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";

QString agoraTexto() {
    return qv::sys::Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// This workstation's and another one's rows in REDEUSERS and REDEMSG.
void semeiaRede(qv::db::Connection& c) {
    const QString eu =
        Componentes().MaquinaID.isEmpty() ? qv::sys::stationId() : Componentes().MaquinaID;
    const QString agora = agoraTexto();
    c.exec(QStringLiteral("DELETE FROM REDEMSG"));
    c.exec(QStringLiteral("INSERT OR REPLACE INTO REDEUSERS (ComputerID, LastUpdate, LastConnect) "
                          "VALUES (?, ?, ?)"),
           {kOutra, agora, agora});
    for (const QString& slot : {eu, QString(), kOutra})
        c.exec(QStringLiteral("INSERT INTO REDEMSG (Slot, Msg) VALUES (?, ?)"),
               {slot, QStringLiteral("x")});
}

QString arquivoDeHoje() {
    const int dia = qv::sys::Clock::today().dayOfWeek() % 7 + 1;
    return qv::sys::Paths::dataDir() + QStringLiteral("/Backups/QuarvelBackUp") +
           QString::number(dia) + QStringLiteral(".zip");
}

QString arquivoDaBase() {
    const QStringList bases =
        QDir(qv::sys::Paths::dataDir()).entryList({QStringLiteral("*.ABS")}, QDir::Files);
    return bases.isEmpty() ? QString()
                           : qv::sys::Paths::dataDir() + QLatin1Char('/') + bases.first();
}

std::unique_ptr<qv::db::Connection> abreBase() {
    qv::db::OpenOptions o;
    o.key = kChave;  // Config/DBKey as prepara() writes it
    o.rawKey = true;
    o.attachMemory = false;
    return qv::db::Connection::open(arquivoDaBase(), o);
}

QStringList linhas(qv::db::Connection& c, const QString& sql) {
    return c
        .scalar(QStringLiteral("SELECT COALESCE(group_concat(v, ','), '') FROM (") + sql +
                QStringLiteral(")"))
        .toString()
        .split(QLatin1Char(','), Qt::SkipEmptyParts);
}

// The archive opens and holds the database file.
void arquivoLegivel(const QString& caminho) {
    qv::archive::ZipReader zip(caminho);
    ASSERT_TRUE(zip.isOpen()) << qPrintable(zip.errorString());
    const QString nome = QFileInfo(arquivoDaBase()).fileName();
    ASSERT_EQ(zip.entryNames(), QStringList{nome});
    const auto dados = zip.read(nome);
    ASSERT_TRUE(dados.has_value());
    EXPECT_GT(dados->size(), 0);
}

// ---------------------------------------------------------------- child processes

// This test program run again as one workstation that closes (see ShutdownChild.Run).
struct Filho {
    QProcess p;
    explicit Filho(const QString& cena, int closeMs = 35000) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QV_SHUTDOWN_CHILD"), cena);
        env.insert(QStringLiteral("QV_SHUTDOWN_DATA"), qv::sys::Paths::dataDir());
        env.insert(QStringLiteral("QV_SHUTDOWN_SETTINGS"), qv::sys::Paths::settingsFile());
        env.insert(QStringLiteral("QV_SHUTDOWN_CLOSE_MS"), QString::number(closeMs));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // Its temporary files inside this test's folder, so that a killed one leaves none.
        QDir().mkpath(temporarios());
        env.insert(QStringLiteral("TMPDIR"), temporarios());
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::SeparateChannels);
        p.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=DISABLED_ShutdownChild.Run"),
                 QStringLiteral("--gtest_also_run_disabled_tests")});
    }
    ~Filho() {
        if (p.state() != QProcess::NotRunning) {
            p.kill();
            p.waitForFinished(-1);
        }
    }
    static QString temporarios() {
        return QFileInfo(qvtest::dataDir()).absolutePath() + QStringLiteral("/tmp");
    }
    // Ended by itself within the bound, normally, with code 0, its temporary folder removed.
    void terminaComZero(int limiteMs) {
        ASSERT_TRUE(p.waitForFinished(limiteMs)) << "the workstation did not end";
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 0)
            << p.readAllStandardOutput().constData() << p.readAllStandardError().constData();
        EXPECT_EQ(QDir(temporarios())
                      .entryList({QStringLiteral("quarvel-*")}, QDir::Dirs | QDir::CaseSensitive),
                  QStringList());
    }
};

// The child's host for a backup the close's time runs out on: once the copy is made, its
// progress brings the close watchdog due and waits until it waits for the backup; each message
// is told on the output with its countdown.
class HostAtrasado : public qv::dlg::ScriptedDialogHost {
public:
    struct Barra : qv::dlg::Progress {
        int v = 0;
        bool open = true;
        bool due = false;
        void setCaption(const QString&) override {}
        void setText(const QString&) override {}
        void setRange(int, int) override {}
        void setValue(int value) override {
            v = value;
            if (value < 70) return;
            if (!std::exchange(due, true)) qv::shell::TimerClose().inicia(0);
            for (int i = 0; i < 6000 && !qv::shell::TimerClose().aguardandoBackup(); ++i)
                QThread::msleep(10);
        }
        int value() const override { return v; }
        bool cancelled() const override { return false; }
        void close() override { open = false; }
        bool isOpen() const override { return open; }
    };
    std::unique_ptr<qv::dlg::Progress> progress(const qv::dlg::ProgressRequest&) override {
        return std::make_unique<Barra>();
    }
    int message(const qv::dlg::MessageRequest& request) override {
        std::printf("told %s|countdown %d\n", request.text.toUtf8().constData(),
                    request.countdownSeconds);
        std::fflush(stdout);
        return ScriptedDialogHost::message(request);
    }
};

void prepara() {
    mwtest::setting(QStringLiteral("DBKey"),
                    QStringLiteral("x'") + QLatin1String(kChave) + QStringLiteral("'"));
    mwtest::setting(QStringLiteral("NewLang"), QStringLiteral("106"));
    mwtest::setting(QStringLiteral("Lang"), QStringLiteral("28"));
}

void diz(const char* texto) {
    std::fputs(texto, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

}  // namespace

// The workstation of a child process: starts on the parent's data folder and settings, seeds
// the network rows and closes as QV_SHUTDOWN_CHILD says. Reaching the end is a failure: the
// close must end the process.
TEST(DISABLED_ShutdownChild, Run) {
    const QString cena = qEnvironmentVariable("QV_SHUTDOWN_CHILD");
    ASSERT_FALSE(cena.isEmpty());
    qv::sys::Paths::setDataDir(qEnvironmentVariable("QV_SHUTDOWN_DATA"));
    qv::sys::Paths::setSettingsFile(qEnvironmentVariable("QV_SHUTDOWN_SETTINGS"));
    prepara();
    qv::ui::setWindowProbe({[] { return 0; }, [] { return true; }});
    qv::shell::SetIntervalosEncerramento(
        {qEnvironmentVariable("QV_SHUTDOWN_CLOSE_MS").toInt(), 10000});

    qv::start::TStart s;
    ASSERT_EQ(qv::start::RunStart(s), qv::start::StartResult::MainWindow);
    THOTELJanelaMenuPrincipal* w = s.MenuPrincipal.get();
    w->show();
    QApplication::processEvents();
    Componentes().LangNaoGravado = false;

    if (cena == QLatin1String("backups")) {
        for (;;) {
            diz("writing");
            Componentes().SaveBackUp();
        }
    }
    semeiaRede(DM().IBD.connection());
    // The notice poll's start wrote the first archive; the close must write it again.
    ASSERT_TRUE(QTest::qWaitFor([] { return Componentes().RedeVerificou(); }, 60000));
    QFile::remove(arquivoDeHoje());
    if (cena == QLatin1String("yes")) {
        qvtest::dialogs().answerMessage(mrYes);
        qvtest::dialogs().answerMessage(mrNo);  // the language work of the run is not saved
        w->close();
    } else if (cena == QLatin1String("now")) {
        w->ComandoLocal(QStringLiteral("close"));  // FecharAgora: no question may come
    } else if (cena == QLatin1String("late")) {
        // The file damaged in an index, and today's pass taken back: the exit backup's check
        // finds it after the close's time has run out.
        ASSERT_TRUE(qvtest::indexEntryMissing(arquivoDaBase(), kChave));
        DM().IBD.connection().exec(QStringLiteral("DELETE FROM QV_VERIFICACAO"));
        w->AplicaDireito(QStringLiteral("BackUp"), false);
        auto host = std::make_unique<HostAtrasado>();
        host->answerMessage(mrYes);
        host->allowUnanswered(true);  // the language question and the word: their escape
        qv::dlg::setHost(std::move(host));
        w->close();
    } else if (cena == QLatin1String("blocked")) {
        // A dialog left open while the workstation winds down.
        w->Acoes.Define(QStringLiteral("ScrollAptsFreeAll"), [](QObject*) {
            diz("blocked");
            QEventLoop modal;
            modal.exec();
        });
        qvtest::dialogs().answerMessage(mrYes);
        qvtest::dialogs().answerMessage(mrNo);
        w->close();
    }
    diz("still running");
    std::_Exit(9);
}

// ---------------------------------------------------------------- watchdog

TEST(ShutdownWatchdog, FiresOnItsOwnThreadWhileTheMainThreadIsBlocked) {
    std::promise<std::thread::id> disparou;
    auto quando = disparou.get_future();
    int disparos = 0;
    qv::shell::TWatchdog w([&] {
        if (++disparos == 1) disparou.set_value(std::this_thread::get_id());
    });
    EXPECT_FALSE(w.ativo());
    w.inicia(3600 * 1000);
    EXPECT_TRUE(w.ativo());
    w.para();
    EXPECT_FALSE(w.ativo());
    w.inicia(5);  // re-armed short: it fires once, on its thread, while this one waits
    ASSERT_EQ(quando.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_NE(quando.get(), std::this_thread::get_id());
    EXPECT_EQ(disparos, 1);
    EXPECT_FALSE(w.ativo());
}

TEST(ShutdownWatchdog, WaitsForTheExitBackupToFinishWritingBeforeItFires) {
    std::promise<void> disparou;
    auto quando = disparou.get_future();
    std::atomic<bool> escrevendo{false};
    std::atomic<bool> disparouDuranteBackup{false};
    std::atomic<bool> aguardandoAoDisparar{false};
    qv::shell::TWatchdog w([&] {
        if (escrevendo) disparouDuranteBackup = true;
        // Until its firing returns it counts as waiting for the backup (a late exit backup still
        // tells its failure).
        aguardandoAoDisparar = w.aguardandoBackup();
        disparou.set_value();
    });
    {
        qv::shell::TBackupEmCurso backup;
        escrevendo = true;
        w.inicia(1);
        const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!w.aguardandoBackup() && std::chrono::steady_clock::now() < limite)
            std::this_thread::yield();
        ASSERT_TRUE(w.aguardandoBackup()) << "the watchdog became due";
        EXPECT_NE(quando.wait_for(std::chrono::seconds(0)), std::future_status::ready);
        escrevendo = false;
    }
    ASSERT_EQ(quando.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_FALSE(disparouDuranteBackup);
    EXPECT_TRUE(aguardandoAoDisparar);
}

TEST(ShutdownWatchdog, TheCloseWatchdogsTakeTheProgramsIntervals) {
    const auto padrao = qv::shell::IntervalosEncerramento();
    EXPECT_EQ(padrao.closeMs, 35000);
    EXPECT_EQ(padrao.terminateMs, 10000);
}

// ---------------------------------------------------------------- the close, in this process

class Shutdown : public MainWindowTest {};

TEST_F(Shutdown, NoToTheExitQuestionKeepsTheWindowAndStartsNoWatchdog) {
    mostra();
    qvtest::dialogs().answerMessage(mrNo);
    w->close();
    EXPECT_EQ(qvtest::dialogs().messagesShown(), QStringList{kSair})
        << "no backup or language question follows";
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(DM().IBD.connected());
    EXPECT_FALSE(w->FecharAgora);
    EXPECT_EQ(encerrado, 0);
    EXPECT_FALSE(qv::shell::TimerClose().ativo());
    EXPECT_TRUE(w->TimerFecharAgora->isActive());
}

TEST_F(Shutdown, YesWindsDownInOrderRemovesThisWorkstationAndWritesTheBackup) {
    mostra();
    // The offer of a backup at the close is another test's (close_test): not offered here.
    w->AplicaDireito(QStringLiteral("BackUp"), false);
    // A phrase met for the first time leaves the dictionary unsaved: the close asks to save it.
    Componentes().CadastraLang(QStringLiteral("Frase que o dicionário ainda não tem"));
    semeiaRede(DM().IBD.connection());
    bool baseFechadaNoFim = false;
    bool pollParado = false;
    w->EncerraProcessoHook = [&] {
        ++encerrado;
        baseFechadaNoFim = !DM().IBD.connected();
        pollParado = !Componentes().AvisaRede() && Componentes().RedeProximoCiclo() == -1;
        EXPECT_TRUE(qv::shell::TimerTerminate().ativo()) << "the last step runs under its watchdog";
        EXPECT_FALSE(qv::shell::TimerClose().ativo());
    };
    // The notice poll's start wrote the first archive; the close must write it again.
    ASSERT_TRUE(QTest::qWaitFor([] { return Componentes().RedeVerificou(); }, 60000));
    ASSERT_TRUE(QFile::remove(arquivoDeHoje()));
    qvtest::dialogs().answerMessage(mrYes);
    qvtest::dialogs().answerMessage(mrNo);
    w->close();
    EXPECT_EQ(qvtest::dialogs().messagesShown(), (QStringList{kSair, kIdioma}));
    ASSERT_EQ(encerrado, 1);
    EXPECT_TRUE(baseFechadaNoFim);
    EXPECT_TRUE(pollParado);
    EXPECT_FALSE(qv::shell::TimerTerminate().ativo());
    EXPECT_FALSE(qv::shell::TimerClose().ativo());

    arquivoLegivel(arquivoDeHoje());
    auto base = abreBase();
    EXPECT_EQ(linhas(*base, QStringLiteral("SELECT ComputerID AS v FROM REDEUSERS ORDER BY 1")),
              QStringList{kOutra});
    EXPECT_EQ(linhas(*base, QStringLiteral("SELECT Slot AS v FROM REDEMSG ORDER BY 1")),
              QStringList{kOutra})
        << "only the other workstation's notice stays";
}

namespace {

// The scripted host that notes, for each message, whether the close watchdog was running.
class WatchdogHost : public qv::dlg::ScriptedDialogHost {
public:
    std::vector<bool> watched;
    int message(const qv::dlg::MessageRequest& request) override {
        watched.push_back(qv::shell::TimerClose().ativo());
        return ScriptedDialogHost::message(request);
    }
};

// The close with no folder for the archives, in the language the program started in: the exit
// question, the language question where it is asked and the failed backup's message are told in
// it before the end, the last while the close watchdog runs.
struct BackupFalho {
    const char* sair;
    const char* idioma;  // the language question; null: not asked
    const char* antes;   // the message before the folder's name
    const char* depois;
};

void confereBackupFalho(THOTELJanelaMenuPrincipal* w, int& encerrado, const BackupFalho& caso) {
    // The offer of a backup at the close is another test's (close_test): not offered here.
    w->AplicaDireito(QStringLiteral("BackUp"), false);
    // A phrase met for the first time leaves the dictionary unsaved: the close asks to save it.
    Componentes().CadastraLang(QStringLiteral("Frase que o dicionário ainda não tem"));
    // A file stands where the folder of the archives should be: no archive can be written (the
    // notice poll's start, which writes the first one, has ended).
    ASSERT_TRUE(QTest::qWaitFor([] { return Componentes().RedeVerificou(); }, 60000));
    const QString backups = qv::sys::Paths::dataDir() + QStringLiteral("/Backups");
    ASSERT_TRUE(QDir(backups).removeRecursively());
    {
        QFile f(backups);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    auto owned = std::make_unique<WatchdogHost>();
    WatchdogHost& host = *owned;
    auto previous = qv::dlg::setHost(std::move(owned));
    QStringList toldBeforeTheEnd;
    w->EncerraProcessoHook = [&] {
        ++encerrado;
        toldBeforeTheEnd = host.messagesShown();
    };
    host.answerMessage(mrYes);
    if (caso.idioma) host.answerMessage(mrNo);
    host.answerMessage(mrOk);
    w->close();
    const QString told = QString::fromUtf8(caso.antes) + QLatin1Char('\'') + backups +
                         QLatin1Char('\'') + QString::fromUtf8(caso.depois);
    QStringList expected{QString::fromUtf8(caso.sair)};
    std::vector<bool> watched{false};
    if (caso.idioma) {
        expected << QString::fromUtf8(caso.idioma);
        watched.push_back(false);
    }
    expected << told;
    watched.push_back(true);
    EXPECT_EQ(toldBeforeTheEnd, expected);
    EXPECT_EQ(host.watched, watched);
    EXPECT_EQ(encerrado, 1);
    EXPECT_EQ(host.pendingAnswers(), 0);
    qv::dlg::setHost(std::move(previous));
}

}  // namespace

TEST_F(Shutdown, AFailedExitBackupIsToldBeforeTheEndWhileTheCloseWatchdogRuns) {
    mostra();
    confereBackupFalho(
        w, encerrado,
        {"Deseja realmente sair do programa 'Quarvel'?",
         "Deseja gravar as configurações de idioma?",
         "A cópia de segurança automática do banco de dados não foi gravada em ",
         ", verifique o espaço livre no disco e a permissão de gravação da pasta. A pasta de "
         "cópias de segurança não contém nenhuma cópia."});
}

TEST_F(Shutdown, AFailedExitBackupIsToldInEnglishWhenEnglishIsApplied) {
    mwtest::setting(QStringLiteral("Lang"), QString());
    inicia();
    ASSERT_EQ(Componentes().LangPadrao, qv::ui::kLangEn);
    mostra();
    confereBackupFalho(
        w, encerrado,
        {"Do you really want to exit the program 'Quarvel'?", nullptr,
         "The automatic backup of the database was not written to ",
         ", check the free disk space and the write permission of the folder. The backup "
         "folder holds no backup."});
}

// The exit backup's progress window is in the session's language, as its word is.
TEST_F(Shutdown, TheExitBackupsProgressWindowIsInTheSessionsLanguage) {
    mwtest::setting(QStringLiteral("Lang"), QString());
    inicia();
    ASSERT_EQ(Componentes().LangPadrao, qv::ui::kLangEn);
    mostra();
    w->AplicaDireito(QStringLiteral("BackUp"), false);
    w->EncerraProcessoHook = [&] { ++encerrado; };
    ASSERT_TRUE(QTest::qWaitFor([] { return Componentes().RedeVerificou(); }, 60000));
    qvtest::dialogs().answerMessage(mrYes);
    w->close();
    ASSERT_EQ(encerrado, 1);
    const auto progress = qvtest::dialogs().shownOfKind(QStringLiteral("progress"));
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back().objectName, QStringLiteral("BackUpProgress"));
    EXPECT_EQ(progress.back().caption, QStringLiteral("Database Backup"));
    EXPECT_EQ(progress.back().text, QStringLiteral("Please wait."));
}

// ---------------------------------------------------------------- the close, as a process

TEST(ShutdownProcess, YesEndsTheProcessWithCodeZeroAfterTheBackupAndWithoutItsRows) {
    prepara();
    Filho filho(QStringLiteral("yes"));
    filho.terminaComZero(60000);
    EXPECT_FALSE(filho.p.readAllStandardOutput().contains("still running"));
    arquivoLegivel(arquivoDeHoje());
    auto base = abreBase();
    EXPECT_EQ(linhas(*base, QStringLiteral("SELECT ComputerID AS v FROM REDEUSERS ORDER BY 1")),
              QStringList{kOutra});
    EXPECT_EQ(linhas(*base, QStringLiteral("SELECT Slot AS v FROM REDEMSG ORDER BY 1")),
              QStringList{kOutra});
}

TEST(ShutdownProcess, CloseNowAsksNothingAndStillWritesTheBackup) {
    prepara();
    // An unscripted question would raise in the child: it would not end with code 0.
    Filho filho(QStringLiteral("now"));
    filho.terminaComZero(60000);
    arquivoLegivel(arquivoDeHoje());
    auto base = abreBase();
    EXPECT_EQ(linhas(*base, QStringLiteral("SELECT ComputerID AS v FROM REDEUSERS ORDER BY 1")),
              QStringList{kOutra});
}

TEST(ShutdownProcess, ADialogLeftOpenDuringTheCloseEndsByTheWatchdogWithCodeZero) {
    prepara();
    Filho filho(QStringLiteral("blocked"), 300);
    ASSERT_TRUE(filho.p.waitForFinished(60000)) << "the watchdog did not end the workstation";
    const QByteArray saida = filho.p.readAllStandardOutput();
    EXPECT_TRUE(saida.contains("blocked")) << "the close reached the blocking dialog";
    EXPECT_FALSE(saida.contains("still running"));
    EXPECT_EQ(filho.p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(filho.p.exitCode(), 0);
    // The rows were removed before the dialog; the database was closed in order.
    auto base = abreBase();
    EXPECT_EQ(linhas(*base, QStringLiteral("SELECT ComputerID AS v FROM REDEUSERS ORDER BY 1")),
              QStringList{kOutra});
}

// The exit backup finds the file damaged after the close's watchdog came due (brought due while
// the backup writes, however long the steps before it took): its word is shown (closing itself
// after a while) before the watchdog ends the process, with code 0.
TEST(ShutdownProcess, AnExitBackupFailingAfterTheCloseTimeIsToldBeforeTheEnd) {
    prepara();
    Filho filho(QStringLiteral("late"));
    filho.terminaComZero(120000);
    const QString saida = QString::fromUtf8(filho.p.readAllStandardOutput());
    EXPECT_FALSE(saida.contains(QStringLiteral("still running")));
    EXPECT_TRUE(saida.contains(QStringLiteral("told O banco de dados '")) &&
                saida.contains(QStringLiteral(
                    "' está danificado: a cópia de segurança automática não foi feita e as cópias "
                    "anteriores foram mantidas. O reparo é oferecido ao iniciar o programa."
                    "|countdown 30")))
        << qPrintable(saida);
}

TEST(ShutdownProcess, AWorkstationKilledWhileWritingItsBackupLeavesThePreviousArchiveReadable) {
    prepara();
    {
        Filho primeiro(QStringLiteral("now"));
        primeiro.terminaComZero(60000);
    }
    arquivoLegivel(arquivoDeHoje());

    for (int rodada = 1; rodada <= 3; ++rodada) {
        Filho filho(QStringLiteral("backups"));
        // Killed while it is inside a backup (the n-th "writing" has just been announced).
        int escritas = 0;
        while (escritas < rodada * 2) {
            ASSERT_TRUE(filho.p.waitForReadyRead(60000)) << "the workstation stopped writing";
            escritas += filho.p.readAll().count("writing");
        }
        filho.p.kill();
        ASSERT_TRUE(filho.p.waitForFinished(-1));
        EXPECT_EQ(filho.p.exitStatus(), QProcess::CrashExit);
        arquivoLegivel(arquivoDeHoje());
    }
}
