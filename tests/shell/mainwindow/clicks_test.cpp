// Clicks reach the control under the pointer: a bottom-row button pressed at once after a room
// tile, with no move between, runs its own command; the status bar's test error needs Ctrl+Shift;
// the board follows a change of direction.
#include <QGuiApplication>
#include <QLabel>
#include <QScopeGuard>
#include <QScrollArea>
#include <QStatusBar>
#include <QTest>

#include "MainWindowFixture.h"
#include "shell/board/PrincipalBoard.h"

using mwtest::MainWindowTest;

namespace {

class Clicks : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        auto& c = DM().IBD.connection();
        c.exec(
            QStringLiteral("INSERT INTO CATEGORIA (CAT_CODCATEGORIA, CAT_CATEGORIA) VALUES "
                           "('000001', 'Luxo')"));
        for (int i = 1; i <= 3; ++i)
            c.exec(QStringLiteral("INSERT INTO APARTAMENTO (APA_CODAPARTAMENTO, APA_APARTAMENTO,"
                                  " APA_CODCATEGORIA, APA_SITUACAO, APA_MANUTENCAO, APA_SHOWORDER)"
                                  " VALUES (?, ?, '000001', 'LIVRE', 0, ?)"),
                   {QStringLiteral("00000%1").arg(i), QString::number(100 + i), i});
        mostra();
        w->resize(1024, 740);
        DM().FechaAbre(DM().QryTBRecep);
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
        QApplication::processEvents();
    }

    // A press and release through the window system at a point of the window, as a pointer that
    // jumped there: no move before it.
    void clickAt(const QPoint& at, Qt::KeyboardModifiers modifiers = {}) {
        QTest::mousePress(w->windowHandle(), Qt::LeftButton, modifiers, at);
        QApplication::processEvents();
        QTest::mouseRelease(w->windowHandle(), Qt::LeftButton, modifiers, at);
        QApplication::processEvents();
    }
    void clickAt(QWidget* target, Qt::KeyboardModifiers modifiers = {}) {
        clickAt(target->mapTo(w, target->rect().center()), modifiers);
    }

    // The commands run, by name, in place of their actions.
    void recordCommands(std::initializer_list<const char*> names) {
        for (const char* n : names) {
            const QString name = QLatin1String(n);
            w->Acoes.Define(name, [this, name](QObject*) { ran << name; });
        }
        w->AtualizaComandos();
    }
    QStringList ran;
};

}  // namespace

// A tile's room picture clicked (its hint runs to four lines), then each bottom-row button
// pressed straight away where the clerk saw it: the button's command runs and nothing is raised.
TEST_F(Clicks, AButtonPressedRightAfterATileRunsItsCommand) {
    recordCommands({"Entrada", "Reservar", "Fechamento", "Limpeza"});
    qvtest::dialogs().allowUnanswered(true);  // a misdirected click is recorded, not fatal
    const struct {
        const char* button;
        const char* command;
    } cases[] = {
        {"BitBtn6", "Entrada"},
        {"BitBtn11", "Reservar"},
        {"BitBtn9", "Fechamento"},
        {"BitBtn14", "Limpeza"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        ran.clear();
        qvtest::dialogs().clearShown();
        QWidget* button = controle(c.button);
        ASSERT_TRUE(button && button->isVisible() && button->isEnabled());
        const QPoint seen = button->mapTo(w, button->rect().center());
        QFrame* tile = w->Tile(QStringLiteral("000002"));
        ASSERT_NE(tile, nullptr);
        auto* picture = tile->findChild<QLabel*>(QStringLiteral("Image000002"));
        ASSERT_TRUE(picture && picture->isVisible());
        ASSERT_GE(picture->toolTip().count(QLatin1Char('\n')), 3);
        clickAt(picture);
        EXPECT_EQ(button->mapTo(w, button->rect().center()), seen) << "the button moved";
        clickAt(seen);
        EXPECT_EQ(ran, QStringList{QLatin1String(c.command)});
        EXPECT_TRUE(qvtest::dialogs().messagesShown().isEmpty())
            << qvtest::dialogs().messagesShown().value(0).toStdString();
    }
}

// The status bar raises its test error only when clicked with Ctrl and Shift held; a plain
// click, or one with a single modifier, raises nothing.
TEST_F(Clicks, TheStatusBarsTestErrorNeedsCtrlAndShift) {
    Componentes().WriteSetting(QStringLiteral("Config"), QStringLiteral("EmailSuporte"),
                               QStringLiteral("suporte@quarvel.test"));
    const struct {
        Qt::KeyboardModifiers modifiers;
        bool raised;
    } cases[] = {
        {{}, false},
        {Qt::ControlModifier, false},
        {Qt::ShiftModifier, false},
        {Qt::ControlModifier | Qt::ShiftModifier, true},
    };
    for (QWidget* target :
         {static_cast<QWidget*>(w->StatusBar), static_cast<QWidget*>(w->StatusBarDicas)})
        for (const auto& c : cases) {
            SCOPED_TRACE(target->objectName().toStdString() + " " +
                         std::to_string(int(c.modifiers)));
            qvtest::dialogs().clearShown();
            if (c.raised) qvtest::dialogs().answerMessage(mrNo);
            clickAt(target, c.modifiers);
            const QStringList shown = qvtest::dialogs().messagesShown();
            if (!c.raised) {
                EXPECT_TRUE(shown.isEmpty()) << shown.value(0).toStdString();
                continue;
            }
            ASSERT_EQ(shown.size(), 1);
            EXPECT_TRUE(shown[0].startsWith(QStringLiteral("Foi encontrado o erro \"SOME TEST\".")))
                << shown[0].toStdString();
        }
}

// A language written right to left places the board's tiles from the right; back in a language
// written left to right, they are placed from the left again, with no restart.
TEST_F(Clicks, TheBoardIsPlacedAgainWhenTheDirectionChanges) {
    auto* area = w->findChild<QScrollArea*>(QStringLiteral("ScrollApts"));
    ASSERT_NE(area, nullptr);
    QWidget* box = area->widget();
    ASSERT_LT(box->width(), area->viewport()->width()) << "three tiles leave room beside them";
    const auto back = qScopeGuard([] { QGuiApplication::setLayoutDirection(Qt::LeftToRight); });
    EXPECT_EQ(box->x(), 0);
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    QApplication::processEvents();
    EXPECT_EQ(box->geometry().right(), area->viewport()->width() - 1);
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    QApplication::processEvents();
    EXPECT_EQ(box->x(), 0);
}
