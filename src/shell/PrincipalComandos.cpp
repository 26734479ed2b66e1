// The main window's operations around commands: switching the buttons, the rights on the
// buttons, and the handlers behind commands.
#include <QAction>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

#include "shell/Principal.h"
#include "shell/TComponentes.h"
#include "shell/TDM.h"
#include "ui/Traduz.h"
#include "ui/Translate.h"
#include "ui/WindowProbe.h"

using qv::ui::lang;

namespace {

// Switches the buttons back on however the operation ends.
class BotoesDesligados {
public:
    // Disables the main buttons the moment the guard is built, so a handler that declares one runs
    // with the page control and the listed buttons switched off.
    explicit BotoesDesligados(THOTELJanelaMenuPrincipal& janela) : m_janela(janela) {
        m_janela.LigaDesligaBotoes(false);
    }
    // Runs at scope exit, also when an exception unwinds the handler, and goes back through
    // MenuButVisiv, so each button takes its right again rather than simply being enabled.
    ~BotoesDesligados() { m_janela.LigaDesligaBotoes(true); }
    // A copy would call LigaDesligaBotoes(true) a second time when it was destroyed.
    BotoesDesligados(const BotoesDesligados&) = delete;
    BotoesDesligados& operator=(const BotoesDesligados&) = delete;

private:
    THOTELJanelaMenuPrincipal& m_janela;
};

}  // namespace

// ---------------------------------------------------------------- buttons and rights

void THOTELJanelaMenuPrincipal::LigaDesligaBotoes(bool Ativar) {
    // While the logo is showing, the room board page is brought back first, which also disables
    // BitBtn27.
    if (Notebook->isHidden()) BtnUHSClick();
    Notebook->setEnabled(Ativar);
    if (Ativar) {
        MenuButVisiv();
        return;
    }
    // Only the buttons named in this list are disabled, and names Controle does not find are
    // skipped. Switching back on never enables them directly, so a button the user holds no right
    // to stays off.
    for (const char* nome : qv::shell::BotoesDesligados())
        if (QWidget* botao = Controle(QLatin1String(nome))) botao->setEnabled(false);
}

void THOTELJanelaMenuPrincipal::MenuButVisiv() {
    if (QAction* certificado = Item(QStringLiteral("InstalarCertDig")))
        certificado->setVisible(Componentes().IsSuperOS());
    // Each copy's controle is enabled only when every main-menu item in itens is granted. For
    // example, with items {"A","B"}, a right on A but not on B leaves it disabled. A control with
    // no command of its own skips the availability check.
    for (const qv::shell::TCopiaDireito& copia : qv::shell::TabelaDireitos()) {
        const QString nome = QLatin1String(copia.controle);
        bool ativo = true;
        for (const char* item : copia.itens) ativo = ativo && Direito(QLatin1String(item));
        const QString acao = m_acaoDe.value(nome);
        if (!acao.isEmpty()) ativo = ativo && Acoes.Disponivel(acao);
        // A name found among the pop-up items is set there; the buttons are looked up only when no
        // such item exists.
        if (QAction* popup = Item(nome))
            popup->setEnabled(ativo);
        else if (QWidget* controle = Controle(nome))
            controle->setEnabled(ativo);
    }
    // The map and chart buttons follow the page shown too.
    if (MapaPage) aplicaPagina();
}

void THOTELJanelaMenuPrincipal::DesligaSecurityMenu() {
    // Only this workstation's copy of the logoff mode goes: the database opened next brings its
    // own mode and users, and the one left keeps its.
    Componentes().RegIniCtrl.writeString(QStringLiteral("Config"), QStringLiteral("IncPass"),
                                         QString());
    // The action CorreioUser hidden: every item bound to it.
    for (QAction* a : ItensDaAcao(QStringLiteral("CorreioUser"))) a->setVisible(false);
    // The user-administration items are hidden only when formCount() is at least 4; below that
    // they keep their visibility.
    if (qv::ui::formCount() >= 4)
        for (const char* nome : {"CadUsers", "TrocSenha", "LogUsuarios", "EfetLogoff"})
            if (QAction* a = Item(QLatin1String(nome))) a->setVisible(false);
}

void THOTELJanelaMenuPrincipal::MostraPaginaQuartos() {
    BtnUHSClick();
}

void THOTELJanelaMenuPrincipal::BtnUHSClick() {
    // The room page is made current before the page control is shown, so the logo is never
    // replaced by another page.
    Notebook->setCurrentWidget(Quartos);
    Notebook->setVisible(true);
    // BitBtn27 stays disabled while the board shows; BitBtn28Click enables it again when it hides
    // the board.
    BitBtn27->setEnabled(false);
}

bool THOTELJanelaMenuPrincipal::AtualizaInfApartVisivel() const {
    return m_atualizaInfApartVisivel;
}

void THOTELJanelaMenuPrincipal::SetAtualizaInfApartVisivel(bool visivel) {
    m_atualizaInfApartVisivel = visivel;
    // The flag and BitBtn15's visibility change together, so AtualizaInfApartVisivel always
    // matches the button.
    BitBtn15->setVisible(visivel);
}

// ---------------------------------------------------------------- handlers behind commands

void THOTELJanelaMenuPrincipal::BitBtn20Click() {
    TComponentes& c = Componentes();
    TDM& dm = DM();
    // The buttons come back on only after TBHosp is closed, because the guard is destroyed after
    // the last statement. On an exception TBHosp stays open, but the buttons are still restored.
    const BotoesDesligados desligados(*this);
    dm.TBHosp.open();
    if (!dm.TBHosp.isEmpty()) {
        // With clients registered, the cases are: no current room record gives MsgTBRecep, a room
        // whose APA_SITUACAO is LIVRE gives MsgNotOcup, and an occupied room gets the
        // billing-or-payment choice.
        if (!dm.MQryTBRecep.active() || dm.MQryTBRecep.isEmpty()) {
            Acoes.Executa(QStringLiteral("MsgTBRecep"));
        } else if (dm.MQryTBRecep.fieldByName(QStringLiteral("APA_SITUACAO")).asString() ==
                   QLatin1String("LIVRE")) {
            c.MsgNotOcup();
        } else {
            GroupBoxArgs opcoes;
            opcoes.key = QStringLiteral("SelCobrPagOPC");
            // A cancelled dialog runs nothing. GBDItem1 == 1 picks EmitCobr, and any other value
            // picks EmitPag.
            if (c.GroupBoxDialog(opcoes))
                Acoes.Executa(c.GBDItem1 == 1 ? QStringLiteral("EmitCobr")
                                              : QStringLiteral("EmitPag"));
        }
    } else if (Direito(QStringLiteral("Hospede1"))) {
        if (MessageDlgTraduz(
                lang(QStringLiteral(
                    "É necessário cadastrar clientes antes de começar a controlar pagamentos! "
                    "Deseja cadastrar clientes agora?")),
                mtConfirmation, mbYesNo) == mrYes)
            Acoes.Executa(QStringLiteral("Hospedes"));
    } else {
        c.MsgNotList();
    }
    dm.TBHosp.close();
}

void THOTELJanelaMenuPrincipal::BitBtn28Click(QObject* Sender) {
    // Another caller (the refresh button) only brings the board back.
    if (Sender != BitBtn28 && Sender != Item(QStringLiteral("Logotipo"))) {
        Notebook->setVisible(true);
        return;
    }
    TComponentes& c = Componentes();
    // The gate may refuse the user, and this phrase is the access text passed to it along with the
    // item name.
    if (!c.PassaGate(
            QStringLiteral("Logotipo"),
            QStringLiteral("Acessou o ítem \"Logotipo\" no menu \"Configurações\" o usuário: ")))
        return;
    // With the board visible, the first click hides it to show the logo and enables BitBtn27 as
    // the way back; only a click while the logo shows picks a picture.
    if (!Notebook->isHidden()) {
        Notebook->setVisible(false);
        MenuButVisiv();
        BitBtn27->setEnabled(true);
        return;
    }
    // The logo is showing: the user picks another picture, kept for the next starts.
    const QString escolhido = c.FotoClick(nullptr, ImageLogo, c.AbrirFotoDialog, false);
    // A cancelled pick (empty) or a path that no longer exists leaves the stored logo alone.
    // Otherwise the absolute path is stored, and carregaLogo reads it at the next show.
    if (!escolhido.isEmpty() && QFileInfo::exists(escolhido))
        c.RegIniCtrl.writeString(QStringLiteral("Config"), QStringLiteral("Logo"),
                                 QFileInfo(escolhido).absoluteFilePath());
}

void THOTELJanelaMenuPrincipal::ImageLogoClick() {
    // Unlike BitBtn28Click, there is no gate and the picked file is not written to the settings,
    // so the picture lasts only for this run.
    if (!Notebook->isHidden()) return;
    TComponentes& c = Componentes();
    c.FotoClick(nullptr, ImageLogo, c.AbrirFotoDialog, false);
}

void THOTELJanelaMenuPrincipal::SimboloMonetarioClick() {
    TComponentes& c = Componentes();
    if (!c.PassaGate(
            QStringLiteral("SimboloMonetario"),
            QStringLiteral(
                "Acessou o ítem \"Símbolo Monetário\" no menu \"Configurações\" o usuário: ")))
        return;
    // true selects the currency symbol; FormatoDataClick passes false for the date format.
    c.CoinSimbolDateFormatWin(true);
}

void THOTELJanelaMenuPrincipal::FormatoDataClick() {
    TComponentes& c = Componentes();
    if (!c.PassaGate(
            QStringLiteral("FormatoData"),
            QStringLiteral(
                "Acessou o ítem \"Formato de Data\" no menu \"Configurações\" o usuário: ")))
        return;
    c.CoinSimbolDateFormatWin(false);
}

void THOTELJanelaMenuPrincipal::AlertarAtualizacaoInternetClick(QObject* Sender) {
    auto* item = qobject_cast<QAction*>(Sender);
    // Any sender other than the two alert items is ignored, which also covers a null cast.
    if (item != AlertarAtualizacaoInternet && item != AlertarControleDeEstoque) return;
    TComponentes& c = Componentes();
    if (!c.PassaGate(QStringLiteral("MonitoramentoSistema"),
                     QStringLiteral("Acessou o ítem \"Monitoramento do Sistema\" no menu "
                                    "\"Configurações\" o usuário: ")))
        return;
    // The check is flipped here, and its new state is stored under AlertProgUpdate or AlertStock,
    // which leOpcoesJanela reads back.
    item->setChecked(!item->isChecked());
    c.WriteSetting(QStringLiteral("Config"),
                   item == AlertarAtualizacaoInternet ? QStringLiteral("AlertProgUpdate")
                                                      : QStringLiteral("AlertStock"),
                   item->isChecked());
}

void THOTELJanelaMenuPrincipal::RedimensionarTelasClick() {
    // A maximised window is restored before the toggle and maximised again after it, so the
    // fitting sees the size change.
    const bool restaurada = width() >= 799 && isMaximized();
    if (restaurada) showNormal();
    RedimensionarTelas->setChecked(!RedimensionarTelas->isChecked());
    // The stored value is inverted: checked writes "0", which FormShow reads back as checked
    // (ResizeForms == 0).
    Componentes().RegIniCtrl.writeString(
        QStringLiteral("Config"), QStringLiteral("ResizeForms"),
        RedimensionarTelas->isChecked() ? QStringLiteral("0") : QStringLiteral("1"));
    if (restaurada) showMaximized();
    // Turning the fitting off leaves the current scale factors as they are.
    if (RedimensionarTelas->isChecked()) ajustaTela();
}

void THOTELJanelaMenuPrincipal::CaptButLangClick() {
    TComponentes& c = Componentes();
    if (!c.PassaGate(
            QStringLiteral("Idioma"),
            QStringLiteral("Acessou o ítem \"Idioma\" no menu \"Utilitários\" o usuário: ")))
        return;
    c.SelecionaLang();
}

void THOTELJanelaMenuPrincipal::CaptButRestClick() {
    // Restoring the language passes no gate, unlike CaptButLangClick.
    Componentes().BtnLangRestaurarClick();
}

void THOTELJanelaMenuPrincipal::DisponibilidadeClick() {
    Acoes.Executa(QStringLiteral("Disponibilidade"), this);
}

void THOTELJanelaMenuPrincipal::RelatoriosDaHospedagemClick() {
    Acoes.Executa(QStringLiteral("MenuRelatGeralRecepOPC"), this);
}

void THOTELJanelaMenuPrincipal::EmissaoDeCobrancasClick() {
    // Runs EmitCobr directly, without the client and room checks of BitBtn20Click.
    Acoes.Executa(QStringLiteral("EmitCobr"), this);
}

void THOTELJanelaMenuPrincipal::BtnProdutosClick() {
    Acoes.Executa(QStringLiteral("CadProd"), this);
}

void THOTELJanelaMenuPrincipal::BtnAcrescimosClick() {
    Acoes.Executa(QStringLiteral("DescAcres"), this);
}

void THOTELJanelaMenuPrincipal::AjustedePreos1Click() {
    // This item only shows the MsgNotItem message.
    Componentes().MsgNotItem();
}
