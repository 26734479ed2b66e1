// The products: the twins and their codes, the price calculator, the delete with its cascade,
// price-table items and units.
#include <QLineEdit>
#include <QPushButton>
#include <map>

#include "finance/FinanceFixture.h"
#include "platform/widgets/DbEdit.h"
#include "support/MainWindowStandIn.h"
#include "windows/records/RecordSpecs.h"
#include "windows/records/WindowHelpers.h"

using namespace fintest;
using qv::db::Dataset;

namespace {

class Produtos : public Financas {};

QVariantList row(qv::db::Connection& c, const QString& sql, const QVariantList& params = {}) {
    qv::db::Statement st(c, sql);
    for (int i = 0; i < params.size(); ++i) st.bind(i + 1, params[i]);
    QVariantList out;
    if (st.step())
        for (int i = 0; i < st.columnCount(); ++i) out << st.value(i);
    return out;
}

}  // namespace

// Each input of the calculator, in turn, on the row being edited: the values it sets, the costs
// that follow and the sale price the margin writes, whose gross percentage is the new price's.
TEST_F(Produtos, PriceCalculatorFollowsEachInputOfTheRegister) {
    product("000001", "0000000000001", "Cerveja");
    Dataset& cad = dm.TBCadProd;
    cad.open();
    cad.edit();
    struct Step {
        const char* field;
        double value;
        std::map<const char*, double> expected;
    };
    const Step steps[] = {
        {"PRECO_CUST", 100, {{"CUSTOAQUIS", 100}, {"PERCLBRUTO", -100}}},
        {"PERC_IPI", 10, {{"VLR_IPI", 10}, {"CUSTOAQUIS", 110}}},
        {"PERC_FRETE", 5, {{"VLR_FRETE", 5}, {"CUSTOAQUIS", 115}}},
        {"PERC_CICM", 12, {{"VLRCRE_ICMS", 12}, {"CUSTOAQUIS", 103}}},
        {"PERC_ICM", 18, {{"VLR_ICMS", 18}, {"CUSTOVENDA", 18}, {"VLRCUSTAQU", 18}}},
        {"PERC_IMP", 2, {{"VLR_IMPOSTO", 2}, {"CUSTOVENDA", 20}, {"VLRCUSTAQU", 20}}},
        // A typed sale price starts nothing.
        {"PRECO_VEND", 150, {{"PERCLBRUTO", -100}, {"CUSTOVENDA", 20}}},
        {"PERCCOMISS",
         5,
         {{"VLR_COMISS", 5}, {"CUSTOVENDA", 25}, {"VLRCUSTAQU", 25}, {"PERCLBRUTO", 50}}},
        {"PERCLLIQUI", 20, {{"VLR_L_LIQ", 20}, {"PRECO_VEND", 148}, {"PERCLBRUTO", 48}}},
        {"PERC_JAQUIS", 2, {{"VLR_J_AQUIS", 2}, {"CUSTOAQUIS", 105.06}}},
        // A new cost: every value from its percentage, then the costs and the percentage.
        {"PRECO_CUST",
         200,
         {{"VLR_J_AQUIS", 4},
          {"VLR_IPI", 20},
          {"VLR_FRETE", 10},
          {"VLRCRE_ICMS", 24},
          {"VLR_ICMS", 36},
          {"VLR_COMISS", 10},
          {"VLR_L_LIQ", 40},
          {"CUSTOAQUIS", 210.12},
          {"VLRCUSTAQU", 50},
          {"PRECO_VEND", 148},
          {"PERCLBRUTO", (148.0 / 204.0 - 1) * 100}}},
        {"PRECO_CUST", 0, {{"CUSTOAQUIS", 0}, {"VLR_L_LIQ", 0}, {"PERCLBRUTO", 0}}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.field + QString::number(s.value).toStdString());
        cad.field(u8(s.field)).setAsFloat(s.value);
        for (const auto& [field, expected] : s.expected)
            EXPECT_NEAR(cad.field(u8(field)).asFloat(), expected, 1e-9) << field;
    }
    cad.post();
    EXPECT_DOUBLE_EQ(num(u8("SELECT PRO_PRECOVENDA FROM PRODUTO WHERE PRO_CODPRODUTO = '000001'")),
                     148);
}

// The price sheet's inputs typed in turn before one Save: each field left shows what it derives, a
// sale price typed after the cost and margin stays, and what is stored is what the window showed.
TEST_F(Produtos, PriceSheetStoresWhatTheWindowShowed) {
    struct Edit {
        const char* field;
        const char* typed;
    };
    struct Case {
        const char* barras;
        QList<Edit> edits;
        double venda;  // the sale price stored; negative: as shown, whatever it is
    };
    const Case cases[] = {
        {"0000000000001", {{"PRECO_CUST", "10"}, {"PERCLLIQUI", "50"}}, 15},
        {"0000000000002", {{"PRECO_CUST", "10"}, {"PERCLLIQUI", "50"}, {"PRECO_VEND", "20"}}, 20},
        {"0000000000003", {{"PRECO_VEND", "20"}, {"PRECO_CUST", "10,50"}}, 20},
        {"0000000000004",
         {{"PRECO_CUST", "100"}, {"PERC_IPI", "10"}, {"PERCLLIQUI", "20"}, {"PERC_IPI", "5"}},
         -1},
    };
    const char* mostrados[] = {"PRECO_CUST", "PERC_IPI",  "VLR_IPI",   "CUSTOAQUIS",
                               "PERCLLIQUI", "VLR_L_LIQ", "PRECO_VEND"};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.barras);
        const QString cod = QStringLiteral("%1").arg(++n, 6, 10, QLatin1Char('0'));
        product(cod.toLatin1().constData(), c.barras, "Cerveja");
        Dataset& cad = dm.TBCadProd;
        if (cad.active()) cad.refresh();
        cad.open();
        ASSERT_TRUE(cad.locate(u8("CODIGO"), u8(c.barras)));
        std::map<QString, QString> visto;
        dialogs().onExec(u8("EditPrecVendReg"), [&](QDialog& d) {
            d.findChild<QPushButton*>(u8("nbEdit"))->click();
            for (const Edit& e : c.edits) wintest::typeAndLeave(d, e.field, u8(e.typed));
            for (const char* f : mostrados) visto[u8(f)] = wintest::shown(d, f);
            d.findChild<QPushButton*>(u8("nbPost"))->click();
            return int(QDialog::Accepted);
        });
        comp.EditValor55ButtonClick();
        const QVariantList guardado =
            row(conn(),
                u8("SELECT PRECO_CUST, PERC_IPI, VLR_IPI, CUSTOAQUIS, PERCLLIQUI, VLR_L_LIQ,"
                   " PRECO_VEND FROM ACADPROD WHERE CODIGO = ?"),
                {u8(c.barras)});
        ASSERT_EQ(guardado.size(), int(std::size(mostrados)));
        for (int i = 0; i < guardado.size(); ++i) {
            const std::optional<double> v = qv::widgets::parseAmount(visto[u8(mostrados[i])]);
            ASSERT_TRUE(v.has_value())
                << mostrados[i] << " " << visto[u8(mostrados[i])].toStdString();
            EXPECT_NEAR(guardado[i].toDouble(), *v, 0.005) << mostrados[i];
        }
        if (c.venda >= 0) {
            EXPECT_DOUBLE_EQ(guardado[6].toDouble(), c.venda);
        }
    }
}

// The average cost of the last three costs: which combinations give one, and that the others
// leave it alone.
TEST_F(Produtos, AverageCostTakesTheCostsThatAreThere) {
    product("000001", "0000000000001", "Cerveja");
    struct Case {
        double c1, c2, c3, expected;
    };
    const Case cases[] = {
        {10, 20, 30, 20}, {10, 20, 0, 15}, {10, 0, 0, 10}, {10, 0, 30, 7}, {0, 20, 30, 7}};
    dm.TBCadProd.open();
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(c.c1).arg(c.c2).arg(c.c3).toStdString());
        dm.TBCadProd.edit();
        dm.TBCadProd.field(u8("CUSTO1")).setAsFloat(c.c1);
        dm.TBCadProd.field(u8("CUSTO2")).setAsFloat(c.c2);
        dm.TBCadProd.field(u8("CUSTO3")).setAsFloat(c.c3);
        dm.TBCadProd.field(u8("CUSTO_MINI")).setAsFloat(7);
        comp.EditValor54ButtonClick();
        EXPECT_DOUBLE_EQ(dm.TBCadProd.field(u8("CUSTO_MINI")).asFloat(), c.expected);
        dm.TBCadProd.cancel();
    }
}

// A product saved in the short list gets its register twin under the same product code with a
// new bar code; saving it again edits that twin. A real bar code among the codes, or a quote in
// the name, stops nothing.
TEST_F(Produtos, AShortListSaveMakesAndThenKeepsItsRegisterTwin) {
    Dataset& prod = dm.TBProd;
    prod.open();
    prod.append();
    prod.field(u8("PRO_PRODUTO")).setAsString(u8("Pão d'Água"));
    prod.field(u8("PRO_PRECOVENDA")).setAsFloat(4.5);
    prod.post();
    EXPECT_EQ(prod.field(u8("PRO_CODPRODUTO")).asString(), u8("000001"));
    const QString twin = u8("SELECT CODIGO, NOME, PRECO_VEND FROM ACADPROD WHERE CODPRODUTO = ?");
    EXPECT_EQ(row(conn(), twin, {u8("000001")}),
              (QVariantList{u8("0000000000001"), u8("Pão d'Água"), 4.5}));

    prod.edit();
    prod.field(u8("PRO_PRODUTO")).setAsString(u8("Pão d'Água Grande"));
    prod.post();
    EXPECT_EQ(row(conn(), twin, {u8("000001")}),
              (QVariantList{u8("0000000000001"), u8("Pão d'Água Grande"), 4.5}));
    EXPECT_EQ(value(u8("SELECT COUNT(*) FROM ACADPROD")).toInt(), 1);

    // A product registered with a real bar code: the next product still saves.
    product("000007", "7891234567890", "Refrigerante");
    prod.append();
    prod.field(u8("PRO_PRODUTO")).setAsString(u8("Água"));
    prod.post();
    EXPECT_EQ(prod.field(u8("PRO_CODPRODUTO")).asString(), u8("000008"));
    EXPECT_EQ(row(conn(), twin, {u8("000008")}).value(0).toString(), u8("7891234567891"));
    EXPECT_FALSE(dm.IBD.inTransaction());
}

// Which side's figures win: the short list shows its twin's balance, the register copies name,
// unit, prices and stock (the name cut to the short list's width, and the user told).
TEST_F(Produtos, TheRegistersBalanceWinsAndTheRegisterCopiesEverything) {
    product("000001", "0000000000001", "Cerveja", 7, 5);
    dm.TBProd.open();
    dm.TBProd.edit();
    dm.TBProd.field(u8("PRO_ESTOQATUAL")).setAsFloat(3);
    dm.TBProd.post();
    EXPECT_DOUBLE_EQ(estoqueAtual("000001"), 7);
    EXPECT_DOUBLE_EQ(saldo("0000000000001"), 7);
    dm.TBProd.close();

    const QString longo = u8("Cerveja Artesanal Puro Malte Garrafa 600 ml");  // 43 characters
    dialogs().answerMessage(qv::dlg::Ok);
    dm.TBCadProd.open();
    dm.TBCadProd.edit();
    dm.TBCadProd.field(u8("NOME")).setAsString(longo);
    dm.TBCadProd.field(u8("PRECO_VEND")).setAsFloat(6);
    dm.TBCadProd.post();
    EXPECT_EQ(row(conn(), u8("SELECT PRO_PRODUTO, PRO_PRECOVENDA, PRO_ESTOQATUAL FROM PRODUTO")),
              (QVariantList{longo.left(40), 6.0, 7.0}));
    ASSERT_EQ(dialogs().messagesShown().size(), 1);
    EXPECT_TRUE(dialogs().messagesShown().first().contains(u8("40 caracteres")));

    // A new register product: the next code of both tables, a new bar code, and its short list.
    insert("PRODUTO", {{u8("PRO_CODPRODUTO"), u8("000004")},
                       {u8("PRO_PRODUTO"), u8("Sem gêmeo")},
                       {u8("PRO_PRECOCUSTO"), 0},
                       {u8("PRO_PRECOVENDA"), 0}});
    dm.TBCadProd.append();
    dm.TBCadProd.field(u8("NOME")).setAsString(u8("Suco"));
    dm.TBCadProd.post();
    EXPECT_EQ(dm.TBCadProd.field(u8("CODPRODUTO")).asString(), u8("000005"));
    EXPECT_EQ(dm.TBCadProd.field(u8("CODIGO")).asString(), u8("0000000000002"));
    EXPECT_EQ(value(u8("SELECT PRO_PRODUTO FROM PRODUTO WHERE PRO_CODPRODUTO = '000005'")),
              QVariant(u8("Suco")));
}

// Deleting a product with consumption lines and stock movements, from either table: the question
// names both counts; Yes takes the lines, the movements, the summary, both twins and the tax rows
// in one transaction, and the open stay's consumption total drops (the closed one keeps its
// bill); No leaves everything.
TEST_F(Produtos, DeletingAProductTakesItsLinesMovementsTwinsAndTaxRows) {
    struct Case {
        const char* dataset;
        int answer;
    };
    const Case cases[] = {{"TBProd", qv::dlg::No},
                          {"TBProd", qv::dlg::Yes},
                          {"TBCadProd", qv::dlg::No},
                          {"TBCadProd", qv::dlg::Yes}};
    const QString pergunta =
        u8("Atualmente existe(m) 2 registro(s) de consumo e 3 registro(s) de movimento(s) de "
           "estoque relacionado(s) ao produto 'Cerveja'. Não é possível excluir o cadastro deste "
           "produto sem também excluir o(s) registro(s) de consumo e movimentos de estoque "
           "relacionado(s) a ele! Você deseja excluir todos os registros de consumo e movimentos "
           "estoque relacionados a este produto?");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.dataset) + (c.answer == qv::dlg::Yes ? " yes" : " no"));
        for (const char* t : {"BAR", "ESTQPROD", "MVTOPROD", "PRODUTO", "ACADPROD", "APRDTRIB",
                              "ENTRAHOSPEDE", "APARTAMENTO", "HOSPEDE", "CATEGORIA"})
            conn().exec(u8("DELETE FROM ") + u8(t));
        // No lodging (no package): the grand total is the consumption, as the totals engine
        // computes it.
        openStay("000001", 13, 13);
        room("000002", "102");
        stay("000002", "000002", "000001", "13:00:00");
        conn().exec(u8("UPDATE ENTRAHOSPEDE SET ENT_TOTALBAR = 5 WHERE ENT_CODENTRADA = '000002'"));
        product("000001", "0000000000001", "Cerveja", 20, 5);
        product("000002", "0000000000002", "Suco", 10, 3);
        barLine(1, "000001", "000001", 2, 5);
        barLine(2, "000002", "000001", 1, 5);
        barLine(3, "000001", "000002", 1, 3);
        {
            qv::db::Transaction t(conn());
            conn().exec(
                u8("INSERT INTO ESTQPROD (PRODUTO, CONTROLE, DATA, TIPO, ORIGEM, QUANTIDADE)"
                   " VALUES ('0000000000001', 9, '2024-03-09', 'Entrada', 'Manual', 5)"));
            qv::stock::applyMovement(conn(), std::nullopt,
                                     qv::stock::Movement{u8("0000000000001"), QDate(2024, 3, 9),
                                                         u8("Entrada"), u8("Manual"), 5});
            t.commit();
        }
        insert("APRDTRIB", {{u8("COD_PROD"), u8("0000000000001")}, {u8("UF"), u8("SP")}});

        dialogs().clearShown();
        dialogs().answerMessage(c.answer);
        Dataset& ds = *dm.Datasets.find(u8(c.dataset));
        ds.open();
        ds.locate(u8(c.dataset) == u8("TBProd") ? u8("PRO_CODPRODUTO") : u8("CODPRODUTO"),
                  u8("000001"));
        if (c.answer == qv::dlg::Yes)
            ds.remove();
        else
            EXPECT_THROW(ds.remove(), qv::db::Abort);
        ds.close();
        EXPECT_EQ(dialogs().messagesShown(), QStringList{pergunta});
        EXPECT_FALSE(dm.IBD.inTransaction());

        const bool gone = c.answer == qv::dlg::Yes;
        const auto n = [&](const char* sql) { return value(u8(sql)).toInt(); };
        EXPECT_EQ(n("SELECT COUNT(*) FROM BAR WHERE BAR_CODPRODUTO = '000001'"), gone ? 0 : 2);
        EXPECT_EQ(n("SELECT COUNT(*) FROM ESTQPROD WHERE PRODUTO = '0000000000001'"), gone ? 0 : 3);
        EXPECT_EQ(n("SELECT COUNT(*) FROM MVTOPROD WHERE PRODUTO = '0000000000001'"), gone ? 0 : 1);
        EXPECT_EQ(n("SELECT COUNT(*) FROM PRODUTO WHERE PRO_CODPRODUTO = '000001'"), gone ? 0 : 1);
        EXPECT_EQ(n("SELECT COUNT(*) FROM ACADPROD WHERE CODPRODUTO = '000001'"), gone ? 0 : 1);
        EXPECT_EQ(n("SELECT COUNT(*) FROM APRDTRIB"), gone ? 0 : 1);
        // The other product and its line stay.
        EXPECT_EQ(n("SELECT COUNT(*) FROM BAR WHERE BAR_CODPRODUTO = '000002'"), 1);
        EXPECT_DOUBLE_EQ(saldo("0000000000002"), 9);
        EXPECT_DOUBLE_EQ(
            num(u8("SELECT ENT_TOTALBAR FROM ENTRAHOSPEDE WHERE ENT_CODENTRADA = '000001'")),
            gone ? 3 : 13);
        EXPECT_DOUBLE_EQ(
            num(u8("SELECT ENT_TOTALGERAL FROM ENTRAHOSPEDE WHERE ENT_CODENTRADA = '000001'")),
            gone ? 3 : 13);
        EXPECT_DOUBLE_EQ(
            num(u8("SELECT ENT_TOTALBAR FROM ENTRAHOSPEDE WHERE ENT_CODENTRADA = '000002'")), 5);
    }

    // Neither lines nor movements: deleted without a question.
    dialogs().clearShown();
    dm.TBProd.open();
    ASSERT_TRUE(dm.TBProd.locate(u8("PRO_CODPRODUTO"), u8("000002")));
    conn().exec(u8("DELETE FROM BAR"));
    conn().exec(u8("DELETE FROM ESTQPROD"));
    dm.TBProd.remove();
    EXPECT_TRUE(dialogs().messagesShown().isEmpty());
    EXPECT_EQ(value(u8("SELECT COUNT(*) FROM ACADPROD")).toInt(), 0);
}

// A price-table item names each product once per table: a second one is refused by name, an item
// edited without changing its product is not.
TEST_F(Produtos, APriceTableHoldsEachProductOnce) {
    insert("TBLPRECO", {{u8("CODIGO"), u8("01")}, {u8("NOME"), u8("Varejo")}});
    product("000001", "0000000000001", "Cerveja", 0, 5);
    dm.TBTblPreco.open();
    Dataset& itens = dm.TBPrecoTbl;
    itens.setFilter(u8("CODIGO = '01'"));
    itens.setFiltered(true);
    itens.open();
    itens.append();
    EXPECT_EQ(itens.field(u8("CODIGO")).asString(), u8("01"));
    itens.field(u8("COD_PRODUTO")).setAsString(u8("0000000000001"));
    EXPECT_EQ(itens.field(u8("NOME_PROD")).asString(), u8("Cerveja"));
    EXPECT_DOUBLE_EQ(itens.field(u8("VALOR_UNI")).asFloat(), 5);
    itens.post();
    itens.edit();
    itens.field(u8("VALOR_UNI")).setAsFloat(6);
    itens.post();
    EXPECT_TRUE(dialogs().messagesShown().isEmpty());

    dialogs().answerMessage(qv::dlg::Ok);
    itens.append();
    itens.field(u8("COD_PRODUTO")).setAsString(u8("0000000000001"));
    try {
        itens.post();
        ADD_FAILURE() << "saved twice";
    } catch (const qv::db::DbError& e) {
        EXPECT_EQ(e.kind(), qv::db::ErrorKind::RequiredField);
    }
    EXPECT_EQ(dialogs().messagesShown(),
              QStringList{u8("O produto 'Cerveja' com o código '0000000000001' ja foi cadastrado "
                             "anteriormente na tabela Varejo!")});
    EXPECT_TRUE(itens.field(u8("COD_PRODUTO")).isNull());
    itens.cancel();
    EXPECT_EQ(value(u8("SELECT COUNT(*) FROM PRECOTBL")).toInt(), 1);
    EXPECT_DOUBLE_EQ(num(u8("SELECT VALOR_UNI FROM PRECOTBL")), 6);
    EXPECT_FALSE(dm.IBD.inTransaction());
}

// A unit in use asks once, naming how many products use it; No keeps it, Yes deletes it and the
// products keep their code.
TEST_F(Produtos, DeletingAUnitInUseAsksOnceNamingItsProducts) {
    conn().exec(u8("INSERT INTO UNIDMED (DESCRICAO, SIGLA) VALUES ('Garrafa', 'GF')"));
    const qint64 unidade = value(u8("SELECT CODIGO FROM UNIDMED WHERE SIGLA = 'GF'")).toLongLong();
    for (const char* cod : {"000001", "000002", "000003", "000004"}) {
        product(cod, cod, "Produto");
        conn().exec(u8("UPDATE PRODUTO SET PRO_CODUNIDMED = ? WHERE PRO_CODPRODUTO = ?"),
                    {unidade, u8(cod)});
    }
    const QString pergunta = u8(
        "Atualmente a unidade de medida 'GF' está associada à 4 registro(s) de produto(s), se for "
        "excluída, este(s) produto(s) ficará(ão) com sua unidade de medida indefinida! Tem certeza "
        "que deseja excluir a unidade de medida 'Garrafa'?");
    login();
    dm.TBUnidMed.open();
    ASSERT_TRUE(dm.TBUnidMed.locate(u8("SIGLA"), u8("GF")));
    dialogs().answerMessage(qv::dlg::No);
    EXPECT_THROW(dm.TBUnidMed.remove(), qv::db::Abort);
    EXPECT_EQ(dialogs().messagesShown(), QStringList{pergunta});
    EXPECT_EQ(value(u8("SELECT COUNT(*) FROM UNIDMED WHERE SIGLA = 'GF'")).toInt(), 1);
    EXPECT_TRUE(log.isEmpty());

    dialogs().clearShown();
    dialogs().answerMessage(qv::dlg::Yes);
    dm.TBUnidMed.remove();
    EXPECT_EQ(dialogs().messagesShown(), QStringList{pergunta});
    EXPECT_EQ(value(u8("SELECT COUNT(*) FROM UNIDMED WHERE SIGLA = 'GF'")).toInt(), 0);
    EXPECT_EQ(value(u8("SELECT COUNT(*) FROM PRODUTO WHERE PRO_CODUNIDMED = ?"), {unidade}).toInt(),
              4);
    EXPECT_EQ(log, QStringList{u8("1:Foi excluído o cadastro de \"Unidades de Medida\": GF, "
                                  "referente ao código de registro: ") +
                               QString::number(unidade) + suffix()});
    EXPECT_FALSE(dm.IBD.inTransaction());
}

// The rows hanging off a product take its bar code; a code their register lacks brings the
// notice and the picker, whose choice is saved and whose cancel gives the row up.
TEST_F(Produtos, DetailRowsTakeTheProductAndPickMissingCodes) {
    product("000001", "0000000000001", "Cerveja");
    insert("ACADSITT", {{u8("CODIGO"), u8("01")}, {u8("DESCRICAO"), u8("Tributada")}});
    client("000001", "Ana");
    insert("ACADFORN", {{u8("CODIGO"), u8("000001")}, {u8("NOME"), u8("Distribuidora")}});
    struct Case {
        const char* dataset;
        const char* productColumn;
        const char* codeColumn;
        const char* lookup;
        const char* picked;
        const char* notice;
        QVariantMap fields;
    };
    const Case cases[] = {
        {"TBCadProdSitTrib",
         "COD_PROD",
         "COD_STRIB",
         "BuscSitTrib",
         "01",
         "Por favor, selecione o código da situação tributável.",
         {{u8("UF"), u8("SP")}}},
        {"TBGrntVend",
         "COD_PRODUTO",
         "COD_CLIENTE",
         "BuscCli",
         "000001",
         "Por favor, selecione o código do cliente.",
         {{u8("NRO_SERIE"), u8("S1")}}},
        {"TBGrntCompr",
         "PRODUTO",
         "COD_FORNEC",
         "BuscForn",
         "000001",
         "Por favor, selecione o código do fornecedor.",
         {{u8("NRO_NOTA"), u8("123")}, {u8("SER_NOTA"), u8("1")}, {u8("NRO_SERIE"), u8("S1")}}},
    };
    dm.QryCadProd.open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dataset);
        Dataset& ds = *dm.Datasets.find(u8(c.dataset));
        ds.open();
        for (int picks : {0, 1}) {
            dialogs().clearShown();
            ds.append();
            EXPECT_EQ(ds.field(u8(c.productColumn)).asString(), u8("0000000000001"));
            for (auto it = c.fields.cbegin(); it != c.fields.cend(); ++it)
                ds.field(it.key()).setValue(it.value());
            ds.field(u8(c.codeColumn)).setAsString(u8("99"));
            dialogs().answerMessage(qv::dlg::Ok);
            dialogs().answerExec(u8(c.lookup), picks ? QDialog::Accepted : QDialog::Rejected);
            if (picks)
                ds.post();
            else
                EXPECT_THROW(ds.post(), qv::db::Abort);
            EXPECT_EQ(dialogs().messagesShown(), QStringList{u8(c.notice)});
            EXPECT_FALSE(ds.isEditing());
            EXPECT_EQ(
                value(u8("SELECT COUNT(*) FROM ") + dynamic_cast<qv::db::Table&>(ds).tableName())
                    .toInt(),
                picks);
        }
        EXPECT_EQ(ds.field(u8(c.codeColumn)).asString(), u8(c.picked));
        ds.close();
        EXPECT_FALSE(dm.IBD.inTransaction());
    }
}

// While the main window is up and a user is logged in, every product save writes one line, from
// either table, and a delete one more.
TEST_F(Produtos, ProductSavesAndDeletesWriteTheirAuditLines) {
    qvtest::MainWindowStandIn janela;
    login();
    dm.TBProd.open();
    dm.TBProd.append();
    dm.TBProd.field(u8("PRO_PRODUTO")).setAsString(u8("Cerveja"));
    dm.TBProd.post();
    dm.TBProd.close();
    dm.TBCadProd.open();
    dm.TBCadProd.edit();
    dm.TBCadProd.field(u8("PRECO_VEND")).setAsFloat(5);
    dm.TBCadProd.post();
    dm.TBCadProd.remove();
    const QString gravou = u8("1:Gravações foram efetuadas no cadastro de \"Produtos\" no código "
                              "de registro: 000001") +
                           suffix();
    EXPECT_EQ(log, (QStringList{gravou, gravou,
                                u8("1:Foi excluído o produto: Cerveja, referente ao código de "
                                   "registro: 000001") +
                                    suffix()}));
    EXPECT_EQ(value(u8("SELECT COUNT(*) FROM PRODUTO")).toInt(), 0);
}
