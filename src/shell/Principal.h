#pragma once

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QSet>
#include <functional>
#include <memory>

#include "shell/Commands.h"
#include "shell/board/PrincipalBoard.h"
#include "ui/MainWindowLink.h"
#include "ui/WindowProbe.h"

class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QMenu;
class QMenuBar;
class QProgressBar;
class QPushButton;
class QSessionManager;
class QStatusBar;
class QTabWidget;
class QTimer;
class QToolButton;

namespace qv::mapview {
class TMapaPage;
class TGraficosPage;
}  // namespace qv::mapview

namespace qv::uc {
class UserControl;
class UCAlvo;
class TMailUserControl;
struct ItemMenu;
}  // namespace qv::uc

// The main window: the page control with the room board, the occupancy map and the charts, the
// two bars of buttons, the floating button panels, the main menu and the room board's pop-up
// menu (whose items carry the user rights), the status bar, the language buttons in the corner
// of the menu bar and the timers of the close-now path. Its commands come from the command table
// (shell/Commands.h) and run through Acoes. Closing it ends the program.
class THOTELJanelaMenuPrincipal : public QMainWindow,
                                  public PrincipalBoard,
                                  public qv::ui::MainWindowLink {
    Q_OBJECT
public:
    explicit THOTELJanelaMenuPrincipal(QWidget* parent = nullptr);
    ~THOTELJanelaMenuPrincipal() override;

    // ---- the window as the layers below see it (installed once it is built)
    QWidget* widget() override { return this; }
    bool closeNow() const override { return FecharAgora; }
    void showProgress(int percent) override { MostraProgresso(percent); }
    void showBusy(bool busy) override;
    void switchMainButtons(bool on) override { LigaDesligaBotoes(on); }
    void hidePanel(Panel panel) override;
    void enableWindow(bool on) override;
    bool windowEnabled() const override { return !m_bloqueado; }
    std::optional<bool> resizesWindows() const override {
        return RedimensionarTelas ? std::optional<bool>(RedimensionarTelas->isChecked())
                                  : std::nullopt;
    }
    QMenu* roomPopupMenu() override { return MainPopupMenu; }
    QObject* named(Named which) override;
    QList<QObject*> retextedLabels() override;
    QList<QObject*> retextedHints() override;
    bool holdsData(const QObject* object) const override;
    bool hintedPicture(const QObject* object) const override;

protected:
    // ---- what the room board asks of the window
    void checkIn() override { Acoes.Executa(QStringLiteral("Entrada"), this); }
    bool windowActive() const override { return qv::ui::mainWindowActive(); }
    bool onlyPermanentForms() const override { return qv::ui::onlyPermanentForms(); }
    bool refreshPending() const override { return AtualizaInfApartVisivel(); }
    void showRefreshPending(bool visivel) override { SetAtualizaInfApartVisivel(visivel); }
    void showRoomsPage() override { MostraPaginaQuartos(); }
    void rebuildMap() override { CriaMapaGrid(nullptr); }
    void moveMapToRow(int row) override;

public:
    // ---- components
    QMenuBar* MainMenu = nullptr;
    QMenu* MainPopupMenu = nullptr;
    QTabWidget* Notebook = nullptr;
    QWidget* Quartos = nullptr;   // room board page: the board puts its tile box ScrollApts here
    QWidget* Mapa = nullptr;      // occupancy map page
    QWidget* Graficos = nullptr;  // charts page
    qv::mapview::TMapaPage* MapaPage = nullptr;          // what page Mapa shows
    qv::mapview::TGraficosPage* GraficosPage = nullptr;  // what page Graficos shows
    QLabel* ImageLogo = nullptr;                         // seen while the page control is hidden
    QFrame* PanelQuadTop = nullptr;
    QFrame* PanelQuadDown = nullptr;
    QComboBox* BuscApart = nullptr;
    QLabel* LAptoSel = nullptr;
    QLabel *Imag1 = nullptr, *Imag2 = nullptr, *Imag3 = nullptr, *Imag4 = nullptr, *Imag5 = nullptr;
    QPushButton *BitBtn1 = nullptr, *BitBtn2 = nullptr, *BitBtn3 = nullptr, *BitBtn4 = nullptr,
                *BitBtn5 = nullptr;
    QPushButton *BitBtn6 = nullptr, *BitBtn7 = nullptr, *BitBtn8 = nullptr, *BitBtn9 = nullptr,
                *BitBtn10 = nullptr;
    QPushButton *BitBtn11 = nullptr, *BitBtn12 = nullptr, *BitBtn13 = nullptr, *BitBtn14 = nullptr,
                *BitBtn15 = nullptr;
    QPushButton *BitBtn16 = nullptr, *BitBtn17 = nullptr, *BitBtn18 = nullptr, *BitBtn19 = nullptr,
                *BitBtn20 = nullptr;
    QPushButton *BitBtn21 = nullptr, *BitBtn22 = nullptr, *BitBtn26 = nullptr, *BitBtn27 = nullptr,
                *BitBtn28 = nullptr;
    QFrame *PanelQuartos = nullptr, *PanelLigacoes = nullptr,
           *PanelMov = nullptr;  // floating panels
    QPushButton *BtnEstoque = nullptr, *BtnProdutos = nullptr;
    QPushButton *BtnDescontos = nullptr, *BtnAcrescimos = nullptr, *BtnPendencias = nullptr,
                *BtnAdiantamentos = nullptr;
    QPushButton *BtnMapa = nullptr, *BtnGraficos = nullptr, *BtnUHS = nullptr;
    QStatusBar* StatusBar = nullptr;
    QProgressBar* StatusBarProgress = nullptr;  // panel 0: download and archive progress
    QLabel* StatusBarDicas = nullptr;           // panel 1: the hint line
    QLabel* StatusBarLed = nullptr;             // panel 6: busy while the progress dialog is up
    QToolButton *CaptBut2 = nullptr, *CaptButLang = nullptr, *CaptButRest = nullptr;
    QTimer* TimerInfApart = nullptr;     // 1000 ms, started by a network refresh
    QTimer* TimerFecharAgora = nullptr;  // 2000 ms, from the first show
    // Menu items the window reads or checks itself.
    QAction *Normal = nullptr, *Grande = nullptr;
    QAction *Classico = nullptr, *NovoModelo = nullptr, *Personalizado = nullptr;
    QAction *BuscHospPadrao = nullptr, *BuscHospSimpl = nullptr, *BuscFechPadrao = nullptr,
            *BuscFechSimpl = nullptr;
    QAction *AlertarAtualizacaoInternet = nullptr, *AlertarControleDeEstoque = nullptr,
            *RedimensionarTelas = nullptr;

    // ---- fields
    bool FecharAgora = false;  // the program is to close without questions; never cleared
    bool AjustaTela = false;   // a restore or maximise happened: the next fitting resets the fonts
    double AppXScale = 1.0;    // last factors of the screen fitting
    double AppYScale = 1.0;
    bool PainelMovOcup = false;  // PanelMov was last shown for BitBtn3 (true) or BitBtn16
    bool CAlertas = false;       // the background alerts have been started in this run
    QObject* m_primeiraAtividade = nullptr;  // the application's filter waiting for it

    // What the commands run (actions of TComponentes and handlers of this window), by name.
    qv::shell::TAcoes Acoes;
    // Applies the availability of every command again (after Acoes changed).
    void AtualizaComandos();

    // ---- items, controls and rights
    QAction* Item(const QString& nome) const;      // a main-menu item, header or pop-up item
    QWidget* Controle(const QString& nome) const;  // a button of the bars, panels or caption
    QList<QAction*> ItensDaAcao(const QString& acao) const;  // the menu items bound to a command
    // The right of the logged-in user on a main-menu item (or pop-up item).
    bool Direito(const QString& item) const;
    // The user does not hold the right of the item (whatever its command's state).
    bool SemDireito(const QString& item) const { return m_semDireito.contains(item); }
    // Grants or withdraws a right; without it the item is disabled and hidden, with it the item
    // is enabled while its command is available (and shown again when the right had hidden it).
    void AplicaDireito(const QString& item, bool temDireito);
    // The users-and-permissions component: its rights are rights to the items above.
    qv::uc::UserControl* UserControl = nullptr;
    // The users component's mails (its notices and the forgotten password).
    std::unique_ptr<qv::uc::TMailUserControl> MailUserControl;
    // Every main-menu item, header and pop-up item, in menu order, as the rights editor shows them.
    QList<qv::uc::ItemMenu> ItensMenu() const;
    // After a successful login: the user-administration items and the users' mail become visible.
    void MostraItensUsuario();
    // Nobody is logged in while user control is on: every right is withdrawn but the way to log
    // in again.
    void SemUsuario();
    // Checks a checkable item; in a radio group the others lose their check.
    void MarcaItemMenu(QAction* item);

    // ---- operations used by the whole program
    // False before a long operation: the page control and the main buttons are disabled. True
    // after it: the buttons and pop-up items follow the rights again (MenuButVisiv).
    void LigaDesligaBotoes(bool Ativar);
    // TComponentes.MenuButVisiv: every button and pop-up item of the rights table takes the right
    // held on its main-menu items (and stays disabled while its own command is not available).
    void MenuButVisiv();
    // User control off before another database opens: this workstation's copy of Config/IncPass
    // cleared (the database keeps its own mode), the users' mail hidden and, while a window is
    // open over this one, the user-administration items too.
    void DesligaSecurityMenu();
    // TComponentes.MostraPaginaQuartos: page Quartos, page control visible, BitBtn27 disabled.
    void MostraPaginaQuartos();
    // A click on the status bar with Ctrl and Shift held: an error "some test" for the error
    // handler.
    void StatusBar1Click();
    void BtnUHSClick();
    // ---- the occupancy map and its charts (shell/PrincipalMapa.cpp)
    void CriaMapaGrid(QObject* Sender);
    void PreparaMapa(QObject* Sender);
    void CarregaCoresMapa();
    // Shows a page; the page-change handler runs whether or not the page was already shown.
    void AtivaPagina(QWidget* pagina);
    void NotebookPageChanged();
    void BitBtn4Click();
    void BtnMapProximoClick(QObject* Sender);
    void BtnMapVoltarClick();
    // Sets FecharAgora and closes the window at once.
    void MsgFecharAgora();
    // Rescales a grid or list to the screen fitting; nothing while the window is narrower than
    // 799 pixels.
    void AjustaGridScala(QWidget* Sender, int Index, double Y, double X, bool AjustaLinhas);
    // After every screen fitting: the factors, the map grid and, after a restore or maximise, the
    // menu fonts.
    void ResizeKitExitResize(double Y, double X);
    // The refresh-pending signal: the action TComponentes.AtualizaInfApart and its button BitBtn15.
    bool AtualizaInfApartVisivel() const;
    void SetAtualizaInfApartVisivel(bool visivel);
    // The first activity while the main window is active starts the background alerts, once.
    void IniciaAlertas();
    // The progress bar of the status bar's first panel (0 hides it).
    void MostraProgresso(int percent);
    // TComponentes.CriarMenuButton: floats Painel (Itens buttons) beside Botao, on the side named
    // by Posicao ("Up", "Down", "Right", "Left"), and gives Botao the focus. Nothing while a skin
    // is active.
    void CriarMenuButton(QPushButton* Botao, QFrame* Painel, int Itens, const QString& Posicao);

    // ---- the window's handlers behind commands
    void BitBtn20Click();
    void BitBtn28Click(QObject* Sender);
    void ImageLogoClick();
    void SimboloMonetarioClick();
    void FormatoDataClick();
    void AlertarAtualizacaoInternetClick(QObject* Sender);
    void RedimensionarTelasClick();
    void CaptButLangClick();
    void CaptButRestClick();
    void DisponibilidadeClick();
    void RelatoriosDaHospedagemClick();
    void EmissaoDeCobrancasClick();
    void BtnProdutosClick();
    void BtnAcrescimosClick();
    void AjustedePreos1Click();

    // ---- frame: first show, timers, session and the local commands
    void FormShow();
    void TimerInfApartTimer();
    void TimerFecharAgoraTimer();
    // The session is ending and the user may be asked: "Deseja fechar o programa ...?" with a
    // 20-second countdown. No keeps the program (false: the end is refused); Yes or the countdown
    // running out closes it now.
    bool QueryEndSession();
    // The session manager's request (QGuiApplication::commitDataRequest).
    void CommitDataRequest(QSessionManager& manager);
    // The session ends (SIGHUP): only with no other window open the program closes.
    void EndSession();
    // The program is told to end (SIGTERM, SIGINT): whatever window is open. Every window
    // answers as cancelled and every event loop returns, so the work under way unwinds as a
    // cancel (its transaction rolled back); the caller of the event loop then closes the window,
    // which asks nothing. The close-now watchdog bounds it all.
    void Termina();
    // A command of the per-user local socket: "show" brings the window to the front (a second
    // start of the program sends it), "close" closes the program now, "close others" asks every
    // other workstation to close.
    void ComandoLocal(const QString& comando);
    // To the front, restored when minimised; nothing before the first show or once closing.
    void TrazParaFrente();

    // The last step of the close in tests, which stands for syncing the settings and ending the
    // process.
    std::function<void()> EncerraProcessoHook;
    // Whether a network message is being received right now (the timers then wait a tick).
    bool RecebendoRede() const;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QObject* m_bloqueio = nullptr;  // keeps the user's input out while the window is off
    bool m_bloqueado = false;
    void FormCreate();
    void criaMenus();
    void criaBarras();
    void criaPaineis();
    void criaPaginas();
    void criaMapa();
    void aplicaPagina();  // the map and chart buttons follow the page shown
    void criaBarraStatus();
    void criaBotoesTitulo();
    void criaTimers();
    void criaQuadro();
    void instalaGanchos();
    void removeGanchos();
    void ligaComando(QObject* controle, const qv::shell::TComando& comando);
    void disparaComando(QObject* controle, const QString& acao);
    QString textoDe(const qv::shell::TComando& comando) const;
    QString dicaDe(const qv::shell::TComando& comando) const;
    // Keeps on the control the Portuguese phrase of the caption it shows.
    void lembraTexto(QObject* controle, const qv::shell::TComando& comando,
                     const QString& mostrado) const;
    void aplicaEstadoItem(QAction* item);
    void leOpcoesJanela();
    void carregaLogo();
    void mostraPainelDe(QPushButton* dono);
    void escondePaineis();
    QFrame* painelDe(QObject* dono) const;
    void encerra();
    void ajustaTela();  // the screen fitting of the current size, when it is on
    void criaUserControl();

    QHash<QString, QAction*> m_itens;      // main menu and pop-up items by name
    QHash<QString, QWidget*> m_controles;  // buttons by name
    QHash<QString, QString> m_acaoDe;      // command of each item or control
    QSet<QString> m_semDireito;            // items whose right the user does not hold
    QSet<QString> m_desativadoProjeto;     // controls disabled at design
    QSet<QString> m_ocultoPorDireito;      // items hidden because the user lacks their right
    std::unique_ptr<qv::uc::UCAlvo> m_alvoUC;
    bool m_mostrado = false;
    bool m_fechando = false;
    bool m_terminando = false;
    bool m_ajustando = false;  // inside the screen fitting
    bool m_atualizaInfApartVisivel = false;
    bool m_mostrandoPainel = false;
    bool m_trocandoPagina = false;
};

// The main window of this run; null before it exists and after it is gone.
THOTELJanelaMenuPrincipal* MenuPrincipal();
