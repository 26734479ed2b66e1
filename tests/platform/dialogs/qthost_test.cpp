/*
 * Drives the Qt dialog host through real widgets: messages with buttons and a countdown,
 * radio-button choices, text input, progress windows and a passive notice. message(), choose() and
 * input() block in the dialog's own event loop, so each of those tests first arms an OnModal whose
 * zero-interval timer reaches the dialog from inside that loop, reads its state into locals and
 * closes it with a click or a key. The fixture swaps a QtDialogHost in through setHost and puts
 * the previous host back in TearDown. The progress tests post their input instead of sending it,
 * because which events get through depends on when the host processes the queue.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/dialogs/DialogHost.h"
#include "support/TestEnv.h"

using namespace qv::dlg;

namespace {

// Runs `act` on the modal dialog as soon as one is up (from inside its event loop).
class OnModal {
public:
    // The zero-interval poll fires on every turn of whatever event loop is running, so it must be
    // armed before the blocking call whose dialog exec() loop will run it; it stops at the first
    // modal widget, so the action runs at most once per OnModal.
    explicit OnModal(std::function<void(QWidget*)> act) : m_act(std::move(act)) {
        m_poll.setInterval(0);
        QObject::connect(&m_poll, &QTimer::timeout, [this] {
            if (QWidget* w = QApplication::activeModalWidget()) {
                m_poll.stop();
                m_ran = true;
                m_act(w);
            }
        });
        m_poll.start();
        // A safety net so that a dialog that never closes fails the test instead of hanging it.
        m_watchdog.setSingleShot(true);
        m_watchdog.setInterval(10000);
        // Closes every modal QDialog still up with the result -1, innermost first, so the blocked
        // call returns and the test goes on to fail instead of waiting forever.
        QObject::connect(&m_watchdog, &QTimer::timeout, [] {
            ADD_FAILURE() << "a modal dialog was still open";
            while (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) d->done(-1);
        });
        m_watchdog.start();
    }
    // False after the call returns means no modal widget ever showed, which tells that case apart
    // from a wrong answer.
    bool ran() const { return m_ran; }

private:
    std::function<void(QWidget*)> m_act;
    // m_poll looks for the dialog; m_watchdog is the 10-second single-shot limit started with it.
    QTimer m_poll, m_watchdog;
    bool m_ran = false;
};

// Sorts by x position, so the order checked is the order on screen rather than the order the
// widgets were created in.
QList<QPushButton*> buttonsLeftToRight(QWidget* w) {
    QList<QPushButton*> buttons = w->findChildren<QPushButton*>();
    std::sort(buttons.begin(), buttons.end(),
              [](QPushButton* a, QPushButton* b) { return a->x() < b->x(); });
    return buttons;
}

// Compares against the full caption, '&' mnemonic included, and gives nullptr when no button
// carries it.
QPushButton* buttonCaptioned(QWidget* w, const QString& caption) {
    for (QPushButton* b : w->findChildren<QPushButton*>())
        if (b->text() == caption) return b;
    return nullptr;
}

// Three buttons with No as default and Cancel on escape; tests change these fields to build their
// own cases.
MessageRequest question() {
    MessageRequest r;
    r.objectName = QStringLiteral("confirm");
    r.caption = QStringLiteral("Quarvel");
    r.text = QStringLiteral("Fechar a conta do quarto 12?");
    r.icon = Icon::Question;
    r.buttons = {{Yes, QStringLiteral("&Sim")},
                 {No, QStringLiteral("&Não")},
                 {Cancel, QStringLiteral("&Cancelar")}};
    r.defaultResult = No;
    r.escapeResult = Cancel;
    return r;
}

// Installs a Qt host for the test and puts the scripted one back afterwards.
class QtDialogHostTest : public ::testing::Test {
protected:
    // A 10 ms tick lets the 3-second countdown test finish in a few dozen milliseconds; m_qt keeps
    // a raw pointer for qt() because ownership of the host moves into setHost.
    void SetUp() override {
        auto qt = std::make_unique<QtDialogHost>();
        qt->setCountdownTickMs(10);
        m_qt = qt.get();
        m_scripted = setHost(std::move(qt));
    }
    void TearDown() override { setHost(std::move(m_scripted)); }
    QtDialogHost& qt() { return *m_qt; }

private:
    QtDialogHost* m_qt = nullptr;
    std::unique_ptr<DialogHost> m_scripted;
};

// The countdown must answer countdownResult (No), not defaultResult (Yes), and must close only its
// own dialog: the other dialog shown over it is still visible and still the active modal
// afterwards.
TEST_F(QtDialogHostTest, ACountdownClosesItsOwnDialogOnlyWithTheCountdownResult) {
    // Another dialog comes up over the message while it counts down, and is the active one
    // when the time runs out.
    QDialog other;
    other.setWindowTitle(QStringLiteral("other"));
    other.setWindowModality(Qt::ApplicationModal);

    QList<int> lines;
    bool lineAtOpening = true;
    MessageRequest r = question();
    r.countdownSeconds = 3;
    r.countdownResult = No;
    r.defaultResult = Yes;
    r.countdownLine = [&](int n) {
        lines << n;
        return QStringLiteral("Fechando em %1 s").arg(n);
    };
    OnModal whileOpen([&](QWidget* m) {
        // The label named "countdown" is read once at opening, when it must still be hidden.
        lineAtOpening = m->findChild<QLabel*>(QStringLiteral("countdown"))->isVisible();
        other.show();
        QApplication::setActiveWindow(&other);
    });
    EXPECT_EQ(host().message(r), No);
    EXPECT_TRUE(whileOpen.ran());
    // The plain message until the first tick (its line's room taken with the first count), then
    // 3, 2, 1 a tick apart; the tick that shows 0 closes it: 3 seconds announced, 4 ticks open.
    EXPECT_FALSE(lineAtOpening);
    EXPECT_EQ(lines, (QList<int>{3, 3, 2, 1, 0}));
    EXPECT_TRUE(other.isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), &other);
}

// Each pass clicks a different button; the captured order must be the same on every pass.
TEST_F(QtDialogHostTest, EachButtonAnswersItsResultAndTheyKeepTheirOrder) {
    const MessageRequest r = question();
    for (const MessageButton& button : r.buttons) {
        QStringList order;
        OnModal click([&](QWidget* m) {
            for (QPushButton* b : buttonsLeftToRight(m)) order << b->text();
            buttonCaptioned(m, button.caption)->click();
        });
        EXPECT_EQ(host().message(r), button.result) << button.caption.toStdString();
        EXPECT_EQ(order, (QStringList{"&Sim", "&Não", "&Cancelar"}));
    }
}

TEST_F(QtDialogHostTest, EscAndTheCloseBoxGiveTheEscapeResultEnterTheDefault) {
    MessageRequest r = question();
    r.buttons = {{Yes, QStringLiteral("&Sim")}, {No, QStringLiteral("&Não")}};
    r.defaultResult = No;
    // Abort is neither a button nor the default, so getting Abort back proves Esc and the close
    // box take escapeResult from the request instead of falling back to a button.
    r.escapeResult = Abort;  // neither a button nor the default
    struct Case {
        const char* name;
        std::function<void(QWidget*)> act;
        int expected;
    };
    const Case cases[] = {
        {"Esc",
         [](QWidget* m) {
             // Sends the key to the focused widget when there is one, else to the dialog itself.
             QTest::keyClick(m->focusWidget() ? m->focusWidget() : m, Qt::Key_Escape);
         },
         Abort},
        {"close box", [](QWidget* m) { m->close(); }, Abort},
        {"Enter",
         [](QWidget* m) {
             QTest::keyClick(m->focusWidget() ? m->focusWidget() : m, Qt::Key_Return);
         },
         No},
    };
    for (const Case& c : cases) {
        QString focused;
        OnModal act([&](QWidget* m) {
            // Records which button holds focus before acting, so each case also checks that the
            // default button starts focused.
            if (auto* b = qobject_cast<QPushButton*>(m->focusWidget())) focused = b->text();
            c.act(m);
        });
        EXPECT_EQ(host().message(r), c.expected) << c.name;
        EXPECT_EQ(focused, QStringLiteral("&Não")) << "the default button has the focus";
    }
}

TEST_F(QtDialogHostTest, ChoiceWithoutAnInitialChoiceEnablesOkOnlyOnceOneIsMade) {
    // -1 selects nothing; 3 and 99 lie past the three choices. In every case OK starts disabled
    // and is enabled by the click on choice 1, which is then the answer.
    for (const int initial : {-1, 3, 99}) {
        ChoiceRequest r;
        r.caption = QStringLiteral("Tipo de tarifa");
        r.choices = {QStringLiteral("Diária"), QStringLiteral("Pacote"),
                     QStringLiteral("Cortesia")};
        r.initialIndex = initial;
        bool enabledBefore = true, enabledAfter = false;
        QString boxTitle;
        OnModal act([&](QWidget* m) {
            auto* ok = m->findChild<QPushButton*>(QStringLiteral("okButton"));
            enabledBefore = ok->isEnabled();
            const auto radios = m->findChildren<QRadioButton*>();
            // On the indicator: the label of a stretched radio button ends before its centre.
            QTest::mouseClick(radios.at(1), Qt::LeftButton, {},
                              QPoint(6, radios.at(1)->height() / 2));
            enabledAfter = ok->isEnabled();
            // The caption becomes the title of the group box around the radio buttons.
            boxTitle = m->findChild<QGroupBox*>()->title();
            ok->click();
        });
        EXPECT_EQ(qt().choose(r), 1) << "initial " << initial;
        EXPECT_FALSE(enabledBefore) << "initial " << initial;
        EXPECT_TRUE(enabledAfter) << "initial " << initial;
        EXPECT_EQ(boxTitle, r.caption);
    }
}

// Choices 0 and 2 are disabled and the initial index 0 is one of them, so no radio starts checked
// and OK stays disabled; Cancel then yields std::nullopt.
TEST_F(QtDialogHostTest, DisabledChoicesCannotBeTakenNorStartChosen) {
    ChoiceRequest r;
    r.choices = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
    r.initialIndex = 0;
    r.disabled = {0, 2};
    QList<bool> enabled;
    bool okEnabled = true;
    OnModal act([&](QWidget* m) {
        for (QRadioButton* radio : m->findChildren<QRadioButton*>()) enabled << radio->isEnabled();
        auto* ok = m->findChild<QPushButton*>(QStringLiteral("okButton"));
        okEnabled = ok->isEnabled();
        m->findChild<QPushButton*>(QStringLiteral("cancelButton"))->click();
    });
    EXPECT_EQ(qt().choose(r), std::nullopt);
    EXPECT_EQ(enabled, (QList<bool>{false, true, false}));
    EXPECT_FALSE(okEnabled) << "a disabled initial choice is not chosen";
}

// The same request is shown twice, once answered with the custom OK caption and once with the
// custom Cancel caption.
TEST_F(QtDialogHostTest, ChoiceStartsOnTheInitialIndexAndCancelGivesNothing) {
    ChoiceRequest r;
    r.choices = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
    r.initialIndex = 2;
    r.okCaption = QStringLiteral("&Usar");
    r.cancelCaption = QStringLiteral("&Voltar");
    OnModal ok([](QWidget* m) { buttonCaptioned(m, QStringLiteral("&Usar"))->click(); });
    EXPECT_EQ(host().choose(r), 2);
    OnModal cancel([](QWidget* m) { buttonCaptioned(m, QStringLiteral("&Voltar"))->click(); });
    EXPECT_EQ(host().choose(r), std::nullopt);
}

// A list longer than the screen is tall: the window stays on the screen, every item keeps its
// whole width, and the last one can still be chosen.
TEST_F(QtDialogHostTest, ALongChoiceListStaysOnTheScreenWithItsItemsWhole) {
    // Sixty items make the list taller than most screens; any radio narrower than its size hint
    // counts as cut, and clicking the last one must still answer 59.
    ChoiceRequest r;
    r.caption = QStringLiteral("Imprimir");
    for (int i = 0; i < 60; ++i) r.choices << QStringLiteral("Relatório de hospedagem %1").arg(i);
    r.initialIndex = 0;
    QRect frame, screen;
    QStringList cut;
    OnModal act([&](QWidget* m) {
        frame = m->geometry();
        screen = m->screen()->availableGeometry();
        const auto radios = m->findChildren<QRadioButton*>();
        for (QRadioButton* radio : radios)
            if (radio->width() < radio->sizeHint().width()) cut << radio->text();
        radios.last()->click();
        m->findChild<QPushButton*>(QStringLiteral("okButton"))->click();
    });
    EXPECT_EQ(qt().choose(r), 59);
    EXPECT_TRUE(screen.contains(frame)) << frame.height() << " in " << screen.height();
    EXPECT_EQ(cut, QStringList());
}

// maxLength 6 keeps the first six of the ten typed characters, "segredo123" becoming "segred"; the
// second call shows that Esc returns nothing even when an initial text was given.
TEST_F(QtDialogHostTest, InputHonoursPasswordModeAndMaximumLength) {
    InputRequest r;
    r.caption = QStringLiteral("Senha");
    r.prompt = QStringLiteral("Senha do gerente:");
    r.password = true;
    r.maxLength = 6;
    QLineEdit::EchoMode mode = QLineEdit::Normal;
    OnModal type([&](QWidget* m) {
        auto* edit = m->findChild<QLineEdit*>();
        mode = edit->echoMode();
        QTest::keyClicks(edit, QStringLiteral("segredo123"));
        QTest::keyClick(edit, Qt::Key_Return);
    });
    EXPECT_EQ(host().input(r), QStringLiteral("segred"));
    EXPECT_EQ(mode, QLineEdit::Password);

    r.password = false;
    r.initial = QStringLiteral("abc");
    OnModal esc([](QWidget* m) { QTest::keyClick(m->findChild<QLineEdit*>(), Qt::Key_Escape); });
    EXPECT_EQ(host().input(r), std::nullopt);
}

// A click as the window system would deliver it later: posted, not sent.
void postClick(QWidget* w) {
    const QPointF local = QRectF(w->rect()).center();
    const QPointF global = w->mapToGlobal(local);
    QCoreApplication::postEvent(w, new QMouseEvent(QEvent::MouseButtonPress, local, global,
                                                   Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(w, new QMouseEvent(QEvent::MouseButtonRelease, local, global,
                                                   Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
}

// Hidden widgets are skipped, so nullptr after a reset means the window is gone from the screen.
QWidget* topLevelNamed(const QString& name) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == name && w->isVisible()) return w;
    return nullptr;
}

// The first posted click, with no progress window up, proves the click helper works; once the
// progress is up, the same click on the other dialog is delivered during setValue and dropped,
// while the click on the stop button only marks the handle cancelled, seen after setText runs.
TEST_F(QtDialogHostTest, ProgressTakesInputOnlyForItselfAndClosesWithItsHandle) {
    QDialog other;
    auto* otherButton = new QPushButton(QStringLiteral("Outra ação"), &other);
    (new QVBoxLayout(&other))->addWidget(otherButton);
    other.show();
    QSignalSpy otherClicks(otherButton, &QPushButton::clicked);
    postClick(otherButton);  // the same click, with no progress window up, gets through
    QCoreApplication::processEvents();
    ASSERT_EQ(otherClicks.count(), 1);

    ProgressRequest r;
    r.objectName = QStringLiteral("backupProgress");
    r.caption = QStringLiteral("Backup");
    r.text = QStringLiteral("Copiando...");
    r.cancellable = true;
    r.cancelCaption = QStringLiteral("&Parar");
    auto p = host().progress(r);
    QWidget* window = topLevelNamed(QStringLiteral("backupProgress"));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Backup"));
    EXPECT_FALSE(window->isModal());
    QPushButton* stop = buttonCaptioned(window, QStringLiteral("&Parar"));
    ASSERT_NE(stop, nullptr);

    postClick(otherButton);
    p->setValue(10);
    EXPECT_EQ(otherClicks.count(), 1) << "other windows got no input while the progress ran";
    EXPECT_FALSE(p->cancelled());
    postClick(stop);
    p->setText(QStringLiteral("Compactando..."));
    EXPECT_TRUE(p->cancelled());
    EXPECT_TRUE(p->isOpen()) << "cancelling only tells the owner";
    EXPECT_EQ(window->findChild<QLabel*>()->text(), QStringLiteral("Compactando..."));

    // Destroying the handle closes the window; the other dialog stays.
    p.reset();
    EXPECT_EQ(topLevelNamed(QStringLiteral("backupProgress")), nullptr);
    EXPECT_TRUE(other.isVisible());
}

// A progress shown inside a wait where nothing else of the program may run (turnsEventLoop
// false): each change repaints it at once, while the work queued on the thread, its timers and
// input wait for the event loop, none of them lost.
TEST_F(QtDialogHostTest, AProgressThatLeavesTheEventLoopAloneIsPaintedAndRunsNothingQueued) {
    // A queued call and a zero-delay timer are pending before the progress shows; with
    // turnsEventLoop false, neither may run during setValue or setText, yet each runs exactly once
    // after the handle goes and the loop turns.
    QObject context;
    int queued = 0, timers = 0;
    QMetaObject::invokeMethod(
        &context, [&] { ++queued; }, Qt::QueuedConnection);
    QTimer::singleShot(0, &context, [&] { ++timers; });

    ProgressRequest r;
    r.objectName = QStringLiteral("waitProgress");
    r.text = QStringLiteral("Copiando...");
    r.modal = true;
    r.turnsEventLoop = false;
    auto p = host().progress(r);
    QWidget* window = topLevelNamed(QStringLiteral("waitProgress"));
    ASSERT_NE(window, nullptr);
    auto* bar = window->findChild<QProgressBar*>();
    ASSERT_NE(bar, nullptr);
    // Counts paint events on the bar and returns false, so painting itself still happens.
    struct Paints : QObject {
        int count = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint) ++count;
            return false;
        }
    } paints;
    bar->installEventFilter(&paints);
    for (int v : {10, 40, 70}) {
        const int before = paints.count;
        p->setValue(v);
        EXPECT_EQ(bar->value(), v);
        EXPECT_GT(paints.count, before) << "painted at " << v;
    }
    p->setText(QStringLiteral("Lendo..."));
    EXPECT_EQ(window->findChild<QLabel*>()->text(), QStringLiteral("Lendo..."));
    EXPECT_EQ(queued, 0);
    EXPECT_EQ(timers, 0);

    p.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(queued, 1);
    EXPECT_EQ(timers, 1);
}

// A second close() does nothing, and setValue on a closed handle changes nothing and leaves
// cancelled() false.
TEST_F(QtDialogHostTest, ProgressCloseIsIdempotent) {
    auto p = host().progress(ProgressRequest{});
    EXPECT_TRUE(p->isOpen());
    p->close();
    p->close();
    EXPECT_FALSE(p->isOpen());
    p->setValue(3);  // a closed window ignores late updates
    EXPECT_FALSE(p->cancelled());
}

// notice() returns with no modal widget up; the body's angle brackets come back escaped as &lt;
// and &gt; in the tooltip text.
TEST_F(QtDialogHostTest, NoticeShowsWithoutWaiting) {
    host().notice(QStringLiteral("Backup"), QStringLiteral("Cópia <concluída>"));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(QToolTip::text().contains(QStringLiteral("Backup")));
    EXPECT_TRUE(QToolTip::text().contains(QStringLiteral("&lt;concluída&gt;")));
}

}  // namespace
