// The main window's frame: first show, timers, close-now path, session end, local commands,
// floating button panels and screen fitting.
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QSessionManager>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolTip>
#include <QWindowStateChangeEvent>
#include <optional>
#include <stdexcept>
#include <utility>

#include "platform/dialogs/DialogHost.h"
#include "platform/system/Paths.h"
#include "shell/Principal.h"
#include "shell/Shutdown.h"
#include "shell/TComponentes.h"
#include "shell/TDM.h"
#include "shell/main_window/AjustaGrid.h"
#include "ui/Traduz.h"
#include "ui/Translate.h"
#include "ui/WindowProbe.h"

using qv::ui::lang;

namespace {

QString tituloEntreAspas() {
    return QLatin1Char('\'') + lang(QGuiApplication::applicationDisplayName()) + QLatin1Char('\'');
}

// The window the screen fitting was designed for.
constexpr double kLarguraProjeto = 790.0;
constexpr double kAlturaProjeto = 538.0;
constexpr int kLarguraMinimaEscala = 799;
// How long the word of an exit backup that failed after the close's time stays up.
constexpr int kSegundosAvisoBackup = 30;

// The first-activity hook, while it waits: mouse over the main window, keys, the menu.
class PrimeiraAtividade : public QObject {
public:
    explicit PrimeiraAtividade(THOTELJanelaMenuPrincipal* janela)
        : QObject(janela), m_janela(janela) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type tipo = event->type();
        if (tipo == QEvent::MouseMove || tipo == QEvent::KeyPress || tipo == QEvent::Enter) {
            auto* w = qobject_cast<QWidget*>(watched);
            if (w && w->window() == m_janela) m_janela->IniciaAlertas();
        }
        return false;
    }

private:
    THOTELJanelaMenuPrincipal* m_janela;
};

}  // namespace

// ---------------------------------------------------------------- first show

void THOTELJanelaMenuPrincipal::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (m_mostrado) return;
    m_mostrado = true;
    FormShow();
}

void THOTELJanelaMenuPrincipal::FormShow() {
    TComponentes& c = Componentes();
    // The texts of the data module, the operations form and this window.
    c.CapturaTextosPrincipal(this);
    if (c.MaquinaID.isEmpty()) c.MaquinaID = c.GetVolSN(QString(c.GetWindowsDrive()));
    leOpcoesJanela();

    // The start-up configuration (formats, login and rights, help), which ends by building the
    // room board; without it, the board is built here.
    if (hasDM() && DM().IBD.connected()) {
        if (DM().InicialConfigHook)
            DM().InicialConfigHook();
        else
            DM().FechaAbre(DM().QryTBRecep);
    }

    c.AtualizaBotoesLangPrincipal();
    if (c.ConfigInt(QStringLiteral("ModelIcon")) != 0)
        Acoes.Executa(QStringLiteral("CarregaLegenda"), this);
    else
        c.BmpOrGif(Imag5, c.GetStoredItem(QStringLiteral("Imag5")));

    c.SetAvisaRede(true);
    TimerFecharAgora->start();

    if (c.ConfigInt(QStringLiteral("RoomIconSize")) == 1) {
        MarcaItemMenu(Grande);
        Acoes.Executa(QStringLiteral("CreateAptsRepos"), this);
    }
    Acoes.Executa(QStringLiteral("CarregaCoresMapa"), this);
    carregaLogo();

    QToolTip::setFont(BitBtn1->font());
    RedimensionarTelas->setChecked(c.ConfigInt(QStringLiteral("ResizeForms")) == 0);
    QFont menus = MainMenu->font();
    menus.setPointSize(10);
    MainMenu->setFont(menus);
    MainPopupMenu->setFont(menus);
    ajustaTela();

    LigaDesligaBotoes(false);
    LigaDesligaBotoes(true);

    // The first activity while this window is active starts the alerts. A filter of its own:
    // this window's filter, seeing every object's events, would run its clicks twice.
    if (!CAlertas && !m_primeiraAtividade) {
        m_primeiraAtividade = new PrimeiraAtividade(this);
        qApp->installEventFilter(m_primeiraAtividade);
    }
}

void THOTELJanelaMenuPrincipal::leOpcoesJanela() {
    TComponentes& c = Componentes();
    switch (c.ConfigInt(QStringLiteral("ModelIcon"))) {
        case 0:
            MarcaItemMenu(Classico);
            break;
        case 1:
            MarcaItemMenu(NovoModelo);
            break;
        case 2:
            MarcaItemMenu(Personalizado);
            Acoes.Executa(QStringLiteral("LoadDoorsImagesIcons"), this);
            break;
        default:
            break;  // Classico stays as designed
    }
    const int buscaHosp = c.ConfigInt(QStringLiteral("SearchHosp"));
    if (buscaHosp == 0) MarcaItemMenu(BuscHospPadrao);
    if (buscaHosp == 1) MarcaItemMenu(BuscHospSimpl);
    const int buscaFech = c.ConfigInt(QStringLiteral("SearchFech"));
    if (buscaFech == 0) MarcaItemMenu(BuscFechPadrao);
    if (buscaFech == 1) MarcaItemMenu(BuscFechSimpl);
    AlertarAtualizacaoInternet->setChecked(c.ConfigBool(QStringLiteral("AlertProgUpdate")));
    AlertarControleDeEstoque->setChecked(c.ConfigBool(QStringLiteral("AlertStock")));
}

void THOTELJanelaMenuPrincipal::carregaLogo() {
    TComponentes& c = Componentes();
    const QString logo = c.ConfigText(QStringLiteral("Logo"));
    if (logo.isEmpty())
        c.BmpOrGif(ImageLogo, 66);
    else if (QFileInfo::exists(logo))
        c.ImageAssignFile(ImageLogo, logo);
    // A logo that is gone leaves the picture as it was.
}

// ---------------------------------------------------------------- alerts and progress

void THOTELJanelaMenuPrincipal::IniciaAlertas() {
    if (CAlertas) return;
    CAlertas = qv::ui::mainWindowActive();
    if (!CAlertas) return;
    if (m_primeiraAtividade) {
        qApp->removeEventFilter(m_primeiraAtividade);
        m_primeiraAtividade->deleteLater();  // it may be the caller
        m_primeiraAtividade = nullptr;
    }
    if (!FecharAgora) Acoes.Executa(QStringLiteral("Alertas"), this);
}

void THOTELJanelaMenuPrincipal::MostraProgresso(int percent) {
    StatusBarProgress->setValue(std::clamp(percent, 0, 100));
    StatusBarProgress->setVisible(percent > 0);
}

// ---------------------------------------------------------------- timers and the close-now path

bool THOTELJanelaMenuPrincipal::RecebendoRede() const {
    return hasComponentes() && Componentes().ThreadRecebe();
}

void THOTELJanelaMenuPrincipal::TimerInfApartTimer() {
    if (RecebendoRede()) return;  // the next tick tries again
    // A window open over the board: only the refresh button shows; the user refreshes later.
    if (qv::ui::otherWindowsOpen() > 0)
        SetAtualizaInfApartVisivel(true);
    else
        Acoes.Executa(QStringLiteral("AtualizaInfApart"), TimerInfApart);
    TimerInfApart->stop();
}

void THOTELJanelaMenuPrincipal::TimerFecharAgoraTimer() {
    if (FecharAgora && !RecebendoRede()) close();
}

void THOTELJanelaMenuPrincipal::MsgFecharAgora() {
    FecharAgora = true;
    close();
}

void THOTELJanelaMenuPrincipal::ComandoLocal(const QString& comando) {
    const QString c = comando.trimmed();
    if (c == QLatin1String("show")) {
        TrazParaFrente();
    } else if (c == QLatin1String("close")) {
        MsgFecharAgora();
    } else if (c == QLatin1String("close others")) {
        TComponentes& comp = Componentes();
        if (comp.AvisaRede()) comp.EnviaRedeMSG(QString(), QStringLiteral("FecharAgora"));
    }
}

void THOTELJanelaMenuPrincipal::TrazParaFrente() {
    // Nothing before the first show (the start is still running) or once closing.
    if (!m_mostrado || FecharAgora) return;
    if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
    raise();
    activateWindow();
    // A window open over this one stays in front of it.
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != this) {
        modal->raise();
        modal->activateWindow();
    }
}

void THOTELJanelaMenuPrincipal::CommitDataRequest(QSessionManager& manager) {
    if (!manager.allowsInteraction()) {
        MsgFecharAgora();
        return;
    }
    const bool fecha = QueryEndSession();
    manager.release();
    if (!fecha) manager.cancel();
}

bool THOTELJanelaMenuPrincipal::QueryEndSession() {
    // No is the focused button; the countdown running out lets the session end, so that a
    // program nobody answers does not hold the session up.
    qv::dlg::MessageRequest pergunta;
    pergunta.objectName = QStringLiteral("QueryEndSession");
    pergunta.caption = lang(QStringLiteral("Confirme:"));
    pergunta.text = lang(QStringLiteral("Deseja fechar o programa ")) + tituloEntreAspas() +
                    lang(QStringLiteral("?"));
    pergunta.icon = qv::dlg::Icon::Question;
    pergunta.buttons = MessageButtons(mbYesNo, [](const QString& t) { return lang(t); });
    pergunta.defaultResult = mrNo;
    pergunta.escapeResult = mrNo;
    pergunta.countdownSeconds = 20;
    pergunta.countdownResult = mrYes;
    pergunta.countdownLine = [](int n) {
        return lang(QStringLiteral("Esta mensagem se fechará automaticamente em ")) +
               QString::number(n) + lang(QStringLiteral(" segundo(s)."));
    };
    if (qv::dlg::host().message(pergunta) == mrNo) return false;
    MsgFecharAgora();
    return true;
}

void THOTELJanelaMenuPrincipal::EndSession() {
    // With a record window or a message open the end is refused, so that no open work is lost.
    if (qv::ui::onlyPermanentForms()) MsgFecharAgora();
}

void THOTELJanelaMenuPrincipal::Termina() {
    if (m_fechando || m_terminando) return;
    m_terminando = true;
    FecharAgora = true;
    qv::shell::TimerClose().inicia(qv::shell::IntervalosEncerramento().closeMs);
    qv::shell::TerminaDialogos();
}

void THOTELJanelaMenuPrincipal::closeEvent(QCloseEvent* event) {
    if (m_fechando) {
        event->accept();
        return;
    }
    escondePaineis();
    TComponentes& c = Componentes();
    if (hasDM() && DM().IBD.connected() && !FecharAgora) {
        if (MessageDlgTraduz(lang(QStringLiteral("Deseja realmente sair do programa ")) +
                                 tituloEntreAspas() + lang(QStringLiteral("?")),
                             mtConfirmation, mbYesNo) != mrYes) {
            event->ignore();
            return;
        }
        // The backup is offered only while its action is enabled; the action passes its own gate.
        if (Acoes.Disponivel(QStringLiteral("MenuUtilBackUp")) &&
            MessageDlgTraduz(
                lang(QStringLiteral(
                    "Deseja fazer uma cópia de segurança do banco de dados do programa ")) +
                    tituloEntreAspas() + lang(QStringLiteral("?")),
                mtConfirmation, mbYesNo) == mrYes)
            Acoes.Executa(QStringLiteral("MenuUtilBackUp"), this);
        c.ResgataCarregaLangListas(true);
        if (c.LangNaoGravado &&
            MessageDlgTraduz(lang(QStringLiteral("Deseja gravar as configurações de idioma?")),
                             mtConfirmation, mbYesNo) == mrYes)
            c.BtnLangGravarClick();
    }
    FecharAgora = true;
    m_fechando = true;
    event->accept();
    encerra();
}

namespace {
void encerraProcesso(THOTELJanelaMenuPrincipal& janela);
}  // namespace

void THOTELJanelaMenuPrincipal::encerra() {
    TComponentes& c = Componentes();
    const qv::shell::TIntervalosEncerramento prazos = qv::shell::IntervalosEncerramento();
    TimerInfApart->stop();
    TimerFecharAgora->stop();
    // From here a hung step (a dialog left open, a lock) cannot keep the process alive.
    qv::shell::TimerClose().inicia(prazos.closeMs);

    // The poll and every worker stop and are joined before any database work.
    c.SetAvisaRede(false);
    try {
        c.ParaRede();
    } catch (const std::exception& e) {
        qWarning("Stopping the workers: %s", e.what());
    }

    if (hasDM() && DM().IBD.connected()) {
        TDM& dm = DM();
        const QString estacao = c.MaquinaID.isEmpty() ? qv::sys::stationId() : c.MaquinaID;
        dm.ProcessaSQL(dm.StrucSQL,
                       QStringLiteral("DELETE FROM REDEMSG WHERE Slot = ? OR Slot = ''"), true,
                       {estacao});
        // The last workstation drops the in-memory tables.
        if (c.GetDBConnectionsCount() == 1)
            for (const char* tabela : {"OCUPADO", "RESERVADO", "MAPCHART"})
                dm.ProcessaSQL(dm.StrucSQL,
                               QStringLiteral("DROP TABLE IF EXISTS mem.") + QLatin1String(tabela),
                               true);
    }

    try {
        c.FechaBD();  // also removes this workstation from REDEUSERS
        Acoes.Executa(QStringLiteral("ScrollAptsFreeAll"), this);
    } catch (const std::exception& e) {
        qWarning("Closing the database: %s", e.what());
        if (hasDM()) DM().IBD.close();
    }

    // The automatic backup, after the database is closed; a watchdog waits for its archive. Its
    // progress window and its word are in the user's language: the close's hold on the
    // translations is lifted for them.
    const bool fecharAgora = std::exchange(FecharAgora, false);
    bool copiou = true;
    std::optional<qv::shell::TBackupEmCurso> escrevendo;
    escrevendo.emplace();
    try {
        copiou = c.SaveBackUp();
    } catch (const std::exception& e) {
        qWarning("Automatic backup: %s", e.what());
    }
    // A failed backup is told before the end; TimerClose still ends the process on time. When the
    // close's time ran out while the backup wrote, the watchdog waits for this word, which then
    // closes itself after a while.
    const bool tarde = !copiou && qv::shell::TimerClose().aguardandoBackup();
    if (!tarde) escrevendo.reset();
    if (!copiou) {
        try {
            MessageDlgTraduz(c.SaveBackUpMensagem(), mtInformation, mbOKOnly,
                             tarde ? kSegundosAvisoBackup : 0);
        } catch (const std::exception& e) {
            qWarning("Automatic backup: %s", e.what());
        }
    }
    escrevendo.reset();
    FecharAgora = fecharAgora;
    encerraProcesso(*this);
}

namespace {

// The final step of the close; in tests the window's hook stands for the end of the process.
void encerraProcesso(THOTELJanelaMenuPrincipal& janela) {
    qv::shell::TimerClose().para();
    qv::shell::TWatchdog& terminate = qv::shell::TimerTerminate();
    terminate.inicia(qv::shell::IntervalosEncerramento().terminateMs);
    if (janela.EncerraProcessoHook) {
        try {
            janela.EncerraProcessoHook();
        } catch (...) {
            terminate.para();
            throw;
        }
        terminate.para();
        return;
    }
    // Nothing else is torn down: the settings are synced and the process ends here.
    qv::shell::TerminaProcesso(0);
}

}  // namespace

// ---------------------------------------------------------------- floating button panels

void THOTELJanelaMenuPrincipal::CriarMenuButton(QPushButton* Botao, QFrame* Painel, int Itens,
                                                const QString& Posicao) {
    if (Componentes().SkinData.active) return;
    // Every button of the panel takes the height and font of BitBtn1.
    const int altura = BitBtn1->height() > 0 ? BitBtn1->height() : BitBtn1->sizeHint().height();
    int botoes = 0;
    for (QPushButton* b : Painel->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly)) {
        b->setFixedHeight(altura);
        b->setFont(BitBtn1->font());
        ++botoes;
    }
    const QRect dono(Botao->mapTo(this, QPoint(0, 0)), Botao->size());
    const int largura = std::max(dono.width() + 20, Painel->sizeHint().width());
    const int alto = std::max(Itens, botoes) * altura + 2;
    QRect lugar(dono.left() - 16, 0, largura, alto);
    if (Posicao == QLatin1String("Up"))
        lugar.moveBottom(dono.top() - 1);
    else if (Posicao == QLatin1String("Down"))
        lugar.moveTop(dono.bottom() + 1);
    else if (Posicao == QLatin1String("Right"))
        lugar.moveTopLeft(QPoint(dono.right() + 1, dono.top()));
    else  // "Left"
        lugar.moveTopLeft(QPoint(dono.left() - largura - 1, dono.top()));
    // Kept inside the window.
    lugar.moveLeft(std::clamp(lugar.left(), 0, std::max(0, width() - lugar.width())));
    lugar.moveTop(std::clamp(lugar.top(), 0, std::max(0, height() - lugar.height())));
    Painel->setGeometry(lugar);
    Painel->show();
    Painel->raise();
    m_mostrandoPainel = true;
    Botao->setFocus();
    m_mostrandoPainel = false;
}

void THOTELJanelaMenuPrincipal::escondePaineis() {
    for (QFrame* painel : {PanelQuartos, PanelLigacoes, PanelMov})
        if (painel) painel->hide();
}

QFrame* THOTELJanelaMenuPrincipal::painelDe(QObject* dono) const {
    if (dono == BitBtn2) return PanelQuartos;
    if (dono == BitBtn7) return PanelLigacoes;
    if (dono == BitBtn16 || dono == BitBtn3) return PanelMov;
    return nullptr;
}

void THOTELJanelaMenuPrincipal::mostraPainelDe(QPushButton* dono) {
    if (dono == BitBtn2)
        CriarMenuButton(BitBtn2, PanelQuartos, 2, QStringLiteral("Down"));
    else if (dono == BitBtn7)
        CriarMenuButton(BitBtn7, PanelLigacoes, 4, QStringLiteral("Up"));
    else if (dono == BitBtn16 || dono == BitBtn3) {
        PainelMovOcup = dono == BitBtn3;
        CriarMenuButton(dono, PanelMov, 3, QStringLiteral("Down"));
    }
}

bool THOTELJanelaMenuPrincipal::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type tipo = event->type();
    QFrame* painel = painelDe(watched);
    if (painel) {
        auto* dono = static_cast<QPushButton*>(watched);
        if (tipo == QEvent::FocusIn && !m_mostrandoPainel && dono->isEnabled()) {
            mostraPainelDe(dono);
        } else if (tipo == QEvent::MouseMove && dono->isEnabled() && !m_mostrandoPainel) {
            const bool outroDono = painel == PanelMov && PainelMovOcup != (dono == BitBtn3);
            if (painel->isHidden() || outroDono) mostraPainelDe(dono);
        } else if (tipo == QEvent::FocusOut) {
            QWidget* foco = QApplication::focusWidget();
            if (!foco || !painel->isAncestorOf(foco)) painel->hide();
        }
    } else if (auto* botao = qobject_cast<QPushButton*>(watched);
               botao && botao->parentWidget() &&
               (botao->parentWidget() == PanelQuartos || botao->parentWidget() == PanelLigacoes ||
                botao->parentWidget() == PanelMov)) {
        QWidget* seu = botao->parentWidget();
        if (tipo == QEvent::Enter && botao->isEnabled()) {
            botao->setFocus();
        } else if (tipo == QEvent::FocusOut) {
            QWidget* foco = QApplication::focusWidget();
            const bool dono = foco && painelDe(foco) == seu;
            if (!foco || (!seu->isAncestorOf(foco) && !dono)) seu->hide();
        }
    } else if (tipo == QEvent::MouseButtonPress &&
               (watched == PanelQuadTop || watched == PanelQuadDown || watched == Quartos ||
                watched == Mapa || watched == Graficos)) {
        escondePaineis();  // PanelQuadTopEnter
    } else if (tipo == QEvent::LayoutDirectionChange && watched == PanelQuadDown) {
        escondePaineis();  // placed beside their buttons in the old direction
    } else if (tipo == QEvent::LayoutRequest && MainMenu &&
               watched == MainMenu->cornerWidget(Qt::TopRightCorner)) {
        // The menu bar places its corner only when it is resized: a caption button whose text
        // changed (another language) would keep the old width.
        QResizeEvent mesmo(MainMenu->size(), MainMenu->size());
        QCoreApplication::sendEvent(MainMenu, &mesmo);
    } else if (watched == ImageLogo && tipo == QEvent::MouseButtonRelease) {
        ImageLogoClick();
    } else if ((watched == StatusBar || watched == StatusBarDicas) &&
               tipo == QEvent::MouseButtonRelease) {
        // Only on purpose: a click meant for anything else never carries both keys.
        const auto* clique = static_cast<QMouseEvent*>(event);
        const Qt::KeyboardModifiers teclas = Qt::ControlModifier | Qt::ShiftModifier;
        if (clique->button() == Qt::LeftButton && (clique->modifiers() & teclas) == teclas) {
            StatusBar1Click();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void THOTELJanelaMenuPrincipal::StatusBar1Click() {
    // The way to try the error handler and its report on a running program.
    Componentes().Comando([] { throw std::runtime_error("some test"); });
}

void THOTELJanelaMenuPrincipal::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Control) {
        QWidget* foco = QApplication::focusWidget();
        if (foco == BitBtn2 && PanelQuartos->isVisible()) {
            BtnEstoque->setFocus();
            return;
        }
        if (foco == BitBtn7 && PanelLigacoes->isVisible()) {
            BtnAdiantamentos->setFocus();
            return;
        }
        if (foco && (foco->parentWidget() == PanelQuartos || foco->parentWidget() == PanelMov)) {
            BitBtn2->setFocus();
            return;
        }
        if (foco && foco->parentWidget() == PanelLigacoes) {
            BitBtn7->setFocus();
            return;
        }
    }
    QMainWindow::keyPressEvent(event);
}

// ---------------------------------------------------------------- window states and fitting

void THOTELJanelaMenuPrincipal::changeEvent(QEvent* event) {
    if (event->type() == QEvent::WindowStateChange) {
        const auto* mudanca = static_cast<QWindowStateChangeEvent*>(event);
        const Qt::WindowStates antes = mudanca->oldState();
        const Qt::WindowStates agora = windowState();
        if (agora & Qt::WindowMinimized) {
            escondePaineis();
        } else if ((agora & Qt::WindowMaximized) ||
                   (antes & (Qt::WindowMaximized | Qt::WindowMinimized))) {
            // A maximise or a restore: the next fitting sets the menu fonts again.
            AjustaTela = true;
            if (auto* grade = findChild<QTableView*>(QStringLiteral("ChartGridBH"))) {
                grade->verticalHeader()->setDefaultSectionSize(16);
                if (grade->model() && grade->model()->columnCount() > 1)
                    grade->setColumnWidth(1, 70);
            }
        }
    }
    QMainWindow::changeEvent(event);
}

void THOTELJanelaMenuPrincipal::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    escondePaineis();
    ajustaTela();
    Acoes.Executa(QStringLiteral("FormResize"), this);
}

void THOTELJanelaMenuPrincipal::ajustaTela() {
    if (m_ajustando || !RedimensionarTelas || !RedimensionarTelas->isChecked() || !m_mostrado)
        return;
    m_ajustando = true;
    const int alturaCliente = height() - (MainMenu ? MainMenu->height() : 0);
    ResizeKitExitResize(alturaCliente / kAlturaProjeto, width() / kLarguraProjeto);
    m_ajustando = false;
}

void THOTELJanelaMenuPrincipal::ResizeKitExitResize(double Y, double X) {
    AppYScale = Y;
    AppXScale = X;
    if (QWidget* mapa = findChild<QWidget*>(QStringLiteral("MapaGrid")))
        AjustaGridScala(mapa, 2, Y, X, false);
    if (AjustaTela) {
        QFont barra = MainMenu->font();
        barra.setPointSize(BitBtn1->height() < 26 ? 10 : 12);
        MainMenu->setFont(barra);
        QFont menu = MainPopupMenu->font();
        menu.setPointSize(10);
        MainPopupMenu->setFont(menu);
        for (QMenu* m : MainMenu->findChildren<QMenu*>()) m->setFont(menu);
        QToolTip::setFont(BitBtn1->font());
    }
}

void THOTELJanelaMenuPrincipal::AjustaGridScala(QWidget* Sender, int Index, double Y, double X,
                                                bool AjustaLinhas) {
    if (width() < kLarguraMinimaEscala) return;
    qv::shell::EscalaGrade(Sender, Index, Y, X, AjustaLinhas);
}
