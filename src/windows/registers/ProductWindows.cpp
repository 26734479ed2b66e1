// The record windows of the products, their details, the stock movements, the price lists and
// the units.
#include "ui/Translate.h"
#include "windows/records/CompRecords.h"
#include "windows/records/RecordSpecs.h"
#include "windows/registers/CompRegisters.h"

using namespace qv::records;
using qv::ui::u8;

namespace {

// A percentage of the price calculator with the value it gives beside it.
QList<FieldSpec> percentual(const char* perc, const char* percLabel, const char* vlr,
                            const char* vlrLabel) {
    // Returns two fields: the percentage starting a new line, and its value beside it as
    // read-only. For example, percentual("PERC_IPI", …, "VLR_IPI", …) yields NL(PERC_IPI) followed
    // by RO(VLR_IPI).
    return {NL(F(perc, percLabel)), RO(F(vlr, vlrLabel))};
}

}  // namespace

// Registers each product-side window with CompRecords under its object name.
// RegistraJanelasCadastro calls this after its own windows.
void CompRegisters::RegistraJanelasProdutos() {
    CompRecords& comp = qv::part<CompRecords>();
    // Each spec is handed over by value, so changes made after add do not reach the registered
    // copy. That is why commitsAtOnce and readOnly are set before add.
    auto add = [&](RecordViewSpec s) { comp.RegisterRecordView(s); };
    const QStringList simNao = {u8("Sim"), u8("Não")};

    // ---- products: the short list and the register with its price calculator
    add(janela("EditRegProd", "Cadastro de Produtos", "DsTBProd",
               {F("PRO_PRODUTO", "Descrição do Produto"), NL(F("PRO_PRECOCUSTO", "Preço de Custo")),
                F("PRO_PRECOVENDA", "Preço de Venda"),
                Combo(F("PRO_CODUNIDMED", "Unidade de Medida"), "LookupComboUnid1")}));
    // Cost, margin and sale price derive one another as each is left.
    RecordViewSpec mercadoria = janela(
        "EditMercReg", "Cadastro de Mercadorias", "DsTBCadProd",
        {F("CODIGO", "Código de Barras"), Values(F("COMPOSTO", "Composto?"), simNao),
         NL(F("NOME", "Nome")), Combo(F("CODUNIDMED", "Unidade de Medida"), "LookupComboUnid1"),
         NL(Combo(F("GRUPO", "Grupo do Produto"), "LookupComboGrpProd1")),
         Combo(F("FORNECEDOR", "Fornecedor"), "LookupComboFornec1"),
         Combo(F("CCUSTO", "Centro de Custo"), "LookupComboCtrCust1"),
         NL(F("REFERENCIA", "Referência")), F("TIPO", "Campo NF"), NL(F("CLASSIFICA", "Classif.")),
         NL(F("PESO_BRUTO", "Peso Bruto")), F("PESO_LIQUI", "Peso Líquido"),
         // The balance follows the stock movements; it is not typed.
         NL(RO(F("SALDO_ATU", "Estoque Atual"))), F("SALDO_INI", "Estoque Inicial"),
         F("EST_MINIMO", "Estoque Mínimo"), NL(F("CUSTO1", "Custo 1")), F("CUSTO2", "Custo 2"),
         F("CUSTO3", "Custo 3"), NL(F("PRECO_CUST", "Custo Atual")),
         F("PERCLLIQUI", "Margem de Lucro"), F("PERC_COMIS", "Comissão %"),
         NL(Lent(F("CUSTO_MINI", "Custo Médio"), "EditValor54")),
         Lent(F("PRECO_VEND", "Preço de Venda"), "EditValor55"),
         NL(F("ULTM_COMPRA", "Última Compra")), F("ULTM_VENDA", "Última Venda"),
         NL(F("LOCALIZACAO", "Localização")),
         NL(F("PRIATIVO", "Princípio Ativo (Produto Agrícola)")),
         F("REGISTRO", "Registro ONU (Produto Agrícola)"),
         NL(F("REF_TECNICA", "Detalhes Técnicos"))});
    // The goods register and the price sheet both edit DsTBCadProd, and both commit at once.
    mercadoria.commitsAtOnce = true;
    add(mercadoria);
    // The sheet starts from the current cost. The purchase-side pairs follow, then the acquisition
    // cost, then the sale-side pairs, and the sale price comes last.
    QList<FieldSpec> calculo = {F("PRECO_CUST", "Valor do Custo Atual")};
    calculo +=
        percentual("PERC_JAQUIS", "Juros de Aquisição %", "VLR_J_AQUIS", "Juros de Aquisição");
    calculo += percentual("PERC_IPI", "IPI %", "VLR_IPI", "Valor do IPI");
    calculo += percentual("PERC_FRETE", "Frete %", "VLR_FRETE", "Valor do Frete");
    calculo += percentual("PERC_CICM", "Crédito ICMS %", "VLRCRE_ICMS", "Valor de Crédito ICMS");
    // CUSTOAQUIS sits on its own read-only line between the ICMS credit pair and the ICMS pair.
    calculo << NL(RO(F("CUSTOAQUIS", "Custo de Aquisição")));
    calculo += percentual("PERC_ICM", "ICMS %", "VLR_ICMS", "Valor do ICMS");
    calculo += percentual("PERC_IMP", "Impostos %", "VLR_IMPOSTO", "Valor de Impostos");
    calculo += percentual("PERCCOMISS", "Comissão %", "VLR_COMISS", "Valor de Comissão");
    calculo += percentual("PERCLLIQUI", "Margem de Lucro %", "VLR_L_LIQ", "Valor de Lucro");
    calculo += percentual("CUSTOVENDA", "Custo de Venda %", "VLRCUSTAQU", "Custo de Venda");
    // These indexes point at the CUSTOVENDA pair just appended. The last entry, VLRCUSTAQU, is
    // already read-only; the one before it, CUSTOVENDA, becomes read-only here. Anything appended
    // between the CUSTOVENDA line and these two would shift them onto the wrong fields.
    calculo.last().readOnly = true;
    calculo[calculo.size() - 2].readOnly = true;
    // The sale price closes the sheet and stays editable.
    calculo << NL(F("PRECO_VEND", "Preço de Venda"));
    // The sheet works on the current product only: its navigator offers edit, post and cancel,
    // with no moving or inserting.
    RecordViewSpec planilha = janela("EditPrecVendReg", "Calcular o Preço de Venda", "DsTBCadProd",
                                     calculo, {Nav::Edit, Nav::Post, Nav::Cancel});
    planilha.commitsAtOnce = true;
    add(planilha);

    // ---- what hangs off a product
    add(janela(
        "EditMercSitTribReg", "Cadastro de Situações Tributáveis", "DsTBCadProdSitTrib",
        {F("UF", "Estado"), Combo(F("COD_STRIB", "Situação Tributária"), "LookupComboSitTrib1"),
         RO(F("NomSitTrib", "Descrição")), NL(F("PERC_ICM", "ICMS %")),
         F("REDU_ICM", "Redução do ICMS"), F("PERC_SICM", "ICMS Substituído %"),
         NL(F("CLASS_IPI", "Classificação do IPI")), F("PERC_IPI", "IPI %"),
         F("CLAS_FISC", "Classificação Fiscal"), F("TRIBUTO", "Tributo"),
         NL(F("OBSERVAC", "Observação"))}));
    // Each window names its own lookup combo (Fornec2, Fornec3, Fornec4), even where they look up
    // the same register.
    add(janela("EditMercFornReg", "Fornecedor do Produto", "DsTBCadProdForn",
               {Combo(F("COD_FORN", "Código do Fornecedor"), "LookupComboFornec2"),
                RO(F("NOME", "Nome da Empresa"))}));
    add(janela("EditMercComposic", "Composição do Produto", "DsTBComposic",
               {Combo(F("PRODUTO", "Código do Produto"), "LookupComboProd3"),
                RO(F("NOM_PROD", "Descrição")), F("QUANTIDADE", "Quantidade")}));
    // The product code is shown but not typed in the warranty and movement windows.
    add(janela("EditMercGrntVend", "Garantia de Venda", "DsTBGrntVend",
               {RO(F("COD_PRODUTO", "Código do Produto")), NL(F("NRO_NOTA", "Número da Nota")),
                F("SER_NOTA", "Série da Nota"), F("DT_NOTA", "Data da Nota"),
                F("VCTO_GRNT", "Vencimento da Garantia"),
                NL(Combo(F("COD_CLIENTE", "Código do Cliente"), "LookupComboCli2")),
                RO(F("NomCli", "Nome do Cliente")), NL(F("NRO_SERIE", "Número de Série"))}));
    add(janela("EditMercGrntCompr", "Garantia de Compra", "DsTBGrntCompr",
               {Combo(F("COD_FORNEC", "Código do Fornecedor"), "LookupComboFornec3"),
                RO(F("NomForn", "Nome do Fornecedor")), NL(F("NRO_NOTA", "Número da Nota")),
                F("SER_NOTA", "Série da Nota"), F("DT_NOTA", "Data da Nota"),
                F("VCTO_GRNT", "Vencimento da Garantia"), NL(RO(F("PRODUTO", "Código do Produto"))),
                F("NRO_SERIE", "Número de Série")}));

    // ---- a product's stock movement: its type is chosen for a new movement only
    FieldSpec tipo =
        Values(F("TIPO", "Tipo de Movimento"),
               {u8("Entrada|estoque"), u8("Saída|estoque"), u8("Estorno"), u8("Transferência")},
               {u8("Entrada"), u8("Saida"), u8("Estorno"), u8("Transferencia")});
    // Labels and stored values pair by position: "Saída|estoque" is shown and "Saida" is stored.
    // The combo is named ComboBoxTipMov so it can be found by that name.
    tipo.objectName = u8("ComboBoxTipMov");
    add(janela(
        "EditMercStoqProd", "Movimento do Produto", "DsTBStoqProd",
        {RO(F("PRODUTO", "Código do Produto")), RO(F("NomProd", "Nome do Produto")),
         NL(F("DATA", "Data")), tipo, RO(F("ORIGEM", "Origem")), F("QUANTIDADE", "Quantidade")}));

    // ---- price lists and units
    add(janela("EditTblPreco", "Cadastro de Tabelas de Preços", "DsDBTblPreco",
               {RO(F("CODIGO", "Código")), F("NOME", "Nome da Tabela de Preços")}));
    add(janela("EditPrecoTbl", "Cadastro de Produtos da Tabela", "DsDBPrecoTbl",
               {RO(F("CODIGO", "Código da Tabela")),
                NL(Combo(F("COD_PRODUTO", "Código do Produto"), "LookupComboProd2")),
                RO(F("NOME_PROD", "Nome do Produto")),
                NL(Combo(F("GRUPO_PROD", "Grupo"), "LookupComboGrpProd2")),
                Combo(F("FORNE_PROD", "Fornecedor"), "LookupComboFornec4"),
                NL(F("VALOR_UNI", "Valor Unitário")), F("PERC_COMIS", "Comissão %")}));
    // The readjustment percentage edits the DsConf record with an empty navigator list.
    add(janela("EditTblPrecoPercReaj", "Percentual de Reajuste", "DsConf",
               {F("CON_VALORINICIAL", "Percentual")}, {}));
    add(janela("EditRegUnidMed", "Cadastro de Unidades de Medida", "DsTBUnidMed",
               {F("DESCRICAO", "Descrição"), F("SIGLA", "Sigla")}));
}
