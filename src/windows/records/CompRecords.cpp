// The lookup and record windows of the operations form: the components as data and the shared
// handlers every window runs.
#include "windows/records/CompRecords.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <array>
#include <cmath>
#include <map>

#include "data/CompData.h"
#include "data/DMData.h"
#include "platform/dialogs/DialogHost.h"
#include "platform/models/DbGrid.h"
#include "platform/widgets/DbEdit.h"
#include "platform/widgets/DbImage.h"
#include "platform/widgets/EditorFactory.h"
#include "platform/widgets/StandardIcons.h"
#include "platform/widgets/WidgetTexts.h"
#include "ui/CompSettings.h"
#include "ui/CompUi.h"
#include "ui/MainWindowLink.h"
#include "ui/Translate.h"
#include "utilities/WebServices.h"
#include "windows/export/GridExport.h"
#include "windows/records/CommitAtOnce.h"
#include "windows/records/LookupDialog.h"
#include "windows/records/RecordEditors.h"
#include "windows/records/RecordView.h"
#include "windows/registers/CompRegisters.h"
#include "windows/search/BuscWin.h"
#include "windows/search/CompSearch.h"

using namespace qv::records;
using qv::ui::lang;
using qv::ui::u8;

namespace {

// Builds a user button from plain literals: the caption goes through u8, the click handler
// defaults to empty, and the action name stays an empty QString unless one is given. For example,
// btn("&Cadastro") gives a button with no handler and no action name.
UserButton btn(const char* caption, std::function<void()> onClick = {},
               const char* action = nullptr) {
    return {u8(caption), std::move(onClick), action ? u8(action) : QString()};
}
// The shared export-or-filter button of the register lookups (BuscPrazoUserButton2Click).
UserButton grade(const char* caption) {
    // Every lookup built with grade gets the same handler and the action name "BotaoGrid". That is
    // the action BuscHospInitDialog checks to enable the grid indicator button, so both stay tied
    // to one action.
    return btn(
        caption, [] { qv::part<CompRegisters>().BuscPrazoUserButton2Click(); }, "BotaoGrid");
}
// A report button: runs the report action of that name while it exists.
UserButton relatorio(const char* caption, const char* action) {
    // The action name is converted once and captured by value, so the lambda keeps its own QString
    // after the caller's literal goes out of scope. The same name is also stored as the button's
    // action.
    const QString nome = u8(action);
    return btn(
        caption, [nome] { qv::part<CompUi>().ExecutaAcao(nome); }, action);
}
using Cols = QList<QPair<QString, QString>>;
// Pairs a dataset field name with its column title. The title is kept untranslated here;
// LookupDlgActivate passes it through lang when a dialog is set up.
QPair<QString, QString> col(const char* f, const char* t) {
    return {u8(f), u8(t)};
}

// The lookup windows: the 26 the register commands run, and the room picker.
QList<LookupSpec> lookupSpecs() {
    // The add helper reorders its arguments into LookupSpec's order (name, caption, dataset,
    // buttons, columns, search flag). The search flag defaults to true, so only the entries that
    // pass false (BuscAcomp, BuscPacote, BuscUnidMed) are built without a search box.
    QList<LookupSpec> l;
    auto add = [&](const char* name, const char* caption, UserButton u1, UserButton u2,
                   const char* ds, Cols cols = {}, bool search = true) {
        l.append(
            {u8(name), u8(caption), u8(ds), std::move(u1), std::move(u2), std::move(cols), search});
    };
    add("BuscCateg", "Selecione a Categoria",
        btn("&Cadastro", [] { qv::part<CompRegisters>().BuscCategUserButton1Click(); }),
        btn(
            "&Relatórios", [] { qv::part<CompRegisters>().BuscCategUserButton2Click(); },
            "MenuRelatCategOPC"),
        "QryCateg", {col("CAT_CATEGORIA", "Categoria"), col("CAT_CODCATEGORIA", "Código")});
    add("BuscProd", "Selecione o Produto", btn("&Cadastro"),
        relatorio("&Relatórios", "MenuRelatProdOPC"), "TBProd",
        {col("PRO_PRODUTO", "Descrição do Produto"), col("PRO_PRECOCUSTO", "Preço de Custo"),
         col("PRO_PRECOVENDA", "Preço de Venda"), col("PRO_ESTOQATUAL", "Estoque Atual")});
    // Unlike the other entries, this one has an empty dataset name and no column list.
    add("BuscRegRelatEdit", "Registros encontrados...", btn("&Filtrar"), btn("&Relatórios"), "");
    add("BuscFormPagto", "Formas de Pagamento",
        btn("&Cadastros", [] { qv::part<CompRegisters>().BuscFormPagtoUserButton1Click(); }),
        grade("&Relatórios"), "TBFPagto", {col("NOME", "Nome"), col("CODIGO", "Código")});
    add("BuscPrazo", "Prazos de Pagamento",
        btn("&Cadastro", [] { qv::part<CompRegisters>().BuscPrazoUserButton1Click(); }),
        grade("&Relatórios"), "TBPrazo", {col("DIAS", "Dias")});
    add("BuscMerc", "Controle de Mercadorias", btn("&Cadastro"),
        relatorio("&Relatórios", "BuscMercUserButton2Click"), "QryCadProd",
        {col("NOME", "Nome do Produto"), col("CODIGO", "Código de Barras"),
         col("PRECO_CUST", "Preço de Custo Atual"), col("PRECO_VEND", "Preço de Venda")});
    add("BuscMercForn", "Fornecedores do Produto", btn("&Cadastro"), grade("&Relatórios"),
        "TBCadProdForn", {col("NOME", "Nome da Empresa"), col("COD_FORN", "Código do Fornecedor")});
    add("BuscMercSitTrib", "Situações Tributáveis", btn("&Cadastro"), grade("&Relatórios"),
        "TBCadProdSitTrib",
        {col("UF", "Estado"), col("COD_STRIB", "Situação Tributária"),
         col("NomSitTrib", "Descrição"), col("PERC_ICM", "ICMS %"), col("PERC_IPI", "IPI %")});
    add("BuscMercComposic", "Composição do Produto", btn("&Cadastro"), grade("&Relatórios"),
        "TBComposic",
        {col("NOM_PROD", "Descrição"), col("PRODUTO", "Código do Produto"),
         col("QUANTIDADE", "Quantidade")});
    add("BuscMercGrntVend", "Garantias de Venda", btn("&Cadastro"), grade("&Relatórios"),
        "TBGrntVend",
        {col("COD_PRODUTO", "Código do Produto"), col("NRO_NOTA", "Número da Nota"),
         col("SER_NOTA", "Série da Nota"), col("DT_NOTA", "Data da Nota"),
         col("VCTO_GRNT", "Vencimento da Garantia"), col("NomCli", "Nome do Cliente"),
         col("NRO_SERIE", "Número de Série")});
    add("BuscGrntCompr", "Garantias de Compra", btn("&Cadastro"), grade("&Relatórios"),
        "TBGrntCompr",
        {col("NomForn", "Nome do Fornecedor"), col("NRO_NOTA", "Número da Nota"),
         col("SER_NOTA", "Série da Nota"), col("DT_NOTA", "Data da Nota"),
         col("VCTO_GRNT", "Vencimento da Garantia"), col("PRODUTO", "Código do Produto"),
         col("NRO_SERIE", "Número de Série")});
    add("BuscStoqProd", "Movimentação de Produtos", btn("&Cadastro"),
        relatorio("&Relatórios", "MenuRelatMovProdOPC"), "TBStoqProd",
        {col("NomProd", "Nome do Produto"), col("DATA", "Data"),
         col("TipoMov", "Tipo de Movimento"), col("ORIGEM", "Origem"),
         col("QUANTIDADE", "Quantidade"), col("PRODUTO", "Código do Produto")});
    add("BuscTblPreco", "Selecione a Tabela de Preços", btn("&Cadastro"), btn("&Preenchimento"),
        "TBTblPreco", {col("CODIGO", "Código"), col("NOME", "Nome da Tabela de Preços")});
    add("BuscPrecoTbl", "Selecione o Produto da Tabela", btn("&Cadastrar"), btn("&Importar"),
        "TBPrecoTbl",
        {col("COD_PRODUTO", "Código do Produto"), col("FORNE_PROD", "Fornecedor"),
         col("GRUPO_PROD", "Grupo"), col("NOME_PROD", "Nome do Produto"),
         col("PERC_COMIS", "Percentual de Comissão"), col("VALOR_UNI", "Valor Unitário")});
    add("BuscSitTrib", "Situações Tributáveis", btn("&Cadastro"), grade("&Relatórios"), "TBSitTrib",
        {col("CODIGO", "Código"), col("DESCRICAO", "Descrição")});
    add("BuscCli", "Selecione o Cliente",
        btn("&Cadastro", [] { qv::part<CompRegisters>().BuscCliUserButton1Click(); }),
        grade("&Relatórios"), "TBCli", {col("NOME", "Nome"), col("CODIGO", "Código")});
    add("BuscForn", "Selecione o Fornecedor", btn("&Cadastro"), grade("&Relatórios"), "TBFornec",
        {col("NOME", "Nome"), col("CODIGO", "Código")});
    add("BuscContCobr", "Selecione o Registro", btn("&Cadastro"), btn("&Relatórios"), "TBContCobr",
        {col("NomeCedente", "Nome"), col("Banco", "Banco"), col("AgenciaCedente", "Agência"),
         col("ContaCorrenteCedente", "Conta Corrente"),
         col("ProximoNossoNumero", "Último Número Gerado")});
    // The acompanhantes list uses its two user buttons for inserting and removing entries rather
    // than for register and report commands, and it has no search box.
    add("BuscAcomp", "Acompanhantes", btn("&Inserir"), btn("&Excluir"), "TBAcomps",
        {col("ACO_CODHOSPEDE", "Código"), col("Acomp", "Acompanhante")}, false);
    add("BuscRes", "Controle de Reservas", btn("&Cadastro"),
        relatorio("&Relatórios/E-mail", "MenuRelatResOPC"), "QryRes",
        {col("HOS_HOSPEDE", "Hóspede"), col("APA_APARTAMENTO", "Apartamento"),
         col("CAT_CATEGORIA", "Categoria"), col("PCT_NOME", "Pacote de Preços"),
         col("RES_DATAENTRADA", "Data de Entrada"), col("RES_HORAENTRADA", "Hora de Entrada"),
         col("RES_DATASAIDA", "Data de Saída"), col("RES_HORAPREVISAO", "Hora de Saída"),
         col("RES_CODRESERVA", "Código da Reserva"), col("Ativa", "Reserva Ativa?")});
    add("BuscPacote", "Selecione o Pacote de Preços",
        btn("&Cadastro", [] { qv::part<CompRegisters>().BuscPacoteUserButton1Click(); }),
        grade("&Relatórios"), "TBPacotes",
        {col("PCT_NOME", "Nome do Pacote"), col("PCT_VALORDIARIA1", "Valor da Diária"),
         col("PCT_ATEPESSOAS", "Qtd. Pessoas"), col("PCT_VALORDIARIA2", "Acima"),
         col("PCT_HORADIARIA", "Horário de Vencimento da Diária"),
         col("PCT_VALOREXTRA", "Valor Extra por Excedente")},
        false);
    add("BuscUnidMed", "Unidades de Medida", btn("&Cadastro"), grade("&Relatórios"), "TBUnidMed",
        {col("DESCRICAO", "Descrição"), col("SIGLA", "Sigla")}, false);
    // Its report button exports or filters the list (enabled once the export exists).
    add("BuscAcreDesc", "Acréscimos e Descontos", btn("&Cadastros"),
        btn("&Relatórios", {}, "ExportTable"), "TBAcreDesc",
        {col("DESCRICAO", "Descrição"), col("DATAHORA", "Data/Hora"), col("VALOR", "Valor")});
    add("BuscPagPend", "Adiantamentos e Pendências", btn("&Cadastros"), grade("&Relatórios"),
        "TBPagPend",
        {col("Registro", "Registro"), col("DESCRICAO", "Descrição"), col("DATAHORA", "Data/Hora"),
         col("VALOR", "Valor")});
    add("BuscBar", "Registro de Consumo no Bar", btn("&Cadastro"),
        relatorio("&Relatórios", "MenuRelatBarOPC"), "TBBar",
        {col("BAR_CODPRODUTO", "Código do Produto"), col("Produto", "Produto"),
         col("BAR_COMANDA", "Número da Comanda"), col("BAR_DATA", "Data"),
         col("BAR_QUANTIDADE", "Quantidade"), col("BAR_VALORUNITARIO", "Valor Unitário"),
         col("BAR_VALORTOTAL", "Valor Total")});
    add("BuscLig", "Registro de Ligações", btn("&Cadastro"),
        relatorio("&Relatórios", "MenuRelatLigOPC"), "TBLig",
        {col("LIG_NUMCHAMADO", "Número Chamado"), col("LIG_DATALIGACAO", "Data da Ligação"),
         col("LIG_HORALIGACAO", "Hora da Ligação"), col("LIG_MINFALADO", "Minutos Gastos"),
         col("LIG_MINVALOR", "Valor por Minuto"), col("LIG_TOTAL", "Total a Cobrar")});
    add("BuscEstoque", "Estoque", btn("&Movimentações"),
        relatorio("&Relatório", "MenuRelatMovProdOPC"), "TBCadProd",
        {col("NOME", "Nome do Produto"), col("PRECO_CUST", "Preço de Custo"),
         col("PRECO_VEND", "Preço de Venda"), col("SALDO_INI", "Estoque Inicial"),
         col("EST_MINIMO", "Estoque Mínimo"), col("SALDO_ATU", "Estoque Atual")});
    // Both user buttons have empty captions. In BuscHospInitDialog no caption test matches them,
    // so neither gets a tooltip.
    add("BuscHosp", "Selecione o Cliente", btn(""), btn(""), "TBHosp",
        {col("HOS_HOSPEDE", "Nome do Hóspede"), col("HOS_CODHOSPEDE", "Código")});
    add("BuscFech", "Listagem de Fechamentos", btn("&Editar"),
        relatorio("&Relatórios", "BuscFechEntrUserButton2Click"), "QryTBFechEntr",
        {col("HOS_HOSPEDE", "Nome do Hóspede"), col("ENT_CODHOSPEDE", "Código do Hóspede"),
         col("APA_APARTAMENTO", "Apartamento"), col("CAT_CATEGORIA", "Categoria"),
         col("ENT_CODENTRADA", "Código de Entrada"), col("ENT_HORAENTRADA", "Hora de Entrada"),
         col("ENT_DATAENTRADA", "Data de Entrada"), col("ENT_QTDDIARIA", "Qtd. Diárias"),
         col("ENT_DATASAIDA", "Data de Saída"), col("ENT_HORASAIDA", "Hora da Saída"),
         col("ENT_TOTALGERAL", "Total Geral"), col("ENT_PENDENCIAS", "Devido"),
         col("ENT_TOTALPAGO", "Total Pago")});
    add("BuscApart", "Selecione o Apartamento",
        btn("&Cadastro", [] { qv::part<CompRegisters>().BuscApartUserButton1Click(); }),
        btn(
            "&Relatórios", [] { qv::part<CompRegisters>().BuscApartUserButton2Click(); },
            "MenuRelatApartOPC"),
        "QryApart",
        {col("APA_APARTAMENTO", "Apartamento"), col("APA_CODAPARTAMENTO", "Código do Apartamento"),
         col("CAT_CATEGORIA", "Categoria"), col("CAT_CODCATEGORIA", "Código da Categoria"),
         col("APA_SITUACAO", "Situação")});
    // The list order only matters for LookupSpecOf and SetUserButton, which act on the first entry
    // and on every entry of a name, respectively.
    return l;
}

// The 29 drop-down lookups of the record windows (user buttons "Cadastro" and "Relatórios"), and
// the unit combo the product windows borrow.
QList<LookupComboSpec> comboSpecs() {
    // Unlike lookupSpecs, this helper fixes user button 1's caption to "Cadastro", with no
    // ampersand, and takes only its handler.
    QList<LookupComboSpec> l;
    auto add = [&](const char* name, const char* caption, const char* ds, const char* key,
                   const char* list, std::function<void()> u1 = {}, UserButton u2 = {},
                   Cols cols = {}) {
        // A LookupComboSpec is filled field by field, so any field not set here keeps the struct's
        // default value.
        LookupComboSpec s;
        s.name = u8(name);
        s.caption = u8(caption);
        s.dataset = u8(ds);
        s.keyField = u8(key);
        s.listField = u8(list);
        s.user1 = btn("Cadastro", std::move(u1));
        // An incoming user2 with an empty caption is taken as "none given" and replaced by a plain
        // "Relatórios" button with no handler or action. LookupComboContaCobr1 relies on this by
        // passing {}.
        s.user2 = u2.caption.isEmpty() ? btn("Relatórios") : u2;
        s.columns = std::move(cols);
        l.append(s);
    };
    // A fresh grade button is built for each call, so every combo holds its own copy of the shared
    // export or filter button.
    auto grid = [] { return grade("Relatórios"); };
    const Cols codDesc{col("CODIGO", "Código"), col("DESCRICAO", "Descrição")};
    const Cols codNome{col("CODIGO", "Código"), col("NOME", "Nome")};
    // The two activity combos share one definition, including the same register handler, and
    // differ only by name.
    for (const char* n : {"LookupComboTipAtiv1", "LookupComboTipAtiv2"})
        add(
            n, "Selecione o Código da Atividade", "TBTipAtiv", "CODIGO", "CODIGO",
            [] { qv::part<CompRegisters>().LookupComboTipAtiv1UserButton1Click(); }, grid(),
            codDesc);
    add(
        "LookupComboVendedPref1", "Selecione o Vendedor", "TBVended", "CODIGO", "NOME",
        [] { qv::part<CompRegisters>().LookupComboVendedPref1UserButton1Click(); }, grid(),
        codNome);
    add(
        "LookupComboPraca1", "Selecione a Praça", "TBPraca", "CODIGO", "NOME",
        [] { qv::part<CompRegisters>().LookupComboPraca1UserButton1Click(); }, grid(), codNome);
    // The five supplier combos have no register handler; only their report button acts.
    for (const char* n : {"LookupComboFornec1", "LookupComboFornec2", "LookupComboFornec3",
                          "LookupComboFornec4", "LookupComboFornec5"})
        add(n, "Selecionar Fornecedor", "TBFornec", "CODIGO", "NOME", {}, grid(), codNome);
    // One report button is built once and copied into all four product combos. Each copy runs the
    // MenuRelatProdOPC action.
    const UserButton relatProd = relatorio("Relatórios", "MenuRelatProdOPC");
    for (const char* n : {"LookupComboProd1", "LookupComboProd4"})
        add(n, "Selecionar Produto", "TBProd", "PRO_CODPRODUTO", "PRO_PRODUTO", {}, relatProd,
            {col("PRO_PRODUTO", "Descrição do Produto"), col("PRO_CODPRODUTO", "Código")});
    // The two lists read different tables: TBProd keys on PRO_CODPRODUTO, while TBCadProd keys on
    // CODIGO and lists NOME.
    for (const char* n : {"LookupComboProd2", "LookupComboProd3"})
        add(n, "Selecionar Produto", "TBCadProd", "CODIGO", "NOME", {}, relatProd,
            {col("NOME", "Nome do Produto"), col("CODIGO", "Código de Barras")});
    add(
        "LookupComboCli1", "Selecionar Cliente", "TBCli", "CODIGO", "NOME",
        [] { qv::part<CompRegisters>().BuscCliUserButton1Click(); }, grid(), codNome);
    add("LookupComboCli2", "Selecionar Cliente", "TBCli", "CODIGO", "NOME", {}, grid(), codNome);
    const Cols categ{col("CAT_CATEGORIA", "Categoria"), col("CAT_CODCATEGORIA", "Código")};
    const UserButton relatCateg = btn(
        "Relatórios", [] { qv::part<CompRegisters>().LookupComboCateg1UserButton2Click(); },
        "MenuRelatCategOPC");
    // Both category combos store CAT_CODCATEGORIA. Categ1 also lists the code, while Categ2 lists
    // the category name, which is the only difference between them.
    add(
        "LookupComboCateg1", "Selecionar Categoria", "QryCateg", "CAT_CODCATEGORIA",
        "CAT_CODCATEGORIA", [] { qv::part<CompRegisters>().BuscCategUserButton1Click(); },
        relatCateg, categ);
    add(
        "LookupComboCateg2", "Selecionar Categoria", "QryCateg", "CAT_CODCATEGORIA",
        "CAT_CATEGORIA", [] { qv::part<CompRegisters>().BuscCategUserButton1Click(); }, relatCateg,
        categ);
    add(
        "LookupComboBanco1", "Selecione o Banco", "TBBancos", "CODIGO", "NOME",
        [] { qv::part<CompRegisters>().LookupComboBanco1UserButton1Click(); }, grid(), codNome);
    for (const char* n : {"LookupComboGrpProd1", "LookupComboGrpProd2"})
        add(n, "Selecionar Grupo de Produtos", "TBGrpProd", "CODIGO", "DESCRICAO", {}, grid(),
            codDesc);
    add("LookupComboCtrCust1", "Selecionar Centro de Custo", "TBCtrCust", "CODIGO", "NOME", {},
        grid(), codNome);
    const Cols apart{col("APA_APARTAMENTO", "Apartamento"),
                     col("APA_CODAPARTAMENTO", "Código do Apartamento"),
                     col("CAT_CATEGORIA", "Categoria"), col("APA_SITUACAO", "Situação")};
    const UserButton relatApart = btn(
        "Relatórios", [] { qv::part<CompRegisters>().BuscApartUserButton2Click(); },
        "MenuRelatApartOPC");
    // These four combos share one definition. LookupComboApart3 below differs from them only in
    // its caption.
    for (const char* n :
         {"LookupComboApart1", "LookupComboApart2", "LookupComboApart4", "LookupComboApart5"})
        add(
            n, "Selecionar Apartamento", "QryApart", "APA_CODAPARTAMENTO", "APA_APARTAMENTO",
            [] { qv::part<CompRegisters>().BuscApartUserButton1Click(); }, relatApart, apart);
    add(
        "LookupComboApart3", "Visualizar Apartamento", "QryApart", "APA_CODAPARTAMENTO",
        "APA_APARTAMENTO", [] { qv::part<CompRegisters>().BuscApartUserButton1Click(); },
        relatApart, apart);
    for (const char* n : {"LookupComboSitTrib1", "LookupComboSitTrib2"})
        add(n, "Selecionar Situação Tributável", "TBSitTrib", "CODIGO", "DESCRICAO", {}, grid(),
            codDesc);
    // Both the handler and the second button are passed empty. User button 1 therefore has no
    // handler, and user button 2 becomes the default plain "Relatórios" button.
    add("LookupComboContaCobr1", "Selecione a Conta Emissora da Cobrança", "TBContCobr",
        "ChaveContaCorrente", "NomeCedente", {}, {},
        {col("NomeCedente", "Nome"), col("Banco", "Banco"), col("AgenciaCedente", "Agência"),
         col("ContaCorrenteCedente", "Conta Corrente"),
         col("ProximoNossoNumero", "Último Número Gerado")});
    // The unit of the product windows, with its "+" docked beside it.
    add("LookupComboUnid1", "Unidades de Medida", "TBUnidMed", "CODIGO", "SIGLA", {}, grid(),
        {col("DESCRICAO", "Descrição"), col("SIGLA", "Sigla")});
    // The returned list is copied into CompRecordsPrivate::combos, where RegisterLookupCombo can
    // later replace or extend it.
    return l;
}

// Record windows that run EditRegEntrInitDialog when they are made.
const QStringList& entrInitWindows() {
    // Built once on first call. Both ExecuteRecordView overloads test a window name against this
    // list with an exact, case-sensitive match before running EditRegEntrInitDialog.
    static const QStringList l = {"EditAcreDescReg",
                                  "EditApartReg",
                                  "EditBancosReg",
                                  "EditCFOPReg",
                                  "EditCategReg",
                                  "EditConvReg",
                                  "EditCtrCustReg",
                                  "EditFormPagtoReg",
                                  "EditGrpProdReg",
                                  "EditHistReg",
                                  "EditMercComposic",
                                  "EditMercFornReg",
                                  "EditMercGrntCompr",
                                  "EditMercGrntVend",
                                  "EditMercReg",
                                  "EditMercSitTribReg",
                                  "EditMercStoqProd",
                                  "EditNoPendRegMov",
                                  "EditObsReg",
                                  "EditOpBancReg",
                                  "EditPagPendReg",
                                  "EditPlanContReg",
                                  "EditPracaReg",
                                  "EditPrazoReg",
                                  "EditPrecVendReg",
                                  "EditPrecoTbl",
                                  "EditRegBar",
                                  "EditRegCli",
                                  "EditRegCliEmp",
                                  "EditRegContCobr",
                                  "EditRegContCobrCBXDLL",
                                  "EditRegCtaCorr",
                                  "EditRegEmp",
                                  "EditRegEntr",
                                  "EditRegEntrCobr",
                                  "EditRegEntrCobrCBXDLL",
                                  "EditRegLig",
                                  "EditRegFechEntr",
                                  "EditRegFornec",
                                  "EditRegHosp",
                                  "EditRegHospEmp",
                                  "EditRegPacote",
                                  "EditRegProd",
                                  "EditRegTransp",
                                  "EditRegUnidMed",
                                  "EditRegVended",
                                  "EditResReg",
                                  "EditSitTribReg",
                                  "EditTblPreco",
                                  "EditTblPrecoPercReaj",
                                  "EditTipAtivReg",
                                  "EditTipMoedReg",
                                  "VerPendRegMov"};
    return l;
}

// Lent controls: name and the windows that borrow it.
struct Emprestimo {
    // A QPointer becomes null if the widget is deleted elsewhere. LentControl, RecordViewDestroy
    // and the destructor all read it through this pointer and so never touch a deleted control.
    QPointer<QWidget> control;
    QStringList borrowers;
};

// Clicks on a lent picture run its handler.
class PictureClick : public QObject {
public:
    // The filter is given the picture itself as parent in LentControl, so it is deleted together
    // with the picture it watches.
    explicit PictureClick(std::function<void()> fn, QObject* parent)
        : QObject(parent), m_fn(std::move(fn)) {}

protected:
    // Only a left-button release runs the handler, and returning true consumes the event so the
    // picture does not also process it. Every other event goes to the base filter unchanged.
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
            m_fn();
            return true;
        }
        return QObject::eventFilter(o, e);
    }

private:
    std::function<void()> m_fn;
};

}  // namespace

// Maps a window name to what runs after its controls are created. The thirteen names listed here
// give Bar, EditPracaReg and VerPendRegMov give None, and every other name, including unknown
// ones, gives Entr.
AfterCreate qv::records::afterCreateOf(const QString& window) {
    static const QStringList bar = {
        "EditCFOPReg",    "EditMercReg",   "EditMercSitTribReg", "EditPrecVendReg", "EditRegBar",
        "EditRegCli",     "EditRegCliEmp", "EditRegEmp",         "EditRegFornec",   "EditRegHosp",
        "EditRegHospEmp", "EditRegTransp", "EditRegVended"};
    if (bar.contains(window)) return AfterCreate::Bar;
    if (window == QLatin1String("EditPracaReg") || window == QLatin1String("VerPendRegMov"))
        return AfterCreate::None;
    return AfterCreate::Entr;
}

// Shared state of the component. The lookups and combos are filled from the tables at
// construction. The views stay empty until something registers them, and the flags registersAsked
// and lentMade make registration and lent-control creation happen at most once.
struct CompRecordsPrivate {
    QList<LookupSpec> lookups = lookupSpecs();
    QList<LookupComboSpec> combos = comboSpecs();
    QList<RecordViewSpec> views;
    bool registersAsked = false;
    // Dialogs currently being run by ExecuteRecordView, used by RecordViewOpen. They are held as
    // QPointer so a dialog destroyed while still listed reads as null.
    QList<QPointer<QDialog>> open;
    // Lent controls keyed by name. Being a std::map, a name can hold only one control, and
    // AddLentControl overwrites an earlier entry.
    std::map<QString, Emprestimo> lent;
    bool lentMade = false;
    std::vector<std::function<void()>> lenders;
    std::map<QString, std::function<void(QDialog*)>> lookupInit;
    std::map<QString, std::function<void(QDialog*)>> recordInit;
    // Runs the init registered for this dialog's object name. A missing entry and an empty
    // function are both skipped silently.
    void initRecord(QDialog* form) {
        if (const auto init = recordInit.find(form->objectName());
            init != recordInit.end() && init->second)
            init->second(form);
    }
};

// Installs lang as the translator for the editor widgets' own messages and installs the grid
// export actions.
CompRecords::CompRecords()
    : qv::Part<CompRecords>(this), d(std::make_unique<CompRecordsPrivate>()) {
    // The editors' own messages speak the program's language.
    qv::widgets::setTranslator([](const QString& text) { return lang(text); });
    // The export and filter of the grid in use.
    qv::gridexport::instalaAcoes();
}

// The translator is cleared first, so editor widgets that outlive the component no longer call
// into lang. Then every lent control that still exists is deleted; a control already destroyed
// reads as null, and deleting null does nothing.
CompRecords::~CompRecords() {
    qv::widgets::setTranslator({});
    for (auto& [name, l] : d->lent) delete l.control.data();
}

// ------------------------------------------------------------------------------------------
// lookups

const LookupSpec* CompRecords::LookupSpecOf(const QString& name) const {
    // Linear search that returns the first spec of that name. The pointer points into d->lookups,
    // so it is only good until that list changes.
    for (const LookupSpec& s : d->lookups)
        if (s.name == name) return &s;
    return nullptr;
}

// Same first-match search over the combos. The returned pointer becomes invalid once
// RegisterLookupCombo appends to the list.
const LookupComboSpec* CompRecords::LookupComboSpecOf(const QString& name) const {
    for (const LookupComboSpec& s : d->combos)
        if (s.name == name) return &s;
    return nullptr;
}

// A button value of 1 selects user1 and any other value selects user2. Every lookup and every
// combo of that name is updated, and an unknown name changes nothing.
void CompRecords::SetUserButton(const QString& lookup, int button, std::function<void()> onClick) {
    for (LookupSpec& s : d->lookups)
        if (s.name == lookup) (button == 1 ? s.user1 : s.user2).onClick = onClick;
    for (LookupComboSpec& s : d->combos)
        if (s.name == lookup) (button == 1 ? s.user1 : s.user2).onClick = onClick;
}

// Sets the caption of lookups and record views of that name only. Combos keep their own caption.
void CompRecords::SetCaption(const QString& window, const QString& caption) {
    for (LookupSpec& s : d->lookups)
        if (s.name == window) s.caption = caption;
    for (RecordViewSpec& s : d->views)
        if (s.name == window) s.caption = caption;
}

// Replaces the combo of the same name in place, keeping its position, or appends a new one. The
// name therefore stays unique as long as it was unique before.
void CompRecords::RegisterLookupCombo(const LookupComboSpec& def) {
    for (LookupComboSpec& s : d->combos)
        if (s.name == def.name) {
            s = def;
            return;
        }
    d->combos.append(def);
}

// Registers or replaces the init for a lookup. ExecuteLookup runs it last, after the standard
// setup, so it can override the fonts, tooltips or titles set there.
void CompRecords::SetLookupInit(const QString& lookup, std::function<void(QDialog*)> init) {
    d->lookupInit[lookup] = std::move(init);
}

bool CompRecords::ExecuteLookup(const QString& name) {
    return ExecuteLookup(name, QString());
}

// Named lookups are searched before combos, so a name present in both runs as a lookup. A combo is
// turned into a lookup spec with a search box. An unknown name logs a warning and returns false
// without showing anything.
bool CompRecords::ExecuteLookup(const QString& name, const QString& caption) {
    LookupSpec def;
    if (const LookupSpec* s = LookupSpecOf(name)) {
        def = *s;
    } else if (const LookupComboSpec* c = LookupComboSpecOf(name)) {
        def = {c->name, c->caption, c->dataset, c->user1, c->user2, c->columns, true};
    } else {
        qWarning("ExecuteLookup: unknown lookup %s", qPrintable(name));
        return false;
    }
    // With no caption given, no prepare step runs and the spec's own caption is used.
    if (caption.isEmpty()) return ExecuteLookup(def);
    // A caption given as shown: the window's own is the phrase translated, then replaced.
    return ExecuteLookup(def, [&caption](TwwLookupDlg& dlg) { dlg.setWindowTitle(caption); });
}

// Finds the dataset by name and returns false when it is not registered. It then builds the dialog
// on the stack under the main window and runs, in order: prepare, the standard setup, and the
// per-lookup init. Finally it executes the dialog through the dialog host and returns whether it
// was accepted.
bool CompRecords::ExecuteLookup(const LookupSpec& def,
                                const std::function<void(TwwLookupDlg&)>& prepare) {
    qv::db::Dataset* ds = qv::part<DMData>().Datasets.find(def.dataset);
    if (!ds) return false;
    // The position is taken before the dialog opens, so moving through the grid can be undone on
    // cancel. An inactive dataset stores kNoBookmark.
    const qv::db::Bookmark here = ds->active() ? ds->bookmark() : qv::db::kNoBookmark;
    TwwLookupDlg dlg(def.name, def.caption, ds, def.user1, def.user2, def.columns, def.searchBox,
                     qv::ui::mainWindow());
    if (prepare) prepare(dlg);
    BuscHospInitDialog(&dlg);
    if (const auto init = d->lookupInit.find(def.name); init != d->lookupInit.end() && init->second)
        init->second(&dlg);
    const bool ok = qv::dlg::host().exec(dlg) == QDialog::Accepted;
    // Cancel leaves the dataset where it was.
    if (!ok && ds->active() && ds->bookmarkValid(here) && ds->bookmark() != here) {
        try {
            ds->gotoBookmark(here);
        } catch (const std::exception&) {
        }
    }
    return ok;
}

// Acts only on a TwwLookupDlg and ignores any other dialog. It sets the dialog, grid and button
// fonts to 10 points and widens each button to its size hint plus 25 pixels.
void CompRecords::BuscHospInitDialog(QDialog* Dialog) {
    auto* dlg = qobject_cast<TwwLookupDlg*>(Dialog);
    if (!dlg) return;
    QFont f = dlg->font();
    f.setPointSize(10);
    dlg->setFont(f);
    dlg->grid()->setFont(f);
    for (QPushButton* b :
         {dlg->cancelButton(), dlg->okButton(), dlg->userButton(1), dlg->userButton(2)}) {
        b->setFont(f);
        b->setMinimumWidth(b->sizeHint().width() + 25);
    }
    QToolButton* ib = dlg->indicatorButton();
    ib->setFixedWidth(22);
    ib->setCursor(Qt::PointingHandCursor);
    ib->setIcon(qv::widgets::standardIcon(QStyle::SP_FileDialogContentsView, dlg));
    // The indicator is enabled only while the "BotaoGrid" action is available from CompUi, which
    // is the same action its click runs.
    ib->setProperty("imageIndex", 22);
    ib->setToolTip(lang(QStringLiteral("Para exportar ou filtrar a tabela, Clique aqui!")));
    ib->setEnabled(qv::part<CompUi>().AcaoDisponivel(QStringLiteral("BotaoGrid")));
    // The qv_bound property marks the button once connected. This makes a second setup of the same
    // dialog, such as the one after a prepare step, add no second click handler.
    if (!ib->property("qv_bound").toBool()) {
        ib->setProperty("qv_bound", true);
        // The button is the connection's context, so the connection ends when the button is
        // destroyed.
        QObject::connect(ib, &QToolButton::clicked, ib, [this, ib] { BotaoGridClick(ib); });
    }

    for (QPushButton* b : dlg->findChildren<QPushButton*>()) b->setCursor(Qt::PointingHandCursor);
    dlg->okButton()->setToolTip(lang(QStringLiteral("Conclui o procedimento e fecha a janela")));
    dlg->cancelButton()->setToolTip(
        lang(QStringLiteral("Cancela o procedimento e fecha a janela")));

    QPushButton* u1 = dlg->userButton(1);
    const QString c1 = u1->text();
    // Tooltips are chosen by comparing the button caption with the translated phrases. For
    // example, "&Cadastrar" gets the register tooltip, and a caption matching none of them, such
    // as an empty one, gets no tooltip.
    if (c1 == lang(QStringLiteral("&Cadastro")) || c1 == lang(QStringLiteral("&Cadastrar")))
        u1->setToolTip(lang(QStringLiteral("Exibe opções de cadastro")));
    else if (c1 == lang(QStringLiteral("&Editar")))
        u1->setToolTip(lang(QStringLiteral("Exibe opções de edição")));
    else if (c1 == lang(QStringLiteral("&Filtrar")))
        u1->setToolTip(lang(QStringLiteral("Exibe opções de filtragem")));
    QPushButton* u2 = dlg->userButton(2);
    const QString c2 = u2->text();
    if (c2 == lang(QStringLiteral("&Relatórios")) ||
        c2 == lang(QStringLiteral("&Relatórios/E-mail"))) {
        u2->setToolTip(lang(QStringLiteral("Exibe opções de relatórios")));
        // The longer "&Relatórios/E-mail" caption gets 20 more pixels on top of the width set
        // above.
        if (c2 == lang(QStringLiteral("&Relatórios/E-mail")))
            u2->setMinimumWidth(u2->minimumWidth() + 20);
    } else if (c2 == lang(QStringLiteral("&Preenchimento"))) {
        u2->setToolTip(lang(QStringLiteral("Exibe opções de preenchimento")));
    } else if (c2 == lang(QStringLiteral("&Importar"))) {
        u2->setToolTip(lang(QStringLiteral("Exibe opções de importação")));
    } else if (c2 == lang(QStringLiteral("&Emissão"))) {
        u2->setToolTip(lang(QStringLiteral("Exibe opções de emissão")));
    }
    // The activation handler translates the titles; the scripted host shows nothing, so once now.
    LookupDlgActivate(dlg);
}

// Builds a map from field name to translated column title and hands it to the dialog. Only columns
// listed in the spec get a title.
void CompRecords::LookupDlgActivate(QDialog* Dialog) {
    auto* dlg = qobject_cast<TwwLookupDlg*>(Dialog);
    if (!dlg) return;
    QHash<QString, QString> titles;
    for (const auto& c : dlg->columns()) titles.insert(c.first, lang(c.second));
    dlg->setColumnTitles(titles);
}

// The button argument is ignored; every indicator runs the same "BotaoGrid" action.
void CompRecords::BotaoGridClick(QToolButton*) {
    qv::part<CompUi>().ExecutaAcao(QStringLiteral("BotaoGrid"));
}

// ------------------------------------------------------------------------------------------ record
// windows

void CompRecords::RegisterRecordView(const RecordViewSpec& def) {
    // Replaces the view of the same name in place or appends a new one. Pointers earlier returned
    // by RecordViewSpecOf can become invalid when the list grows.
    for (RecordViewSpec& s : d->views)
        if (s.name == def.name) {
            s = def;
            return;
        }
    d->views.append(def);
}

// Searches the registered views first. On the first miss only, it asks CompRegisters to register
// its windows and searches again. After that, a miss returns null without asking again.
const RecordViewSpec* CompRecords::RecordViewSpecOf(const QString& name) {
    auto find = [&]() -> const RecordViewSpec* {
        for (const RecordViewSpec& s : d->views)
            if (s.name == name) return &s;
        return nullptr;
    };
    if (const RecordViewSpec* s = find()) return s;
    if (!d->registersAsked) {
        d->registersAsked = true;
        qv::part<CompRegisters>().RegistraJanelasCadastro();
    }
    return find();
}

namespace {

// Matches the name against the objectName of a fixed set of DMData sources and returns the first
// match, or null when none matches.
qv::db::DataSource* dataSourceByName(const QString& name) {
    DMData& dm = qv::part<DMData>();
    qv::db::DataSource* all[] = {
        &dm.DsTBHosp,        &dm.DsTBCli,
        &dm.DsTBApart,       &dm.DsTBCateg,
        &dm.DsTBPacotes,     &dm.DsTBGrpProd,
        &dm.DsTBPraca,       &dm.DsTBCFOP,
        &dm.DsTBSitTrib,     &dm.DsTBPrazo,
        &dm.DsTBHist,        &dm.DsTBObs,
        &dm.DsTBBancos,      &dm.DsTBOpBanc,
        &dm.DsTBTipMoed,     &dm.DsTBPlanCont,
        &dm.DsTBTipAtiv,     &dm.DsTBCtrCust,
        &dm.DsTBVended,      &dm.DsTBFornec,
        &dm.DsTBTransp,      &dm.DsTBCtaCorr,
        &dm.DsTBConv,        &dm.DsTBFPagto,
        &dm.DsDBTblPreco,    &dm.DsEmpresa,
        &dm.DsConf,          &dm.DsTBEntr,
        &dm.DsTBFechEntr,    &dm.DsTBLig,
        &dm.DsTBBar,         &dm.DsTbRes,
        &dm.DsTBAcomps,      &dm.DsTBAcreDesc,
        &dm.DsTBPagPend,     &dm.DsTBProd,
        &dm.DsTBCadProd,     &dm.DsTBCadProdSitTrib,
        &dm.DsTBCadProdForn, &dm.DsTBComposic,
        &dm.DsTBGrntVend,    &dm.DsTBGrntCompr,
        &dm.DsTBStoqProd,    &dm.DsTBMvToProd,
        &dm.DsDBPrecoTbl,    &dm.DsTBUnidMed,
        &dm.DsTBCobr,        &dm.DsTBContCobr,
        &dm.DsPagto,         &dm.DsQryApart,
        &dm.DsQryCateg,      &dm.DsQryProd,
        &dm.DsQryRes,        &dm.DsQryEntr,
        &dm.DsQryTBFechEntr, &dm.DsQryHospMP,
        &dm.DsPgm,           &dm.DSMDateTime,
    };
    for (qv::db::DataSource* s : all)
        if (s->objectName() == name) return s;
    return nullptr;
}

}  // namespace

// Returns the label of the first view whose source is a Table with this table name
// (case-insensitive) and that has a non-empty label for this field. For example, asking for
// "tbcli" and "nome" matches table TBCli and field NOME. With no match it returns an empty string.
QString CompRecords::RotuloJanela(const QString& tabela, const QString& campo) {
    // The register windows are asked for once, so the views list is complete before it is scanned.
    if (!d->registersAsked) RecordViewSpecOf(QString());  // the register windows, once
    for (const RecordViewSpec& view : d->views) {
        const qv::db::DataSource* source = dataSourceByName(view.source);
        const auto* table =
            source ? qobject_cast<const qv::db::Table*>(source->dataSet()) : nullptr;
        // Sources that are not plain Tables, such as queries, are never matched here.
        if (!table || table->tableName().compare(tabela, Qt::CaseInsensitive) != 0) continue;
        for (const FieldSpec& f : view.fields)
            if (f.field.compare(campo, Qt::CaseInsensitive) == 0 && !f.label.isEmpty())
                return f.label;
    }
    return {};
}

// Returns the view names in registration order, after making sure the register windows have been
// asked for.
QStringList CompRecords::RecordViewNames() {
    RecordViewSpecOf(QString());  // the register windows, once
    QStringList out;
    for (const RecordViewSpec& view : d->views) out << view.name;
    return out;
}

// Returns null both for an unknown window and for a source name that dataSourceByName does not
// know.
qv::db::DataSource* CompRecords::RecordViewSource(const QString& name) {
    const RecordViewSpec* def = RecordViewSpecOf(name);
    return def ? dataSourceByName(def->source) : nullptr;
}

// Looks up the registered view and its source by name, with a warning and Rejected when either is
// unknown. It builds the form on the stack, runs the shared init, the commit-at-once setup and the
// per-window init in that order, and returns the dialog host's exec result.
int CompRecords::ExecuteRecordView(const QString& name) {
    const RecordViewSpec* def = RecordViewSpecOf(name);
    if (!def) {
        qWarning("ExecuteRecordView: unknown record window %s", qPrintable(name));
        return QDialog::Rejected;
    }
    qv::db::DataSource* source = dataSourceByName(def->source);
    if (!source) {
        qWarning("ExecuteRecordView: unknown data source %s", qPrintable(def->source));
        return QDialog::Rejected;
    }
    TwwRecordViewForm form(*def, source, qv::ui::mainWindow());
    if (entrInitWindows().contains(name)) EditRegEntrInitDialog(&form);
    if (def->commitsAtOnce) qv::records::editsCommitAtOnce(&form);
    d->initRecord(&form);
    // The form is listed only while it runs, so RecordViewOpen reports it as open during exec. It
    // is removed before the stack form is destroyed.
    d->open.append(&form);
    const int result = qv::dlg::host().exec(form);
    d->open.removeAll(&form);
    return result;
}

// Starts from the registered spec when one exists, or from a default spec otherwise. The name is
// always the one passed in, a non-empty caption replaces the spec's, and an empty navigator falls
// back to navRegistro. The caller's source is used as given, without a lookup by name.
int CompRecords::ExecuteRecordView(const QString& name, const QString& caption,
                                   qv::db::DataSource* source) {
    RecordViewSpec def;
    if (const RecordViewSpec* known = RecordViewSpecOf(name)) def = *known;
    def.name = name;
    if (!caption.isEmpty()) def.caption = caption;
    if (def.nav.isEmpty()) def.nav = navRegistro();
    TwwRecordViewForm form(def, source, qv::ui::mainWindow());
    if (entrInitWindows().contains(name)) EditRegEntrInitDialog(&form);
    if (def.commitsAtOnce) qv::records::editsCommitAtOnce(&form);
    d->initRecord(&form);
    d->open.append(&form);
    const int result = qv::dlg::host().exec(form);
    d->open.removeAll(&form);
    return result;
}

// Registers or replaces the init that initRecord runs last for windows of that object name.
void CompRecords::SetRecordViewInit(const QString& window, std::function<void(QDialog*)> init) {
    d->recordInit[window] = std::move(init);
}

// True while a live dialog with that object name is among the running record windows.
// AssignLookUpCombo uses this to pick which product table gets the unit code.
bool CompRecords::RecordViewOpen(const QString& name) const {
    for (const QPointer<QDialog>& w : d->open)
        if (w && w->objectName() == name) return true;
    return false;
}

// Accepts every field, so a control is created for each one.
void CompRecords::EditRegEntrBeforeCreateControl(QDialog*, qv::db::Field*, bool& Accept) {
    // The window centres itself on the main window once it knows its size (when shown).
    Accept = true;
}

// Acts only on a TwwRecordViewForm. It sets up the postal-code buttons, sizes the window and its
// navigator, docks the lent controls this window uses, runs the closing hook for some sources, and
// styles the buttons last.
void CompRecords::EditRegEntrInitDialog(QDialog* Form) {
    auto* form = qobject_cast<TwwRecordViewForm*>(Form);
    if (!form) return;
    // The postal-code buttons: in the base language only.
    const bool base = IdiomaBase();
    // PostalEdit goes through LentControl, so the first pass here also creates the lent controls.
    // Numbers whose edit or button is missing are skipped.
    for (int n = 3; n <= 13; ++n) {
        qv::widgets::DbEdit* edit = PostalEdit(n);
        if (!edit) continue;
        auto* action = edit->findChild<QAction*>(QStringLiteral("DBEdit%1Button").arg(n));
        if (!action) continue;
        action->setVisible(base);
        action->setToolTip(base ? lang(QStringLiteral("Buscar endereço no site dos correios"))
                                : QString());
        // A buttonWidth of 0 outside the base language matches the hidden and disabled button.
        action->setProperty("buttonWidth", base ? 21 : 0);
        action->setEnabled(base);
    }
    // The height grows by 21 pixels. The width is raised to fit the visible navigator buttons at
    // 85 pixels each plus 22, and capped at 790. For example, 5 buttons need 447 pixels, so a
    // 400-wide form becomes 447, and 12 buttons need 1042, which is capped at 790.
    int h = form->height() + 21;
    int w = form->width();
    if (form->navigator()) {
        const int n = form->visibleNavButtons();
        w = std::min(std::max(w, n * 85 + 22), 790);
        form->navigatorPanel()->setFixedHeight(55);
        form->navigator()->setFixedHeight(53);
        for (QPushButton* b : form->navButtons()) {
            b->setCursor(Qt::PointingHandCursor);
            b->setFlat(false);
            QFont bold = b->font();
            bold.setBold(true);
            b->setFont(bold);
            b->setFixedHeight(53);
            b->setMaximumWidth(85);
            b->setIconSize(QSize(16, 16));
        }
        // The payment-control window shows its billing records without a navigator.
        if (form->dataSource() == &qv::part<DMData>().DsTBCobr &&
            GetFormIndex(QStringLiteral("TWinPagtos")))
            for (QPushButton* b : form->navButtons()) b->hide();
    }
    form->resize(w, h);

    // The unit's "+" (lent by the products) beside the unit combo of a product window.
    if (QWidget* mais = LentControl(QStringLiteral("DockUnidButton")))
        for (const char* campo : {"PRO_CODUNIDMED", "CODUNIDMED"})
            if (auto* combo = qobject_cast<TwwDBLookupCombo*>(form->editorFor(u8(campo)))) {
                // Reparenting moves the button out of whichever window held it before. The
                // static_cast relies on the combo's layout being a QBoxLayout.
                mais->setParent(combo);
                static_cast<QBoxLayout*>(combo->layout())->addWidget(mais);
                mais->show();
                break;
            }

    // The logo is inserted at the front of the image slot only for a company window that has a
    // slot. RecordViewDestroy later takes it back out before the form is destroyed.
    if (form->dataSource() == &qv::part<DMData>().DsEmpresa && form->imageSlot()) {
        qv::widgets::DbImage* logo = DBImageLogo();
        logo->setDataSource(&qv::part<DMData>().DsEmpresa);
        logo->setDataField(QStringLiteral("EMP_LOGOTIPO"));
        logo->setParent(form->imageSlot());
        static_cast<QBoxLayout*>(form->imageSlot()->layout())->insertWidget(0, logo);
        logo->show();
    }
    if (form->dataSource() == &qv::part<DMData>().DsTBCli && form->imageSlot()) {
        qv::widgets::DbImage* foto = DBImageFoto();
        foto->setDataSource(&qv::part<DMData>().DsTBCli);
        foto->setDataField(QStringLiteral("FOTO"));
        foto->setParent(form->imageSlot());
        static_cast<QBoxLayout*>(form->imageSlot()->layout())->insertWidget(0, foto);
        foto->show();
    }
    // The hook runs only when it is set and the form's source has one of these object names.
    if (EditRegFechEntrInitDialogHook && form->dataSource()) {
        static const QStringList stay = {"DsTBPagPend", "DsTbRes",    "DsTBEntr",   "DsTBFechEntr",
                                         "DsTBProd",    "DsTBFPagto", "DsTBCadProd"};
        if (stay.contains(form->dataSource()->objectName())) EditRegFechEntrInitDialogHook(form);
    }
    // Runs last so that it also styles buttons added by the steps above.
    AjustaBotoesRecordView(form);
}

// Restyles every push button in the form's button panel to Arial 10, pointer cursor and size hint
// plus 10 pixels. Only the buttons whose text equals the translated OK or Cancel caption get a
// tooltip.
void CompRecords::AjustaBotoesRecordView(QDialog* Form) {
    auto* form = qobject_cast<TwwRecordViewForm*>(Form);
    if (!form) return;
    const QString ok = lang(QStringLiteral("&OK")), cancel = lang(QStringLiteral("&Cancelar"));
    for (QPushButton* b : form->buttonPanel()->findChildren<QPushButton*>()) {
        b->setCursor(Qt::PointingHandCursor);
        b->setFont(QFont(QStringLiteral("Arial"), 10));
        b->setMinimumWidth(b->sizeHint().width() + 10);
        if (b->text() == ok)
            b->setToolTip(lang(QStringLiteral("Conclui o procedimento e fecha a janela")));
        if (b->text() == cancel)
            b->setToolTip(lang(QStringLiteral("Cancela o procedimento e fecha a janela")));
    }
}

// Returns the lent controls found inside this form to the component before the form goes away.
// Each is hidden, unparented so the form's destruction does not delete it, and detached from its
// data source so it no longer tracks the form's record.
void CompRecords::RecordViewDestroy(QDialog* Form) {
    if (!Form) return;
    // Every lent control inside the window goes back to the operations form.
    for (auto& [name, l] : d->lent) {
        QWidget* c = l.control;
        // Controls that were deleted, or that sit in another window, are left alone.
        if (!c || !Form->isAncestorOf(c)) continue;
        c->hide();
        c->setParent(nullptr);
        if (auto* da = qv::widgets::dataAware(c)) da->setDataSource(nullptr);
    }
}

// Skips a call with no field or no control.
void CompRecords::EditRegEntrAfterCreateControl(QDialog*, qv::db::Field* curField,
                                                QWidget* Control) {
    if (!curField || !Control) return;
    DMData& dm = qv::part<DMData>();
    // A new reservation has no "Usada" control.
    if (&curField->dataSet() == &dm.TBRes && dm.TBRes.state() == qv::db::DataSetState::Insert &&
        curField->fieldName().compare(QLatin1String("Usada"), Qt::CaseInsensitive) == 0)
        Control->hide();
    // Label texts are translated in place and resized to fit the new text in Arial 10.
    if (auto* label = qobject_cast<QLabel*>(Control)) {
        label->setFont(QFont(QStringLiteral("Arial"), 10));
        label->setText(lang(label->text()));
        label->adjustSize();
    }
}

// Extends the Entr handling. Two stock fields lose their spin arrows, Brazil-only fields are
// hidden when CamposBrasileiros is false, and then the shared Entr handling runs on the same
// control.
void CompRecords::EditRegBarAfterCreateControl(QDialog* Form, qv::db::Field* curField,
                                               QWidget* Control) {
    if (!curField || !Control) return;
    const QString name = curField->fieldName();
    if (name == QLatin1String("PrevEstoq") || name == QLatin1String("EstoqAtual"))
        if (auto* spin = qobject_cast<QAbstractSpinBox*>(Control))
            spin->setButtonSymbols(QAbstractSpinBox::NoButtons);
    static const QStringList brasil = {"EMP_CGC",
                                       "EMP_INSCRICAO",
                                       "CGC",
                                       "INSCRICAO",
                                       "PERC_ICM",
                                       "REDU_ICM",
                                       "PERC_SICM",
                                       "PERC_IPI",
                                       "CLASS_IPI",
                                       "TRIBUTO",
                                       "PERC_CICM",
                                       "VLR_IPI",
                                       "VLRCRE_ICMS",
                                       "VLR_ICMS",
                                       "CPF",
                                       "ICM_IPI",
                                       "CI",
                                       "CALC_ICMS",
                                       "CALC_IPI",
                                       "CALC_FUNR",
                                       "CALC_SICM",
                                       "HOS_CPF",
                                       "HOS_IDENTIDADE",
                                       "HOS_CGC",
                                       "HOS_INSCRICAO",
                                       "CONS_SPC",
                                       "OBS_SPC",
                                       "HOS_REGISTROEBT"};
    // The name test is exact and case-sensitive, so "cpf" would not be hidden.
    if (!CamposBrasileiros() && brasil.contains(name)) Control->hide();
    EditRegEntrAfterCreateControl(Form, curField, Control);
}

// Scales a window by the share of the main window's width beyond 798 pixels, when resizing is on.
// For example, with a 1198-pixel main window, p = 400*100/1198 ≈ 33.39, so a 600×400 form becomes
// 600+200 by 400+134, giving 800×534.
void CompRecords::CalculaTamanhoJanela(QWidget* Form) {
    QWidget* main = qv::ui::mainWindow();
    if (!Form || !main) return;
    // The main menu's item (it follows Config/ResizeForms, "0": on).
    const std::optional<bool> item = qv::ui::mainWindowLink()->resizesWindows();
    // The main window link's answer is preferred. Only when it gives none does the ini value
    // Config/ResizeForms decide, where 0 means on.
    const bool checked = item ? *item
                              : qv::part<CompSettings>().RegIniCtrl.readInteger(
                                    QStringLiteral("Config"), QStringLiteral("ResizeForms")) == 0;
    // A main window 798 pixels wide or narrower leaves the form unchanged, which also keeps p from
    // going negative.
    if (!checked || main->width() <= 798) return;
    const double p = double(main->width() - 798) * 100.0 / double(main->width());
    const int w = Form->width() + int(std::nearbyint(Form->width() * p / 100.0));
    const int h = Form->height() + int(std::nearbyint(p * Form->height() / 100.0));
    Form->resize(w, h);
}

// Copies the code of the record picked in a lookup into the table that uses it. Package and
// payment codes go to the first active dataset among TBEntr, TBRes and TBFechEntr, with its field
// prefix. Unit codes go to the product window that is open.
void CompRecords::AssignLookUpCombo(const QString& Tabela) {
    DMData& dm = qv::part<DMData>();
    auto setCode = [](qv::db::Dataset& ds, const QString& field, const QVariant& value) {
        // Puts the dataset into edit mode only when it is not already editing, so an insert in
        // progress is not disturbed.
        if (!ds.isEditing()) ds.edit();
        ds.field(field).setValue(value);
    };
    if (Tabela == QLatin1String("TBPacotes") || Tabela == QLatin1String("TBFPagto")) {
        const bool pacote = Tabela == QLatin1String("TBPacotes");
        qv::db::Dataset* target = nullptr;
        QString prefix;
        if (dm.TBEntr.active()) {
            target = &dm.TBEntr;
            prefix = QStringLiteral("ENT_");
        } else if (dm.TBRes.active()) {
            target = &dm.TBRes;
            prefix = QStringLiteral("RES_");
        } else if (dm.TBFechEntr.active()) {
            target = &dm.TBFechEntr;
            prefix = QStringLiteral("ENT_");
        }
        if (target) {
            if (pacote)
                setCode(*target, prefix + QStringLiteral("CODPACOTE"),
                        dm.TBPacotes.field(QStringLiteral("PCT_CODPACOTE")).value());
            else
                setCode(*target, prefix + QStringLiteral("CODFPAGTO"),
                        dm.TBFPagto.field(QStringLiteral("CODIGO")).value());
        }
        // QryPgm is put into edit mode for both tables, but only the payment-form code is written
        // to it.
        if (dm.QryPgm.active()) {
            if (!dm.QryPgm.isEditing()) dm.QryPgm.edit();
            if (!pacote)
                dm.QryPgm.field(QStringLiteral("CodFPagto"))
                    .setValue(dm.TBFPagto.field(QStringLiteral("CODIGO")).value());
        }
    } else if (Tabela == QLatin1String("TBUnidMed")) {
        const QVariant code = dm.TBUnidMed.field(QStringLiteral("CODIGO")).value();
        // EditRegProd is checked before EditMercReg. When neither window is open, the unit code is
        // not stored anywhere.
        if (RecordViewOpen(QStringLiteral("EditRegProd")))
            setCode(dm.TBProd, QStringLiteral("PRO_CODUNIDMED"), code);
        else if (RecordViewOpen(QStringLiteral("EditMercReg")))
            setCode(dm.TBCadProd, QStringLiteral("CODUNIDMED"), code);
    }
}

// A top-level window matches by object name, by inheriting the class, or by a class name ending
// with it. A lookup dialog that is active is returned at once. Otherwise the last match in
// topLevelWidgets order is returned, or null when nothing matches.
QWidget* CompRecords::GetFormIndex(const QString& windowClass) {
    QWidget* last = nullptr;
    const bool lookup = windowClass == QLatin1String("TwwLookupDlg");
    for (QWidget* w : QApplication::topLevelWidgets()) {
        const bool match = w->objectName() == windowClass ||
                           w->inherits(windowClass.toLatin1().constData()) ||
                           QString::fromLatin1(w->metaObject()->className()).endsWith(windowClass);
        if (!match) continue;
        if (lookup && w->isActiveWindow()) return w;
        last = w;
    }
    return last;
}

// Returns the first DbGrid found among the window's descendants, or null for a null window.
qv::models::DbGrid* CompRecords::GetGridIndex(QWidget* window) {
    return window ? window->findChild<qv::models::DbGrid*>() : nullptr;
}

// An active search window's grid is preferred. Otherwise it uses the grid of the current lookup
// dialog, which may be null.
qv::models::DbGrid* CompRecords::GetActiveGrid() {
    if (qv::search::TBuscWin* win = qv::part<CompSearch>().BuscWinAtivo()) return win->NJGrid;
    return GetGridIndex(GetFormIndex(QStringLiteral("TwwLookupDlg")));
}

// Null when there is no active grid or the grid has no data source.
qv::db::Dataset* CompRecords::GetActiveDataSet() {
    qv::models::DbGrid* g = GetActiveGrid();
    return g && g->dataSource() ? g->dataSource()->dataSet() : nullptr;
}

// ------------------------------------------------------------------------------------------ lent
// controls

qv::widgets::DbEdit* CompRecords::PostalEdit(int n) {
    // Null when no lent control has this number's name or when it is not a DbEdit.
    return qobject_cast<qv::widgets::DbEdit*>(LentControl(QStringLiteral("DBEdit%1").arg(n)));
}

qv::widgets::DbImage* CompRecords::DBImageLogo() {
    return qobject_cast<qv::widgets::DbImage*>(LentControl(QStringLiteral("DBImageLogo")));
}

qv::widgets::DbImage* CompRecords::DBImageFoto() {
    return qobject_cast<qv::widgets::DbImage*>(LentControl(QStringLiteral("DBImageFoto")));
}

// Fills the address of the edit's own record from the postal code typed in it. It returns false
// when the edit, its number's field list, its bound field or any of the four address fields in
// that dataset is missing. Otherwise it returns PegaCEP's result.
bool CompRecords::DBEdit3ButtonClick(int numero) {
    // The address fields of each postal-code edit's record: street, district, city, state.
    static const std::map<int, std::array<const char*, 4>> campos = {
        {3, {"EMP_ENDERECO", "EMP_BAIRRO", "EMP_CIDADE", "EMP_ESTADO"}},
        {4, {"HOS_ENDERECO", "HOS_BAIRRO", "HOS_CIDADE", "HOS_ESTADO"}},
        {5, {"HOS_ENDERECOEMPR", "HOS_BAIRROEMPR", "HOS_CIDADEEMPR", "HOS_ESTADOEMPR"}},
        {6, {"ENDERECO", "BAIRRO", "CIDADE", "UF"}},
        {7, {"END_EMPR", "BAIRRO_EMPR", "CIDA_EMPR", "UF_EMPR"}},
        {8, {"COBR_ENDER", "COBR_BAIRR", "COBR_CIDAD", "COBR_UF"}},
        {9, {"ENDERECO", "BAIRRO", "CIDADE", "UF"}},
        {10, {"ENDERECO", "BAIRRO", "CIDADE", "UF"}},
        {11, {"ENDERECO", "BAIRRO", "CIDADE", "UF"}},
        {12, {"EnderecoSacado", "BairroSacado", "CidadeSacado", "EstadoSacado"}},
        {13, {"EnderecoCedente", "BairroCedente", "CidadeCedente", "UFCedente"}}};
    qv::widgets::DbEdit* edit = PostalEdit(numero);
    const auto it = campos.find(numero);
    if (!edit || it == campos.end() || !edit->field()) return false;
    qv::db::Dataset& ds = edit->field()->dataSet();
    qv::db::Field* f[4];
    for (int i = 0; i < 4; ++i) {
        f[i] = ds.findField(QLatin1String(it->second[i]));
        if (!f[i]) return false;
    }
    return qv::utilities::PegaCEP(edit, edit->text(), f[0], f[1], f[2], f[3], true);
}

// The control is named and hidden before being stored, so a borrower can find it by name and it
// stays out of sight until docked. A second call with the same name replaces the map entry.
void CompRecords::AddLentControl(const QString& name, QWidget* control,
                                 const QStringList& borrowers) {
    control->setObjectName(name);
    control->hide();
    d->lent[name] = {control, borrowers};
}

// Lenders are stored and run during the one-time creation in LentControl, right after the built-in
// controls.
void CompRecords::AddLender(std::function<void()> makeControls) {
    d->lenders.push_back(std::move(makeControls));
}

// The first call made inside a QApplication creates all lent controls. In an application without
// widgets nothing is made and lentMade stays false, so a later call under a QApplication still
// creates them. Unknown names and deleted controls give null.
QWidget* CompRecords::LentControl(const QString& name) {
    if (!d->lentMade && qobject_cast<QApplication*>(QCoreApplication::instance())) {
        d->lentMade = true;
        // The postal-code edits DBEdit3 to DBEdit13, each with its lookup button.
        for (int number = 3; number <= 13; ++number) {
            auto* edit = new qv::widgets::DbEdit;
            const QString n = QStringLiteral("DBEdit%1").arg(number);
            QAction* button =
                edit->addAction(qv::widgets::standardIcon(QStyle::SP_BrowserReload, edit),
                                QLineEdit::TrailingPosition);
            button->setObjectName(n + QStringLiteral("Button"));
            // The edit is the connection's context, and the number is captured by value so each
            // button fills the fields of its own edit.
            QObject::connect(button, &QAction::triggered, edit,
                             [this, number] { DBEdit3ButtonClick(number); });
            AddLentControl(n, edit, {});
        }
        auto* logo = new qv::widgets::DbImage;
        // The logo keeps a fixed 185×100 size and takes no focus, so clicks only select a picture
        // through the filter below.
        logo->setFixedSize(185, 100);
        logo->setCursor(Qt::PointingHandCursor);
        logo->setToolTip(lang(QStringLiteral("Clique aqui para Selecionar a Foto")));
        logo->setFocusPolicy(Qt::NoFocus);
        logo->installEventFilter(
            new PictureClick([] { qv::part<CompRegisters>().DBImageLogoClick(); }, logo));
        AddLentControl(QStringLiteral("DBImageLogo"), logo, {QStringLiteral("EditRegEmp")});
        auto* foto = new qv::widgets::DbImage;
        foto->setFixedSize(150, 150);
        foto->setCursor(Qt::PointingHandCursor);
        foto->setToolTip(lang(QStringLiteral("Clique aqui para Selecionar a Foto")));
        foto->setFocusPolicy(Qt::NoFocus);
        foto->installEventFilter(
            new PictureClick([] { qv::part<CompRegisters>().DBImageFotoClick(); }, foto));
        AddLentControl(QStringLiteral("DBImageFoto"), foto, {QStringLiteral("EditRegCli")});
        // Lenders run last, after the built-in controls exist, so they can add more controls
        // through AddLentControl.
        for (const auto& make : d->lenders) make();
    }
    auto it = d->lent.find(name);
    return it == d->lent.end() ? nullptr : it->second.control.data();
}

// ------------------------------------------------------------------------------------------
// Brazil-only fields

QString CompRecords::MoedaRegional() const {
    // The currency comes from Config/MoedaRegional in the ini, then from the system locale's
    // symbol, and finally falls back to "R$". The result is therefore never empty.
    QString m = qv::part<CompSettings>().RegIniCtrl.readString(QStringLiteral("Config"),
                                                               QStringLiteral("MoedaRegional"));
    if (m.isEmpty()) m = QLocale::system().currencySymbol(QLocale::CurrencySymbol);
    if (m.isEmpty()) m = QStringLiteral("R$");
    return m;
}

bool CompRecords::IdiomaBase() const {
    const CompUi& c = qv::part<CompUi>();
    // True when the current language equals the program's base language setting in CompUi.
    return c.LangPadrao == c.Langpt;
}

bool CompRecords::CamposBrasileiros() const {
    const QString m = MoedaRegional();
    // Both "R$" and "R$ " with a trailing space count as Brazilian currency. Brazil-only fields
    // are shown only when that currency and the base language are both in use.
    return (m == QLatin1String("R$ ") || m == QLatin1String("R$")) && IdiomaBase();
}
