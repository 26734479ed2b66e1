/*
 * Tests the command table that binds the main window's menu items and buttons to named actions.
 * The table is checked against lists kept here: buttons that switching off must disable, and which
 * controls copy each menu item's right. It is also checked against the registers' menu entries.
 * gravaTodos replaces every named action with a recorder and rebinds the controls, so firing a
 * control records the name and the sender instead of opening a window. Other tests check captions,
 * which commands are enabled, the rights gate and its refusal message, the floating panels, and
 * captions after a language switch.
 */
#include <QComboBox>
#include <QDialog>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <map>
#include <set>

#include "MainWindowFixture.h"
#include "data/registers/Registers.h"
#include "shell/Commands.h"

using mwtest::MainWindowTest;

namespace {

// Buttons that LigaDesligaBotoes(false) must disable (BotoesDesligados holds each of them).
const QStringList kDesligados = {
    QStringLiteral("BitBtn1"),  QStringLiteral("BitBtn2"),  QStringLiteral("BitBtn16"),
    QStringLiteral("BitBtn3"),  QStringLiteral("BitBtn17"), QStringLiteral("BitBtn5"),
    QStringLiteral("BitBtn11"), QStringLiteral("BitBtn18"), QStringLiteral("BitBtn6"),
    QStringLiteral("BitBtn7"),  QStringLiteral("BitBtn8"),  QStringLiteral("BitBtn9"),
    QStringLiteral("BitBtn10"), QStringLiteral("BitBtn14"), QStringLiteral("BitBtn12"),
    QStringLiteral("BitBtn4"),  QStringLiteral("BitBtn13"), QStringLiteral("BitBtn20"),
    QStringLiteral("BitBtn26"), QStringLiteral("BitBtn28")};

// Main-menu item -> the buttons and pop-up items that must copy its right (TabelaDireitos holds
// each of these copies).
const std::vector<std::pair<const char*, QStringList>> kDireitos = {
    {"Hospede1", {"BitBtn1"}},
    {"Apartamento1", {"BitBtn2"}},
    {"Estoque", {"BtnEstoque"}},
    {"Manuteno1", {"BtnProdutos"}},
    {"Ocupacao", {"BitBtn3"}},
    {"MapaHosp", {"BitBtn4"}},
    {"Reservas1", {"BitBtn16"}},
    {"Fechamentos2", {"BitBtn17"}},
    {"BackUp", {"BitBtn5"}},
    {"MCheckIn", {"BitBtn6", "CheckIn"}},
    {"MLigacoes", {"BitBtn7", "Ligacoes"}},
    {"MConsumo", {"BitBtn8", "Consumo"}},
    {"MCheckOut", {"BitBtn9", "CheckOut"}},
    {"MCancelar", {"BitBtn10", "Cancelar"}},
    {"MReservar", {"BitBtn11", "Reservar"}},
    {"Sair1", {"BitBtn12"}},
    {"MRelatHosp", {"BitBtn13", "RelatoriosDaHospedagem"}},
    {"MLimpeza", {"BitBtn14", "Limpeza"}},
    {"MDisponibilidade", {"BitBtn18", "Disponibilidade"}},
    {"Cobrancas", {"BitBtn20"}},
    {"MEmissaoCobr", {"BitBtn20", "EmissaoDeCobrancas"}},
    {"MGraficos", {"BitBtn26"}},
    {"Logotipo", {"BitBtn28"}},
    {"MDescAcres", {"DescAcres", "BtnDescontos", "BtnAcrescimos"}},
    {"MPendencias", {"Pendencias", "BtnPendencias"}},
    {"MAdiantamentos", {"Adiantamentos", "BtnAdiantamentos"}},
    {"MAtualizarInf", {"AtualizarInformacoes"}},
};

// The table's buttons switched off, after checking that it holds every one listed above.
QStringList desligadosDaTabela() {
    // Returns the table's own list, which may hold more names than kDesligados. A listed name that
    // is missing fails the test through EXPECT, but the list is still returned.
    QStringList out;
    for (const char* nome : qv::shell::BotoesDesligados()) out << QLatin1String(nome);
    for (const QString& nome : kDesligados)
        EXPECT_TRUE(out.contains(nome)) << qPrintable(nome) << " is not switched off";
    return out;
}

// The table's copies of the rights by main-menu item; checks that it holds every copy listed
// above.
std::map<QString, QStringList> direitosDaTabela() {
    // Inverts the table. Each entry names one control and the items whose right it copies, so the
    // map goes from item to controls. kDireitos expects BitBtn20 under both Cobrancas and
    // MEmissaoCobr, so that entry must list both items. operator[] adds an empty list for an item
    // the table lacks, and the check on it then fails.
    std::map<QString, QStringList> out;
    for (const qv::shell::TCopiaDireito& c : qv::shell::TabelaDireitos())
        for (const char* item : c.itens) out[QLatin1String(item)] << QLatin1String(c.controle);
    for (const auto& [item, controles] : kDireitos)
        for (const QString& controle : controles)
            EXPECT_TRUE(out[QLatin1String(item)].contains(controle))
                << qPrintable(controle) << " does not copy " << item;
    return out;
}

// Actions are triggered and buttons clicked; any other object returns false, which callers assert
// against.
bool dispara(QObject* o) {
    if (auto* a = qobject_cast<QAction*>(o)) {
        a->trigger();
        return true;
    }
    if (auto* b = qobject_cast<QAbstractButton*>(o)) {
        b->click();
        return true;
    }
    return false;
}

bool ativo(QObject* o) {
    // Anything that is not an action is read as a widget.
    if (auto* a = qobject_cast<QAction*>(o)) return a->isEnabled();
    return static_cast<QWidget*>(o)->isEnabled();
}

}  // namespace

class Commands : public MainWindowTest {
protected:
    QObject* objeto(const QString& nome) const {
        // A name is looked up as a menu action first, then as a control, so a name present in both
        // resolves to the action.
        if (QAction* a = w->Item(nome)) return a;
        return w->Controle(nome);
    }
    // Every name of the table runs a recorder instead of its action.
    void gravaTodos() {
        for (const auto& c : qv::shell::TabelaComandos()) {
            // Entries with no action name have nothing to run and are skipped.
            if (!c.acao) continue;
            const QString nome = QLatin1String(c.acao);
            w->Acoes.Define(nome, [this, nome](QObject* sender) {
                chamadas.push_back({nome, sender});
            });
        }
        // The bindings are refreshed once, after every name is redefined.
        w->AtualizaComandos();
    }
    // Pairs of action name and sender, in firing order; tests clear it before each firing.
    std::vector<std::pair<QString, QObject*>> chamadas;
};

// The table names every control once, under a header it holds; the registers' rows are among
// its commands, each under its menu header with its action; and every control runs the name it is
// bound to, telling it which control asked.
TEST_F(Commands, EachCommandRunsItsBoundNameAndTheRegistersAreAmongTheCommands) {
    std::map<QString, const qv::shell::TComando*> porNome;
    for (const auto& c : qv::shell::TabelaComandos()) {
        // Every entry must have a component name, and emplace fails on a duplicate, so each name
        // is in the table once.
        ASSERT_TRUE(c.componente);
        EXPECT_TRUE(porNome.emplace(QLatin1String(c.componente), &c).second) << c.componente;
    }
    for (const auto& c : qv::shell::TabelaComandos()) {
        // Entries placed in Painel are exempt from the rule that the parent must itself be a table
        // entry.
        if (c.pai && c.lugar != qv::shell::TLugar::Painel) {
            EXPECT_TRUE(porNome.count(QLatin1String(c.pai))) << c.componente << " in " << c.pai;
        }
    }
    int registros = 0;
    for (const auto& r : qv::registers::Registers()) {
        if (!r.menuItem) continue;
        SCOPED_TRACE(r.menuItem);
        const auto it = porNome.find(QLatin1String(r.menuItem));
        ASSERT_NE(it, porNome.end());
        // EXPECT_STREQ treats two null pointers as equal, so a register with no parent matches an
        // entry with none.
        EXPECT_STREQ(it->second->pai, r.parent);
        EXPECT_EQ(QLatin1String(it->second->acao), QLatin1String(r.action));
        ++registros;
    }
    // Makes sure the loop above checked at least one register instead of passing on an empty list.
    EXPECT_GT(registros, 0);

    mostra();
    gravaTodos();
    for (const auto& c : qv::shell::TabelaComandos()) {
        if (!c.acao) continue;
        SCOPED_TRACE(c.componente);
        QObject* o = objeto(QLatin1String(c.componente));
        ASSERT_TRUE(o) << "missing component";
        EXPECT_EQ(o->objectName(), QLatin1String(c.componente));
        // Both kinds are enabled first, because Qt ignores a trigger on a disabled action and a
        // click on a disabled button.
        if (auto* wgt = qobject_cast<QWidget*>(o)) wgt->setEnabled(true);  // disabled at design
        if (auto* a = qobject_cast<QAction*>(o)) a->setEnabled(true);
        chamadas.clear();
        ASSERT_TRUE(dispara(o));
        ASSERT_EQ(chamadas.size(), 1u);
        EXPECT_EQ(chamadas[0].first, QLatin1String(c.acao));
        EXPECT_EQ(chamadas[0].second, o) << "the handler is told which control asked";
    }
}

TEST_F(Commands, MenuHeadersAndCaptionsAreTheProgramsOwn) {
    mostra();
    QStringList topo, textos;
    // The top-level menu order is checked by object name and by caption, including each &
    // mnemonic.
    for (QAction* a : w->MainMenu->actions()) {
        topo << a->objectName();
        textos << a->text();
    }
    EXPECT_EQ(topo, QStringList({"Cadastros", "Movimentacao", "Relatorios", "Configuracoes",
                                 "Utilitarios", "Seguranca", "MenuAjuda"}));
    EXPECT_EQ(textos,
              QStringList({QString::fromUtf8("Cadastros"), QString::fromUtf8("Movimentação"),
                           QString::fromUtf8("Relatórios"), QString::fromUtf8("Configurações"),
                           QString::fromUtf8("&Utilitários"), QString::fromUtf8("Segurança"),
                           QStringLiteral("A&juda")}));
    const std::vector<std::pair<const char*, const char*>> legendas = {
        {"Genricos1", "&1- Genéricos"},
        {"N4Mercadorias1", "&3- Mercadorias"},
        {"Apartamentos1", "&9- Apartamentos"},
        {"Recepcao", "&Recepção"},
        {"MCheckIn", "Ch&eck In"},
        {"MLigacoes", "&Ligacões"},
        {"CustomizaoQuartos", "Customização dos Ícones dos quartos"},
        {"RedimensionarTelas", "Redimensionar telas conforme a resolução do monitor"},
        {"AlertarControleDeEstoque", "Exibir alertas do controle de estoque"},
        {"Sobre", "Sobre o Programa"},
        {"Empresa1", "&0- Empresa"},
        {"Sair1", "&Sair"},
        {"AjustedePreos1", "&2- Ajuste de Preços"},
    };
    for (const auto& [nome, texto] : legendas)
        EXPECT_EQ(item(nome)->text(), QString::fromUtf8(texto)) << nome;
    const std::vector<std::pair<const char*, const char*>> botoes = {
        {"BitBtn1", "Hóspedes"},  {"BitBtn16", "Reser&vas"},       {"BitBtn6", "Ch&eck In"},
        {"BitBtn12", "&Sair"},    {"BtnAcrescimos", "Acréscimos"}, {"BtnUHS", "Habitações"},
        {"CaptButLang", "Idioma"}};
    for (const auto& [nome, texto] : botoes)
        EXPECT_EQ(static_cast<QAbstractButton*>(controle(nome))->text(), QString::fromUtf8(texto))
            << nome;
    EXPECT_EQ(controle("BitBtn4")->toolTip(), QStringLiteral("Mapa de Hospedagens"));
    EXPECT_EQ(controle("BitBtn28")->toolTip(),
              QStringLiteral("Clique aqui para exibir a imagem ou logotipo"));
    EXPECT_EQ(controle("CaptButRest")->toolTip(),
              QString::fromUtf8("Restaura o idioma padrão deste programa"));
    // Where a few items sit.
    EXPECT_EQ(
        w->findChild<QMenu*>(QStringLiteral("Comandos"))->actions().contains(item("MCheckIn")),
        true);
    EXPECT_EQ(
        w->findChild<QMenu*>(QStringLiteral("Movimentacao"))->actions().contains(item("MapaHosp")),
        true);
    EXPECT_TRUE(item("HabitHosp")->isVisible() == false);
    EXPECT_TRUE(item("Normal")->isChecked() && !item("Grande")->isChecked());
}

TEST_F(Commands, CommandsWhoseActionsDoNotExistYetAreDisabledAndTheOthersRun) {
    mostra();
    for (const auto& c : qv::shell::TabelaComandos()) {
        // Hidden items are disabled by Qt whatever their command.
        if (!c.acao || (c.marcas & (qv::shell::kDesativado | qv::shell::kOculto))) continue;
        SCOPED_TRACE(c.componente);
        QObject* o = objeto(QLatin1String(c.componente));
        EXPECT_EQ(ativo(o), w->Acoes.Disponivel(QLatin1String(c.acao)));
    }
    // What exists now, and what comes later.
    for (const char* nome : {"Calculadora1",
                             "Sobre",
                             "Hospede1",
                             "N8Bancos1",
                             "Apartamento1",
                             "SimboloMonetario",
                             "Idioma",
                             "Logotipo",
                             "AjustedePreos1",
                             "Sair1",
                             "Normal",
                             "BuscHospSimpl",
                             "Estoque",
                             "Manuteno1",
                             "N8ListasdePreos1",
                             "UnidadesMedida",
                             "MCheckIn",
                             "MCheckOut",
                             "CheckIn",
                             "ListagemdeHospede1",
                             "MovimentaodeProdutos",
                             "ControleDiriodoHotel1",
                             "DisponibilidadeHospedagem",
                             "BackUp",
                             "ConfiguraRede",
                             "VerificarRepararBD",
                             "CheckinMultiplo",
                             "ReservaMultipla",
                             "CheckoutMultiplo",
                             "EmissaoDeCobrancas",
                             "EmissaoCobrancas",
                             "CtrlPagClientes",
                             "TesteDesempenho",
                             "DuvidasSugestoes",
                             "CriarAtalhoDeskTop",
                             "Traducao"})
        EXPECT_TRUE(item(nome)->isEnabled()) << nome;
    for (const char* nome : {"MapaHosp", "SGOcupacao"})
        EXPECT_TRUE(item(nome)->isEnabled()) << nome;
    for (const char* nome : {"BitBtn4", "BitBtn26"})
        EXPECT_TRUE(controle(nome)->isEnabled()) << nome;
    for (const char* nome :
         {"BitBtn20", "BitBtn1", "BitBtn2", "BitBtn12", "BitBtn28", "BitBtn19", "CaptBut2",
          "BtnEstoque", "BtnProdutos", "BitBtn6", "BitBtn9", "BitBtn5"})
        EXPECT_TRUE(controle(nome)->isEnabled()) << nome;

    // An item whose action comes later is bound by name: running it does nothing while it is
    // missing.
    chamadas.clear();
    int correu = 0;
    // The handler is paired with an availability check that returns false. Triggering the item
    // afterwards must leave correu at 0 and show no dialog.
    w->Acoes.DefineSe(
        QStringLiteral("EmitCobr"), [&](QObject*) { ++correu; }, [] { return false; });
    item("EmissaoDeCobrancas")->trigger();
    EXPECT_EQ(correu, 0);
    EXPECT_TRUE(qvtest::dialogs().shown().empty());
}

TEST_F(Commands,
       ButtonsOffDisablesExactlyTheListedButtonsAndThePageControlAndOnReappliesTheRights) {
    // Read before the window is shown, so a missing name fails independently of the window's
    // state.
    const QStringList desligados = desligadosDaTabela();
    mostra();
    gravaTodos();
    // Buttons are switched on first, so the snapshots and the following assert start from a known
    // state.
    w->LigaDesligaBotoes(true);
    QList<QWidget*> todos = w->findChildren<QWidget*>();
    std::map<QWidget*, bool> antes;
    for (QWidget* c : todos) antes[c] = c->isEnabled();
    std::map<QAction*, bool> itensAntes;
    for (QAction* a : w->findChildren<QAction*>()) itensAntes[a] = a->isEnabled();
    for (const QString& nome : desligados)
        ASSERT_TRUE(w->Controle(nome)->isEnabled()) << qPrintable(nome);

    w->LigaDesligaBotoes(false);
    EXPECT_FALSE(w->Notebook->isEnabled());
    for (QWidget* c : todos) {
        // Inside the page control, also in a popup of one of its lists (a window of its own).
        bool naPagina = false;
        // Walks up the parent chain, so a list's popup, a window of its own, still counts as
        // inside the page control; its state follows the disabled page control and is not
        // compared.
        for (QWidget* p = c; p && !naPagina; p = p->parentWidget()) naPagina = p == w->Notebook;
        if (naPagina) continue;
        const bool listado = desligados.contains(c->objectName());
        EXPECT_EQ(c->isEnabled(), listado ? false : antes[c]) << qPrintable(c->objectName());
    }
    // Switching off leaves every menu action as it was; only widgets change.
    for (const auto& [a, estava] : itensAntes)
        EXPECT_EQ(a->isEnabled(), estava) << qPrintable(a->objectName());

    // Back on, without the rights on Hospede1 and MCheckIn.
    w->AplicaDireito(QStringLiteral("Hospede1"), false);
    w->AplicaDireito(QStringLiteral("MCheckIn"), false);
    w->LigaDesligaBotoes(true);
    EXPECT_TRUE(w->Notebook->isEnabled());
    for (const QString& nome : desligados)
        EXPECT_EQ(w->Controle(nome)->isEnabled(),
                  nome != QLatin1String("BitBtn1") && nome != QLatin1String("BitBtn6"))
            << qPrintable(nome);
    EXPECT_FALSE(item("CheckIn")->isEnabled());
    EXPECT_TRUE(item("CheckOut")->isEnabled());

    // With the logo showing, switching off brings the board back first.
    w->AplicaDireito(QStringLiteral("Hospede1"), true);
    // A hidden page control with BitBtn27 enabled stands for the logo being shown. Switching off
    // shows the board again on its Quartos page and disables BitBtn27.
    w->Notebook->hide();
    w->BitBtn27->setEnabled(true);
    w->LigaDesligaBotoes(false);
    EXPECT_FALSE(w->Notebook->isHidden());
    EXPECT_EQ(w->Notebook->currentWidget(), w->Quartos);
    EXPECT_FALSE(w->BitBtn27->isEnabled());
}

TEST_F(Commands, EachRightGoesExactlyToTheButtonsAndPopupItemsThatCopyIt) {
    mostra();
    gravaTodos();
    direitosDaTabela();
    QStringList copiam;
    // Every control that copies some right is collected, so each round also checks that the
    // controls of other items keep their state.
    for (const auto& [itemNome, controles] : kDireitos) copiam << controles;
    for (const auto& [itemNome, controles] : kDireitos) {
        SCOPED_TRACE(itemNome);
        // All rights are granted again each round, so only one item is withdrawn at a time.
        for (const auto& [i, c] : kDireitos) w->AplicaDireito(QLatin1String(i), true);
        // Exit stays reachable whatever the profile: its right is never withdrawn.
        const bool sempre = QLatin1String(itemNome) == QLatin1String("Sair1");
        w->AplicaDireito(QLatin1String(itemNome), false);
        EXPECT_EQ(w->Direito(QLatin1String(itemNome)), sempre);
        // The copies are re-applied after the withdrawal. Withdrawing MDescAcres disables
        // DescAcres, BtnDescontos and BtnAcrescimos and no other listed control. Withdrawing
        // either Cobrancas or MEmissaoCobr disables BitBtn20.
        w->MenuButVisiv();
        for (const QString& nome : copiam)
            EXPECT_EQ(ativo(objeto(nome)), sempre || !controles.contains(nome)) << qPrintable(nome);
    }
}

TEST_F(Commands, TheGateReadsTheRightsOfTheMenuItems) {
    mostra();
    TComponentes& c = Componentes();
    // The gate on TComponentes reads the rights set on the window's menu items.
    EXPECT_TRUE(c.MenuItemEnabled(QStringLiteral("Idioma")));
    w->AplicaDireito(QStringLiteral("Idioma"), false);
    EXPECT_FALSE(c.MenuItemEnabled(QStringLiteral("Idioma")));
    EXPECT_FALSE(item("Idioma")->isEnabled());
    // The caption button runs the same command and is refused by its gate.
    qvtest::dialogs().answerMessage(mrOk);
    static_cast<QAbstractButton*>(controle("CaptButLang"))->click();
    EXPECT_EQ(qvtest::dialogs().messagesShown(),
              QStringList{QString::fromUtf8("Usuário não autorizado, acesso negado!")});
    // A right is read even for an item whose command is still missing.
    EXPECT_TRUE(c.MenuItemEnabled(QStringLiteral("MCheckIn")));
    // Withdrawing a right is still seen by the gate even though this item's command has no action
    // yet.
    w->AplicaDireito(QStringLiteral("MCheckIn"), false);
    EXPECT_FALSE(c.MenuItemEnabled(QStringLiteral("MCheckIn")));
}

TEST_F(Commands, TheChargeCommandsAndTheStockWindowHideTheirFloatingPanel) {
    mostra();
    struct Caso {
        const char* acao;
        const char* direito;
        QFrame* painel;
        QFrame* outro;
    };
    // The five charge commands hide PanelLigacoes; Estoque hides PanelQuartos. Each case checks
    // that the other panel is not touched.
    const Caso casos[] = {
        {"Ligacoes", "MLigacoes", w->PanelLigacoes, w->PanelQuartos},
        {"Consumo", "MConsumo", w->PanelLigacoes, w->PanelQuartos},
        {"DescAcres", "MDescAcres", w->PanelLigacoes, w->PanelQuartos},
        {"Pendencias", "MPendencias", w->PanelLigacoes, w->PanelQuartos},
        {"Adiantamento", "MAdiantamentos", w->PanelLigacoes, w->PanelQuartos},
        {"Estoque", "Estoque", w->PanelQuartos, w->PanelLigacoes},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.acao);
        // Even a command its gate refuses starts with the panel hidden.
        w->AplicaDireito(QLatin1String(c.direito), false);
        c.painel->show();
        c.outro->show();
        qvtest::dialogs().answerMessage(mrOk);
        w->Acoes.Executa(QLatin1String(c.acao), w);
        EXPECT_TRUE(c.painel->isHidden());
        EXPECT_TRUE(c.outro->isVisible()) << "the other panel is left alone";
        EXPECT_EQ(qvtest::dialogs().messagesShown().value(0),
                  QString::fromUtf8("Usuário não autorizado, acesso negado!"));
        qvtest::dialogs().clearShown();
        w->AplicaDireito(QLatin1String(c.direito), true);
    }
}

namespace {

// The captions of the bottom bar's buttons and of the board's pop-up menu, one "name: caption"
// a line, by name.
std::string legendas(THOTELJanelaMenuPrincipal& w) {
    std::map<QString, QString> porNome;
    for (const auto& c : qv::shell::TabelaComandos()) {
        // Only bottom-bar and popup entries are read. An action's text is preferred, then a
        // button's text, and entries that are neither are skipped.
        if (c.lugar != qv::shell::TLugar::BarraBase && c.lugar != qv::shell::TLugar::Popup)
            continue;
        const QString nome = QLatin1String(c.componente);
        if (QAction* a = w.Item(nome))
            porNome[nome] = a->text();
        else if (auto* b = qobject_cast<QAbstractButton*>(w.Controle(nome)))
            porNome[nome] = b->text();
    }
    QString out;
    // std::map orders by name, so two starts produce comparable text. Ordering is lexical, so
    // "BitBtn14" comes before "BitBtn9".
    for (const auto& [nome, texto] : porNome) out += nome + QStringLiteral(": ") + texto + u'\n';
    return out.toStdString();
}

}  // namespace

// Started in each language, the check-out button reads the check-out's phrase, not the departure
// date's; switched to Portuguese while running, the bottom bar and the pop-up menu read as a
// start in Portuguese ("Check Out", "Limpeza").
TEST_F(Commands, TheCheckOutCaptionIsTheCheckOutsPhraseAndASwitchToPortugueseReadsAsAStartInIt) {
    // Captured from the fixture's first start, before any Lang setting is written in this test.
    const std::string portugues = legendas(*w);
    EXPECT_NE(portugues.find("BitBtn9: Check Out\n"), std::string::npos) << portugues;
    EXPECT_NE(portugues.find("BitBtn14: Limpeza\n"), std::string::npos) << portugues;
    const struct {
        const char* nome;
        const char* config;
    } linguas[] = {{"de", "5"}, {"fr", "9"}, {"it", "17"}, {"en", "18"}, {"ar", "36"}};
    for (const auto& l : linguas) {
        SCOPED_TRACE(l.nome);
        // Each listed value is written as the Lang setting and the window is started again. The
        // value must come back as LangPadrao.
        mwtest::setting(QStringLiteral("Lang"), QLatin1String(l.config));
        inicia();
        TComponentes& comp = Componentes();
        ASSERT_EQ(comp.LangPadrao, QString::fromLatin1(l.config).toInt());
        // The check-out caption must be translated, and must differ from both phrases for the
        // departure date. Both the button and the popup item must show it.
        const QString checkOut = comp.CadastraLang(QStringLiteral("Check Out"));
        EXPECT_NE(checkOut, QStringLiteral("Check Out"));
        EXPECT_NE(checkOut, comp.CadastraLang(QString::fromUtf8("Data/Saída")));
        EXPECT_NE(checkOut, comp.CadastraLang(QString::fromUtf8("Data de Saída")));
        EXPECT_EQ(static_cast<QAbstractButton*>(controle("BitBtn9"))->text(), checkOut);
        EXPECT_EQ(item("CheckOut")->text(), checkOut);

        // The language dialog's combo is set to Portuguese and accepted; a missing combo fails and
        // rejects the dialog.
        qvtest::dialogs().onExec(QStringLiteral("InputCombo"), [](QDialog& d) {
            auto* combo = d.findChild<QComboBox*>(QStringLiteral("ComboBoxLang2"));
            EXPECT_TRUE(combo);
            if (!combo) return int(QDialog::Rejected);
            combo->setCurrentIndex(qv::ui::kLangPt);
            return int(QDialog::Accepted);
        });
        // "Reopen the program to take the language in completely": OK.
        qvtest::dialogs().answerMessage(mrOk);
        item("Idioma")->trigger();
        // After the switch while running, the captions must read exactly as they did at the
        // Portuguese start.
        ASSERT_EQ(comp.LangPadrao, qv::ui::kLangPt);
        EXPECT_EQ(legendas(*w), portugues);
    }
}
