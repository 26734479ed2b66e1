// The commands of the products, price lists, units and stock: their gate, their windows, the
// price-list fill and the unit's "+".
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <functional>

#include "finance/FinanceFixture.h"
#include "platform/db/OpenScope.h"
#include "windows/records/WindowHelpers.h"

using namespace fintest;
using qv::db::Dataset;
using wintest::button;
using wintest::type;

namespace {

class AcoesProdutos : public Financas {};

}  // namespace

// Each command passes the gate: without the right of its item the refusal and nothing opens;
// with it the access line and its window.
TEST_F(AcoesProdutos, EachCommandPassesTheGateOfItsItem) {
    product("000001", "0000000000001", "Cerveja");
    struct Case {
        std::function<void(TComponentes&)> run;
        const char* item;
        const char* access;  // item and menu of the access line
        const char* window;
    };
    const auto line = [](const char* access) {
        return u8("0:Acessou o ítem ") + u8(access) + u8(" o usuário: joao nome: João Silva");
    };
    const Case cases[] = {
        {[](TComponentes& c) { c.CadListPrecExecute(); }, "N8ListasdePreos1",
         "\"Listas de Preços\" no menu \"Cadastros\"", "BuscTblPreco"},
        {[](TComponentes& c) { c.CadUnidMedExecute(); }, "UnidadesMedida",
         "\"Unidades de Medida\" no menu \"Cadastros\"", "BuscUnidMed"},
        {[](TComponentes& c) { c.EstoqueExecute(); }, "Estoque",
         "\"Estoque\" no menu \"Movimentação\"", "BuscEstoque"},
        {[](TComponentes& c) { c.CadProdExecute(); }, "Manuteno1",
         "\"Produtos\" no menu \"Cadastros\"", "BuscMerc"},
    };
    login();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        log.clear();
        dialogs().clearShown();
        comp.MenuItemEnabledHook = [&](const QString& item) { return item != u8(c.item); };
        dialogs().answerMessage(qv::dlg::Ok);
        c.run(comp);
        EXPECT_EQ(dialogs().messagesShown(),
                  QStringList{u8("Usuário não autorizado, acesso negado!")});
        EXPECT_TRUE(dialogs().shownOfKind(u8("window")).empty());
        // The refusal's one line names the user and the item.
        EXPECT_EQ(log, QStringList{u8("2:Acesso negado ao ítem \"") + u8(c.item) +
                                   u8("\" o usuário: joao nome: João Silva")});
        log.clear();

        dialogs().clearShown();
        comp.MenuItemEnabledHook = nullptr;
        if (u8(c.item) == u8("Manuteno1")) dialogs().answerChoice(u8("CadProdOPC"), 1);
        closes(c.window);
        c.run(comp);
        EXPECT_EQ(log.value(0), line(c.access));
        const auto windows = dialogs().shownOfKind(u8("window"));
        ASSERT_EQ(windows.size(), 1u);
        EXPECT_EQ(windows.front().objectName, u8(c.window));
        for (const char* ds : {"TBCadProd", "QryCadProd", "TBTblPreco", "TBUnidMed"})
            EXPECT_FALSE(dm.Datasets.find(u8(ds))->active()) << ds;
    }
}

// The stock window without products offers the product register, or says the list is empty to
// a user who cannot register products.
TEST_F(AcoesProdutos, TheStockWithoutProductsOffersTheRegister) {
    const QString oferta =
        u8("É necessário cadastrar produtos antes de começar a controlar o "
           "estoque! Deseja cadastrar produtos agora?");
    dialogs().answerMessage(qv::dlg::Yes);
    dialogs().answerChoice(u8("CadProdOPC"), std::nullopt);
    comp.EstoqueExecute();
    EXPECT_EQ(dialogs().messagesShown(), QStringList{oferta});
    ASSERT_EQ(dialogs().shownOfKind(u8("choice")).size(), 1u);
    EXPECT_EQ(dialogs().shownOfKind(u8("choice")).front().objectName, u8("CadProdOPC"));
    EXPECT_FALSE(dm.TBCadProd.active());

    dialogs().clearShown();
    comp.MenuItemEnabledHook = [](const QString& item) { return item != u8("Manuteno1"); };
    dialogs().answerMessage(qv::dlg::Ok);
    comp.EstoqueExecute();
    EXPECT_EQ(dialogs().messagesShown(), QStringList{u8("A lista esta vazia!")});
    EXPECT_TRUE(dialogs().shownOfKind(u8("choice")).empty());
}

// The detail choices of a product open its rows only; "Movimentações" asks the stock's right.
TEST_F(AcoesProdutos, DetailChoicesOpenTheProductsRowsAndMovementsAskTheStocksRight) {
    product("000001", "0000000000001", "Cerveja");
    product("000002", "0000000000002", "Suco");
    for (const char* cod : {"0000000000001", "0000000000002"})
        insert("APRDCOMP", {{u8("CODIGO"), u8(cod)}, {u8("PRODUTO"), u8("0000000000001")}});
    qv::db::OpenScope lista({&dm.QryCadProd});
    ASSERT_TRUE(dm.QryCadProd.locate(u8("CODIGO"), u8("0000000000002")));

    int linhas = -1;
    dialogs().answerChoice(u8("CadProdWinOPC"), 3);
    dialogs().onExec(u8("BuscMercComposic"), [&](QDialog&) {
        linhas = dm.TBComposic.recordCount();
        return int(QDialog::Rejected);
    });
    comp.RegProdExecute();
    EXPECT_EQ(linhas, 1);
    EXPECT_FALSE(dm.TBComposic.active());
    EXPECT_FALSE(dm.TBComposic.filtered());

    comp.MenuItemEnabledHook = [](const QString& item) { return item != u8("Estoque"); };
    dialogs().answerChoice(u8("CadProdWinOPC"), 6);
    dialogs().answerMessage(qv::dlg::Ok);
    dialogs().clearShown();
    comp.RegProdExecute();
    EXPECT_EQ(dialogs().messagesShown(), QStringList{u8("Usuário não autorizado, acesso negado!")});
    EXPECT_TRUE(dialogs().shownOfKind(u8("window")).empty());

    comp.MenuItemEnabledHook = nullptr;
    QString produto;
    dialogs().answerChoice(u8("CadProdWinOPC"), 6);
    dialogs().onExec(u8("BuscStoqProd"), [&](QDialog&) {
        produto = dm.TBCadProd.field(u8("CODIGO")).asString();
        return int(QDialog::Rejected);
    });
    comp.RegProdExecute();
    EXPECT_EQ(produto, u8("0000000000002"));
    EXPECT_TRUE(dm.QryCadProd.active());
    EXPECT_EQ(dm.QryCadProd.field(u8("CODIGO")).asString(), u8("0000000000002"));
}

// The simple product window: a product typed there is saved with its register twin, and the
// unit's "+" beside its unit gives the chosen unit to it (a closed lookup gives nothing).
TEST_F(AcoesProdutos, TheSimpleWindowSavesATwinAndItsPlusGivesAUnit) {
    conn().exec(u8("INSERT INTO UNIDMED (DESCRICAO, SIGLA) VALUES ('Garrafa', 'GF')"));
    const qint64 unidade = value(u8("SELECT CODIGO FROM UNIDMED")).toLongLong();
    bool dada = false, nada = true;
    dialogs().answerChoice(u8("CadProdOPC"), 0);
    dialogs().onExec(u8("EditRegProd"), [&](QDialog& d) {
        button(d, "nbInsert")->click();
        type(d, "PRO_PRODUTO", u8("Água com gás"));
        EXPECT_NE(d.findChild<QToolButton*>(u8("DockUnidButton")), nullptr);
        dialogs().answerExec(u8("BuscUnidMed"), QDialog::Rejected);
        nada = !comp.DockUnidMedidExecute() && dm.TBProd.field(u8("PRO_CODUNIDMED")).isNull();
        dialogs().answerExec(u8("BuscUnidMed"), QDialog::Accepted);
        dada = comp.DockUnidMedidExecute();
        button(d, "OKBtn")->click();
        return int(QDialog::Accepted);
    });
    comp.CadProdExecute();
    EXPECT_TRUE(nada);
    EXPECT_TRUE(dada);
    EXPECT_EQ(value(u8("SELECT PRO_CODUNIDMED FROM PRODUTO WHERE PRO_PRODUTO = 'Água com gás'"))
                  .toLongLong(),
              unidade);
    EXPECT_EQ(value(u8("SELECT CODUNIDMED || ':' || CODIGO FROM ACADPROD")).toString(),
              QString::number(unidade) + u8(":0000000000001"));
    EXPECT_FALSE(dm.TBProd.active());
    EXPECT_FALSE(dm.TBUnidMed.active());
}

// The fill of a price list: the sale price raised, lowered or kept (also when the percentage
// window is closed), the commission copied, a second fill updating instead of duplicating, and
// rows of products that no longer exist kept.
TEST_F(AcoesProdutos, FillingAPriceListAdjustsCopiesAndUpdates) {
    insert("TBLPRECO", {{u8("CODIGO"), u8("01")}, {u8("NOME"), u8("Varejo")}});
    insert("PRECOTBL", {{u8("CODIGO"), u8("01")},
                        {u8("COD_PRODUTO"), u8("9999999999999")},
                        {u8("NOME_PROD"), u8("Antigo")},
                        {u8("VALOR_UNI"), 1.0}});
    product("000001", "0000000000001", "Cerveja", 0, 50);
    product("000002", "0000000000002", "Suco", 0, 20);
    conn().exec(u8("UPDATE ACADPROD SET PERC_COMIS = 3"));
    struct Case {
        int choice;
        int percentWindow;  // the answer of the percentage window; -1: not shown
        double cerveja, suco;
    };
    const Case cases[] = {{0, QDialog::Accepted, 55, 22},
                          {1, QDialog::Accepted, 45, 18},
                          {2, -1, 50, 20},
                          {0, QDialog::Rejected, 50, 20}};
    dm.TBTblPreco.open();
    dm.TBPrecoTbl.setFilter(u8("CODIGO = '01'"));
    dm.TBPrecoTbl.setFiltered(true);
    dm.TBPrecoTbl.open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.choice);
        dialogs().clearShown();
        dialogs().answerMessage(qv::dlg::Yes);
        dialogs().answerChoice(u8("ReajusteOPC"), c.choice);
        bool shown = false;
        dialogs().onExec(u8("EditTblPrecoPercReaj"), [&](QDialog& d) {
            shown = true;
            type(d, "CON_VALORINICIAL", u8("10"));
            return c.percentWindow;
        });
        comp.BuscPrecoTblUserButton2Click();
        EXPECT_EQ(shown, c.percentWindow >= 0);
        EXPECT_EQ(dialogs().messagesShown(),
                  QStringList{u8("Este procedimento preencherá a tabela Varejo com todos os "
                                 "produtos cadastrados no programa 'Quarvel'. Deseja continuar?")});
        const auto preco = [&](const char* cod) {
            return num(u8("SELECT VALOR_UNI FROM PRECOTBL WHERE COD_PRODUTO = ?"), {u8(cod)});
        };
        EXPECT_DOUBLE_EQ(preco("0000000000001"), c.cerveja);
        EXPECT_DOUBLE_EQ(preco("0000000000002"), c.suco);
        EXPECT_EQ(value(u8("SELECT COUNT(*) FROM PRECOTBL")).toInt(), 3);
        EXPECT_EQ(value(u8("SELECT group_concat(PERC_COMIS) FROM PRECOTBL WHERE COD_PRODUTO <> "
                           "'9999999999999'"))
                      .toString(),
                  u8("3.0,3.0"));
        EXPECT_EQ(value(u8("SELECT NOME_PROD FROM PRECOTBL WHERE COD_PRODUTO = '0000000000002'")),
                  QVariant(u8("Suco")));
        EXPECT_FALSE(dm.IBD.inTransaction());
    }
}

// A product that cannot be written undoes the whole fill and is named.
TEST_F(AcoesProdutos, AFailingProductUndoesTheWholeFill) {
    insert("TBLPRECO", {{u8("CODIGO"), u8("01")}, {u8("NOME"), u8("Varejo")}});
    product("000001", "0000000000001", "Cerveja", 0, 50);
    product("000002", "0000000000002", "Suco", 0, 20);
    conn().exec(u8("UPDATE ACADPROD SET NOME = NULL WHERE CODIGO = '0000000000002'"));
    dm.TBTblPreco.open();
    dm.TBPrecoTbl.setFilter(u8("CODIGO = '01'"));
    dm.TBPrecoTbl.setFiltered(true);
    dm.TBPrecoTbl.open();
    dialogs().answerMessage(qv::dlg::Yes);
    dialogs().answerChoice(u8("ReajusteOPC"), 2);
    dialogs().answerMessage(qv::dlg::Ok);
    comp.BuscPrecoTblUserButton2Click();
    const QStringList msgs = dialogs().messagesShown();
    ASSERT_EQ(msgs.size(), 2);
    EXPECT_TRUE(
        msgs[1].startsWith(u8("O preenchimento da tabela Varejo foi desfeito, nenhum "
                              "produto foi gravado nela. O produto '' com o código "
                              "'0000000000002' não pôde ser gravado: ")))
        << msgs[1].toStdString();
    EXPECT_EQ(value(u8("SELECT COUNT(*) FROM PRECOTBL")).toInt(), 0);
    EXPECT_EQ(dm.TBPrecoTbl.recordCount(), 0);
    EXPECT_FALSE(dm.TBPrecoTbl.isEditing());
    EXPECT_FALSE(dm.IBD.inTransaction());
}
