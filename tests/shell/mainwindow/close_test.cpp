/*
 * Tests each way the main window closes or stays open. These are a close command sent by another
 * instance on the same data directory, a close-others notice written for other workstations, and
 * closing by hand with its questions. They also cover the close-now timer, session end with its
 * countdown question, and SIGTERM delivered through the event loop. A final test covers a network
 * refresh that waits for open windows. Answers to dialogs are queued before the action that asks,
 * and used in the order the questions come. fechada and perguntas give every test the same check
 * of a completed, silent close.
 */
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <csignal>

#include "MainWindowFixture.h"
#include "data/network/RedeAvisos.h"
#include "platform/db/Connection.h"
#include "platform/system/Clock.h"
#include "platform/system/Paths.h"
#include "platform/system/SingleInstance.h"
#include "shell/main_window/SinaisSessao.h"

using mwtest::MainWindowTest;

namespace {

// Compared as the whole text of the first question when closing by hand.
const QString kSair = QString::fromUtf8("Deseja realmente sair do programa 'Quarvel'?");

}  // namespace

class Closing : public MainWindowTest {
protected:
    // All three must hold. encerrado must be exactly 1, so a close that ran twice also fails.
    bool fechada() const { return encerrado == 1 && !w->isVisible() && !DM().IBD.connected(); }
    // What was put to the clerk: every dialog but the exit backup's progress window.
    static QStringList perguntas() {
        QStringList out;
        // Progress windows are skipped, so an exit backup's progress does not count as a question
        // put to the clerk.
        for (const qv::dlg::Shown& s : qvtest::dialogs().shown())
            if (s.kind != QLatin1String("progress"))
                out << s.kind + QLatin1Char(' ') + s.objectName;
        return out;
    }
};

TEST_F(Closing, TheLocalCloseCommandClosesTheWindowWithNoQuestion) {
    mostra();
    ASSERT_TRUE(w->isVisible());
    // A second SingleInstance on the same data directory acts as another running copy. Its message
    // arrives asynchronously, so QTRY_VERIFY keeps the event loop turning until the window has
    // closed.
    qv::sys::SingleInstance outraCopia(qv::sys::Paths::dataDir());
    ASSERT_TRUE(outraCopia.send(QStringLiteral("close")));
    QTRY_VERIFY(encerrado == 1);
    EXPECT_TRUE(fechada());
    EXPECT_TRUE(w->FecharAgora);
    EXPECT_EQ(perguntas(), QStringList{}) << "no question while closing on request";
}

TEST_F(Closing, CloseOthersLeavesOneNoticePerOtherWorkstationOnlyWhileTheNoticesAreOn) {
    mostra();
    qv::db::Connection& c = DM().IBD.connection();
    const QString agora = qv::sys::Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // Two other workstations are registered with the current clock time, and REDEMSG is emptied so
    // that only the notices written in this test are read.
    for (const char* estacao : {"11111111", "22222222"})
        c.exec(QStringLiteral(
                   "INSERT INTO REDEUSERS (ComputerID, LastUpdate, LastConnect) VALUES (?, ?, ?)"),
               {QLatin1String(estacao), agora, agora});
    c.exec(QStringLiteral("DELETE FROM REDEMSG"));
    auto avisos = [&] {
        // Joins Slot:Msg pairs ordered by slot, separated by commas. With no rows group_concat
        // yields NULL, which reads as an empty QString. Two notices give
        // "11111111:FecharAgora,22222222:FecharAgora".
        return c
            .scalar(QStringLiteral("SELECT group_concat(Slot || ':' || Msg, ',') FROM "
                                   "(SELECT Slot, Msg FROM REDEMSG ORDER BY Slot)"))
            .toString();
    };

    // The same command is sent twice: with notices off it writes nothing, with them on it writes
    // one row for each registered workstation.
    Componentes().SetAvisaRede(false);
    w->ComandoLocal(QStringLiteral("close others"));
    EXPECT_EQ(avisos(), QString()) << "nothing is sent while the notices are off";

    Componentes().SetAvisaRede(true);
    w->ComandoLocal(QStringLiteral("close others"));
    EXPECT_EQ(avisos(), QStringLiteral("11111111:FecharAgora,22222222:FecharAgora"));
    EXPECT_TRUE(w->isVisible()) << "this workstation stays open";
    w->ComandoLocal(QStringLiteral("ping"));
    EXPECT_TRUE(w->isVisible());
}

TEST_F(Closing, ClosingByHandAsksFirstAndNoKeepsTheProgram) {
    mostra();
    // The No answer refuses the exit question. The window stays visible, the database stays
    // connected, nothing is counted as closed, and the close-now flag stays off.
    qvtest::dialogs().answerMessage(mrNo);
    w->close();
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(DM().IBD.connected());
    EXPECT_EQ(encerrado, 0);
    EXPECT_FALSE(w->FecharAgora);

    // Yes; the translation work of this run is offered for saving (No keeps lang.xls as it was).
    qvtest::dialogs().clearShown();
    // Set so that a third question, about saving the language settings, is asked at exit. The
    // three queued answers are used in the order the questions come: exit, backup, language.
    Componentes().LangNaoGravado = true;
    qvtest::dialogs().answerMessage(mrYes);
    qvtest::dialogs().answerMessage(mrNo);  // the backup offered while the user holds its right
    qvtest::dialogs().answerMessage(mrNo);
    static_cast<QPushButton*>(controle("BitBtn12"))->click();  // "&Sair"
    const QStringList shown = qvtest::dialogs().messagesShown();
    ASSERT_EQ(shown.size(), 3);
    EXPECT_EQ(shown[0], kSair);
    EXPECT_TRUE(shown[1].startsWith(
        QString::fromUtf8("Deseja fazer uma cópia de segurança do banco de dados do programa ")));
    EXPECT_EQ(shown[2], QString::fromUtf8("Deseja gravar as configurações de idioma?"));
    EXPECT_TRUE(fechada());
    EXPECT_TRUE(w->FecharAgora);
}

TEST_F(Closing, ACloseNowNoticeClosesAtTheNextTickOfTheCloseTimerWithoutAQuestion) {
    mostra();
    // The close timer is running every 2000 ms as soon as the window is shown; the test calls its
    // tick directly instead of waiting.
    EXPECT_TRUE(w->TimerFecharAgora->isActive());
    EXPECT_EQ(w->TimerFecharAgora->interval(), 2000);
    w->TimerFecharAgoraTimer();
    EXPECT_TRUE(w->isVisible()) << "nothing to do without the flag";
    // The notice only sets the flag, both on the window and in Componentes; the close itself
    // happens at the next tick.
    Q_EMIT Componentes().RedeEventos().closeNowRequested();
    EXPECT_TRUE(w->FecharAgora);
    EXPECT_TRUE(Componentes().GetFecharAgora()) << "background work reads the flag";
    w->TimerFecharAgoraTimer();
    EXPECT_TRUE(fechada());
    EXPECT_EQ(perguntas(), QStringList{});
}

TEST_F(Closing, TheSessionEndClosesOnlyWithNoOtherWindowAndTheQuestionCanRefuseIt) {
    mostra();
    // A nonzero count of other windows makes EndSession do nothing.
    outras = 1;
    w->EndSession();
    EXPECT_TRUE(w->isVisible()) << "a record window is open: the end is swallowed";

    // The question is asked even with another window open; answering No makes QueryEndSession
    // return false and keeps the window.
    qvtest::dialogs().answerMessage(QStringLiteral("QueryEndSession"), mrNo);
    EXPECT_FALSE(w->QueryEndSession());
    EXPECT_TRUE(w->isVisible());
    ASSERT_EQ(qvtest::dialogs().shownOfKind(QStringLiteral("message")).size(), 1u);
    const auto pergunta = qvtest::dialogs().shownOfKind(QStringLiteral("message"))[0];
    EXPECT_EQ(pergunta.text, QString::fromUtf8("Deseja fechar o programa 'Quarvel'?"));
    EXPECT_EQ(pergunta.caption, QStringLiteral("Confirme:"));

    // Nobody answers: the countdown lets the session end.
    qvtest::dialogs().letCountdownExpire();
    EXPECT_TRUE(w->QueryEndSession());
    EXPECT_TRUE(fechada());
}

TEST_F(Closing, AnEndOfSessionSignalReachesTheWindowThroughTheEventLoop) {
    mostra();
    qv::shell::TSinaisSessao sinais;
    ASSERT_TRUE(sinais.instala());
    qv::shell::TSinaisSessao segunda;
    // Only one object may own the signal handlers; the second install fails while the first is
    // alive.
    EXPECT_FALSE(segunda.instala()) << "one owner of the handlers at a time";
    QSignalSpy recebido(&sinais, &qv::shell::TSinaisSessao::fimDeSessao);
    QObject::connect(&sinais, &qv::shell::TSinaisSessao::fimDeSessao, w,
                     &THOTELJanelaMenuPrincipal::EndSession);
    // The signal is raised synchronously. The handler only queues fimDeSessao, which arrives later
    // through the event loop with the signal number as its argument. The connected EndSession then
    // closes the window without a question.
    ASSERT_EQ(std::raise(SIGTERM), 0);
    EXPECT_TRUE(w->isVisible()) << "nothing is done inside the handler";
    QTRY_COMPARE(recebido.count(), 1);
    EXPECT_EQ(recebido.at(0).at(0).toInt(), SIGTERM);
    EXPECT_TRUE(fechada());
    EXPECT_EQ(perguntas(), QStringList{});
}

TEST_F(Closing, ANetworkRefreshWaitsForOpenWindowsAndOtherwiseRebuildsTheBoardAtTheNextTick) {
    mostra();
    int reconstrucoes = 0;
    // Wraps the dataset's afterOpen to count board rebuilds. It still calls the previous hook, if
    // any, so the board is filled as usual.
    auto depois = DM().QryTBRecep.afterOpen;
    DM().QryTBRecep.afterOpen = [&, depois](qv::db::Dataset& ds) {
        ++reconstrucoes;
        if (depois) depois(ds);
    };
    RedeAvisos& rede = Componentes().RedeEventos();
    EXPECT_TRUE(w->BitBtn15->isHidden());

    // The notice arrives while a dialog is open: the refresh button is offered.
    Q_EMIT rede.boardRefreshOffered();
    // The offer only shows BitBtn15 and sets the refresh flag; the flag is cleared by hand so the
    // next steps start without it.
    EXPECT_FALSE(w->BitBtn15->isHidden());
    EXPECT_TRUE(w->AtualizaInfApartVisivel());
    w->SetAtualizaInfApartVisivel(false);

    // The board is out of date; at the tick a dialog is open over it.
    Q_EMIT rede.boardOutdated();
    EXPECT_TRUE(w->TimerInfApart->isActive());
    EXPECT_EQ(w->TimerInfApart->interval(), 1000);
    outras = 1;
    // The tick finds another window open: no rebuild, the refresh button stays offered, and the
    // timer stops instead of retrying.
    w->TimerInfApartTimer();
    EXPECT_EQ(reconstrucoes, 0);
    EXPECT_FALSE(w->BitBtn15->isHidden());
    EXPECT_FALSE(w->TimerInfApart->isActive());

    // No dialog: the board is rebuilt at the next tick, and the pending refresh goes away.
    outras = 0;
    // The notice starts the timer again; with no other window the tick rebuilds once, stops the
    // timer, hides the refresh button and leaves the window enabled.
    Q_EMIT rede.boardOutdated();
    w->TimerInfApartTimer();
    EXPECT_EQ(reconstrucoes, 1);
    EXPECT_FALSE(w->TimerInfApart->isActive());
    EXPECT_TRUE(w->BitBtn15->isHidden());
    EXPECT_TRUE(w->isEnabled());
    EXPECT_EQ(perguntas(), QStringList{});
}
