// The auxiliary registers: numbering, audit lines, commit, and the payment-method guard.
#include "RegFixture.h"
#include "data/network/Notices.h"

using namespace regtest;
using qv::db::Dataset;

namespace {

// One dataset of the family and what the shared test must see from it after a post and a remove.
struct AuxCase {
    const char* dataset;
    const char* table;
    const char* key;
    QVariantMap fields;  // values typed by the user
    QVariant code;       // the key after the post
    QString saveLine;    // without the user suffix; empty: no line
    QString deleteLine;  // without the user suffix; empty: no line
    // False for Config and CadEmp, whose expected save lines already carry the user text.
    bool saveSuffix = true;
};

// For example, save("Bancos", "001") ends with "no código de registro: 001".
QString save(const char* reg, const char* code) {
    return u8("Gravações foram efetuadas no cadastro de \"") + u8(reg) +
           u8("\" no código de registro: ") + u8(code);
}
// The sentence already ends with ": ", so the description follows it directly.
QString del(const char* sentence, const char* desc, const char* code) {
    return u8(sentence) + u8(desc) + u8(", referente ao código de registro: ") + u8(code);
}

}  // namespace

class Auxiliares : public Regras {};

// Every member of the family: the first code padded to the key, the save line, the commit that
// another connection sees, and the delete line written with the values read before the delete.
TEST_F(Auxiliares, EachRegisterNumbersLogsCommitsAndDeletes) {
    // The count is asserted just below, so adding or removing a case needs that number changed
    // too.
    const QList<AuxCase> cases = {
        {"TBGrpProd",
         "ACADGPRD",
         "CODIGO",
         {{u8("DESCRICAO"), u8("Bebidas")}},
         u8("000001"),
         save("Grupo de Produtos", "000001"),
         del("Foi excluído o cadastro do \"Grupo de Produtos\": ", "Bebidas", "000001")},
        {"TBPraca",
         "ACADPRAC",
         "CODIGO",
         {{u8("NOME"), u8("Centro")}},
         u8("000001"),
         save("Praças de Clientes", "000001"),
         del("Foi excluído o cadastro da \"Praça de Clientes\": ", "Centro", "000001")},
        {"TBCFOP",
         "ACADCFOP",
         "CODIGO",
         {{u8("CODIGO"), u8("5102")}, {u8("DESCRICAO"), u8("Venda")}},
         u8("5102"),
         save("Códigos Fiscais", "5102"),
         del("Foi excluído o cadastro do \"Código de Operação Fiscal\": ", "Venda", "5102")},
        {"TBSitTrib",
         "ACADSITT",
         "CODIGO",
         {{u8("DESCRICAO"), u8("Tributada")}},
         u8("01"),
         save("Situação Tributária", "01"),
         del("Foi excluído o cadastro da \"Situação Tributária\": ", "Tributada", "01")},
        {"TBFPagto",
         "ACADFPGT",
         "CODIGO",
         {{u8("NOME"), u8("Dinheiro")}},
         u8("000001"),
         save("Formas de Pagamento", "000001"),
         del("Foi excluído o cadastro da \"Forma de Pagamento\": ", "Dinheiro", "000001")},
        {"TBHist",
         "ACADHIST",
         "CODIGO",
         {{u8("DESCRICAO"), u8("Pagamento")}},
         u8("000001"),
         save("Históricos", "000001"),
         del("Foi excluído o cadastro do \"Histórico\": ", "Pagamento", "000001")},
        {"TBObs",
         "ACADOBSR",
         "CODIGO",
         {{u8("DESCRICAO"), u8("Nota")}},
         u8("000001"),
         save("Observações", "000001"),
         del("Foi excluído o cadastro da \"Observação\": ", "Nota", "000001")},
        {"TBBancos",
         "ACADBANC",
         "CODIGO",
         {{u8("NOME"), u8("Banco do Brasil")}},
         u8("001"),
         save("Bancos", "001"),
         del("Foi excluído o cadastro do \"Banco\": ", "Banco do Brasil", "001")},
        {"TBOpBanc",
         "ACADOPBC",
         "CODIGO",
         {{u8("DESCRICAO"), u8("Depósito")}},
         u8("000001"),
         save("Operações Bancárias", "000001"),
         del("Foi excluído o cadastro da \"Operação Bancária\": ", "Depósito", "000001")},
        {"TBTipMoed",
         "TPMOEDAS",
         "CODIGO",
         {{u8("NOME"), u8("Real")}},
         u8("000001"),
         save("Tipos de Moedas", "000001"),
         del("Foi excluído o cadastro do \"Tipo de Moeda\": ", "Real", "000001")},
        {"TBPlanCont",
         "PLANOCTA",
         "CODIGO",
         {{u8("NOME"), u8("Caixa")}},
         u8("00000001"),
         save("Plano de Contas", "00000001"),
         del("Foi excluído o cadastro de \"Plano de Contas\": ", "Caixa", "00000001")},
        {"TBTipAtiv",
         "ACADATIV",
         "CODIGO",
         {{u8("DESCRICAO"), u8("Comércio")}},
         u8("000001"),
         save("Tipos de Atividades", "000001"),
         del("Foi excluído o cadastro do \"Tipo de Atividade\": ", "Comércio", "000001")},
        {"TBCtrCust",
         "ACADCUST",
         "CODIGO",
         {{u8("NOME"), u8("Recepção")}},
         u8("000001"),
         save("Centros de Custo", "000001"),
         del("Foi excluído o cadastro do \"Centro de Custo\": ", "Recepção", "000001")},
        {"TBVended",
         "ACADVEND",
         "CODIGO",
         {{u8("NOME"), u8("Ana")}},
         u8("000001"),
         save("Vendedores", "000001"),
         del("Foi excluído o cadastro do(a) \"Vendedor(a)\": ", "Ana", "000001")},
        {"TBFornec",
         "ACADFORN",
         "CODIGO",
         {{u8("NOME"), u8("Sant'Anna & D'Ávila")}},
         u8("000001"),
         save("Fornecedores", "000001"),
         del("Foi excluído o cadastro do(a) \"Fornecedor(a)\": ", "Sant'Anna & D'Ávila", "000001")},
        {"TBTransp",
         "ACADTRAN",
         "CODIGO",
         {{u8("NOME"), u8("Rápido")}},
         u8("000001"),
         save("Transportadores", "000001"),
         del("Foi excluído o cadastro da \"Transportadora\": ", "Rápido", "000001")},
        {"TBCtaCorr",
         "ACADCTAC",
         "BANCO",
         {{u8("BANCO"), u8("001")}, {u8("AGENCIA"), u8("1234")}, {u8("CTA_CORR"), u8("55555-5")}},
         u8("001"),
         u8("Gravações foram efetuadas no cadastro de \"Contas Correntes\" no código de Banco: "
            "001"),
         u8("Foi excluído o cadastro da \"Conta Corrente\": 55555-5, referente ao código de Banco: "
            "001")},
        {"TBConv",
         "ACADCONV",
         "CODIGO",
         {{u8("DESCRICAO"), u8("Plano")}},
         u8("000001"),
         save("Convênios", "000001"),
         del("Foi excluído o cadastro do \"Convênio\": ", "Plano", "000001")},
        {"TBTblPreco",
         "TBLPRECO",
         "CODIGO",
         {{u8("NOME"), u8("Varejo")}},
         u8("01"),
         save("Listas de Preços", "01"),
         del("Foi excluído o cadastro da \"Lista de Preços\": ", "Varejo", "01")},
        {"TBGrntVend",
         "VENDGRNT",
         "CONTROLE",
         {{u8("COD_PRODUTO"), u8("P1")},
          {u8("NRO_SERIE"), u8("S1")},
          {u8("COD_CLIENTE"), u8("000001")}},
         1,
         {},
         {}},
        {"Config",
         "CONF",
         "CON_CONTROLE",
         {{u8("CON_VALORINICIAL"), 10.0}},
         1,
         u8("Gravações foram efetuadas na tabela \"Configuração\" pelo usuário: joao nome: João "
            "Silva"),
         {},
         false},
        {"CadEmp",
         "EMPRESA",
         "EMP_EMPRESA",
         {{u8("EMP_EMPRESA"), u8("Hotel Sol")}},
         u8("Hotel Sol"),
         u8("Gravações foram efetuadas no ítem \"Empresa\" no menu \"Cadastros\" pelo usuário: "
            "joao nome: João Silva"),
         {},
         false},
    };
    ASSERT_EQ(cases.size(), 22);
    client("000001", "Cliente da garantia");  // a sale warranty names a registered client
    login();
    // A second connection. Its counts only see rows that were committed, not rows still inside an
    // open transaction.
    auto other = dm.IBD.openSibling();
    for (const AuxCase& c : cases) {
        // Names the failing dataset in each assertion message.
        SCOPED_TRACE(c.dataset);
        log.clear();
        Dataset& ds = *dm.Datasets.find(u8(c.dataset));
        ds.open();
        ds.append();
        // Only the typed values are set. The key is left empty except where the case types it
        // (CFOP, CtaCorr, CadEmp), so the post must generate it.
        for (auto it = c.fields.cbegin(); it != c.fields.cend(); ++it)
            ds.field(it.key()).setValue(it.value());
        ds.post();

        // On an empty table the first code is 1, padded to the key's width. For example, TBSitTrib
        // gives "01", TBBancos "001", TBPlanCont "00000001". The CONTROLE-style keys get the
        // integer 1.
        EXPECT_EQ(ds.field(u8(c.key)).value(), c.code);
        // The post must leave no transaction open.
        EXPECT_FALSE(dm.IBD.inTransaction());
        EXPECT_EQ(other->scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(u8(c.table))).toInt(),
                  1);
        // An empty saveLine (TBGrntVend) means the post writes no audit line. Otherwise exactly
        // one level-1 line is expected.
        if (c.saveLine.isEmpty())
            EXPECT_TRUE(log.isEmpty());
        else
            EXPECT_EQ(log,
                      QStringList{u8("1:") + c.saveLine + (c.saveSuffix ? suffix() : QString())});

        // Cleared so that the delete is checked on its own.
        log.clear();
        // Config and CadEmp are only saved here. They have no delete line to check.
        if (QString(c.dataset) != u8("Config") && QString(c.dataset) != u8("CadEmp")) {
            ds.remove();
            EXPECT_FALSE(dm.IBD.inTransaction());
            // Zero on the second connection shows the remove was committed.
            EXPECT_EQ(
                other->scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(u8(c.table))).toInt(),
                0);
            if (c.deleteLine.isEmpty())
                EXPECT_TRUE(log.isEmpty());
            else
                EXPECT_EQ(log, QStringList{u8("1:") + c.deleteLine + suffix()});
        }
        // Closed so that the next case opens its own dataset.
        ds.close();
    }
}

// login() is never called, so every save below must commit yet leave log empty.
TEST_F(Auxiliares, NobodyLoggedInStillCommitsAndTypedCodesStay) {
    auto other = dm.IBD.openSibling();
    // Another workstation is present: each save is announced to it.
    qv::notices::countStations(*other, u8("B0B0B0B0"), qv::sys::Clock::now());
    // No code, then a typed 341, then no code again. The result is 001, 341, 342: a generated code
    // follows the highest existing one, and a typed code is kept as typed.
    dm.TBBancos.open();
    dm.TBBancos.append();
    dm.TBBancos.field(u8("NOME")).setAsString(u8("Itaú"));
    dm.TBBancos.post();
    dm.TBBancos.append();
    dm.TBBancos.field(u8("CODIGO")).setAsString(u8("341"));
    dm.TBBancos.field(u8("NOME")).setAsString(u8("Outro"));
    dm.TBBancos.post();
    dm.TBBancos.append();
    dm.TBBancos.field(u8("NOME")).setAsString(u8("Terceiro"));
    dm.TBBancos.post();

    EXPECT_TRUE(log.isEmpty());
    EXPECT_EQ(other->scalar(u8("SELECT COUNT(*) FROM REDEMSG WHERE Slot = 'B0B0B0B0'")).toInt(), 3);
    EXPECT_EQ(other
                  ->scalar(u8("SELECT group_concat(CODIGO, ',') FROM (SELECT CODIGO FROM ACADBANC "
                              "ORDER BY CODIGO)"))
                  .toString(),
              u8("001,341,342"));

    // A duplicate typed code is refused by the key; nothing stays open or half-written.
    dm.TBBancos.append();
    // 341 already exists, so the key rejects it. cancel() is still needed to leave insert mode. No
    // transaction is left open and the count stays 3.
    dm.TBBancos.field(u8("CODIGO")).setAsString(u8("341"));
    EXPECT_THROW(dm.TBBancos.post(), qv::db::DbError);
    dm.TBBancos.cancel();
    EXPECT_FALSE(dm.IBD.inTransaction());
    EXPECT_EQ(other->scalar(u8("SELECT COUNT(*) FROM ACADBANC")).toInt(), 3);
}

// Codes 01 to 99 fill the two-character key. The next one would be 100, which does not fit.
TEST_F(Auxiliares, CodesThatNoLongerFitAreRefused) {
    // rightJustified(2, '0') turns 1 into "01" and keeps 99 as "99".
    for (int i = 1; i <= 99; ++i)
        insert("ACADSITT",
               {{u8("CODIGO"), QString::number(i).rightJustified(2, QLatin1Char('0'))}});
    // The answer is queued before post() because the message is shown during the post.
    dialogs().answerMessage(qv::dlg::Ok);
    dm.TBSitTrib.open();
    dm.TBSitTrib.append();
    dm.TBSitTrib.field(u8("DESCRICAO")).setAsString(u8("Cem"));
    // The refusal shows one message, throws Abort, inserts nothing and leaves no transaction open.
    EXPECT_THROW(dm.TBSitTrib.post(), qv::db::Abort);
    EXPECT_EQ(dialogs().messagesShown().size(), 1);
    EXPECT_EQ(value(u8("SELECT COUNT(*) FROM ACADSITT")).toInt(), 99);
    EXPECT_FALSE(dm.IBD.inTransaction());
}

TEST_F(Auxiliares, PaymentMethodUsedByStaysWarnsWithTheCount) {
    login();
    // The apostrophe in the name checks quoting in both the warning and the audit line.
    insert("ACADFPGT", {{u8("CODIGO"), u8("000007")}, {u8("NOME"), u8("Cheque D'Oeste")}});
    for (const char* e : {"000001", "000002", "000003"})
        insert("ENTRAHOSPEDE",
               {{u8("ENT_CODENTRADA"), u8(e)}, {u8("ENT_CODFPAGTO"), u8("000007")}});
    dm.TBFPagto.open();
    // In the warning the apostrophe appears doubled ('Cheque D''Oeste'). The audit line below
    // keeps a single one. The count 3 comes from the three stays inserted above.
    const QString expected =
        u8("Atualmente a forma de pagamento 'Cheque D''Oeste' está associada à 3 registro(s) de "
           "entrada(s), se for "
           "excluída, este(s) registro(s) ficará(ão) com sua forma de pagamento indefinida! Tem "
           "certeza que deseja "
           "excluir a forma de pagamento 'Cheque D''Oeste'?");

    // Answering No aborts the remove: the row stays, no audit line is written, and no transaction
    // is left open.
    dialogs().answerMessage(qv::dlg::No);
    EXPECT_THROW(dm.TBFPagto.remove(), qv::db::Abort);
    EXPECT_EQ(dialogs().messagesShown(), QStringList{expected});
    EXPECT_EQ(dialogs().shown().back().caption, u8("Informação"));
    EXPECT_EQ(value(u8("SELECT COUNT(*) FROM ACADFPGT")).toInt(), 1);
    EXPECT_TRUE(log.isEmpty());
    EXPECT_FALSE(dm.IBD.inTransaction());

    // Answering Yes deletes the method. The three stays still hold code 000007, because the guard
    // only warns and clears nothing.
    dialogs().answerMessage(qv::dlg::Yes);
    dm.TBFPagto.remove();
    EXPECT_EQ(value(u8("SELECT COUNT(*) FROM ACADFPGT")).toInt(), 0);
    EXPECT_EQ(value(u8("SELECT COUNT(*) FROM ENTRAHOSPEDE WHERE ENT_CODFPAGTO = '000007'")).toInt(),
              3);
    EXPECT_EQ(
        log,
        QStringList{
            u8("1:Foi excluído o cadastro da \"Forma de Pagamento\": Cheque D'Oeste, referente ao "
               "código de registro: 000007") +
            suffix()});
}

// A nonzero INDICE_R saves INDICE_M as 0.0. With INDICE_R at 0, the typed INDICE_M of 1.5 is kept.
TEST_F(Auxiliares, SurchargeClearsTheAdjustmentIndexAndTermsBelongToTheMethod) {
    dm.TBFPagto.open();
    dm.TBFPagto.append();
    dm.TBFPagto.field(u8("NOME")).setAsString(u8("Cartão"));
    dm.TBFPagto.field(u8("INDICE_R")).setAsFloat(2.5);
    dm.TBFPagto.field(u8("INDICE_M")).setAsFloat(1.5);
    dm.TBFPagto.post();
    EXPECT_DOUBLE_EQ(value(u8("SELECT INDICE_M FROM ACADFPGT")).toDouble(), 0.0);

    dm.TBFPagto.append();
    dm.TBFPagto.field(u8("NOME")).setAsString(u8("Boleto"));
    dm.TBFPagto.field(u8("INDICE_R")).setAsFloat(0);
    dm.TBFPagto.field(u8("INDICE_M")).setAsFloat(1.5);
    dm.TBFPagto.post();
    EXPECT_DOUBLE_EQ(value(u8("SELECT INDICE_M FROM ACADFPGT WHERE NOME = 'Boleto'")).toDouble(),
                     1.5);

    // The term is posted without a method typed. It takes FPAGTO 000002, the method posted last
    // (Boleto).
    dm.TBPrazo.open();
    dm.TBPrazo.append();
    dm.TBPrazo.field(u8("DIAS")).setAsInteger(30);
    dm.TBPrazo.post();
    EXPECT_EQ(value(u8("SELECT FPAGTO FROM ACADPRZO")).toString(), u8("000002"));
    EXPECT_FALSE(dm.IBD.inTransaction());
}
