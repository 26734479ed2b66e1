/*
 * A fixed table of the register menu: each entry gives a menu item and its parent, the action that
 * opens it, caption, hint, the item and menu named in the access log, the datasets and window it
 * uses, and the record rules of its table. Entries of Kind::Group carry only a caption and act as
 * parents of other items; Kind::Own entries name no window or datasets here; Kind::RulesOnly
 * entries have rules and no menu item or action. Registers hands out the whole table, RegisterOf
 * finds one entry by its action, and PassaGateDe asks the operation gate whether that entry may be
 * opened, with the access sentence built by AccessSentence.
 */
#include "data/registers/Registers.h"

#include "ui/OperationGate.h"

namespace qv::registers {
namespace {

// clang-format off
const std::vector<Register> kRegisters = {
    {.menuItem = "Empresa1", .parent = "Cadastros", .action = "Empresa",
     .caption = "&0- Empresa", .hint = "Cadastro de Empresa",
     .accessItem = "Empresa", .accessMenu = "Cadastros", .datasets = {"CadEmp"}, .window = "EditRegEmp",
     .rules = {.dataset = "CadEmp", .table = "EMPRESA", .afterPost = "CadEmpAfterPost",
               .save = "Gravações foram efetuadas no ítem \"Empresa\" no menu \"Cadastros\" pelo usuário: ",
               .flags = NoNumbering | NoCode | NoDelete}},

    // ---- "&1- Genéricos"
    {.kind = Kind::Group, .menuItem = "Genricos1", .parent = "Cadastros", .caption = "&1- Genéricos"},
    {.menuItem = "N1GruposdeProdutos1", .parent = "Genricos1", .action = "GrupoProdutos",
     .caption = "&1- Grupos de Produtos", .hint = "Efetua o cadastro de grupos de produtos",
     .accessItem = "Grupo de Produtos", .accessMenu = "Cadastros/Genéricos", .datasets = {"TBGrpProd"},
     .window = "EditGrpProdReg",
     .rules = {.dataset = "TBGrpProd", .table = "ACADGPRD", .key = "CODIGO", .beforePost = "TBGrpProdBeforePost",
               .afterPost = "TBGrpProdAfterPost", .beforeDelete = "TBGrpProdBeforeDelete",
               .save = "Gravações foram efetuadas no cadastro de \"Grupo de Produtos\" no código de registro: ",
               .del = "Foi excluído o cadastro do \"Grupo de Produtos\": ", .description = "DESCRICAO"}},
    {.menuItem = "N2PraasdeClientes1", .parent = "Genricos1", .action = "PracaCliente",
     .caption = "&2- Praças de Clientes", .hint = "Efetua o cadastro de praças de clientes",
     .accessItem = "Praças de Clientes", .accessMenu = "Cadastros/Genéricos", .datasets = {"TBPraca"},
     .window = "EditPracaReg",
     .rules = {.dataset = "TBPraca", .table = "ACADPRAC", .key = "CODIGO", .beforePost = "TBPracaBeforePost",
               .afterPost = "TBPracaAfterPost", .beforeDelete = "TBPracaBeforeDelete",
               .save = "Gravações foram efetuadas no cadastro de \"Praças de Clientes\" no código de registro: ",
               .del = "Foi excluído o cadastro da \"Praça de Clientes\": ", .description = "NOME"}},
    {.menuItem = "N3CdigosFiscais1", .parent = "Genricos1", .action = "CodFisc",
     .caption = "&3- Códigos Fiscais", .hint = "Efetua o cadastro de códigos fiscais",
     .accessItem = "Códigos Fiscais", .accessMenu = "Cadastros/Genéricos", .datasets = {"TBCFOP"},
     .window = "EditCFOPReg",
     .rules = {.dataset = "TBCFOP", .table = "ACADCFOP", .key = "CODIGO", .afterPost = "TBCFOPAfterPost",
               .beforeDelete = "TBCFOPBeforeDelete",
               .save = "Gravações foram efetuadas no cadastro de \"Códigos Fiscais\" no código de registro: ",
               .description = "DESCRICAO", .flags = NoNumbering | CFOPDelete}},
    {.menuItem = "N4SituaoTributria1", .parent = "Genricos1", .action = "SitTrib",
     .caption = "&4- Situação Tributária", .hint = "Efetua o cadastro de situações tributáveis",
     .accessItem = "Situação Tributária", .accessMenu = "Cadastros/Genéricos", .datasets = {"TBSitTrib"},
     .window = "EditSitTribReg",
     .rules = {.dataset = "TBSitTrib", .table = "ACADSITT", .key = "CODIGO", .beforePost = "TBSitTribBeforePost",
               .afterPost = "TBSitTribAfterPost", .beforeDelete = "TBSitTribBeforeDelete",
               .save = "Gravações foram efetuadas no cadastro de \"Situação Tributária\" no código de registro: ",
               .del = "Foi excluído o cadastro da \"Situação Tributária\": ", .description = "DESCRICAO"}},
    {.menuItem = "N5FormadePagamento1", .parent = "Genricos1", .action = "FormaPagto",
     .caption = "&5- Formas de Pagamento", .hint = "Efetua o cadastro de formas de pagamento",
     .accessItem = "Formas de Pagamento", .accessMenu = "Cadastros/Genéricos", .datasets = {"TBFPagto", "TBPrazo"},
     .window = "BuscFormPagto", .lookup = true,
     .rules = {.dataset = "TBFPagto", .table = "ACADFPGT", .key = "CODIGO", .beforePost = "TBFPagtoBeforePost",
               .afterPost = "TBFPagtoAfterPost", .beforeDelete = "TBFPagtoBeforeDelete",
               .save = "Gravações foram efetuadas no cadastro de \"Formas de Pagamento\" no código de registro: ",
               .del = "Foi excluído o cadastro da \"Forma de Pagamento\": ", .description = "NOME",
               .flags = FPagtoRules}},
    {.menuItem = "N6Histricos1", .parent = "Genricos1", .action = "CadHist",
     .caption = "&6- Históricos", .hint = "Efetua o cadastro de históricos",
     .accessItem = "Históricos", .accessMenu = "Cadastros/Genéricos", .datasets = {"TBHist"},
     .window = "EditHistReg",
     .rules = {.dataset = "TBHist", .table = "ACADHIST", .key = "CODIGO", .beforePost = "TBHistBeforePost",
               .afterPost = "TBHistAfterPost", .beforeDelete = "TBHistBeforeDelete",
               .save = "Gravações foram efetuadas no cadastro de \"Históricos\" no código de registro: ",
               .del = "Foi excluído o cadastro do \"Histórico\": ", .description = "DESCRICAO"}},
    {.menuItem = "N7Observaes1", .parent = "Genricos1", .action = "CadObs",
     .caption = "&7- Observações", .hint = "Efetua o cadastro de observações",
     .accessItem = "Observações", .accessMenu = "Cadastros/Genéricos", .datasets = {"TBObs"},
     .window = "EditObsReg",
     .rules = {.dataset = "TBObs", .table = "ACADOBSR", .key = "CODIGO", .beforePost = "TBObsBeforePost",
               .afterPost = "TBObsAfterPost", .beforeDelete = "TBObsBeforeDelete",
               .save = "Gravações foram efetuadas no cadastro de \"Observações\" no código de registro: ",
               .del = "Foi excluído o cadastro da \"Observação\": ", .description = "DESCRICAO"}},
    {.menuItem = "N8Bancos1", .parent = "Genricos1", .action = "CadBanc",
     .caption = "&8- Bancos", .hint = "Efetua o cadastro de bancos",
     .accessItem = "Bancos", .accessMenu = "Cadastros/Genéricos", .datasets = {"TBBancos"},
     .window = "EditBancosReg",
     .rules = {.dataset = "TBBancos", .table = "ACADBANC", .key = "CODIGO", .beforePost = "TBBancosBeforePost",
               .afterPost = "TBBancosAfterPost", .beforeDelete = "TBBancosBeforeDelete",
               .save = "Gravações foram efetuadas no cadastro de \"Bancos\" no código de registro: ",
               .del = "Foi excluído o cadastro do \"Banco\": ", .description = "NOME"}},
    {.menuItem = "N9OperaesBancos1", .parent = "Genricos1", .action = "CadOpBanc",
     .caption = "&9- Operações/Bancos", .hint = "Efetua o cadastro de operações bancárias",
     .accessItem = "Operações/Bancos", .accessMenu = "Cadastros/Genéricos", .datasets = {"TBOpBanc"},
     .window = "EditOpBancReg",
     .rules = {.dataset = "TBOpBanc", .table = "ACADOPBC", .key = "CODIGO", .beforePost = "TBOpBancBeforePost",
               .afterPost = "TBOpBancAfterPost", .beforeDelete = "TBOpBancBeforeDelete",
               .save = "Gravações foram efetuadas no cadastro de \"Operações Bancárias\" no código de registro: ",
               .del = "Foi excluído o cadastro da \"Operação Bancária\": ", .description = "DESCRICAO"}},
    {.menuItem = "aTipodeMoedas1", .parent = "Genricos1", .action = "CadTipMoed",
     .caption = "&a- Tipos de Moedas", .hint = "Efetua o cadastro de tipos de moedas",
     .accessItem = "Tipos de Moedas", .accessMenu = "Cadastros/Genéricos", .datasets = {"TBTipMoed"},
     .window = "EditTipMoedReg",
     .rules = {.dataset = "TBTipMoed", .table = "TPMOEDAS", .key = "CODIGO", .beforePost = "TBTipMoedBeforePost",
               .afterPost = "TBTipMoedAfterPost", .beforeDelete = "TBTipMoedBeforeDelete",
               .save = "Gravações foram efetuadas no cadastro de \"Tipos de Moedas\" no código de registro: ",
               .del = "Foi excluído o cadastro do \"Tipo de Moeda\": ", .description = "NOME"}},
    {.menuItem = "bPlanodeContas1", .parent = "Genricos1", .action = "CadPlanCont",
     .caption = "&b- Plano de Contas", .hint = "Efetua o cadastro de planos de conta",
     .accessItem = "Plano de Contas", .accessMenu = "Cadastros/Genéricos", .datasets = {"TBPlanCont"},
     .window = "EditPlanContReg",
     .rules = {.dataset = "TBPlanCont", .table = "PLANOCTA", .key = "CODIGO", .beforePost = "TBPlanContBeforePost",
               .afterPost = "TBPlanContAfterPost", .beforeDelete = "TBPlanContBeforeDelete",
               .save = "Gravações foram efetuadas no cadastro de \"Plano de Contas\" no código de registro: ",
               .del = "Foi excluído o cadastro de \"Plano de Contas\": ", .description = "NOME"}},
    {.menuItem = "cTiposdeAtividades1", .parent = "Genricos1", .action = "CadTipAtiv",
     .caption = "&c- Tipos de Atividades", .hint = "Efetua o cadastro de tipos de atividades",
     .accessItem = "Tipos de Atividades", .accessMenu = "Cadastros/Genéricos", .datasets = {"TBTipAtiv"},
     .window = "EditTipAtivReg",
     .rules = {.dataset = "TBTipAtiv", .table = "ACADATIV", .key = "CODIGO", .beforePost = "TBTipAtivBeforePost",
               .afterPost = "TBTipAtivAfterPost", .beforeDelete = "TBTipAtivBeforeDelete",
               .save = "Gravações foram efetuadas no cadastro de \"Tipos de Atividades\" no código de registro: ",
               .del = "Foi excluído o cadastro do \"Tipo de Atividade\": ", .description = "DESCRICAO"}},
    {.menuItem = "dCentrosdeCusto1", .parent = "Genricos1", .action = "CadCtrCust",
     .caption = "&d - Centros de Custo", .hint = "Efetua o cadastro de centros de custo",
     .accessItem = "Centros de Custo", .accessMenu = "Cadastros/Genéricos", .datasets = {"TBCtrCust"},
     .window = "EditCtrCustReg",
     .rules = {.dataset = "TBCtrCust", .table = "ACADCUST", .key = "CODIGO", .beforePost = "TBCtrCustBeforePost",
               .afterPost = "TBCtrCustAfterPost", .beforeDelete = "TBCtrCustBeforeDelete",
               .save = "Gravações foram efetuadas no cadastro de \"Centros de Custo\" no código de registro: ",
               .del = "Foi excluído o cadastro do \"Centro de Custo\": ", .description = "NOME"}},
    {.kind = Kind::Own, .menuItem = "UnidadesMedida", .parent = "Genricos1", .action = "CadUnidMed",
     .caption = "&e - Unidades de Medida",
     .accessItem = "Unidades de Medida", .accessMenu = "Cadastros"},

    {.kind = Kind::Own, .menuItem = "Hospede1", .parent = "Cadastros", .action = "Hospedes",
     .caption = "Hóspedes", .hint = "Efetua o cadastro de hóspedes",
     .accessItem = "Hóspedes", .accessMenu = "Cadastros"},
    {.menuItem = "N3Fornecedores1", .parent = "Cadastros", .action = "CadFornec",
     .caption = "&2- Fornecedores", .hint = "Efetua o cadastro de fornecedores",
     .accessItem = "Fornecedores", .accessMenu = "Cadastros", .datasets = {"TBFornec"}, .window = "EditRegFornec",
     .rules = {.dataset = "TBFornec", .table = "ACADFORN", .key = "CODIGO", .beforePost = "TBFornecBeforePost",
               .afterPost = "TBFornecAfterPost", .beforeDelete = "TBFornecBeforeDelete",
               .save = "Gravações foram efetuadas no cadastro de \"Fornecedores\" no código de registro: ",
               .del = "Foi excluído o cadastro do(a) \"Fornecedor(a)\": ", .description = "NOME"}},

    // ---- "&3- Mercadorias"
    {.kind = Kind::Group, .menuItem = "N4Mercadorias1", .parent = "Cadastros", .caption = "&3- Mercadorias"},
    {.kind = Kind::Own, .menuItem = "Manuteno1", .parent = "N4Mercadorias1", .action = "CadProd",
     .caption = "&1- Manutenção", .hint = "Efetua o cadastro de produtos",
     .accessItem = "Produtos", .accessMenu = "Cadastros"},

    {.menuItem = "N5Vendedores1", .parent = "Cadastros", .action = "CadVended",
     .caption = "&4- Vendedores", .hint = "Efetua o cadastro de vendedores",
     .accessItem = "Vendedores", .accessMenu = "Cadastros", .datasets = {"TBVended"}, .window = "EditRegVended",
     .rules = {.dataset = "TBVended", .table = "ACADVEND", .key = "CODIGO", .beforePost = "TBVendedBeforePost",
               .afterPost = "TBVendedAfterPost", .beforeDelete = "TBVendedBeforeDelete",
               .save = "Gravações foram efetuadas no cadastro de \"Vendedores\" no código de registro: ",
               .del = "Foi excluído o cadastro do(a) \"Vendedor(a)\": ", .description = "NOME"}},
    {.menuItem = "N6Transportadores1", .parent = "Cadastros", .action = "CadTransp",
     .caption = "&5- Transportadores", .hint = "Efetua o cadastro de transportadores",
     .accessItem = "Transportadores", .accessMenu = "Cadastros", .datasets = {"TBTransp"}, .window = "EditRegTransp",
     .rules = {.dataset = "TBTransp", .table = "ACADTRAN", .key = "CODIGO", .beforePost = "TBTranspBeforePost",
               .afterPost = "TBTranspAfterPost", .beforeDelete = "TBTranspBeforeDelete",
               .save = "Gravações foram efetuadas no cadastro de \"Transportadores\" no código de registro: ",
               .del = "Foi excluído o cadastro da \"Transportadora\": ", .description = "NOME"}},
    {.menuItem = "N7ContasCorrentes1", .parent = "Cadastros", .action = "CadCtaCorr",
     .caption = "&6- Contas Correntes", .hint = "Efetua o cadastro de contas correntes",
     .accessItem = "Contas Correntes", .accessMenu = "Cadastros", .datasets = {"TBBancos", "TBCtaCorr"},
     .window = "EditRegCtaCorr",
     .rules = {.dataset = "TBCtaCorr", .table = "ACADCTAC", .key = "BANCO", .afterPost = "TBCtaCorrAfterPost",
               .beforeDelete = "TBCtaCorrBeforeDelete",
               .save = "Gravações foram efetuadas no cadastro de \"Contas Correntes\" no código de Banco: ",
               .del = "Foi excluído o cadastro da \"Conta Corrente\": ", .description = "CTA_CORR",
               .flags = NoNumbering | SaveUntranslated | CtaCorrDelete}},
    {.kind = Kind::Own, .menuItem = "N8ListasdePreos1", .parent = "Cadastros", .action = "CadListPrec",
     .caption = "&7- Listas de Preços", .hint = "Efetua o cadastro de listas de preços",
     .accessItem = "Listas de Preços", .accessMenu = "Cadastros",
     .rules = {.dataset = "TBTblPreco", .table = "TBLPRECO", .key = "CODIGO", .beforePost = "TBTblPrecoBeforePost",
               .afterPost = "TBTblPrecoAfterPost", .beforeDelete = "TBTblPrecoBeforeDelete",
               .save = "Gravações foram efetuadas no cadastro de \"Listas de Preços\" no código de registro: ",
               .del = "Foi excluído o cadastro da \"Lista de Preços\": ", .description = "NOME"}},
    {.menuItem = "N9Convnios1", .parent = "Cadastros", .action = "CadConv",
     .caption = "&8- Convênios", .hint = "Efetua o cadastro de convênios",
     .accessItem = "Convênios", .accessMenu = "Cadastros", .datasets = {"TBConv"}, .window = "EditConvReg",
     .rules = {.dataset = "TBConv", .table = "ACADCONV", .key = "CODIGO", .beforePost = "TBConvBeforePost",
               .afterPost = "TBConvAfterPost", .beforeDelete = "TBConvBeforeDelete",
               .save = "Gravações foram efetuadas no cadastro de \"Convênios\" no código de registro: ",
               .del = "Foi excluído o cadastro do \"Convênio\": ", .description = "DESCRICAO",
               .flags = SaveUntranslated}},

    // ---- "&9- Apartamentos": rooms, categories and packages have rules of their own
    {.kind = Kind::Group, .menuItem = "Apartamentos1", .parent = "Cadastros", .caption = "&9- Apartamentos"},
    {.kind = Kind::Own, .menuItem = "Categoria1", .parent = "Apartamentos1", .action = "Categorias",
     .caption = "Categorias", .hint = "Efetua o cadastro de categorias de apartamentos",
     .accessItem = "Categorias", .accessMenu = "Cadastros/Apartamentos"},
    {.kind = Kind::Own, .menuItem = "PacotesPrecos", .parent = "Apartamentos1", .action = "Pacotes",
     .caption = "Pacotes de Preços", .hint = "Efetua o cadastro de pacotes de preços",
     .accessItem = "Pacotes de Preços", .accessMenu = "Cadastros/Apartamentos"},
    {.kind = Kind::Own, .menuItem = "Apartamento1", .parent = "Apartamentos1", .action = "Apartamentos",
     .caption = "Quartos", .hint = "Efetua o cadastro de apartamentos",
     .accessItem = "Quartos", .accessMenu = "Cadastros/Apartamentos"},

    // ---- tables with rules and no register of their own
    {.kind = Kind::RulesOnly,
     .rules = {.dataset = "TBGrntVend", .table = "VENDGRNT", .key = "CONTROLE", .beforePost = "TBGrntVendBeforePost",
               .afterPost = "TBResAfterDelete", .flags = IntegerKey | NoSaveLine | NoDelete}},
    {.kind = Kind::RulesOnly,
     .rules = {.dataset = "Config", .table = "CONF", .key = "CON_CONTROLE", .beforePost = "ConfigBeforePost",
               .afterPost = "ConfigAfterPost",
               .save = "Gravações foram efetuadas na tabela \"Configuração\" pelo usuário: ",
               .flags = IntegerKey | SaveUntranslated | NoCode | NoDelete}},
};
// clang-format on

}  // namespace

// The entries come back in the order they are declared, parents before their children. The vector
// is a namespace-level constant, so the reference and pointers into it stay valid while the
// program runs.
const std::vector<Register>& Registers() {
    // Callers walk the whole table here, groups and rules-only entries included, so they must
    // check each entry's kind and null members themselves.
    return kRegisters;
}

// A linear search from the top of the table; the first entry whose action equals the argument
// wins, so a duplicated action would only ever find its first entry.
const Register* RegisterOf(const QString& action) {
    // Entries without an action (groups and rules-only tables) are skipped by the null test before
    // the text is decoded. The comparison is exact and case-sensitive: "Hospedes" finds the
    // "Hospede1" entry, "hospedes" finds nothing.
    for (const Register& r : kRegisters)
        if (r.action && action == QString::fromUtf8(r.action)) return &r;
    // No entry has that action; PassaGateDe treats this as a refusal.
    return nullptr;
}

// True only when the action names an entry and the operation gate lets it through; an unknown
// action never reaches the gate.
bool PassaGateDe(const QString& action) {
    // The pointer points into the static table, so it is never left dangling by this call.
    const Register* r = RegisterOf(action);
    // An entry with no menu item or no access item is refused without asking the gate. Only
    // accessItem is tested, not accessMenu. Example: "Empresa" finds the "Empresa1" entry and
    // calls PassaGate("Empresa1", "Acessou o ítem \"Empresa\" no menu \"Cadastros\" o usuário: ").
    return r && r->menuItem && r->accessItem &&
           qv::part<qv::ui::OperationGate>().PassaGate(
               QString::fromUtf8(r->menuItem), AccessSentence(r->accessItem, r->accessMenu));
}

// Builds the access sentence from the entry's item and menu, both decoded as UTF-8 so accented
// names such as "Cadastros/Genéricos" come through intact. It ends right after "o usuário: " with
// nothing appended, so whoever receives it is left to add the user.
QString AccessSentence(const char* item, const char* menu) {
    // The fixed pieces are left in Portuguese and are not passed through lang(), so the sentence
    // reads the same whatever language the interface uses.
    return QStringLiteral("Acessou o ítem \"") + QString::fromUtf8(item) +
           QStringLiteral("\" no menu \"") + QString::fromUtf8(menu) +
           QStringLiteral("\" o usuário: ");
}

}  // namespace qv::registers
