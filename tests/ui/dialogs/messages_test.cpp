#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "platform/dialogs/DialogHost.h"
#include "shell/TComponentes.h"
#include "support/TestEnv.h"

namespace {

QString u8(const char* s) {
    return QString::fromUtf8(s);
}

// The Qt host for one test (the scripted one comes back after it).
class QtHost {
public:
    explicit QtHost(int tickMs = 1000) {
        auto host = std::make_unique<qv::dlg::QtDialogHost>();
        host->setCountdownTickMs(tickMs);
        m_previous = qv::dlg::setHost(std::move(host));
    }
    ~QtHost() { qv::dlg::setHost(std::move(m_previous)); }

private:
    std::unique_ptr<qv::dlg::DialogHost> m_previous;
};

// Runs `act` on the modal dialog as soon as it is shown.
void onModal(std::function<void(QWidget*)> act) {
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            act(w);
        }
    });
    timer->start(5);
}

}  // namespace

// Kinds give the captions; button sets give the translated buttons in their order; the
// answers come back as the classic result codes.
TEST(MessageDlgTraduz, KindsButtonsAndResults) {
    TComponentes comp;
    struct Case {
        int kind;
        TMsgDlgButtons buttons;
        int answer;
        QString caption;
        QStringList captions;
    };
    const Case cases[] = {
        {mtWarning, mbOKOnly, mrOk, u8("Atenção"), {u8("&OK")}},
        {mtError, mbOKOnly, mrOk, u8("Problema encontrado!"), {u8("&OK")}},
        {mtInformation, mbOKOnly, mrOk, u8("Informação"), {u8("&OK")}},
        {mtConfirmation, mbYesNo, mrYes, u8("Confirme"), {u8("&Sim"), u8("&Não")}},
        {mtConfirmation, mbYesNo, mrNo, u8("Confirme"), {u8("&Sim"), u8("&Não")}},
        {mtWarning, mbRetryOnly, mrRetry, u8("Atenção"), {u8("&Repetir")}},
        {mtCustom,
         msgButtons({mbOK, mbCancel}),
         mrCancel,
         QGuiApplication::applicationDisplayName(),
         {u8("&OK"), u8("&Cancelar")}},
        {mtError,
         msgButtons({mbAbort, mbRetry, mbIgnore}),
         mrIgnore,
         u8("Problema encontrado!"),
         {u8("&Abortar"), u8("&Repetir"), u8("&Ignorar")}},
        {mtConfirmation,
         msgButtons({mbYes, mbNo, mbAll, mbNoToAll, mbYesToAll, mbHelp, mbClose}),
         mrNoToAll,
         u8("Confirme"),
         {u8("&Sim"), u8("&Não"), u8("&Todos"), u8("Não &para Todos"), u8("Sim para To&dos"),
          u8("A&juda"), u8("&Fechar")}},
    };
    for (const Case& c : cases) {
        qvtest::dialogs().clearShown();
        qvtest::dialogs().answerMessage(c.answer);
        EXPECT_EQ(MessageDlgTraduz(QStringLiteral("Texto"), c.kind, c.buttons), c.answer);
        ASSERT_EQ(qvtest::dialogs().shown().size(), 1u);
        const qv::dlg::Shown& s = qvtest::dialogs().shown().front();
        EXPECT_EQ(s.caption, c.caption) << c.kind;
        EXPECT_EQ(s.text, QStringLiteral("Texto"));
        EXPECT_EQ(s.items, c.captions) << c.kind;
    }
}

TEST(MessageDlgTraduz, EscapeGivesCancelElseNoElseOk) {
    qvtest::dialogs().allowUnanswered(true);  // unanswered: the escape result
    EXPECT_EQ(MessageDlgTraduz(QStringLiteral("x"), mtWarning, msgButtons({mbOK, mbCancel})),
              mrCancel);
    EXPECT_EQ(MessageDlgTraduz(QStringLiteral("x"), mtConfirmation, mbYesNo), mrNo);
    EXPECT_EQ(MessageDlgTraduz(QStringLiteral("x"), mtWarning, mbRetryOnly), mrOk);
}

TEST(MessageDlgTraduz, ScriptedYesIsSix) {
    qvtest::dialogs().answerMessage(mrYes);
    EXPECT_EQ(MessageDlgTraduz(u8("Deseja continuar?"), mtConfirmation, mbYesNo), 6);
}

// On the real dialogs, Enter presses the default button: OK, else Yes, else the first.
TEST(MessageDlgTraduz, EnterPressesTheDefaultButton) {
    QtHost qt;
    struct Case {
        TMsgDlgButtons buttons;
        int expected;
    };
    const Case cases[] = {
        {msgButtons({mbOK, mbCancel}), mrOk},
        {mbYesNo, mrYes},
        {msgButtons({mbAbort, mbRetry, mbIgnore}), mrAbort},
        {msgButtons({mbYes, mbNo, mbOK}), mrOk},
    };
    for (const Case& c : cases) {
        onModal([](QWidget* w) { QTest::keyClick(w, Qt::Key_Return); });
        EXPECT_EQ(MessageDlgTraduz(QStringLiteral("x"), mtConfirmation, c.buttons), c.expected);
    }
    onModal([](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); });
    EXPECT_EQ(MessageDlgTraduz(QStringLiteral("x"), mtConfirmation, mbYesNo), mrNo);
}

// The countdown answers No by itself, with No focused and the line above the text, and closes
// its own dialog only: another window that is active meanwhile stays open.
TEST(MessageDlgTraduz, CountdownAnswersNoAndClosesOnlyItsOwnDialog) {
    QtHost qt(100);
    QDialog other;
    other.setObjectName(QStringLiteral("Outra"));
    other.show();
    QString line, focused;
    onModal([&](QWidget* w) {
        if (auto* label = w->findChild<QLabel*>(QStringLiteral("countdown"))) line = label->text();
        if (auto* b = qobject_cast<QPushButton*>(w->focusWidget())) focused = b->text();
        other.activateWindow();  // the active window is another one when the time runs out
    });
    EXPECT_EQ(MessageDlgTraduz(QStringLiteral("Atualizar agora?"), mtConfirmation, mbYesNo, 3),
              mrNo);
    EXPECT_EQ(line, u8("Esta mensagem se fechará automaticamente em 3 segundo(s)."));
    EXPECT_EQ(focused, u8("&Não"));
    EXPECT_TRUE(other.isVisible());
    EXPECT_EQ(other.result(), 0);
}

TEST(MessageDlgTraduz, ScriptedCountdownRunsOut) {
    qvtest::dialogs().letCountdownExpire();
    EXPECT_EQ(MessageDlgTraduz(QStringLiteral("x"), mtConfirmation, mbYesNo, 30), mrNo);
}

TEST(MessageBoxTimer, DefaultButtonAnswersWhenTheTimeRunsOut) {
    TComponentes comp;
    qvtest::dialogs().letCountdownExpire();
    EXPECT_EQ(
        comp.MessageBoxTimer({.message = u8("Deseja manter as configurações de layout atuais?"),
                              .title = QStringLiteral("Confirme:"),
                              .seconds = 10,
                              .showProgressBar = true,
                              .defaultButton = mrNo}),
        mrNo);
    const qv::dlg::Shown s = qvtest::dialogs().shown().back();
    EXPECT_EQ(s.caption, QStringLiteral("Confirme:"));
    EXPECT_EQ(s.items, (QStringList{u8("&Sim"), u8("&Não")}));

    qvtest::dialogs().answerMessage(mrYes);
    EXPECT_EQ(comp.MessageBoxTimer(
                  {.message = QStringLiteral("x"), .seconds = 10, .defaultButton = mrNo}),
              mrYes);
    qvtest::dialogs().allowUnanswered(true);  // Esc answers with the focused (default) button
    EXPECT_EQ(comp.MessageBoxTimer({.message = QStringLiteral("x"), .defaultButton = mrYes}),
              mrYes);
}
