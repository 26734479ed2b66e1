// The register actions: each opens its window behind the gate, with the right and the access line.
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <map>

#include "data/registers/RegFixture.h"
#include "platform/models/DbGrid.h"
#include "platform/widgets/DbEdit.h"
#include "platform/widgets/DbImage.h"
#include "windows/records/RecordSpecs.h"
#include "windows/records/WindowHelpers.h"

using namespace regtest;
using qv::db::Dataset;
using wintest::button;
using wintest::type;

// Adds nothing to Regras, so every test below runs on that fixture's members: the data module, the
// operations form, the dialog host double, the access log and the row helpers.
class Acoes : public Regras {};

// For each register action, ExecutaCadastro must show exactly one window with the expected object
// name and caption. Every listed dataset must be active while that window runs, and none may stay
// active once it closes.
TEST_F(Acoes, EachRegisterOpensFromItsActionAndClosesItsTables) {
    struct Case {
        const char* action;
        const char* window;
        const char* caption;
        // Names looked up in dm.Datasets. The handler requires all of them active during the
        // window, and the loop afterwards requires each one closed.
        QList<const char*> datasets;
    };
    const QList<Case> cases = {
        {"GrupoProdutos", "EditGrpProdReg", "Cadastro de Grupos de Produtos", {"TBGrpProd"}},
        {"PracaCliente", "EditPracaReg", "Cadastro de Regiões de Clientes", {"TBPraca"}},
        {"CodFisc", "EditCFOPReg", "Cadastro de Códigos Fiscais", {"TBCFOP"}},
        {"SitTrib", "EditSitTribReg", "Cadastro de Situações Tributárias", {"TBSitTrib"}},
        {"FormaPagto", "BuscFormPagto", "Formas de Pagamento", {"TBFPagto", "TBPrazo"}},
        {"CadHist", "EditHistReg", "Cadastro de Históricos", {"TBHist"}},
        {"CadObs", "EditObsReg", "Cadastro de Observações", {"TBObs"}},
        {"CadBanc", "EditBancosReg", "Cadastro de Bancos", {"TBBancos"}},
        {"CadOpBanc", "EditOpBancReg", "Cadastro de Operações Bancárias", {"TBOpBanc"}},
        {"CadTipMoed", "EditTipMoedReg", "Cadastro de Tipos de Moedas", {"TBTipMoed"}},
        {"CadPlanCont", "EditPlanContReg", "Cadastro de Plano de Contas", {"TBPlanCont"}},
        {"CadTipAtiv", "EditTipAtivReg", "Cadastro de Tipos de Atividades", {"TBTipAtiv"}},
        {"CadCtrCust", "EditCtrCustReg", "Cadastro de Centros de Custos", {"TBCtrCust"}},
        {"CadVended", "EditRegVended", "Cadastro de Vendedores", {"TBVended"}},
        {"CadFornec", "EditRegFornec", "Cadastro de Fornecedores", {"TBFornec"}},
        {"CadTransp", "EditRegTransp", "Cadastro de Transportadores", {"TBTransp"}},
        {"CadCtaCorr", "EditRegCtaCorr", "Cadastro de Contas Correntes", {"TBBancos", "TBCtaCorr"}},
        {"CadConv", "EditConvReg", "Cadastro de Convênios", {"TBConv"}},
    };
    // The bank accounts close the banks afterwards even when they were open before.
    dm.TBBancos.open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        // Emptied per case so shownOfKind sees only this action's window. Otherwise the earlier
        // cases' windows would break the single-window count.
        dialogs().clearShown();
        bool openDuring = false;
        // The handler starts from true and ANDs in each dataset's state. One closed dataset leaves
        // openDuring false, and so does a window that never ran its handler.
        dialogs().onExec(u8(c.window), [&](QDialog&) {
            openDuring = true;
            for (const char* name : c.datasets)
                openDuring = openDuring && dm.Datasets.find(u8(name))->active();
            // Rejecting closes the window as a cancel would, so the action goes on to its closing
            // path and the datasets are checked after it.
            return int(QDialog::Rejected);
        });
        // A known action gives true. The last line of the test shows that an unknown name gives
        // false.
        ASSERT_TRUE(comp.ExecutaCadastro(u8(c.action)));
        const auto windows = dialogs().shownOfKind(u8("window"));
        ASSERT_EQ(windows.size(), 1u);
        EXPECT_EQ(windows.front().objectName, u8(c.window));
        EXPECT_EQ(windows.front().caption, u8(c.caption));
        EXPECT_TRUE(openDuring);
        for (const char* name : c.datasets)
            EXPECT_FALSE(dm.Datasets.find(u8(name))->active()) << name;
    }
    // An action name the register list does not hold gives false and shows nothing.
    EXPECT_FALSE(comp.ExecutaCadastro(u8("NaoExiste")));
}

TEST_F(Acoes, WithoutTheRightNothingOpensAndWithItTheAccessLineIsWritten) {
    login();
    // Denies only this menu item, so the refusal comes from the Bancos right and not from the rest
    // of the menu.
    comp.MenuItemEnabledHook = [](const QString& item) { return item != u8("N8Bancos1"); };
    // The answer is queued before the call, so the refusal message is answered and the action
    // returns instead of waiting.
    dialogs().answerMessage(qv::dlg::Ok);
    comp.ExecutaCadastro(u8("CadBanc"));
    EXPECT_EQ(dialogs().messagesShown(), QStringList{u8("Usuário não autorizado, acesso negado!")});
    EXPECT_TRUE(dialogs().shownOfKind(u8("window")).empty());
    // Refused before anything is opened: the banks dataset is never activated.
    EXPECT_FALSE(dm.TBBancos.active());
    // The refusal's one line names the user and the item.
    EXPECT_EQ(log, QStringList{u8("2:Acesso negado ao ítem \"N8Bancos1\" o usuário: joao nome: "
                                  "João Silva")});
    // Emptied so the next check sees only the line written when access is granted.
    log.clear();

    // Grants every item, so the same action now reaches its window and writes the access line.
    comp.MenuItemEnabledHook = [](const QString&) { return true; };
    dialogs().onExec(u8("EditBancosReg"), [](QDialog&) { return int(QDialog::Rejected); });
    comp.ExecutaCadastro(u8("CadBanc"));
    EXPECT_EQ(
        log,
        QStringList{
            u8("0:Acessou o ítem \"Bancos\" no menu \"Cadastros/Genéricos\" o usuário: joao nome: "
               "João Silva")});
}

// One insert is posted through the navigator, and a second insert is abandoned on close. Only the
// first row may reach ACADBANC, and it gets code 001 because no code is typed. One save line is
// logged, and no transaction may stay open.
TEST_F(Acoes, RegisterWindowSavesThroughItsNavigatorAndRules) {
    login();
    dialogs().onExec(u8("EditBancosReg"), [](QDialog& d) {
        button(d, "nbInsert")->click();
        type(d, "NOME", u8("Caixa Econômica"));
        button(d, "nbPost")->click();
        // Changes given up: the question, then nothing is written.
        button(d, "nbInsert")->click();
        type(d, "NOME", u8("Descartado"));
        // Queued before reject, so the question asked on closing with pending changes gets Yes.
        // That question is the only message expected afterwards.
        qvtest::dialogs().answerMessage(qv::dlg::Yes);
        d.reject();
        return int(QDialog::Rejected);
    });
    comp.ExecutaCadastro(u8("CadBanc"));
    EXPECT_EQ(value(u8("SELECT group_concat(CODIGO || ':' || NOME) FROM ACADBANC")).toString(),
              u8("001:Caixa Econômica"));
    EXPECT_EQ(dialogs().messagesShown(),
              QStringList{u8("Deseja cancelar as alterações efetuadas no registro?")});
    EXPECT_TRUE(log.contains(
        u8("1:Gravações foram efetuadas no cadastro de \"Bancos\" no código de registro: 001") +
        suffix()));
    EXPECT_FALSE(dm.IBD.inTransaction());
}

// The simple guest register is reached through choice 0 of both questions. Its rule errors must
// keep the record in insert mode inside the window, and the later save must write the guest and
// the matching client.
TEST_F(Acoes, GuestsOpenThroughBothChoicesAndTheRuleErrorsStayInTheWindow) {
    guest("000001", "JOSÉ");
    client("000001", "JOSÉ");
    login();
    // Both questions are answered in order: register guests, then people, which picks the
    // EditRegHosp window.
    dialogs().answerChoice(u8("CadHospCliOPC"), 0);
    dialogs().answerChoice(u8("TypeCadPeople"), 0);
    dialogs().onExec(u8("EditRegHosp"), [this](QDialog& d) {
        EXPECT_TRUE(dm.TBTipAtiv.active());
        EXPECT_EQ(dm.TBHosp.filter(), DMRegisters::FiltroHospPessoas);
        button(d, "nbInsert")->click();
        type(d, "HOS_HOSPEDE", u8("josé"));
        // No to the duplicate: the post stops on the empty name and the record stays in the window.
        qvtest::dialogs().answerMessage(qv::dlg::No);
        qvtest::dialogs().answerMessage(qv::dlg::Ok);
        button(d, "nbPost")->click();
        // The failed post leaves the dataset in Insert with no open transaction, so the clerk can
        // correct the name in the same window.
        EXPECT_EQ(dm.TBHosp.state(), qv::db::DataSetState::Insert);
        EXPECT_FALSE(dm.IBD.inTransaction());
        type(d, "HOS_HOSPEDE", u8("Maria"));
        // OK posts the corrected record. The guest gets code 000002 because 000001 was inserted at
        // the start of the test.
        button(d, "OKBtn")->click();
        return int(QDialog::Accepted);
    });
    comp.HospedesExecute();
    const QStringList msgs = dialogs().messagesShown();
    ASSERT_EQ(msgs.size(), 2);
    EXPECT_TRUE(
        msgs[0].startsWith(u8("Já existe um hóspede cadastrado no sistema com o nome 'josé'")));
    EXPECT_EQ(
        value(u8("SELECT HOS_CODHOSPEDE FROM HOSPEDE WHERE HOS_HOSPEDE = 'Maria'")).toString(),
        u8("000002"));
    // The client table receives a row under the same code and name as the new guest.
    EXPECT_EQ(value(u8("SELECT NOME FROM ACADCLIE WHERE CODIGO = '000002'")).toString(),
              u8("Maria"));
    // Closing the window closes the guest dataset and removes the filter set for people.
    EXPECT_FALSE(dm.TBHosp.active());
    EXPECT_TRUE(dm.TBHosp.filter().isEmpty());
    EXPECT_EQ(
        log.first(),
        u8("0:Acessou o ítem \"Hóspedes\" no menu \"Cadastros\" o usuário: joao nome: João Silva"));

    // The advanced register: the client window for companies.
    dialogs().answerChoice(u8("CadHospCliOPC"), 1);
    // With choice 1 for both questions, the companies client window opens instead. The handler
    // records whether its lookup datasets are active and whether the companies filter is on.
    dialogs().answerChoice(u8("TypeCadPeople"), 1);
    bool lookups = false;
    dialogs().onExec(u8("EditRegCliEmp"), [&](QDialog&) {
        lookups = dm.TBTipAtiv.active() && dm.TBVended.active() && dm.TBPraca.active() &&
                  dm.TBCli.filter() == DMRegisters::FiltroCliEmpresas;
        return int(QDialog::Rejected);
    });
    comp.HospedesExecute();
    EXPECT_TRUE(lookups);
    // The client dataset is closed again after the window.
    EXPECT_FALSE(dm.TBCli.active());
}

// Both lookup buttons check the right of the register they open: a refusal shows no window, and
// with no hook the banks window opens.
TEST_F(Acoes, LookupButtonsCheckTheRegistersRight) {
    dm.TBBancos.open();
    comp.MenuItemEnabledHook = [](const QString& item) { return item != u8("N8Bancos1"); };
    dialogs().answerMessage(qv::dlg::Ok);
    comp.LookupComboBanco1UserButton1Click();
    EXPECT_EQ(dialogs().messagesShown(), QStringList{u8("Usuário não autorizado, acesso negado!")});
    EXPECT_TRUE(dialogs().shownOfKind(u8("window")).empty());

    // The package lookup is refused through its own item, PacotesPrecos, and again no window
    // appears.
    comp.MenuItemEnabledHook = [](const QString& item) { return item != u8("PacotesPrecos"); };
    dialogs().answerMessage(qv::dlg::Ok);
    comp.BuscPacoteUserButton1Click();
    EXPECT_TRUE(dialogs().shownOfKind(u8("window")).empty());

    // No hook at all grants access. The count is 1 because neither refusal before it added a
    // window, and the shown list is never cleared in this test.
    comp.MenuItemEnabledHook = nullptr;
    dialogs().onExec(u8("EditBancosReg"), [](QDialog&) { return int(QDialog::Rejected); });
    comp.LookupComboBanco1UserButton1Click();
    EXPECT_EQ(dialogs().shownOfKind(u8("window")).size(), 1u);
}

// Method 000001 has two terms (30 and 60 days) and method 000002 has one (15 days). With 000002
// highlighted, the terms window must hold exactly 1 record.
TEST_F(Acoes, PaymentTermsShowOnlyTheHighlightedMethodsTerms) {
    insert("ACADFPGT", {{u8("CODIGO"), u8("000001")}, {u8("NOME"), u8("A")}});
    insert("ACADFPGT", {{u8("CODIGO"), u8("000002")}, {u8("NOME"), u8("B")}});
    for (int dias : {30, 60})
        insert("ACADPRZO", {{u8("FPAGTO"), u8("000001")}, {u8("DIAS"), dias}});
    insert("ACADPRZO", {{u8("FPAGTO"), u8("000002")}, {u8("DIAS"), 15}});
    dm.TBFPagto.open();
    dm.TBFPagto.locate(u8("CODIGO"), u8("000002"));
    int terms = -1;
    dialogs().onExec(u8("BuscPrazo"), [&](QDialog&) {
        terms = dm.TBPrazo.recordCount();
        return int(QDialog::Rejected);
    });
    dialogs().answerChoice(u8("CadFormPagtoOPC"), 1);
    comp.BuscFormPagtoUserButton1Click();
    EXPECT_EQ(terms, 1);
    // The terms dataset was closed before the button, so it is closed again afterwards.
    EXPECT_FALSE(dm.TBPrazo.active());

    // Opened beforehand, it must still be open after the same path, so the button only closes what
    // it opened.
    dm.TBPrazo.open();
    dialogs().answerChoice(u8("CadFormPagtoOPC"), 1);
    comp.BuscFormPagtoUserButton1Click();
    EXPECT_TRUE(dm.TBPrazo.active());

    // Choice 0: the method's own window.
    dialogs().answerChoice(u8("CadFormPagtoOPC"), 0);
    dialogs().onExec(u8("EditFormPagtoReg"), [](QDialog&) { return int(QDialog::Rejected); });
    comp.BuscFormPagtoUserButton1Click();
    EXPECT_EQ(dialogs().shownOfKind(u8("window")).back().objectName, u8("EditFormPagtoReg"));

    // An empty list: the notice instead of the terms.
    conn().exec(u8("DELETE FROM ACADFPGT"));
    // Refreshed so the payment methods dataset sees the delete, and the button finds the list
    // empty.
    dm.TBFPagto.refresh();
    dialogs().answerChoice(u8("CadFormPagtoOPC"), 1);
    // The answer is tied to the notice's object name, MsgNotList, so only that message takes it.
    dialogs().answerMessage(u8("MsgNotList"), qv::dlg::Ok);
    comp.BuscFormPagtoUserButton1Click();
    EXPECT_EQ(dialogs().messagesShown().back(), u8("A lista esta vazia!"));
}

// Two categories, and only 000002 has a package. The handler checks the list caption before and
// after highlighting 000002, then adds a package through the Cad button. That button runs the
// EditRegPacote handler registered first.
TEST_F(Acoes, PackagesWindowListsTheHighlightedCategorysPackages) {
    category("000001", "Luxo");
    category("000002", "Simples");
    insert("PACOTES", {{u8("PCT_CODCATEGORIA"), u8("000002")}, {u8("PCT_NOME"), u8("Diária")}});
    QString firstCaption, secondCaption;
    bool cadEnabled = false, expEnabled = false;
    dialogs().onExec(u8("EditRegPacote"), [](QDialog& d) {
        button(d, "nbInsert")->click();
        type(d, "PCT_NOME", u8("Fim de semana"));
        button(d, "OKBtn")->click();
        return int(QDialog::Accepted);
    });
    dialogs().onExec(u8("TDoubleTableForm"), [&](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), u8("Pacotes de Preços:"));
        firstCaption = comp.DoubleTableLB->text();
        // Moving the category query changes the caption to name the highlighted category,
        // 'Simples'.
        dm.QryCateg.locate(u8("CAT_CODCATEGORIA"), u8("000002"));
        secondCaption = comp.DoubleTableLB->text();
        cadEnabled = comp.DoubleTableTB2CadBtn->isEnabled();
        expEnabled = comp.DoubleTableTB2ExpBtn->isEnabled();
        comp.DoubleTableTB2CadBtn->click();
        return int(QDialog::Rejected);
    });
    comp.PacotesExecute();
    EXPECT_EQ(firstCaption, u8("Lista dos pacotes de preços:"));
    EXPECT_EQ(secondCaption, u8("Lista dos pacotes de preços da categoria 'Simples':"));
    EXPECT_TRUE(cadEnabled);
    EXPECT_TRUE(expEnabled);  // a category with packages: its list can be exported
    // The new package takes the category highlighted when Cad was clicked, 000002, not the first
    // one.
    EXPECT_EQ(value(u8("SELECT PCT_CODCATEGORIA FROM PACOTES WHERE PCT_NOME = 'Fim de semana'"))
                  .toString(),
              u8("000002"));
    EXPECT_FALSE(dm.TBPacotes.active());
    EXPECT_FALSE(dm.QryCateg.active());
}

// The daily, hourly and per-minute prices typed in turn before one Save: each field left shows
// the prices it derives, a price typed after the one it derives from stays, and what is stored is
// what the window showed.
TEST_F(Acoes, PackagePricesStoredAsTheWindowShowedThem) {
    category("000001", "Luxo");
    struct Edit {
        const char* field;
        const char* typed;
    };
    struct Case {
        const char* name;
        QList<Edit> edits;
    };
    // The case name doubles as the package name, so each case's row is found by PCT_NOME.
    const QList<Case> cases = {
        {"Diaria", {{"PCT_VALORDIARIA1", "200"}}},
        {"Hora depois", {{"PCT_VALORDIARIA1", "200"}, {"PCT_PORHORA1", "7"}}},
        {"Diaria depois", {{"PCT_PORHORA1", "10"}, {"PCT_VALORDIARIA1", "300,50"}}},
        {"Minuto depois", {{"PCT_VALORDIARIA1", "240"}, {"PCT_PORMINUTO1", "1"}}},
        {"Segunda faixa", {{"PCT_VALORDIARIA2", "100"}, {"PCT_PORHORA2", "5,25"}}},
    };
    const char* precos[] = {"PCT_VALORDIARIA1", "PCT_PORHORA1", "PCT_PORMINUTO1",
                            "PCT_VALORDIARIA2", "PCT_PORHORA2", "PCT_PORMINUTO2"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::map<QString, QString> mostrado;
        dialogs().onExec(u8("EditRegPacote"), [&](QDialog& d) {
            button(d, "nbInsert")->click();
            type(d, "PCT_NOME", u8(c.name));
            // typeAndLeave emits editingFinished, so each field's derived prices are computed
            // before the next field is typed.
            for (const Edit& e : c.edits) wintest::typeAndLeave(d, e.field, u8(e.typed));
            // The value typed last is shown as typed.
            EXPECT_EQ(qv::widgets::parseAmount(wintest::shown(d, c.edits.last().field)),
                      qv::widgets::parseAmount(u8(c.edits.last().typed)));
            // All six shown texts are captured before OK, because the window closes on the click.
            for (const char* p : precos) mostrado[u8(p)] = wintest::shown(d, p);
            button(d, "OKBtn")->click();
            return int(QDialog::Accepted);
        });
        // The Cad button opens EditRegPacote, and the handler above does the typing and the save.
        dialogs().onExec(u8("TDoubleTableForm"), [&](QDialog&) {
            comp.DoubleTableTB2CadBtn->click();
            return int(QDialog::Rejected);
        });
        comp.PacotesExecute();
        for (const char* p : precos) {
            const QVariant guardado =
                value(u8("SELECT %1 FROM PACOTES WHERE PCT_NOME = ?").arg(u8(p)), {u8(c.name)});
            // parseAmount turns the shown text back into a number; an unparsable text fails the
            // case.
            const std::optional<double> visto = qv::widgets::parseAmount(mostrado[u8(p)]);
            ASSERT_TRUE(visto.has_value()) << p << " " << mostrado[u8(p)].toStdString();
            // A tolerance of 0.005, half a cent, lets a stored value that the window rounds to two
            // decimals still match.
            EXPECT_NEAR(guardado.toDouble(), *visto, 0.005) << p;
        }
        const Edit& ultimo = c.edits.last();
        // The price typed last is stored exactly as typed, not as recomputed from another field.
        EXPECT_DOUBLE_EQ(
            value(u8("SELECT %1 FROM PACOTES WHERE PCT_NOME = ?").arg(u8(ultimo.field)),
                  {u8(c.name)})
                .toDouble(),
            *qv::widgets::parseAmount(u8(ultimo.typed)));
    }
    // This test inserts no package directly, so each case must have added exactly one row.
    EXPECT_EQ(value(u8("SELECT COUNT(*) FROM PACOTES")).toInt(), int(cases.size()));
}

// Two rounds of edit and post on the company record must leave a single EMPRESA row with the
// second name and two save lines in the log.
TEST_F(Acoes, CompanyRecordKeepsOneRow) {
    login();
    for (int round = 0; round < 2; ++round) {
        dialogs().onExec(u8("EditRegEmp"), [&](QDialog& d) {
            // The company window offers no insert or delete button, so only the existing row can
            // be edited.
            EXPECT_EQ(button(d, "nbInsert"), nullptr);
            EXPECT_EQ(button(d, "nbDelete"), nullptr);
            // The logo image is borrowed into this window; the check after the loop requires it
            // detached again.
            EXPECT_NE(d.findChild<QLabel*>(u8("DBImageLogo")), nullptr);
            button(d, "nbEdit")->click();
            type(d, "EMP_EMPRESA", round == 0 ? u8("Hotel Sol") : u8("Hotel Sol e Mar"));
            button(d, "nbPost")->click();
            return int(QDialog::Accepted);
        });
        comp.ExecutaCadastro(u8("Empresa"));
    }
    EXPECT_EQ(value(u8("SELECT COUNT(*) FROM EMPRESA")).toInt(), 1);
    EXPECT_EQ(value(u8("SELECT EMP_EMPRESA FROM EMPRESA")).toString(), u8("Hotel Sol e Mar"));
    EXPECT_EQ(log.count(u8("1:Gravações foram efetuadas no ítem \"Empresa\" no menu \"Cadastros\" "
                           "pelo usuário: joao "
                           "nome: João Silva")),
              2);
    // The logo went back to the operations form.
    EXPECT_EQ(comp.DBImageLogo()->parentWidget(), nullptr);
}

// The room window opens on the room of the board's current row, 102. The category button inside it
// opens the category window and then repositions the category list on the new row.
TEST_F(Acoes, RoomsOpenOnTheBoardsRoomAndTheCategoryButtonOpensCategories) {
    category("000001", "Luxo");
    room("000001", "101");
    room("000002", "102");
    QString current;
    dialogs().onExec(u8("EditApartReg"), [&](QDialog&) {
        current = dm.TBApart.field(u8("APA_APARTAMENTO")).asString();
        EXPECT_TRUE(dm.QryCateg.active());
        // The category button of the room record: the category window, then the list again.
        qvtest::dialogs().onExec(u8("EditCategReg"), [](QDialog& c) {
            button(c, "nbInsert")->click();
            type(c, "CAT_CATEGORIA", u8("Suíte"));
            button(c, "OKBtn")->click();
            return int(QDialog::Accepted);
        });
        comp.BuscCategUserButton1Click();
        // The category list now stands on the category just added, so it was refreshed after the
        // inner window.
        EXPECT_EQ(dm.QryCateg.field(u8("CAT_CATEGORIA")).asString(), u8("Suíte"));
        return int(QDialog::Rejected);
    });
    // A board row for room 000002 with show order 1 is what makes the room window open on 102
    // rather than 101.
    dm.MQryTBRecep.open();
    dm.MQryTBRecep.append();
    dm.MQryTBRecep.field(u8("APA_CODAPARTAMENTO")).setAsString(u8("000002"));
    dm.MQryTBRecep.field(u8("APA_SHOWORDER")).setAsInteger(1);
    dm.MQryTBRecep.post();
    comp.ApartamentosExecute();
    EXPECT_EQ(current, u8("102"));
    // The new category gets code 000002 because Luxo already holds 000001.
    EXPECT_EQ(value(u8("SELECT CAT_CODCATEGORIA FROM CATEGORIA WHERE CAT_CATEGORIA = 'Suíte'"))
                  .toString(),
              u8("000002"));
    // Both the rooms dataset and the categories dataset are closed once the room window returns.
    EXPECT_FALSE(dm.TBApart.active());
    EXPECT_FALSE(dm.TBCateg.active());
}

// The packages window's two grids are titled with their fields' labels, never the raw column
// names.
TEST_F(Acoes, PackagesWindowGridsAreTitledWithTheFieldsLabels) {
    category("000001", "Luxo");
    insert("PACOTES", {{u8("PCT_CODCATEGORIA"), u8("000001")}, {u8("PCT_NOME"), u8("Diária")}});
    QStringList titles;
    dialogs().onExec(u8("TDoubleTableForm"), [&](QDialog& d) {
        for (const char* name : {"DoubleTableTB1Grid", "DoubleTableTB2Grid"}) {
            auto* g = d.findChild<qv::models::DbGrid*>(u8(name));
            EXPECT_NE(g, nullptr) << name;
            if (!g) continue;
            // Only columns left visible are collected, so hidden key columns with raw names do not
            // count.
            for (int c = 0; c < g->model()->columnCount(); ++c)
                if (!g->isColumnHidden(c))
                    titles << g->model()->headerData(c, Qt::Horizontal).toString();
        }
        return int(QDialog::Rejected);
    });
    comp.PacotesExecute();
    for (const char* label : {"Código", "Categoria", "Nome do Pacote", "Valor da Diária",
                              "Valor por Hora", "Qtd. Pessoas", "Valor Extra por Excedente"})
        EXPECT_TRUE(titles.contains(u8(label))) << label;
    // Matches names made of three capital letters, an underscore and more capitals, digits or
    // underscores, such as PCT_NOME. Any visible title of that shape fails.
    static const QRegularExpression raw(u8("^[A-Z]{3}_[A-Z0-9_]+$"));
    for (const QString& t : titles) EXPECT_FALSE(raw.match(t).hasMatch()) << t.toStdString();
}
