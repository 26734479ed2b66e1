/*
 * Builds the main window from the shell's command table: tab pages, top and bottom button bars,
 * floating panels, menus and popup, corner caption buttons and a status bar. ligaComando wires
 * each control to an action name in m_acaoDe, and disparaComando runs it through Acoes.Executa.
 * Widgets are registered in m_controles and menu actions in m_itens, keyed by component name.
 * Rights enter through AplicaDireito, and AtualizaComandos recomputes enabled state from those
 * sets and Acoes.Disponivel. FormCreate builds the widgets before handing them to the board, map
 * and user control; hooks into TComponentes go in last and are cleared on destruction. An
 * application-wide filter blocks input while disabled.
 */
#include "shell/Principal.h"
#include "platform/widgets/WindowFit.h"
#include "shell/About.h"
#include "shell/users/MailUserControl.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "data/network/RedeAvisos.h"
#include "platform/system/SingleInstance.h"
#include "platform/widgets/StandardIcons.h"
#include "shell/TComponentes.h"
#include "shell/TDM.h"
#include "shell/users/UserControl.h"
#include "ui/Traduz.h"
#include "ui/Translate.h"
#include "ui/WindowProbe.h"
#include "ui/lang/CompWinLang.h"

using qv::shell::TComando;
using qv::shell::TLugar;
using qv::ui::lang;

namespace {

// Set only by the first window constructed and cleared by that window's destructor; MenuPrincipal
// returns it, or null when there is none.
THOTELJanelaMenuPrincipal* g_principal = nullptr;

// Pictures of the buttons that show no caption (and of those that do).
QStyle::StandardPixmap iconeDe(const QString& botao) {
    // SP_CustomBase is returned for any name not in the table and means no icon; criaBarras checks
    // for it before setting one.
    static const QHash<QString, QStyle::StandardPixmap> icones = {
        {QStringLiteral("BitBtn1"), QStyle::SP_FileDialogContentsView},
        {QStringLiteral("BitBtn2"), QStyle::SP_DirHomeIcon},
        {QStringLiteral("BitBtn16"), QStyle::SP_FileDialogListView},
        {QStringLiteral("BitBtn3"), QStyle::SP_FileDialogDetailedView},
        {QStringLiteral("BitBtn17"), QStyle::SP_DialogApplyButton},
        {QStringLiteral("BitBtn5"), QStyle::SP_DriveHDIcon},
        {QStringLiteral("BitBtn4"), QStyle::SP_FileDialogInfoView},
        {QStringLiteral("BitBtn27"), QStyle::SP_ArrowBack},
        {QStringLiteral("BitBtn28"), QStyle::SP_DesktopIcon},
        {QStringLiteral("BitBtn26"), QStyle::SP_ComputerIcon},
        {QStringLiteral("BitBtn19"), QStyle::SP_BrowserReload},
        {QStringLiteral("BitBtn21"), QStyle::SP_FileIcon},
        {QStringLiteral("BitBtn22"), QStyle::SP_FileLinkIcon},
        {QStringLiteral("BitBtn6"), QStyle::SP_ArrowRight},
        {QStringLiteral("BitBtn7"), QStyle::SP_MessageBoxQuestion},
        {QStringLiteral("BitBtn8"), QStyle::SP_DialogOkButton},
        {QStringLiteral("BitBtn9"), QStyle::SP_ArrowLeft},
        {QStringLiteral("BitBtn10"), QStyle::SP_DialogCancelButton},
        {QStringLiteral("BitBtn11"), QStyle::SP_FileDialogNewFolder},
        {QStringLiteral("BitBtn14"), QStyle::SP_TrashIcon},
        {QStringLiteral("BitBtn18"), QStyle::SP_MessageBoxInformation},
        {QStringLiteral("BitBtn13"), QStyle::SP_FileDialogContentsView},
        {QStringLiteral("BitBtn20"), QStyle::SP_DialogSaveButton},
        {QStringLiteral("BitBtn15"), QStyle::SP_BrowserReload},
        {QStringLiteral("BitBtn12"), QStyle::SP_DialogCloseButton},
    };
    return icones.value(botao, QStyle::SP_CustomBase);
}

// The logo: its picture shrinks to the label, proportions kept, and never asks for more room
// than the window has.
class TImagemLogo : public QLabel {
public:
    using QLabel::QLabel;
    // A 1 by 1 minimum lets the layout shrink the logo freely, so a large picture never forces the
    // window to grow.
    QSize minimumSizeHint() const override { return {1, 1}; }

protected:
    void paintEvent(QPaintEvent* event) override {
        const QPixmap imagem = pixmap();
        // A picture that fits is painted unscaled by QLabel.
        if (imagem.isNull() || (imagem.width() <= width() && imagem.height() <= height())) {
            QLabel::paintEvent(event);
            return;
        }
        // Example: a 600x300 picture in a 300x300 label is drawn at 300x150, at offset (0, 75).
        const QPixmap ajustada =
            imagem.scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
        QPainter p(this);
        p.drawPixmap((width() - ajustada.width()) / 2, (height() - ajustada.height()) / 2,
                     ajustada);
    }
};

// A bar button narrows down to its caption, whatever the language (the style's 80-pixel floor
// for captioned buttons would keep the bars wider than an 800-pixel screen); too narrow for its
// icon as well, it shows the caption alone and holds no icon until it is wide enough again.
class TBotaoBarra : public QPushButton {
public:
    explicit TBotaoBarra(QWidget* pai) : QPushButton(pai) {
        // Fixed height with a preferred width, so a crowded bar can narrow it to the minimum given
        // by minimumSizeHint.
        setSizePolicy(QSizePolicy::Preferred,
                      QSizePolicy::Fixed);  // may shrink below its size hint
    }
    void setIcone(const QIcon& icone) {
        // The icon is kept in m_icone even while the button shows none, so ajustaIcone can put it
        // back later.
        m_icone = icone;
        setIcon(icone);
        ajustaIcone();
    }
    // As wide as caption and icon, whether or not it holds the icon now.
    QSize sizeHint() const override {
        // While the icon is dropped, its width plus 4 is added back. The hint is then the same
        // whether or not the icon is held, so dropping it never makes the layout shrink the button
        // further.
        QSize s = QPushButton::sizeHint();
        if (icon().isNull() && !m_icone.isNull() && !text().isEmpty())
            s.rwidth() += iconSize().width() + 4;
        return s;
    }
    QSize minimumSizeHint() const override {
        const QSize padrao = QPushButton::minimumSizeHint();
        if (text().isEmpty()) return padrao;
        // Caption width alone, capped at the style's own minimum, so the floor comes from the text
        // and not from the style.
        return {std::min(largura(false), padrao.width()), padrao.height()};
    }

protected:
    void resizeEvent(QResizeEvent* e) override {
        QPushButton::resizeEvent(e);
        ajustaIcone();
    }
    void paintEvent(QPaintEvent*) override {
        QStylePainter p(this);
        QStyleOptionButton opcao;
        initStyleOption(&opcao);
        // The paint checks the width itself, so a frame drawn before ajustaIcone runs never
        // squeezes the icon over the caption.
        if (!opcao.text.isEmpty() && !opcao.icon.isNull() && width() < largura(true))
            opcao.icon = QIcon();
        p.drawControl(QStyle::CE_PushButton, opcao);
    }

private:
    int largura(bool comIcone) const {
        const QStyle* estilo = style();
        // Mnemonic '&' marks are removed before measuring. Example: text 50, margin 6, frame 2
        // gives 60; with a 16-pixel icon, 80.
        int l = fontMetrics().horizontalAdvance(QString(text()).remove(QLatin1Char('&'))) +
                estilo->pixelMetric(QStyle::PM_ButtonMargin, nullptr, this) +
                2 * estilo->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
        if (comIcone && !icon().isNull()) l += iconSize().width() + 4;
        return l;
    }
    void ajustaIcone() {
        if (m_icone.isNull() || text().isEmpty()) return;
        const bool cabe = width() >= largura(false) + iconSize().width() + 4;
        // cabe == icon().isNull() means the held icon disagrees with the room, so setIcon is
        // called only on a change and not on every resize.
        if (cabe == icon().isNull()) setIcon(cabe ? m_icone : QIcon());
    }
    QIcon m_icone;  // shown while the caption leaves room for it
};

// The hint line: one line high whatever hint it holds (a tile's hint runs to several lines), so
// that a hint shown never moves the buttons above it; the hint is shown on one line, cut to fit.
class TLinhaDicas : public QLabel {
public:
    explicit TLinhaDicas(QWidget* pai) : QLabel(pai) {
        // Ignored width keeps long hints from widening the status bar.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override { return {0, umaLinha()}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QRect area = contentsRect();
        const QString linha =
            fontMetrics().elidedText(text().simplified(), Qt::ElideRight, area.width());
        style()->drawItemText(
            &p, area,
            int(QStyle::visualAlignment(layoutDirection(), Qt::AlignLeft | Qt::AlignVCenter)),
            palette(), isEnabled(), linha, foregroundRole());
    }

private:
    int umaLinha() const {
        return fontMetrics().height() + contentsMargins().top() + contentsMargins().bottom();
    }
};

// A framed panel with its own background, used for the top and bottom bars.
QFrame* barra(QWidget* pai, const char* nome) {
    auto* f = new QFrame(pai);
    f->setObjectName(QLatin1String(nome));
    f->setFrameShape(QFrame::StyledPanel);
    f->setAutoFillBackground(true);
    return f;
}

}  // namespace

THOTELJanelaMenuPrincipal* MenuPrincipal() {
    return g_principal;
}

namespace {

// Keeps the user's input from a window and everything in it, as a switched-off top-level window
// of the desktop does, leaving its widgets' state and look alone: switching every widget off and
// on again (hundreds of room tiles) and painting it all grey cost more than a short step itself.
class BloqueioEntrada : public QObject {
public:
    // Parented to the window, so it is deleted with it.
    explicit BloqueioEntrada(QWidget* janela) : QObject(janela), m_janela(janela) {}

protected:
    bool eventFilter(QObject* alvo, QEvent* e) override {
        switch (e->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::Wheel:
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
            case QEvent::ShortcutOverride:
            case QEvent::ContextMenu:
            case QEvent::TouchBegin:
            case QEvent::TouchUpdate:
            case QEvent::TouchEnd:
            case QEvent::TabletPress:
            case QEvent::TabletRelease:
            case QEvent::DragEnter:
            case QEvent::DragMove:
            case QEvent::Drop:
                break;
            // Every other event passes, so painting, timers and resizes go on while input is
            // blocked.
            default:
                return false;
        }
        const auto* w = qobject_cast<QWidget*>(alvo);
        // Only widgets of this window are blocked; dialogs opened meanwhile still take input.
        if (!w || w->window() != m_janela) return false;
        // An overridden shortcut key reaches the widget as a key press, which is kept out too.
        e->setAccepted(e->type() == QEvent::ShortcutOverride);
        return true;
    }

private:
    QWidget* m_janela;
};

}  // namespace

void THOTELJanelaMenuPrincipal::enableWindow(bool on) {
    // Returns at once when nothing changes, so the filter is never installed twice. It is created
    // on first use and reused afterwards.
    if (on == !m_bloqueado) return;
    m_bloqueado = !on;
    if (!m_bloqueio) m_bloqueio = new BloqueioEntrada(this);
    // Installed on the application, so the filter sees each event before the target widget does.
    if (on)
        qApp->removeEventFilter(m_bloqueio);
    else
        qApp->installEventFilter(m_bloqueio);
}

THOTELJanelaMenuPrincipal::THOTELJanelaMenuPrincipal(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("HOTELJanelaMenuPrincipal"));
    // Only the first instance becomes the one MenuPrincipal returns.
    if (!g_principal) g_principal = this;
    FormCreate();
}

THOTELJanelaMenuPrincipal::~THOTELJanelaMenuPrincipal() {
    // Hooks are removed before anything else, so no part of TComponentes calls into a window being
    // destroyed.
    removeGanchos();
    if (g_principal == this) g_principal = nullptr;
}

// ---------------------------------------------------------------- creation

void THOTELJanelaMenuPrincipal::FormCreate() {
    // The order matters. criaQuadro needs the popup and menu items from criaMenus, and
    // criaBotoesTitulo needs MainMenu. VinculaAcoes must run before AtualizaComandos, which asks
    // the actions for availability.
    TComponentes& c = Componentes();
    setWindowIcon(c.StoredIcon(65));
    setWindowTitle(qv::shell::TituloPrograma());
    // Within the screen: the window fits one of 800 by 600.
    // (its frame and title bar included, so that the status bar stays on the screen).
    qv::widgets::fitAndCentre(this, QSize(1024, 700));

    criaPaginas();
    criaBarras();
    criaPaineis();
    criaMenus();
    criaBotoesTitulo();
    criaBarraStatus();
    criaTimers();

    // The layout: the top bar, the page control over the logo, the bottom bar.
    auto* centro = new QWidget(this);
    centro->setObjectName(QStringLiteral("PanelCentral"));
    auto* coluna = new QVBoxLayout(centro);
    coluna->setContentsMargins(2, 2, 2, 2);
    coluna->setSpacing(2);
    coluna->addWidget(PanelQuadTop);
    auto* meio = new QGridLayout;
    meio->setContentsMargins(0, 0, 0, 0);
    meio->addWidget(ImageLogo, 0, 0);
    // Both share cell (0, 0), so the logo and the page control occupy one area, and the one added
    // later lies over the other.
    meio->addWidget(Notebook, 0, 0);
    coluna->addLayout(meio, 1);
    coluna->addWidget(PanelQuadDown);
    setCentralWidget(centro);
    // The central widget was created after the panels and so lies above them; raising them puts
    // the floating panels back on top.
    for (QFrame* painel : {PanelQuartos, PanelLigacoes, PanelMov}) painel->raise();

    criaQuadro();
    criaMapa();
    criaUserControl();
    qv::shell::VinculaAcoes(*this);
    AtualizaComandos();
    instalaGanchos();
}

void THOTELJanelaMenuPrincipal::criaQuadro() {
    // The room board's tiles live on page Quartos.
    TBoardControls controles;
    // Every control handed to the board already exists here, from the create steps run before.
    controles.Notebook = Notebook;
    controles.Quartos = Quartos;
    controles.PanelQuadTop = PanelQuadTop;
    controles.BuscApart = BuscApart;
    controles.Imag[0] = Imag1;
    controles.Imag[1] = Imag2;
    controles.Imag[2] = Imag3;
    controles.Imag[3] = Imag4;
    controles.Imag[4] = Imag5;
    controles.BitBtn19 = BitBtn19;
    controles.BitBtn21 = BitBtn21;
    controles.BitBtn22 = BitBtn22;
    controles.MainPopupMenu = MainPopupMenu;
    controles.Normal = Normal;
    controles.Grande = Grande;
    controles.Classico = Classico;
    controles.NovoModelo = NovoModelo;
    controles.Personalizado = Personalizado;
    controles.BuscHospPadrao = BuscHospPadrao;
    controles.BuscHospSimpl = BuscHospSimpl;
    controles.BuscFechPadrao = BuscFechPadrao;
    controles.BuscFechSimpl = BuscFechSimpl;
    CreateBoard(controles);
}

void THOTELJanelaMenuPrincipal::criaPaginas() {
    Notebook = new QTabWidget(this);
    Notebook->setObjectName(QStringLiteral("Notebook"));
    // Writes the new page into the member passed by reference; the page has zero margins so its
    // content fills the tab.
    auto pagina = [this](QWidget*& p, const char* nome, const QString& texto) {
        p = new QWidget(Notebook);
        p->setObjectName(QLatin1String(nome));
        auto* l = new QVBoxLayout(p);
        l->setContentsMargins(0, 0, 0, 0);
        Notebook->addTab(p, texto);
    };
    pagina(Quartos, "Quartos", lang(QStringLiteral("Quartos")));
    pagina(Mapa, "Mapa", lang(QStringLiteral("Mapa")));
    pagina(Graficos, "Graficos", lang(QStringLiteral("Gráficos")));
    // Events of these pages go through this window's eventFilter.
    Quartos->installEventFilter(this);
    Mapa->installEventFilter(this);
    Graficos->installEventFilter(this);

    ImageLogo = new TImagemLogo(this);
    ImageLogo->setObjectName(QStringLiteral("ImageLogo"));
    // Ignored in both directions, so the picture's size never steers the layout.
    ImageLogo->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    ImageLogo->setAlignment(Qt::AlignCenter);
    ImageLogo->setCursor(Qt::PointingHandCursor);
    ImageLogo->installEventFilter(this);
}

void THOTELJanelaMenuPrincipal::criaBarras() {
    TComponentes& c = Componentes();
    PanelQuadTop = barra(this, "PanelQuadTop");
    PanelQuadDown = barra(this, "PanelQuadDown");
    PanelQuadTop->installEventFilter(this);
    PanelQuadDown->installEventFilter(this);

    auto* topo = new QVBoxLayout(PanelQuadTop);
    topo->setContentsMargins(4, 4, 4, 4);
    topo->setSpacing(4);
    auto* comandosTopo = new QHBoxLayout;
    auto* selecao = new QHBoxLayout;
    topo->addLayout(comandosTopo);
    topo->addLayout(selecao);
    auto* base = new QHBoxLayout(PanelQuadDown);
    base->setContentsMargins(4, 4, 4, 4);
    base->setSpacing(2);

    // The room selector and the legend.
    LAptoSel = new QLabel(lang(QStringLiteral("Apartamento selecionado:")), PanelQuadTop);
    LAptoSel->setObjectName(QStringLiteral("LAptoSel"));
    BuscApart = new QComboBox(PanelQuadTop);
    BuscApart->setObjectName(QStringLiteral("BuscApart"));
    BuscApart->setMinimumWidth(160);
    selecao->addWidget(LAptoSel);
    selecao->addWidget(BuscApart);
    selecao->addSpacing(12);
    // One hint per legend picture, in the order Imag1 to Imag5.
    const char* const dicasLegenda[] = {
        "Esta imagem indica que o apartamento esta livre",
        "Esta imagem indica que o apartamento esta ocupado",
        "Esta imagem indica que o apartamento esta reservado",
        "Esta imagem indica que o apartamento esta sendo limpo e/ ou arrumado",
        "Esta imagem indica que o apartamento ocupado esta sendo limpo e/ ou arrumado",
    };
    // Pointers to the members, so the loop stores each new label in its field.
    QLabel** legenda[] = {&Imag1, &Imag2, &Imag3, &Imag4, &Imag5};
    for (int i = 0; i < 5; ++i) {
        auto* imagem = new QLabel(PanelQuadTop);
        const QString nome = QStringLiteral("Imag%1").arg(i + 1);
        imagem->setObjectName(nome);
        imagem->setFixedSize(31, 25);
        imagem->setScaledContents(true);
        imagem->setCursor(Qt::PointingHandCursor);
        imagem->setToolTip(lang(QString::fromUtf8(dicasLegenda[i])));
        // The pictures the window is designed with: the classic legend.
        c.BmpOrGif(imagem, CompFileStore::GetStoredItem(nome, TPictureStyle::Classico));
        *legenda[i] = imagem;
        selecao->addWidget(imagem);
    }
    selecao->addSpacing(12);

    // Only the table's top-bar and bottom-bar entries become buttons here, in table order.
    for (const TComando& cmd : qv::shell::TabelaComandos()) {
        if (cmd.lugar != TLugar::BarraTopo && cmd.lugar != TLugar::BarraBase) continue;
        auto* botao =
            new TBotaoBarra(cmd.lugar == TLugar::BarraTopo ? PanelQuadTop : PanelQuadDown);
        const QString nome = QLatin1String(cmd.componente);
        botao->setObjectName(nome);
        botao->setText(textoDe(cmd));
        // Called after setText, so the phrase and the shown caption are recorded together for the
        // language switch.
        lembraTexto(botao, cmd, botao->text());
        botao->setToolTip(dicaDe(cmd));
        botao->setCursor(Qt::PointingHandCursor);
        botao->setFocusPolicy(Qt::StrongFocus);
        const QStyle::StandardPixmap icone = iconeDe(nome);
        // Only names known to iconeDe get an icon; the others show their caption alone.
        if (icone != QStyle::SP_CustomBase) botao->setIcone(qv::widgets::standardIcon(icone, this));
        botao->setMinimumHeight(30);
        // Names marked kDesativado are kept disabled by AtualizaComandos whatever their action's
        // availability.
        if (cmd.marcas & qv::shell::kDesativado) m_desativadoProjeto.insert(nome);
        if (cmd.marcas & qv::shell::kOculto) botao->setVisible(false);
        m_controles.insert(nome, botao);
        ligaComando(botao, cmd);
        // BitBtn19, BitBtn21 and BitBtn22 sit with the room selector; the others in the bars.
        if (nome == QLatin1String("BitBtn19") || nome == QLatin1String("BitBtn21") ||
            nome == QLatin1String("BitBtn22"))
            selecao->addWidget(botao);
        else if (cmd.lugar == TLugar::BarraTopo)
            comandosTopo->addWidget(botao);
        else if (nome == QLatin1String("BitBtn12")) {
            // The stretch pushes BitBtn12 to the right end of the bottom bar.
            base->addStretch(1);
            base->addWidget(botao);
        } else
            base->addWidget(botao);
    }
    comandosTopo->addStretch(1);
    selecao->addStretch(1);

    auto botao = [this](const char* nome) {
        // A name absent from the table gives a null pointer.
        return static_cast<QPushButton*>(m_controles.value(QLatin1String(nome)));
    };
    BitBtn1 = botao("BitBtn1");
    BitBtn2 = botao("BitBtn2");
    BitBtn3 = botao("BitBtn3");
    BitBtn4 = botao("BitBtn4");
    BitBtn5 = botao("BitBtn5");
    BitBtn6 = botao("BitBtn6");
    BitBtn7 = botao("BitBtn7");
    BitBtn8 = botao("BitBtn8");
    BitBtn9 = botao("BitBtn9");
    BitBtn10 = botao("BitBtn10");
    BitBtn11 = botao("BitBtn11");
    BitBtn12 = botao("BitBtn12");
    BitBtn13 = botao("BitBtn13");
    BitBtn14 = botao("BitBtn14");
    BitBtn15 = botao("BitBtn15");
    BitBtn16 = botao("BitBtn16");
    BitBtn17 = botao("BitBtn17");
    BitBtn18 = botao("BitBtn18");
    BitBtn19 = botao("BitBtn19");
    BitBtn20 = botao("BitBtn20");
    BitBtn21 = botao("BitBtn21");
    BitBtn22 = botao("BitBtn22");
    BitBtn26 = botao("BitBtn26");
    BitBtn27 = botao("BitBtn27");
    BitBtn28 = botao("BitBtn28");
    // The owners of the floating panels follow the mouse.
    for (QPushButton* dono : {BitBtn2, BitBtn7, BitBtn16, BitBtn3}) {
        // Mouse tracking delivers moves without a pressed button to the event filter.
        dono->setMouseTracking(true);
        dono->installEventFilter(this);
    }
}

void THOTELJanelaMenuPrincipal::criaPaineis() {
    auto painel = [this](QFrame*& p, const char* nome) {
        // A panel floating over the window, beside its button; hidden until shown.
        p = new QFrame(this);
        p->setObjectName(QLatin1String(nome));
        p->setFrameShape(QFrame::Box);
        p->setAutoFillBackground(true);
        auto* l = new QVBoxLayout(p);
        l->setContentsMargins(1, 1, 1, 1);
        l->setSpacing(0);
        p->hide();
    };
    painel(PanelQuartos, "PanelQuartos");
    painel(PanelLigacoes, "PanelLigacoes");
    painel(PanelMov, "PanelMov");
    // A panel command's parent name must be one of these three panels.
    const QHash<QString, QFrame*> paineis = {{QStringLiteral("PanelQuartos"), PanelQuartos},
                                             {QStringLiteral("PanelLigacoes"), PanelLigacoes},
                                             {QStringLiteral("PanelMov"), PanelMov}};
    for (const TComando& cmd : qv::shell::TabelaComandos()) {
        if (cmd.lugar != TLugar::Painel) continue;
        QFrame* p = paineis.value(QLatin1String(cmd.pai));
        auto* botao = new QPushButton(textoDe(cmd), p);
        lembraTexto(botao, cmd, botao->text());
        const QString nome = QLatin1String(cmd.componente);
        botao->setObjectName(nome);
        botao->setToolTip(dicaDe(cmd));
        botao->setCursor(Qt::PointingHandCursor);
        botao->setFocusPolicy(Qt::StrongFocus);
        // The panel buttons go through the window's event filter too.
        botao->installEventFilter(this);
        if (cmd.marcas & qv::shell::kDesativado) m_desativadoProjeto.insert(nome);
        p->layout()->addWidget(botao);
        m_controles.insert(nome, botao);
        ligaComando(botao, cmd);
    }
    auto botao = [this](const char* nome) {
        return static_cast<QPushButton*>(m_controles.value(QLatin1String(nome)));
    };
    BtnEstoque = botao("BtnEstoque");
    BtnProdutos = botao("BtnProdutos");
    BtnDescontos = botao("BtnDescontos");
    BtnAcrescimos = botao("BtnAcrescimos");
    BtnPendencias = botao("BtnPendencias");
    BtnAdiantamentos = botao("BtnAdiantamentos");
    BtnMapa = botao("BtnMapa");
    BtnGraficos = botao("BtnGraficos");
    BtnUHS = botao("BtnUHS");
}

void THOTELJanelaMenuPrincipal::criaMenus() {
    MainMenu = new QMenuBar(this);
    MainMenu->setObjectName(QStringLiteral("MainMenu"));
    setMenuBar(MainMenu);
    MainPopupMenu = new QMenu(this);
    MainPopupMenu->setObjectName(QStringLiteral("MainPopupMenu"));

    // Submenus are found by name among those made earlier in the table, so a parent must come
    // before its children.
    QHash<QString, QMenu*> menus;
    for (const TComando& cmd : qv::shell::TabelaComandos()) {
        if (cmd.lugar != TLugar::Menu && cmd.lugar != TLugar::Popup) continue;
        const QString nome = QLatin1String(cmd.componente);
        QAction* item = nullptr;
        if (cmd.marcas & qv::shell::kSubmenu) {
            auto* menu = new QMenu(textoDe(cmd), this);
            menu->setObjectName(nome);
            if (cmd.pai)
                menus.value(QLatin1String(cmd.pai))->addMenu(menu);
            else
                MainMenu->addMenu(menu);
            item = menu->menuAction();
            menus.insert(nome, menu);
        } else {
            // Popup entries always go to MainPopupMenu, whatever their parent name.
            QMenu* dono =
                cmd.lugar == TLugar::Popup ? MainPopupMenu : menus.value(QLatin1String(cmd.pai));
            item = dono->addAction(textoDe(cmd));
            const QString dica = dicaDe(cmd);
            // A status tip is set only when the hint says more than the caption. Example: caption
            // "&Sair" with hint "Sair" gets none.
            if (!dica.isEmpty() && dica != item->text().remove(QLatin1Char('&')))
                item->setStatusTip(dica);
            item->setToolTip(dica);
            if (cmd.marcas & qv::shell::kMarcavel) {
                item->setCheckable(true);
                // kMarcado gives the initial check. The group property lets MarcaItemMenu clear
                // the others of the same group.
                item->setChecked(cmd.marcas & qv::shell::kMarcado);
                if (cmd.grupo) item->setProperty("qvGrupo", cmd.grupo);
            }
            ligaComando(item, cmd);
        }
        item->setObjectName(nome);
        lembraTexto(item, cmd, item->text());
        if (cmd.marcas & qv::shell::kOculto) item->setVisible(false);
        // Submenu actions are registered too; aplicaEstadoItem treats them as always available
        // through item->menu().
        m_itens.insert(nome, item);
    }
    // The main menu changing runs the first-activity hook too.
    connect(MainMenu, &QMenuBar::hovered, this, [this] { IniciaAlertas(); });

    // A name absent from the table gives a null action.
    auto item = [this](const char* nome) { return m_itens.value(QLatin1String(nome)); };
    Normal = item("Normal");
    Grande = item("Grande");
    Classico = item("Classico");
    NovoModelo = item("NovoModelo");
    Personalizado = item("Personalizado");
    BuscHospPadrao = item("BuscHospPadrao");
    BuscHospSimpl = item("BuscHospSimpl");
    BuscFechPadrao = item("BuscFechPadrao");
    BuscFechSimpl = item("BuscFechSimpl");
    AlertarAtualizacaoInternet = item("AlertarAtualizacaoInternet");
    AlertarControleDeEstoque = item("AlertarControleDeEstoque");
    RedimensionarTelas = item("RedimensionarTelas");
}

void THOTELJanelaMenuPrincipal::criaBotoesTitulo() {
    // The caption buttons live in the corner of the menu bar.
    auto* canto = new QWidget(MainMenu);
    canto->setObjectName(QStringLiteral("CaptButtons"));
    auto* l = new QHBoxLayout(canto);
    l->setContentsMargins(0, 0, 2, 0);
    l->setSpacing(2);
    for (const TComando& cmd : qv::shell::TabelaComandos()) {
        if (cmd.lugar != TLugar::Titulo) continue;
        auto* botao = new QToolButton(canto);
        const QString nome = QLatin1String(cmd.componente);
        botao->setObjectName(nome);
        botao->setText(textoDe(cmd));
        lembraTexto(botao, cmd, botao->text());
        botao->setToolTip(dicaDe(cmd));
        botao->setAutoRaise(true);
        botao->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        botao->setCursor(Qt::PointingHandCursor);
        if (cmd.marcas & qv::shell::kOculto) botao->setVisible(false);
        l->addWidget(botao);
        m_controles.insert(nome, botao);
        ligaComando(botao, cmd);
    }
    // Each name is cast without a check, so these three must be caption entries of the table.
    CaptBut2 = static_cast<QToolButton*>(m_controles.value(QStringLiteral("CaptBut2")));
    CaptButLang = static_cast<QToolButton*>(m_controles.value(QStringLiteral("CaptButLang")));
    CaptButRest = static_cast<QToolButton*>(m_controles.value(QStringLiteral("CaptButRest")));
    // The restore button shows the flag list at size 18.
    CaptButRest->setIcon(Componentes().ListaBandeiras(18));
    MainMenu->setCornerWidget(canto, Qt::TopRightCorner);
    canto->installEventFilter(this);  // its buttons' new texts place it again
}

void THOTELJanelaMenuPrincipal::criaBarraStatus() {
    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    setStatusBar(StatusBar);
    StatusBarProgress = new QProgressBar(StatusBar);
    StatusBarProgress->setObjectName(QStringLiteral("StatusBarProgress"));
    StatusBarProgress->setRange(0, 100);
    StatusBarProgress->setMaximumWidth(160);
    StatusBarProgress->setTextVisible(true);
    StatusBarProgress->setVisible(false);
    // The hint line takes the stretch between the progress bar and the LED, which stays at the
    // right.
    StatusBarDicas = new TLinhaDicas(StatusBar);
    StatusBarDicas->setObjectName(QStringLiteral("StatusBarDicas"));
    StatusBarLed = new QLabel(StatusBar);
    StatusBarLed->setObjectName(QStringLiteral("StatusBarLed"));
    StatusBarLed->setFixedSize(12, 12);
    StatusBarLed->setAutoFillBackground(true);
    StatusBarLed->setFrameShape(QFrame::Panel);
    StatusBarLed->setFrameShadow(QFrame::Sunken);
    StatusBar->addWidget(StatusBarProgress);
    StatusBar->addWidget(StatusBarDicas, 1);
    StatusBar->addPermanentWidget(StatusBarLed);
    // A click on the status bar with Ctrl and Shift held raises a test error (StatusBar1Click).
    StatusBar->installEventFilter(this);
    StatusBarDicas->installEventFilter(this);
}

void THOTELJanelaMenuPrincipal::criaTimers() {
    // Started by the board-outdated notice; TimerFecharAgora is not started here.
    TimerInfApart = new QTimer(this);
    TimerInfApart->setObjectName(QStringLiteral("TimerInfApart"));
    TimerInfApart->setInterval(1000);
    connect(TimerInfApart, &QTimer::timeout, this, &THOTELJanelaMenuPrincipal::TimerInfApartTimer);
    TimerFecharAgora = new QTimer(this);
    TimerFecharAgora->setObjectName(QStringLiteral("TimerFecharAgora"));
    TimerFecharAgora->setInterval(2000);
    connect(TimerFecharAgora, &QTimer::timeout, this,
            &THOTELJanelaMenuPrincipal::TimerFecharAgoraTimer);
}

// ---------------------------------------------------------------- hooks of the other parts

void THOTELJanelaMenuPrincipal::instalaGanchos() {
    TComponentes& c = Componentes();
    // TComponentes asks this window whether a menu item is allowed.
    c.MenuItemEnabledHook = [this](const QString& item) { return Direito(item); };
    c.SetBarraDicas(StatusBar, StatusBarDicas);
    qv::ui::setMainWindow(this);

    RedeAvisos& rede = c.RedeEventos();
    // The notice only sets FecharAgora.
    connect(&rede, &RedeAvisos::closeNowRequested, this, [this] { FecharAgora = true; });
    connect(&rede, &RedeAvisos::boardOutdated, this, [this] {
        // An active timer is left alone, so a burst of notices keeps the first one-second deadline
        // and does not push it back.
        if (!TimerInfApart->isActive()) TimerInfApart->start();
    });
    connect(&rede, &RedeAvisos::boardRefreshOffered, this,
            [this] { SetAtualizaInfApartVisivel(true); });
    if (c.AppInstances)
        connect(c.AppInstances.get(), &qv::sys::SingleInstance::commandReceived, this,
                &THOTELJanelaMenuPrincipal::ComandoLocal);
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        // A direct connection runs the handler inside the session manager's request, before the
        // request returns.
        connect(app, &QGuiApplication::commitDataRequest, this,
                &THOTELJanelaMenuPrincipal::CommitDataRequest, Qt::DirectConnection);
        connect(app, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState estado) {
                    // The floating panels hide whenever the application stops being the active
                    // one.
                    if (estado != Qt::ApplicationActive) escondePaineis();
                });
    }
}

void THOTELJanelaMenuPrincipal::hidePanel(Panel panel) {
    // Calls selects PanelLigacoes; any other value selects PanelQuartos.
    QFrame* painel = panel == Panel::Calls ? PanelLigacoes : PanelQuartos;
    if (painel) painel->hide();
}

void THOTELJanelaMenuPrincipal::showBusy(bool busy) {
    QPalette p = StatusBarLed->palette();
    // Red while busy, otherwise the window's own background colour.
    p.setColor(QPalette::Window, busy ? QColor(Qt::red) : palette().color(QPalette::Window));
    StatusBarLed->setPalette(p);
}

void THOTELJanelaMenuPrincipal::removeGanchos() {
    // The main window link is cleared only when it points to this window.
    if (qv::ui::mainWindowLink() == this) qv::ui::setMainWindow(nullptr);
    // Once TComponentes is gone, there are no hooks to clear.
    if (!hasComponentes()) return;
    TComponentes& c = Componentes();
    // Every hook is reset here, including ones set by other parts, so none reaches this window
    // once it goes.
    c.MenuItemEnabledHook = {};
    c.EfetLogoffHook = {};
    c.UserLogHook = {};
    c.UserLoginHook = {};
    c.UserNameHook = {};
    c.DeskUserHook = {};
    c.RestoreDeskUserHook = {};
    c.UserHasRightHook = {};
    c.MenuItemTextHook = {};
    c.DescartaRetornoDaMesa();
    c.SetBarraDicas(nullptr, nullptr);
}

// ---------------------------------------------------------------- the command table

QString THOTELJanelaMenuPrincipal::textoDe(const TComando& cmd) const {
    // The command's own text comes first, then its action's text, otherwise an empty caption.
    if (cmd.texto) return lang(QString::fromUtf8(cmd.texto));
    const qv::shell::TInfoAcao* info =
        cmd.acao ? qv::shell::InfoAcao(QLatin1String(cmd.acao)) : nullptr;
    return info && info->texto ? lang(QString::fromUtf8(info->texto)) : QString();
}

void THOTELJanelaMenuPrincipal::lembraTexto(QObject* controle, const TComando& cmd,
                                            const QString& mostrado) const {
    const qv::shell::TInfoAcao* info =
        cmd.acao ? qv::shell::InfoAcao(QLatin1String(cmd.acao)) : nullptr;
    // The untranslated phrase is recorded and not the caption; a command with no phrase records
    // nothing.
    const char* base = cmd.texto ? cmd.texto : info ? info->texto : nullptr;
    // A language switch translates the caption from its phrase, never from what it shows: two
    // phrases may read the same in the language left ("Check Out" and "Checkout").
    if (base && *base)
        qv::ui::rememberBase(controle, QStringLiteral("text"), QString::fromUtf8(base), mostrado);
}

QString THOTELJanelaMenuPrincipal::dicaDe(const TComando& cmd) const {
    // Order: the command's hint, then the action's hint, then the action's translated caption
    // without '&'. Example: "&Sair" with no hint gives "Sair".
    if (cmd.dica) return lang(QString::fromUtf8(cmd.dica));
    const qv::shell::TInfoAcao* info =
        cmd.acao ? qv::shell::InfoAcao(QLatin1String(cmd.acao)) : nullptr;
    if (!info) return QString();
    if (info->dica) return lang(QString::fromUtf8(info->dica));
    // A button without caption shows what it does as its hint.
    return info->texto ? lang(QString::fromUtf8(info->texto)).remove(QLatin1Char('&')) : QString();
}

void THOTELJanelaMenuPrincipal::ligaComando(QObject* controle, const TComando& cmd) {
    // A command without an action stays unwired and has no m_acaoDe entry, so AtualizaComandos
    // keeps its control disabled.
    if (!cmd.acao) return;
    const QString acao = QLatin1String(cmd.acao);
    m_acaoDe.insert(QLatin1String(cmd.componente), acao);
    if (auto* item = qobject_cast<QAction*>(controle)) {
        connect(item, &QAction::triggered, this, [this, item, acao](bool marcado) {
            // The handler decides the check mark: the click's own toggle is taken back.
            if (item->isCheckable()) {
                const QSignalBlocker bloqueio(item);
                // Example: clicking an unchecked item checks it and passes true; it is set back to
                // unchecked with its signals blocked, and the handler may then call MarcaItemMenu.
                item->setChecked(!marcado);
            }
            disparaComando(item, acao);
        });
    } else if (auto* botao = qobject_cast<QAbstractButton*>(controle)) {
        connect(botao, &QAbstractButton::clicked, this,
                [this, botao, acao] { disparaComando(botao, acao); });
    }
}

void THOTELJanelaMenuPrincipal::disparaComando(QObject* controle, const QString& acao) {
    // Panels are hidden before any action runs, so a dialog it opens never sits under one.
    escondePaineis();
    Acoes.Executa(acao, controle);
}

QAction* THOTELJanelaMenuPrincipal::Item(const QString& nome) const {
    return m_itens.value(nome);
}

QList<QAction*> THOTELJanelaMenuPrincipal::ItensDaAcao(const QString& acao) const {
    QList<QAction*> itens;
    // A linear scan of m_acaoDe; only names registered as menu items are returned.
    for (auto it = m_acaoDe.cbegin(); it != m_acaoDe.cend(); ++it)
        if (it.value() == acao)
            if (QAction* a = Item(it.key())) itens << a;
    return itens;
}

QWidget* THOTELJanelaMenuPrincipal::Controle(const QString& nome) const {
    // Registered controls first, then any child with that object name.
    if (QWidget* w = m_controles.value(nome)) return w;
    return findChild<QWidget*>(nome);
}

void THOTELJanelaMenuPrincipal::AtualizaComandos() {
    for (QAction* item : std::as_const(m_itens)) aplicaEstadoItem(item);
    for (auto it = m_controles.cbegin(); it != m_controles.cend(); ++it) {
        const QString acao = m_acaoDe.value(it.key());
        // A control is enabled only when not disabled by the table, wired to an action, and that
        // action is available.
        const bool ativo =
            !m_desativadoProjeto.contains(it.key()) && !acao.isEmpty() && Acoes.Disponivel(acao);
        it.value()->setEnabled(ativo);
    }
    // BitBtn15 follows m_atualizaInfApartVisivel, set by the board-refresh offer.
    BitBtn15->setVisible(m_atualizaInfApartVisivel);
    MenuButVisiv();
}

void THOTELJanelaMenuPrincipal::aplicaEstadoItem(QAction* item) {
    const QString nome = item->objectName();
    const QString acao = m_acaoDe.value(nome);
    // Submenus count as available; a missing right disables an item either way.
    const bool disponivel = item->menu() || (!acao.isEmpty() && Acoes.Disponivel(acao));
    item->setEnabled(!m_semDireito.contains(nome) && disponivel);
}

bool THOTELJanelaMenuPrincipal::Direito(const QString& item) const {
    // A recorded missing right answers false. An unknown name answers true, and so does a hidden
    // or unavailable item, whose enabled state says nothing about rights.
    if (m_semDireito.contains(item)) return false;
    const QAction* a = m_itens.value(item);
    if (!a) return true;
    // A visible item whose command is available is enabled exactly while the user holds the right
    // (Qt disables hidden items, and items without their command stay disabled).
    const QString acao = m_acaoDe.value(item);
    if (a->isVisible() && (a->menu() || (!acao.isEmpty() && Acoes.Disponivel(acao))))
        return a->isEnabled();
    return true;
}

void THOTELJanelaMenuPrincipal::AplicaDireito(const QString& item, bool temDireito) {
    // Exit and Log Off, with the menus that hold them, stay reachable whatever the profile.
    static const QSet<QString> sempre{QStringLiteral("Cadastros"), QStringLiteral("Sair1"),
                                      QStringLiteral("Seguranca"), QStringLiteral("EfetLogoff")};
    // These four names ignore a denial, so the user can always reach Exit and Log Off.
    if (sempre.contains(item)) temDireito = true;
    QAction* a = m_itens.value(item);
    if (temDireito) {
        m_semDireito.remove(item);
        // Only items this method hid are shown again; items hidden by the table were never
        // visible, so they never enter m_ocultoPorDireito and stay hidden.
        if (a && m_ocultoPorDireito.remove(item)) a->setVisible(true);
    } else {
        m_semDireito.insert(item);
        if (a && a->isVisible()) {
            a->setVisible(false);
            m_ocultoPorDireito.insert(item);
        }
    }
    if (a) aplicaEstadoItem(a);
}

void THOTELJanelaMenuPrincipal::MarcaItemMenu(QAction* item) {
    if (!item) return;
    const QVariant grupo = item->property("qvGrupo");
    // Others of the same group are unchecked first; an item without a group is simply checked.
    if (grupo.isValid())
        for (QAction* outro : std::as_const(m_itens))
            if (outro != item && outro->property("qvGrupo") == grupo) outro->setChecked(false);
    item->setChecked(true);
}
