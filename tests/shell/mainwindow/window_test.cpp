/*
 * Tests of the main window on the MainWindowTest fixture, which starts the program with inicia(),
 * shows its window w with mostra() and writes saved options with setting(). Dialogs are never
 * really shown: each test scripts qvtest::dialogs() with answers, choices or a callback for a
 * named dialog before the action that opens it. The tests check what the window opens with, how
 * its options read and write the Config section of RegIniCtrl, the logo and floating panels, the
 * grid and window scaling, the user-control switch, the form shells and the window probe. The last
 * two cover the 790 by 538 designed client and the switch that stops all input to the window.
 */
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest/QTest>

#include "MainWindowFixture.h"
#include "shell/main_window/AjustaGrid.h"
#include "shell/main_window/FormShells.h"
#include "support/TestEnv.h"
#include "ui/MainWindowLink.h"

using mwtest::MainWindowTest;
using mwtest::setting;

// Adds nothing to the fixture: each test uses its w, mostra(), inicia(), Componentes(), DM() and
// the menu helpers.
class Window : public MainWindowTest {};

TEST_F(Window, StartedOnAFreshDatabaseItOpensWithItsPagesMenusButtonsAndStatusBar) {
    mostra();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Quarvel"));  // the name once
    ASSERT_EQ(w->Notebook->count(), 3);
    EXPECT_EQ(w->Notebook->widget(0)->objectName(), QStringLiteral("Quartos"));
    EXPECT_EQ(w->Notebook->widget(1)->objectName(), QStringLiteral("Mapa"));
    EXPECT_EQ(w->Notebook->widget(2)->objectName(), QStringLiteral("Graficos"));
    EXPECT_TRUE(w->Notebook->isVisible());
    EXPECT_TRUE(w->Notebook->isEnabled());
    EXPECT_EQ(w->Notebook->currentWidget(), w->Quartos);
    EXPECT_EQ(w->menuBar(), w->MainMenu);
    EXPECT_EQ(w->MainMenu->actions().size(), 7);
    EXPECT_EQ(w->statusBar(), w->StatusBar);
    EXPECT_EQ(w->StatusBar->objectName(), QStringLiteral("StatusBar"));
    for (const char* nome :
         {"PanelQuadTop", "PanelQuadDown", "BuscApart", "LAptoSel", "Imag1", "Imag5", "ImageLogo",
          "BitBtn1", "BitBtn28", "BitBtn6", "BitBtn20", "CaptBut2", "CaptButLang"}) {
        QWidget* c = w->findChild<QWidget*>(QLatin1String(nome));
        // ASSERT ends the test at the first control missing, before the next line reads from it.
        ASSERT_TRUE(c) << nome;
        EXPECT_TRUE(c->isVisible()) << nome;
    }
    for (const char* nome : {"BitBtn15", "PanelQuartos", "PanelLigacoes", "PanelMov"})
        EXPECT_TRUE(w->findChild<QWidget*>(QLatin1String(nome))->isHidden()) << nome;
    EXPECT_EQ(w->MainMenu->cornerWidget(Qt::TopRightCorner)
                  ->findChild<QToolButton*>(QStringLiteral("CaptButLang")),
              w->CaptButLang);
    // The restore button is hidden exactly when the saved default language is 18, and shown for
    // any other.
    EXPECT_EQ(w->CaptButRest->isHidden(), Componentes().LangPadrao == 18);
    EXPECT_FALSE(w->Imag1->pixmap().isNull());
    EXPECT_FALSE(w->Imag5->pixmap().isNull());
    EXPECT_FALSE(w->ImageLogo->pixmap().isNull()) << "the stored logo";
    EXPECT_TRUE(w->TimerFecharAgora->isActive());
    EXPECT_FALSE(w->TimerInfApart->isActive());
    EXPECT_TRUE(Componentes().AvisaRede());
    EXPECT_TRUE(DM().MQryTBRecep.active()) << "the room board was built";
    EXPECT_TRUE(w->RedimensionarTelas->isChecked());
    EXPECT_EQ(MenuPrincipal(), w);
    EXPECT_EQ(qv::ui::mainWindow(), w);
    // A start on a fresh database shows no dialog or message at all.
    EXPECT_TRUE(qvtest::dialogs().shown().empty());

    // The status bar: hints on panel 1, progress on panel 0.
    Componentes().ApplicationEventsShowHint(QStringLiteral("Conclui o procedimento"));
    EXPECT_EQ(w->StatusBarDicas->text(), QStringLiteral("Conclui o procedimento"));
    qv::ui::MainWindowLink* link = qv::ui::mainWindowLink();
    ASSERT_EQ(link, w);
    // Any value above zero shows the bar with it; zero hides the bar again.
    link->showProgress(40);
    EXPECT_EQ(w->StatusBarProgress->value(), 40);
    EXPECT_FALSE(w->StatusBarProgress->isHidden());
    link->showProgress(0);
    EXPECT_TRUE(w->StatusBarProgress->isHidden());
}

// Each case restarts the program with inicia() after its four settings are written, so only the
// first show reads them.
TEST_F(Window, TheFirstShowTakesTheWindowOptionsFromTheSettings) {
    struct Caso {
        const char* modelIcon;
        const char* searchHosp;
        const char* resize;
        const char* alerta;
        // Member pointers to the action each case expects checked; the loops below compare each
        // action with w->*c.estilo and w->*c.busca.
        QAction* THOTELJanelaMenuPrincipal::*estilo;
        QAction* THOTELJanelaMenuPrincipal::*busca;
    };
    const Caso casos[] = {
        {"1", "1", "1", "0", &THOTELJanelaMenuPrincipal::NovoModelo,
         &THOTELJanelaMenuPrincipal::BuscHospSimpl},
        {"7", "0", "0", "1", &THOTELJanelaMenuPrincipal::Classico,
         &THOTELJanelaMenuPrincipal::BuscHospPadrao},
        {"0", "5", "0", "", &THOTELJanelaMenuPrincipal::Classico,
         &THOTELJanelaMenuPrincipal::BuscHospPadrao},
    };
    for (const Caso& c : casos) {
        // The ModelIcon value differs in each case, so it names the failing case.
        SCOPED_TRACE(c.modelIcon);
        setting(QStringLiteral("ModelIcon"), QLatin1String(c.modelIcon));
        setting(QStringLiteral("SearchHosp"), QLatin1String(c.searchHosp));
        setting(QStringLiteral("ResizeForms"), QLatin1String(c.resize));
        setting(QStringLiteral("AlertProgUpdate"), QLatin1String(c.alerta));
        inicia();
        mostra();
        // ModelIcon "1" checks NovoModelo, while "7" and "0" both fall back to Classico;
        // SearchHosp "1" picks the simple search, "0" and "5" the standard one.
        for (QAction* estilo : {w->Classico, w->NovoModelo, w->Personalizado})
            EXPECT_EQ(estilo->isChecked(), estilo == w->*c.estilo)
                << qPrintable(estilo->objectName());
        for (QAction* busca : {w->BuscHospPadrao, w->BuscHospSimpl})
            EXPECT_EQ(busca->isChecked(), busca == w->*c.busca) << qPrintable(busca->objectName());
        // Inverted: ResizeForms "0" is the one that checks the fitting option.
        EXPECT_EQ(w->RedimensionarTelas->isChecked(),
                  QLatin1String(c.resize) == QLatin1String("0"));
        // Only "0" leaves the update alert unchecked.
        EXPECT_EQ(w->AlertarAtualizacaoInternet->isChecked(),
                  QLatin1String(c.alerta) != QLatin1String("0"));
    }
}

TEST_F(Window, TheAlertOptionsToggleTheirSettingBehindTheGate) {
    mostra();
    ASSERT_TRUE(w->AlertarAtualizacaoInternet->isChecked());
    // Each trigger flips the check and writes the new state at once as "0" or "1".
    w->AlertarAtualizacaoInternet->trigger();
    EXPECT_FALSE(w->AlertarAtualizacaoInternet->isChecked());
    EXPECT_EQ(Componentes().RegIniCtrl.readString(QStringLiteral("Config"),
                                                  QStringLiteral("AlertProgUpdate")),
              QStringLiteral("0"));
    w->AlertarControleDeEstoque->trigger();
    EXPECT_EQ(
        Componentes().RegIniCtrl.readString(QStringLiteral("Config"), QStringLiteral("AlertStock")),
        QStringLiteral("0"));
    w->AlertarAtualizacaoInternet->trigger();
    EXPECT_TRUE(w->AlertarAtualizacaoInternet->isChecked());
    EXPECT_EQ(Componentes().RegIniCtrl.readString(QStringLiteral("Config"),
                                                  QStringLiteral("AlertProgUpdate")),
              QStringLiteral("1"));

    // Without the right on MonitoramentoSistema the check stays as it was.
    w->AplicaDireito(QStringLiteral("MonitoramentoSistema"), false);
    // With the right taken away, the click is refused with this message, answered with OK, and the
    // check stays as it was.
    qvtest::dialogs().answerMessage(mrOk);
    w->AlertarAtualizacaoInternetClick(w->AlertarAtualizacaoInternet);
    EXPECT_TRUE(w->AlertarAtualizacaoInternet->isChecked());
    EXPECT_EQ(qvtest::dialogs().messagesShown(),
              QStringList{QString::fromUtf8("Usuário não autorizado, acesso negado!")});

    // The screen fitting option.
    ASSERT_TRUE(w->RedimensionarTelas->isChecked());
    // Unchecking writes ResizeForms "1", the same inversion the start reads.
    w->RedimensionarTelas->trigger();
    EXPECT_FALSE(w->RedimensionarTelas->isChecked());
    EXPECT_EQ(Componentes().RegIniCtrl.readString(QStringLiteral("Config"),
                                                  QStringLiteral("ResizeForms")),
              QStringLiteral("1"));
}

TEST_F(Window, TheLogoButtonHidesTheBoardAndTheRoomsButtonBringsItBack) {
    mostra();
    // BitBtn27, which brings the board back, is disabled while the board shows.
    EXPECT_FALSE(w->BitBtn27->isEnabled());
    w->BitBtn28->click();
    EXPECT_TRUE(w->Notebook->isHidden());
    EXPECT_TRUE(w->ImageLogo->isVisible());
    EXPECT_TRUE(w->BitBtn27->isEnabled());
    // With the logo showing, the button lets the user pick another picture, kept for the next
    // starts.
    const QString outro = qvtest::tempPath(QStringLiteral("outro.bmp"));
    // Resource 66 is saved to a file so the picker has a real picture to return.
    ASSERT_TRUE(Componentes().EstoqArqExtra.SaveToFile(66, outro));
    const qint64 antes = w->ImageLogo->pixmap().cacheKey();
    // With the logo already showing, BitBtn28 opens the picker instead: option 0 of SelImgOPC,
    // then the file dialog returns outro.
    qvtest::dialogs().answerChoice(QStringLiteral("SelImgOPC"), 0);
    qvtest::dialogs().answerFiles({outro});
    w->BitBtn28->click();
    EXPECT_EQ(Componentes().RegIniCtrl.readString(QStringLiteral("Config"), QStringLiteral("Logo")),
              outro);
    EXPECT_NE(w->ImageLogo->pixmap().cacheKey(), antes) << "the chosen picture shows";
    // A click on the logo itself picks a picture without keeping it.
    Componentes().RegIniCtrl.writeString(QStringLiteral("Config"), QStringLiteral("Logo"),
                                         QString());
    // Logo was emptied just before, so an empty value afterwards shows the logo click kept
    // nothing.
    qvtest::dialogs().answerChoice(QStringLiteral("SelImgOPC"), 0);
    qvtest::dialogs().answerFiles({outro});
    QMouseEvent solta(QEvent::MouseButtonRelease, QPointF(1, 1),
                      w->ImageLogo->mapToGlobal(QPointF(1, 1)), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(w->ImageLogo, &solta);
    // Two file dialogs in all: the button's and the logo's.
    EXPECT_EQ(qvtest::dialogs().shownOfKind(QStringLiteral("file")).size(), 2u);
    EXPECT_EQ(Componentes().RegIniCtrl.readString(QStringLiteral("Config"), QStringLiteral("Logo")),
              QString());
    // Bringing the board back returns to the Quartos page and disables the button again.
    w->BitBtn27->click();
    EXPECT_FALSE(w->Notebook->isHidden());
    EXPECT_EQ(w->Notebook->currentWidget(), w->Quartos);
    EXPECT_FALSE(w->BitBtn27->isEnabled());
}

TEST_F(Window, TheFloatingPanelsFollowTheirButtons) {
    mostra();
    // The commands of the owner buttons are there (a disabled button floats nothing).
    for (const char* acao : {"Ligacoes", "Reservas", "Ocupacao"})
        w->Acoes.Define(QLatin1String(acao), [](QObject*) {});
    // Without a defined command an owner button stays disabled; the no-op commands let
    // AtualizaComandos enable them.
    w->AtualizaComandos();
    QFocusEvent entraDesligado(QEvent::FocusIn);
    // Focus entering a disabled button leaves its panel hidden.
    w->BitBtn7->setEnabled(false);
    QApplication::sendEvent(w->BitBtn7, &entraDesligado);
    EXPECT_TRUE(w->PanelLigacoes->isHidden());
    w->BitBtn7->setEnabled(true);
    QFocusEvent entra(QEvent::FocusIn);
    QApplication::sendEvent(w->BitBtn2, &entra);
    EXPECT_TRUE(w->PanelQuartos->isVisible());
    EXPECT_FALSE(w->PanelMov->isVisible());
    // Showing the panel also matched BtnEstoque's height to the bar buttons'.
    EXPECT_EQ(w->BtnEstoque->height(), w->BitBtn1->height());
    EXPECT_GT(w->PanelQuartos->y(), w->BitBtn2->mapTo(w, QPoint(0, 0)).y()) << "below its button";

    // PanelLigacoes opens above its button, PanelQuartos below its own.
    QApplication::sendEvent(w->BitBtn7, &entra);
    EXPECT_TRUE(w->PanelLigacoes->isVisible());
    EXPECT_LT(w->PanelLigacoes->y(), w->BitBtn7->mapTo(w, QPoint(0, 0)).y()) << "above its button";

    QApplication::sendEvent(w->BitBtn3, &entra);
    EXPECT_TRUE(w->PanelMov->isVisible());
    EXPECT_TRUE(w->PainelMovOcup);
    // BitBtn3 and BitBtn16 share PanelMov; PainelMovOcup records which of them opened it.
    QApplication::sendEvent(w->BitBtn16, &entra);
    EXPECT_FALSE(w->PainelMovOcup);

    // A click on a bar hides them all.
    QMouseEvent clique(QEvent::MouseButtonPress, QPointF(1, 1),
                       w->PanelQuadTop->mapToGlobal(QPointF(1, 1)), Qt::LeftButton, Qt::LeftButton,
                       Qt::NoModifier);
    // A press on the top bar hides all three panels.
    QApplication::sendEvent(w->PanelQuadTop, &clique);
    for (QFrame* p : {w->PanelQuartos, w->PanelLigacoes, w->PanelMov}) EXPECT_TRUE(p->isHidden());
}

TEST(GridScale, HalvesGoToTheEvenNeighbour) {
    // Exact halves go to the even integer (2.5 to 2, 3.5 to 4, -1.5 to -2, 112.5 to 112); anything
    // off a half rounds to the nearest, so 2.5001 gives 3.
    const std::pair<double, int> casos[] = {{0.5, 0},     {1.5, 2},     {2.5, 2},  {3.5, 4},
                                            {2.4999, 2},  {2.5001, 3},  {-0.5, 0}, {-1.5, -2},
                                            {112.5, 112}, {113.5, 114}, {7.0, 7}};
    for (const auto& [valor, esperado] : casos)
        EXPECT_EQ(qv::shell::ArredondaPar(valor), esperado) << valor;
}

TEST_F(Window, GridsAreRescaledByKindAndNotWhileTheWindowIsNarrow) {
    // A plain table: five columns of 100 and rows of 30.
    QTableWidget texto(3, 5);
    texto.horizontalHeader()->setDefaultSectionSize(100);
    texto.verticalHeader()->setDefaultSectionSize(30);
    for (int c = 0; c < 5; ++c) texto.setColumnWidth(c, 100);

    // At 700 pixels wide the call changes nothing.
    w->resize(700, 500);
    w->AjustaGridScala(&texto, 2, 1.5, 1.125, true);
    EXPECT_EQ(texto.columnWidth(2), 100) << "narrower than 799 pixels: nothing";

    w->resize(1024, 700);
    // Column factor 1.125: 100 × 1.125 = 112.5, and the half goes to the even 112. With 2 as the
    // second argument, column 1 keeps its 100 while columns 2 and 4 change.
    w->AjustaGridScala(&texto, 2, 1.5, 1.125, false);
    EXPECT_EQ(texto.columnWidth(1), 100);
    EXPECT_EQ(texto.columnWidth(2), 112);
    EXPECT_EQ(texto.columnWidth(4), 112);
    EXPECT_EQ(texto.verticalHeader()->defaultSectionSize(), 30) << "rows only when asked";
    // The third argument scales the rows when the last one is true: 30 × 1.5 = 45. A column factor
    // of 0 leaves every column.
    w->AjustaGridScala(&texto, 0, 1.5, 0, true);
    EXPECT_EQ(texto.columnWidth(0), 100) << "no column change without a positive X";
    EXPECT_EQ(texto.verticalHeader()->defaultSectionSize(), 45);

    // A chart grid only when it has rows and columns.
    QTableView grafico;
    QStandardItemModel vazio(0, 4);
    grafico.setModel(&vazio);
    grafico.horizontalHeader()->setDefaultSectionSize(80);
    for (int c = 0; c < 4; ++c) grafico.setColumnWidth(c, 80);
    // Empty model: column 1 keeps 80 even with factors given.
    w->AjustaGridScala(&grafico, 1, 2.0, 1.5, true);
    EXPECT_EQ(grafico.columnWidth(1), 80);
    QStandardItemModel cheio(2, 4);
    grafico.setModel(&cheio);
    // With two rows: column 3 goes from 80 to 80 × 1.5 = 120, column 0 is kept.
    w->AjustaGridScala(&grafico, 1, 1.0, 1.5, false);
    EXPECT_EQ(grafico.columnWidth(0), 80);
    EXPECT_EQ(grafico.columnWidth(3), 120);

    // A list view: its titles, or its third row once it has three rows.
    QTreeWidget lista;
    lista.setHeaderLabels({QStringLiteral("Código"), QStringLiteral("Nome do arquivo")});
    const QFontMetrics m(lista.font());
    // Under three rows each column takes its title's width plus 30.
    w->AjustaGridScala(&lista, 0, 1, 1, false);
    EXPECT_EQ(lista.columnWidth(1), m.horizontalAdvance(QStringLiteral("Nome do arquivo")) + 30);
    for (const char* t : {"a", "bb", "uma linha bem mais comprida"})
        new QTreeWidgetItem(&lista, QStringList{QLatin1String(t)});
    // With three rows column 0 takes the third row's text width plus 30; "a" and "bb" are
    // narrower.
    w->AjustaGridScala(&lista, 0, 1, 1, false);
    EXPECT_EQ(lista.columnWidth(0),
              m.horizontalAdvance(QStringLiteral("uma linha bem mais comprida")) + 30);
}

TEST_F(Window, TheScreenFittingStoresItsFactorsForTheOtherWindows) {
    mostra();
    // The client below the menu is twice the designed 790 by 538, so both factors come out as 2.0.
    w->resize(1580, 1076 + w->MainMenu->height());
    EXPECT_DOUBLE_EQ(w->AppXScale, 2.0);
    EXPECT_DOUBLE_EQ(w->AppYScale, 2.0);
    // With the option off a resize leaves the stored factors as they were.
    w->RedimensionarTelas->trigger();  // off
    w->resize(790, 538 + w->MainMenu->height());
    EXPECT_DOUBLE_EQ(w->AppXScale, 2.0) << "no fitting while the option is off";
}

TEST_F(Window, UserControlOffClearsTheLocalModeKeepsTheDatabasesAndHidesTheUserItems) {
    mostra();
    Componentes().GravaModoLogoff(QStringLiteral("1"));
    setting(QStringLiteral("IncPass"), QStringLiteral("1"));
    for (const char* nome : {"CadUsers", "TrocSenha", "CorreioUsuarios", "EfetLogoff"})
        item(nome)->setVisible(true);
    // Clears IncPass and hides CorreioUsuarios but leaves the mode stored in the database.
    w->DesligaSecurityMenu();
    EXPECT_EQ(
        Componentes().RegIniCtrl.readString(QStringLiteral("Config"), QStringLiteral("IncPass")),
        QString());
    // The database keeps its own mode: it comes back with the file.
    EXPECT_EQ(Componentes().ModoLogoff(), QStringLiteral("1"));
    // CadUsers stays while only the main window is open.
    EXPECT_FALSE(item("CorreioUsuarios")->isVisible());
    EXPECT_TRUE(item("CadUsers")->isVisible()) << "only the main window is open";
    // With another window counted, the next call also hides CadUsers, TrocSenha and EfetLogoff.
    outras = 1;  // the restore's own window is open
    w->DesligaSecurityMenu();
    for (const char* nome : {"CadUsers", "TrocSenha", "EfetLogoff"})
        EXPECT_FALSE(item(nome)->isVisible()) << nome;
}

namespace {
struct Pagtos : qv::shell::TWinPagtos {
    std::vector<std::pair<double, double>> fatores;
    // Records each (Y, X) pair the fitting reports, so the test can read the factors.
    void ResizeKitExitResize(double Y, double X) override { fatores.push_back({Y, X}); }
};
}  // namespace

TEST_F(Window, FormShellsHaveTheirDesignedSizeAndReportEachFitting) {
    mostra();
    Pagtos pagtos;
    EXPECT_EQ(pagtos.objectName(), QStringLiteral("TWinPagtos"));
    // The designed size; TWinPagtos is made a child of w with a maximize button.
    EXPECT_EQ(pagtos.size(), QSize(782, 545));
    EXPECT_EQ(pagtos.parentWidget(), w);
    EXPECT_TRUE(pagtos.windowFlags() & Qt::WindowMaximizeButtonHint);
    pagtos.show();
    QApplication::processEvents();
    ASSERT_FALSE(pagtos.fatores.empty());
    EXPECT_DOUBLE_EQ(pagtos.fatores.back().first, 1.0);
    // Twice the designed width: 1564 / 782 gives X 2.0.
    pagtos.resize(1564, 545);
    QApplication::processEvents();
    EXPECT_DOUBLE_EQ(pagtos.fatores.back().second, 2.0);
    pagtos.close();

    qv::shell::TWinReCobr recobr;
    EXPECT_EQ(recobr.size(), QSize(270, 123));
    // Equal minimum and maximum size, and no maximize button: a fixed dialog.
    EXPECT_EQ(recobr.minimumSize(), recobr.maximumSize()) << "a single border: fixed";
    EXPECT_FALSE(recobr.windowFlags() & Qt::WindowMaximizeButtonHint);
}

TEST_F(Window, TheRealProbeCountsTheWindowsOpenOverTheMainWindow) {
    mostra();
    // The counts below must come from the windows actually open, the real probe the test is named
    // for.
    qv::ui::setWindowProbe({});
    EXPECT_EQ(qv::ui::otherWindowsOpen(), 0);
    EXPECT_TRUE(qv::ui::onlyPermanentForms());
    QFocusEvent entra(QEvent::FocusIn);
    w->BitBtn2->setEnabled(true);
    QApplication::sendEvent(w->BitBtn2, &entra);
    // A floating panel belongs to w and is not counted as another window.
    EXPECT_TRUE(qv::ui::onlyPermanentForms()) << "a floating panel is part of the main window";
    QDialog registro(w);
    registro.show();
    EXPECT_EQ(qv::ui::otherWindowsOpen(), 1);
    // Counted with the dialog open; hiding it brings back the permanent forms alone.
    EXPECT_EQ(qv::ui::formCount(), 4);
    registro.hide();
    EXPECT_TRUE(qv::ui::onlyPermanentForms());
}

// The window fits an 800 by 600 screen, whatever the size of the logo's picture: it takes the
// client size it was designed for, with every button of the bars whole inside it and its caption
// readable, the refresh button showing too.
TEST_F(Window, ItResizesToTheDesignedClientOfAnEightHundredBySixHundredScreen) {
    // The captions are measured in the tests' own font, whatever fonts the machine has.
    const QFont before = QApplication::font();
    // Captions are measured in the fixture font at the current size, whatever fonts the machine
    // has; the guard puts the old font back even when an ASSERT ends the test.
    QFont fixture(qvtest::fixtureFont());
    fixture.setPointSizeF(before.pointSizeF());
    QApplication::setFont(fixture);
    const auto restore = qScopeGuard([&before] { QApplication::setFont(before); });
    mostra();
    // The refresh button is made visible so its place in the bar is checked too.
    w->SetAtualizaInfApartVisivel(true);
    // The designed client: 790 by 538 below the menu bar.
    w->resize(790, 538 + w->MainMenu->height());
    QApplication::processEvents();
    EXPECT_EQ(w->width(), 790);
    EXPECT_EQ(w->height() - w->MainMenu->height(), 538);

    const QRect janela = w->rect();
    for (QFrame* barra : {w->PanelQuadTop, w->PanelQuadDown})
        for (QPushButton* b : barra->findChildren<QPushButton*>()) {
            if (!b->isVisible()) continue;
            SCOPED_TRACE(b->objectName().toStdString());
            EXPECT_TRUE(janela.contains(QRect(b->mapTo(w, QPoint(0, 0)), b->size())));
            // The & mnemonic marker is not drawn, so it is left out of the measured text.
            const QString texto = b->text().remove(QLatin1Char('&'));
            if (!texto.isEmpty()) {
                EXPECT_GT(b->width(), b->fontMetrics().horizontalAdvance(texto));
            }
        }
}

// Switched off around a step or the progress dialog, the window takes no click, key or shortcut,
// while its widgets keep their state and look; switched on, they all work again. A dialog over it
// still takes its input.
TEST_F(Window, SwitchedOffItTakesNoInputAndKeepsItsWidgetsAsTheyAre) {
    // The window must be active before keys and clicks reach it.
    mostra();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    int cliques = 0, atalhos = 0;
    // A button in the top bar whose clicks, space key included, are counted.
    auto* dentro = new QPushButton(QStringLiteral("x"), w->PanelQuadTop);
    dentro->show();
    QObject::connect(dentro, &QAbstractButton::clicked, w, [&cliques] { ++cliques; });
    auto* atalho = new QAction(w);
    atalho->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F11));
    w->addAction(atalho);
    QObject::connect(atalho, &QAction::triggered, w, [&atalhos] { ++atalhos; });
    // The Dialog flag makes this button a window of its own, standing for a dialog over w.
    QPushButton sobre(w);  // a dialog's button: a window of its own
    sobre.setWindowFlag(Qt::Dialog);
    int deSobre = 0;
    QObject::connect(&sobre, &QAbstractButton::clicked, w, [&deSobre] { ++deSobre; });
    // One click, one space key and one shortcut for w, and one click for the dialog.
    const auto usa = [&] {
        QTest::mouseClick(dentro, Qt::LeftButton);
        dentro->setFocus();
        QTest::keyClick(dentro, Qt::Key_Space);
        QTest::keyClick(w, Qt::Key_F11, Qt::ControlModifier | Qt::ShiftModifier);
        QTest::mouseClick(&sobre, Qt::LeftButton);
    };

    qv::ui::enableMainWindow(false);
    EXPECT_FALSE(qv::ui::mainWindowLink()->windowEnabled());
    usa();
    EXPECT_EQ(cliques, 0);
    EXPECT_EQ(atalhos, 0);
    EXPECT_EQ(deSobre, 1);
    // Input stops without w or any widget being disabled, so nothing changes its look.
    EXPECT_TRUE(w->isEnabled());
    EXPECT_TRUE(dentro->isEnabled() && w->BitBtn1->isEnabled())
        << "no widget is switched off one by one";

    qv::ui::enableMainWindow(true);
    EXPECT_TRUE(qv::ui::mainWindowLink()->windowEnabled());
    // Switched on again, w is activated anew before the same inputs are sent.
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    usa();
    // Every input counts twice now: once each for w's click and space key, once for the shortcut,
    // and twice in all for the dialog.
    EXPECT_EQ(cliques, 2);  // the click and the space key
    EXPECT_EQ(atalhos, 1);
    EXPECT_EQ(deSobre, 2);
}
