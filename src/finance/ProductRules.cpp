// Record rules of the products: the short list (PRODUTO) and the register (ACADPROD) kept as
// twins, the sale-price calculator, the delete with its cascade, the tables hanging off a product
// and the units of measure.
#include <QStringList>
#include <functional>

#include "data/DMData.h"
#include "data/registers/DMRegisters.h"
#include "data/registers/RegisterRules.h"
#include "finance/DMFinance.h"
#include "finance/FinanceRules.h"
#include "finance/products/ProductTwins.h"
#include "finance/stock/ConsumptionDoors.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/OpenScope.h"
#include "platform/db/SqlDatasets.h"
#include "ui/NamedWindows.h"
#include "ui/Traduz.h"
#include "ui/Translate.h"

using qv::db::Dataset;
using qv::db::Field;
using qv::products::PriceInput;
using qv::products::PriceSheet;
using qv::ui::lang;
using qv::ui::u8;
using namespace qv::rules;
using namespace qv::finance::internal;

namespace {

double valor(const Field& f) {
    return f.isNull() ? 0.0 : f.asFloat();
}
// A name inside a message, between single quotes as the user typed it.
QString aspas(const QString& s) {
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

// The product code shared by both tables: the next of either, so that a new product never takes
// a code the other table already holds.
QString codigoProduto() {
    const QString a = nextCode(QStringLiteral("PRO_CODPRODUTO"), QStringLiteral("PRODUTO"));
    const QString b = nextCode(QStringLiteral("CODPRODUTO"), QStringLiteral("ACADPROD"));
    const QString code = a.toLongLong() >= b.toLongLong() ? a : b;
    keepCode(QStringLiteral("PRO_CODPRODUTO"), QStringLiteral("PRODUTO"), code);
    keepCode(QStringLiteral("CODPRODUTO"), QStringLiteral("ACADPROD"), code);
    return code;
}

PriceSheet leSheet(const Dataset& ds) {
    PriceSheet s;
    for (const QString& col : qv::products::priceColumns())
        qv::products::priceValue(s, col) = valor(ds.field(col));
    return s;
}

// Writes the computed columns that the calculation changed.
void gravaSheet(Dataset& ds, PriceSheet before, PriceSheet after) {
    for (const QString& col : qv::products::computedPriceColumns()) {
        const double v = qv::products::priceValue(after, col);
        Field& f = ds.field(col);
        if (f.isNull() || v != qv::products::priceValue(before, col)) f.setAsFloat(v);
    }
}

void auditaExclusao(const QString& nome, const QString& codigo) {
    if (auditing(true))
        auditLine(lang(QStringLiteral("Foi excluído o produto: ")) + nome +
                  lang(QStringLiteral(", referente ao código de registro: ")) + codigo +
                  byUser(true));
}

void auditaGravacao(const QString& codigo) {
    if (auditing(true))
        auditLine(
            lang(QStringLiteral(
                "Gravações foram efetuadas no cadastro de \"Produtos\" no código de registro: ")) +
            codigo + byUser(true));
}

// A code of the row being written that its register lacks: the notice, then the picker.
template <typename Picker>
void confereCodigo(Dataset& d, const char* campo, const char* select, const char* aviso,
                   Picker picker) {
    if (!d.isEditing()) return;
    if (countRows(u8(select), {d.field(u8(campo)).asString()}) > 0) return;
    notify(lang(u8(aviso)));
    picker();
}

// The lookup of a picker over its register; its choice goes into the row, a cancel gives up the
// row's changes and stops the save.
void escolhe(Dataset& row, const char* campo, Dataset& registro, const char* lookup) {
    bool escolhido = false;
    QString codigo;
    {
        qv::db::OpenScope aberto({&registro}, qv::db::OpenScope::Mode::Shared);
        escolhido =
            qv::part<qv::ui::NamedWindows>().ExecuteLookup(u8(lookup)) && !registro.isEmpty();
        if (escolhido) codigo = registro.field(QStringLiteral("CODIGO")).asString();
    }
    if (!escolhido || codigo.isEmpty()) {
        if (row.isEditing()) row.cancel();
        qv::db::abort();
    }
    row.field(u8(campo)).setAsString(codigo);
}

}  // namespace

// ------------------------------------------------------------------------------------------ twins

void DMFinance::TBProdBeforePost() {
    Dataset& d = dm().TBProd;
    for (const char* preco : {"PRO_PRECOCUSTO", "PRO_PRECOVENDA"})
        if (d.field(u8(preco)).isNull()) d.field(u8(preco)).setAsFloat(0);
    regras().IniciaRegra(d);
    Field& codigo = d.field(QStringLiteral("PRO_CODPRODUTO"));
    if (blank(codigo)) codigo.setAsString(codigoProduto());
    // The register's balance wins: the short list shows its twin's stock.
    if (const std::optional<QVariant> saldo =
            qv::products::twinBalance(connection(), codigo.asString()))
        d.field(QStringLiteral("PRO_ESTOQATUAL")).setValue(*saldo);
}

void DMFinance::TBProdAfterPost() {
    Dataset& d = dm().TBProd;
    qv::products::ShortListProduct p;
    p.codigo = d.field(QStringLiteral("PRO_CODPRODUTO")).asString();
    p.nome = d.field(QStringLiteral("PRO_PRODUTO")).asString();
    p.unidade = d.field(QStringLiteral("PRO_CODUNIDMED")).value();
    p.custo = valor(d.field(QStringLiteral("PRO_PRECOCUSTO")));
    p.venda = valor(d.field(QStringLiteral("PRO_PRECOVENDA")));
    p.estoque = d.field(QStringLiteral("PRO_ESTOQATUAL")).value();
    auditaGravacao(p.codigo);
    qv::products::writeRegisterTwin(connection(), p);
}

void DMFinance::TBCadProdBeforePost() {
    Dataset& d = dm().TBCadProd;
    regras().IniciaRegra(d);
    Field& produto = d.field(QStringLiteral("CODPRODUTO"));
    if (blank(produto)) produto.setAsString(codigoProduto());
    Field& codigo = d.field(QStringLiteral("CODIGO"));
    if (blank(codigo))
        codigo.setAsString(nextCode(QStringLiteral("CODIGO"), QStringLiteral("ACADPROD")));
}

void DMFinance::TBCadProdAfterPost() {
    Dataset& d = dm().TBCadProd;
    qv::products::RegisterProduct p;
    p.codigo = d.field(QStringLiteral("CODIGO")).asString();
    p.codProduto = d.field(QStringLiteral("CODPRODUTO")).asString();
    p.nome = d.field(QStringLiteral("NOME")).asString();
    p.unidade = d.field(QStringLiteral("CODUNIDMED")).value();
    p.custo = valor(d.field(QStringLiteral("PRECO_CUST")));
    p.venda = valor(d.field(QStringLiteral("PRECO_VEND")));
    p.saldo = d.field(QStringLiteral("SALDO_ATU")).value();
    int largura = 0;
    if (qv::products::writeShortListTwin(connection(), p, largura))
        dm().AvisaTextoEncurtado(
            dm().RotuloCampo(QStringLiteral("ACADPROD"), QStringLiteral("NOME")), largura,
            QStringLiteral("lista de produtos"));
    auditaGravacao(p.codProduto);
}

// ------------------------------------------------------------------------------------------ delete

void DMFinance::SelProdDel(const QString& codProduto, const QString& codigo) {
    qv::db::Connection& c = connection();
    QStringList codigos;
    if (!codigo.isEmpty()) codigos << codigo;
    if (!codProduto.isEmpty()) {
        qv::db::Statement st(
            c, QStringLiteral("SELECT CODIGO FROM ACADPROD WHERE CODPRODUTO = ? ORDER BY rowid"));
        st.bind(1, codProduto);
        while (st.step())
            if (!codigos.contains(st.value(0).toString())) codigos << st.value(0).toString();
    }
    QString nome = codigos.isEmpty()
                       ? QString()
                       : firstValue(QStringLiteral("SELECT NOME FROM ACADPROD WHERE CODIGO = ?"),
                                    {codigos.first()})
                             .toString();
    if (nome.isEmpty())
        nome =
            firstValue(QStringLiteral("SELECT PRO_PRODUTO FROM PRODUTO WHERE PRO_CODPRODUTO = ?"),
                       {codProduto})
                .toString();

    const qint64 consumo =
        codProduto.isEmpty()
            ? 0
            : countRows(QStringLiteral("SELECT 1 FROM BAR WHERE BAR_CODPRODUTO = ?"), {codProduto});
    qint64 movimentos = 0;
    for (const QString& c0 : codigos)
        movimentos +=
            countRows(QStringLiteral("SELECT PRODUTO FROM ESTQPROD WHERE PRODUTO = ?"), {c0});
    if (consumo == 0 && movimentos == 0) return;

    const QString msg =
        lang(QStringLiteral("Atualmente existe(m) ")) + QString::number(consumo) +
        lang(QStringLiteral(" registro(s) de consumo e ")) + QString::number(movimentos) +
        lang(QStringLiteral(" registro(s) de movimento(s) de estoque relacionado(s) ao produto ")) +
        aspas(nome) +
        lang(QStringLiteral(
            ". Não é possível excluir o cadastro deste produto sem também excluir o(s) registro(s) "
            "de consumo e movimentos de estoque relacionado(s) a ele! Você deseja excluir todos os "
            "registros de consumo e movimentos estoque relacionados a este produto?"));
    if (!ask(msg, mtConfirmation)) qv::db::abort();

    // The open stays that lose lines: their consumption total follows, in the same transaction.
    QStringList estadias;
    if (!codProduto.isEmpty()) {
        qv::db::Statement st(c, QStringLiteral("SELECT DISTINCT BAR_CODENTRADA FROM BAR"
                                               " WHERE BAR_CODPRODUTO = ?"));
        st.bind(1, codProduto);
        while (st.step()) estadias << st.value(0).toString();
        dm().ExcluirFechRelacSQL(QStringLiteral("BAR"), QStringLiteral("BAR_CODPRODUTO"), false,
                                 codProduto);
    }
    for (const QString& c0 : codigos) {
        dm().ExcluirFechRelacSQL(QStringLiteral("ESTQPROD"), QStringLiteral("PRODUTO"), false, c0);
        dm().ExcluirFechRelacSQL(QStringLiteral("MVTOPROD"), QStringLiteral("PRODUTO"), false, c0);
    }
    for (const QString& estadia : estadias)
        qv::part<qv::finance::StayBarTotal>().StoreBarTotal(estadia);
}

void DMFinance::TBProdBeforeDelete() {
    Dataset& d = dm().TBProd;
    regras().IniciaRegra(d);
    const QString codigo = d.field(QStringLiteral("PRO_CODPRODUTO")).asString();
    const QString nome = d.field(QStringLiteral("PRO_PRODUTO")).asString();
    SelProdDel(codigo);
    // Both twins go, with the register's tax rows.
    qv::db::Connection& c = connection();
    c.exec(QStringLiteral("DELETE FROM APRDTRIB WHERE COD_PROD IN"
                          " (SELECT CODIGO FROM ACADPROD WHERE CODPRODUTO = ?)"),
           {codigo});
    c.exec(QStringLiteral("DELETE FROM ACADPROD WHERE CODPRODUTO = ?"), {codigo});
    auditaExclusao(nome, codigo);
}

void DMFinance::TBCadProdBeforeDelete() {
    Dataset& d = dm().TBCadProd;
    regras().IniciaRegra(d);
    const QString codigo = d.field(QStringLiteral("CODIGO")).asString();
    const QString produto = d.field(QStringLiteral("CODPRODUTO")).asString();
    QString nome =
        firstValue(QStringLiteral("SELECT PRO_PRODUTO FROM PRODUTO WHERE PRO_CODPRODUTO = ?"),
                   {produto})
            .toString();
    if (nome.isEmpty()) nome = d.field(QStringLiteral("NOME")).asString();
    SelProdDel(produto, codigo);
    qv::db::Connection& c = connection();
    c.exec(QStringLiteral("DELETE FROM APRDTRIB WHERE COD_PROD = ? OR COD_PROD IN"
                          " (SELECT CODIGO FROM ACADPROD WHERE CODPRODUTO = ?)"),
           {codigo, produto});
    c.exec(QStringLiteral("DELETE FROM ACADPROD WHERE CODPRODUTO = ? AND CODIGO <> ?"),
           {produto, codigo});
    c.exec(QStringLiteral("DELETE FROM PRODUTO WHERE PRO_CODPRODUTO = ?"), {produto});
    auditaExclusao(nome, produto);
}

// ------------------------------------------------------------------------------------------
// calculator

void DMFinance::PriceChange(Dataset& ds, PriceInput changed) {
    if (!ds.isEditing()) return;
    const PriceSheet before = leSheet(ds);
    gravaSheet(ds, before, qv::products::recalculate(before, changed));
}

namespace {

// One step of the calculator on the row being edited of the register.
void calcula(void (*passo)(PriceSheet&)) {
    Dataset& d = dm().TBCadProd;
    const PriceSheet before = leSheet(d);
    PriceSheet after = before;
    passo(after);
    gravaSheet(d, before, after);
}

}  // namespace

void DMFinance::CalcCustAquis() {
    calcula(&qv::products::calcCustAquis);
}

void DMFinance::CalcCustVend() {
    calcula(&qv::products::calcCustVend);
}

void DMFinance::CalcPrecVend() {
    calcula(&qv::products::calcPrecVend);
}

// ------------------------------------------------------------------------------------------
// details

QString DMFinance::ProdutoAtual() const {
    for (const Dataset* ds : {static_cast<const Dataset*>(&dm().QryCadProd),
                              static_cast<const Dataset*>(&dm().TBCadProd)})
        if (ds->active() && !ds->isEmpty()) return ds->field(QStringLiteral("CODIGO")).asString();
    return {};
}

void DMFinance::TBCadProdSitTribNewRecord() {
    dm().TBCadProdSitTrib.field(QStringLiteral("COD_PROD")).setAsString(ProdutoAtual());
}

void DMFinance::DsTBCadProdSitTribUpdateData() {
    confereCodigo(dm().TBCadProdSitTrib, "COD_STRIB", "SELECT 1 FROM ACADSITT WHERE CODIGO = ?",
                  "Por favor, selecione o código da situação tributável.",
                  [this] { SelSitTrib(); });
}

void DMFinance::SelSitTrib() {
    escolhe(dm().TBCadProdSitTrib, "COD_STRIB", dm().TBSitTrib, "BuscSitTrib");
}

void DMFinance::TBCadProdFornBeforePost() {
    Field& produto = dm().TBCadProdForn.field(QStringLiteral("COD_PROD"));
    if (blank(produto)) produto.setAsString(ProdutoAtual());
}

void DMFinance::TBComposicBeforePost() {
    Dataset& d = dm().TBComposic;
    Field& composto = d.field(QStringLiteral("CODIGO"));
    if (blank(composto)) composto.setAsString(ProdutoAtual());
    d.field(QStringLiteral("NOM_PROD"))
        .setValue(firstValue(QStringLiteral("SELECT NOME FROM ACADPROD WHERE CODIGO = ?"),
                             {d.field(QStringLiteral("PRODUTO")).asString()}));
}

void DMFinance::TBGrntVendNewRecord() {
    dm().TBGrntVend.field(QStringLiteral("COD_PRODUTO")).setAsString(ProdutoAtual());
}

void DMFinance::DsTBGrntVendUpdateData() {
    confereCodigo(dm().TBGrntVend, "COD_CLIENTE", "SELECT 1 FROM ACADCLIE WHERE CODIGO = ?",
                  "Por favor, selecione o código do cliente.", [this] { SelCliGrntVend(); });
}

void DMFinance::SelCliGrntVend() {
    escolhe(dm().TBGrntVend, "COD_CLIENTE", dm().TBCli, "BuscCli");
}

void DMFinance::TBGrntComprNewRecord() {
    dm().TBGrntCompr.field(QStringLiteral("PRODUTO")).setAsString(ProdutoAtual());
}

void DMFinance::DsTBGrntComprUpdateData() {
    confereCodigo(dm().TBGrntCompr, "COD_FORNEC", "SELECT 1 FROM ACADFORN WHERE CODIGO = ?",
                  "Por favor, selecione o código do fornecedor.", [this] { SelFornGrntCompr(); });
}

void DMFinance::SelFornGrntCompr() {
    escolhe(dm().TBGrntCompr, "COD_FORNEC", dm().TBFornec, "BuscForn");
}

void DMFinance::TBPrecoTblNewRecord() {
    const Dataset& tabela = dm().TBTblPreco;
    if (tabela.active() && !tabela.isEmpty())
        dm().TBPrecoTbl.field(QStringLiteral("CODIGO"))
            .setAsString(tabela.field(QStringLiteral("CODIGO")).asString());
}

void DMFinance::TBPrecoTblCOD_PRODUTOValidate() {
    Dataset& d = dm().TBPrecoTbl;
    if (!d.isEditing()) return;
    const QString codigo = d.field(QStringLiteral("COD_PRODUTO")).asString();
    if (codigo.isEmpty()) return;
    // The product the code names (not whichever the register happens to stand on).
    qv::db::Statement st(connection(),
                         QStringLiteral("SELECT NOME, PRECO_VEND FROM ACADPROD WHERE CODIGO = ?"));
    st.bind(1, codigo);
    if (!st.step()) return;
    const QVariant nome = st.value(0), preco = st.value(1);
    st.reset();
    d.field(QStringLiteral("NOME_PROD")).setValue(nome);
    d.field(QStringLiteral("VALOR_UNI")).setAsFloat(preco.toDouble());
}

void DMFinance::DsDBPrecoTblUpdateData() {
    Dataset& d = dm().TBPrecoTbl;
    if (!d.isEditing()) return;
    const QString tabela = d.field(QStringLiteral("CODIGO")).asString();
    Field& produto = d.field(QStringLiteral("COD_PRODUTO"));
    const QString codigo = produto.asString();
    if (codigo.isEmpty()) return;
    qint64 iguais =
        countRows(QStringLiteral("SELECT 1 FROM PRECOTBL WHERE CODIGO = ? AND COD_PRODUTO = ?"),
                  {tabela, codigo});
    // The item being edited does not count against itself.
    if (d.state() == qv::db::DataSetState::Edit &&
        d.field(QStringLiteral("CODIGO")).oldValue().toString() == tabela &&
        produto.oldValue().toString() == codigo)
        --iguais;
    if (iguais <= 0) return;
    QString nome =
        firstValue(QStringLiteral("SELECT NOME FROM ACADPROD WHERE CODIGO = ?"), {codigo})
            .toString();
    if (nome.isEmpty()) nome = d.field(QStringLiteral("NOME_PROD")).asString();
    const QString nomeTabela =
        firstValue(QStringLiteral("SELECT NOME FROM TBLPRECO WHERE CODIGO = ?"), {tabela})
            .toString();
    notify(lang(QStringLiteral("O produto ")) + aspas(nome) +
           lang(QStringLiteral(" com o código ")) + aspas(codigo) +
           lang(QStringLiteral(" ja foi cadastrado anteriormente na tabela ")) + nomeTabela +
           QStringLiteral("!"));
    produto.clear();
}

// ------------------------------------------------------------------------------------------ units

void DMFinance::TBUnidMedAfterPost() {
    if (auditing(false))
        auditLine(lang(QStringLiteral("Gravações foram efetuadas no cadastro de \"Unidades de "
                                      "Medida\" no código de registro: ")) +
                  dm().TBUnidMed.field(QStringLiteral("CODIGO")).asString() + byUser(true));
}

void DMFinance::TBUnidMedBeforeDelete() {
    Dataset& d = dm().TBUnidMed;
    regras().IniciaRegra(d);
    const QString codigo = d.field(QStringLiteral("CODIGO")).asString();
    const QString sigla = d.field(QStringLiteral("SIGLA")).asString();
    const qint64 produtos =
        countRows(QStringLiteral("SELECT PRO_CODPRODUTO FROM PRODUTO WHERE PRO_CODUNIDMED = ?"),
                  {d.field(QStringLiteral("CODIGO")).value()});
    if (produtos > 0) {
        const QString msg =
            lang(QStringLiteral("Atualmente a unidade de medida ")) + aspas(sigla) +
            lang(QStringLiteral(" está associada à ")) + QString::number(produtos) +
            lang(QStringLiteral(
                " registro(s) de produto(s), se for excluída, este(s) produto(s) ficará(ão) com "
                "sua unidade de medida indefinida! Tem certeza que deseja excluir a unidade de "
                "medida ")) +
            aspas(d.field(QStringLiteral("DESCRICAO")).asString()) + QStringLiteral("?");
        if (MessageDlgTraduz(msg, mtInformation, mbYesNo) != mrYes) qv::db::abort();
    }
    if (auditing(false))
        auditLine(lang(QStringLiteral("Foi excluído o cadastro de \"Unidades de Medida\": ")) +
                  sigla + lang(QStringLiteral(", referente ao código de registro: ")) + codigo +
                  byUser(true));
}

// ------------------------------------------------------------------------------------------
// binding

void DMFinance::bindProducts() {
    DMData& m = dm();
    DMRegisters& r = regras();

    // Both twins: a save or a delete in one transaction, the other datasets read again after it.
    using Regra = void (DMFinance::*)();
    const auto gemeo = [this, &r](Dataset& ds, Regra antes, Regra depois, Regra exclui) {
        ds.beforePost = beforeRule(r, [this, antes](Dataset&) { (this->*antes)(); });
        ds.afterPost =
            [this, h = afterRule(r, [this, depois](Dataset&) { (this->*depois)(); })](Dataset& d) {
                h(d);
                releProdutos();
            };
        ds.beforeDelete = beforeRule(r, [this, exclui](Dataset&) { (this->*exclui)(); });
        ds.afterDelete = [this, h = r.TBResAfterDeleteHandler()](Dataset& d) {
            h(d);
            releProdutos();
        };
        ds.beforeCancel = [&r](Dataset& d) { r.DesfazRegra(d); };
    };

    Dataset& prod = m.TBProd;
    prod.defineField(QStringLiteral("PRO_CODPRODUTO"))
        .setDisplayLabel(QStringLiteral("Código do Produto"));
    prod.defineField(QStringLiteral("PRO_PRODUTO"))
        .setRequired(true)
        .setDisplayLabel(QStringLiteral("Descrição do Produto"));
    prod.defineField(QStringLiteral("PRO_PRECOCUSTO"))
        .setCurrency(true)
        .setDisplayLabel(QStringLiteral("Preço de Custo"));
    prod.defineField(QStringLiteral("PRO_PRECOVENDA"))
        .setCurrency(true)
        .setDisplayLabel(QStringLiteral("Preço de Venda"));
    prod.defineField(QStringLiteral("PRO_ESTOQATUAL"))
        .setDisplayLabel(QStringLiteral("Estoque Atual"));
    gemeo(prod, &DMFinance::TBProdBeforePost, &DMFinance::TBProdAfterPost,
          &DMFinance::TBProdBeforeDelete);

    Dataset& cad = m.TBCadProd;
    cad.defineField(QStringLiteral("CODIGO")).setDisplayLabel(QStringLiteral("Código de Barras"));
    cad.defineField(QStringLiteral("CODPRODUTO"))
        .setDisplayLabel(QStringLiteral("Código do Produto"));
    cad.defineField(QStringLiteral("NOME"))
        .setRequired(true)
        .setDisplayLabel(QStringLiteral("Nome"));
    for (const char* dinheiro :
         {"PRECO_CUST", "PRECO_VEND", "CUSTO_MINI", "CUSTO1", "CUSTO2", "CUSTO3", "CUSTOAQUIS",
          "VLRCUSTAQU", "VLR_IPI", "VLR_FRETE", "VLRCRE_ICMS", "VLR_ICMS", "VLR_IMPOSTO",
          "VLR_COMISS", "VLR_L_LIQ", "VLR_J_AQUIS"})
        cad.defineField(u8(dinheiro)).setCurrency(true);
    gemeo(cad, &DMFinance::TBCadProdBeforePost, &DMFinance::TBCadProdAfterPost,
          &DMFinance::TBCadProdBeforeDelete);

    // TBCadProdPERC_JAQUISChange ... TBCadProdPERCLLIQUIChange, TBCadProdPRECO_CUSTChange.
    const std::pair<const char*, PriceInput> entradas[] = {
        {"PERC_JAQUIS", PriceInput::PERC_JAQUIS}, {"PERC_IPI", PriceInput::PERC_IPI},
        {"PERC_FRETE", PriceInput::PERC_FRETE},   {"PERC_CICM", PriceInput::PERC_CICM},
        {"PERC_ICM", PriceInput::PERC_ICM},       {"PERC_IMP", PriceInput::PERC_IMP},
        {"PERCCOMISS", PriceInput::PERCCOMISS},   {"PERCLLIQUI", PriceInput::PERCLLIQUI},
        {"PRECO_CUST", PriceInput::PRECO_CUST}};
    for (const auto& [campo, entrada] : entradas)
        cad.defineField(u8(campo)).onChange = [this, &cad, in = entrada](Field&) {
            PriceChange(cad, in);
        };

    Dataset& unid = m.TBUnidMed;
    unid.defineField(QStringLiteral("DESCRICAO")).setDisplayLabel(QStringLiteral("Descrição"));
    unid.defineField(QStringLiteral("SIGLA")).setDisplayLabel(QStringLiteral("Sigla"));
    unid.beforePost = beforeRule(r, [&r](Dataset& d) { r.IniciaRegra(d); });
    unid.afterPost = afterRule(r, [this](Dataset&) { TBUnidMedAfterPost(); });
    unid.beforeDelete = beforeRule(r, [this](Dataset&) { TBUnidMedBeforeDelete(); });
    unid.afterDelete = r.TBResAfterDeleteHandler();
    unid.beforeCancel = [&r](Dataset& d) { r.DesfazRegra(d); };
}

void DMFinance::bindDetails() {
    DMData& m = dm();
    DMRegisters& r = regras();
    // A name shown beside a code, from its register.
    const auto nome = [](Dataset& ds, const char* campo, int largura, Dataset& registro,
                         const char* chave, const char* resultado) {
        ds.addLookupField(u8(campo), qv::db::DataType::String, largura,
                          {&registro, u8(chave), QStringLiteral("CODIGO"), u8(resultado)});
    };
    // The save of a detail row: its code check (a notice and a picker, before any lock), then its
    // transaction and its defaults.
    const auto detalhe = [&r](Dataset& ds, std::function<void()> confere,
                              std::function<void()> completa) {
        ds.beforePost = beforeRule(r, [&r, confere, completa](Dataset& d) {
            if (confere) confere();
            r.IniciaRegra(d);
            if (completa) completa();
        });
        ds.beforeCancel = [&r](Dataset& d) { r.DesfazRegra(d); };
    };

    Dataset& trib = m.TBCadProdSitTrib;
    nome(trib, "NomSitTrib", 45, m.TBSitTrib, "COD_STRIB", "DESCRICAO");
    trib.onNewRecord = [this](Dataset&) { TBCadProdSitTribNewRecord(); };
    detalhe(trib, [this] { DsTBCadProdSitTribUpdateData(); }, {});

    nome(m.TBCadProdForn, "NOME", 40, m.TBFornec, "COD_FORN", "NOME");
    detalhe(m.TBCadProdForn, {}, [this] { TBCadProdFornBeforePost(); });

    nome(m.TBComposic, "NomProdVirtual", 50, m.TBCadProd, "PRODUTO", "NOME");
    detalhe(m.TBComposic, {}, [this] { TBComposicBeforePost(); });

    // The sale warranties keep the numbering rule of their register row, after the code check.
    Dataset& venda = m.TBGrntVend;
    nome(venda, "NomCli", 50, m.TBCli, "COD_CLIENTE", "NOME");
    venda.onNewRecord = [this](Dataset&) { TBGrntVendNewRecord(); };
    venda.beforePost = [this, numera = venda.beforePost](Dataset& d) {
        DsTBGrntVendUpdateData();
        if (numera) numera(d);
    };
    venda.beforeCancel = [&r](Dataset& d) { r.DesfazRegra(d); };

    Dataset& compra = m.TBGrntCompr;
    nome(compra, "NomForn", 40, m.TBFornec, "COD_FORNEC", "NOME");
    compra.onNewRecord = [this](Dataset&) { TBGrntComprNewRecord(); };
    detalhe(compra, [this] { DsTBGrntComprUpdateData(); }, {});

    Dataset& itens = m.TBPrecoTbl;
    itens.defineField(QStringLiteral("NOME_PROD"))
        .setRequired(true)
        .setDisplayLabel(QStringLiteral("Nome do Produto"));
    itens.defineField(QStringLiteral("COD_PRODUTO"))
        .setDisplayLabel(QStringLiteral("Código do Produto"));
    itens.defineField(QStringLiteral("VALOR_UNI"))
        .setCurrency(true)
        .setDisplayLabel(QStringLiteral("Valor Unitário"));
    itens.defineField(QStringLiteral("COD_PRODUTO")).onChange = [this](Field&) {
        TBPrecoTblCOD_PRODUTOValidate();
    };
    itens.onNewRecord = [this](Dataset&) { TBPrecoTblNewRecord(); };
    detalhe(itens, [this] { DsDBPrecoTblUpdateData(); }, {});
}
