// The record windows of the registers: caption, data source, navigator and fields.
#include "ui/Translate.h"
#include "windows/records/CompRecords.h"
#include "windows/records/RecordSpecs.h"
#include "windows/registers/CompRegisters.h"

using namespace qv::records;
using qv::ui::u8;

namespace {

// The guest and client windows: their navigator carries the guest search ("&Procurar").
QList<Nav> navPessoas() {
    // Ten buttons, with Custom last. Both guest windows and both client windows use this list.
    return {Nav::First,  Nav::Prior, Nav::Next, Nav::Last,   Nav::Insert,
            Nav::Delete, Nav::Edit,  Nav::Post, Nav::Cancel, Nav::Custom};
}

// Yes/No and Debit/Credit label lists shared by several windows below.
const QStringList kSimNao = {u8("Sim"), u8("Não")};
const QStringList kDebCred = {u8("Débito"), u8("Crédito")};
// Label shared by the guest field HOS_OUTROS and the client field OBS_GERAL, each shown in its own
// rich editor.
const char* const kOutros =
    "Imagens, Documentos, Sons, Vídeos, etc... (Clique no campo abaixo com o botão direito do "
    "mouse)";

// Returns a copy of the field with the rich editor's name set; the argument is taken by value.
FieldSpec rich(FieldSpec f, const char* editor) {
    f.richEdit = u8(editor);
    return f;
}
// Returns a copy of the field shown as a memo.
FieldSpec memo(FieldSpec f) {
    f.memo = true;
    return f;
}

// Puts every field of the list on the named page, replacing any page it had. Applying it again to
// a list, as with trabalho inside hosp, moves all of that list to the new page.
QList<FieldSpec> onPage(const char* page, QList<FieldSpec> fields) {
    for (FieldSpec& f : fields) f.page = u8(page);
    return fields;
}

}  // namespace

// Registers the register windows, then the product, charge and billing windows. This one call
// therefore fills all four groups.
void CompRegisters::RegistraJanelasCadastro() {
    CompRecords& comp = qv::part<CompRecords>();
    auto add = [&](RecordViewSpec s) { comp.RegisterRecordView(s); };
    // Most auxiliary registers show their code as read-only. The CFOP, chart of accounts and
    // activity type windows instead use an editable CODIGO.
    const FieldSpec codigo = RO(F("CODIGO", "Código"));

    // ---- auxiliary registers
    add(janela("EditGrpProdReg", "Cadastro de Grupos de Produtos", "DsTBGrpProd",
               {codigo, F("DESCRICAO", "Descrição")}));
    add(janela("EditPracaReg", "Cadastro de Regiões de Clientes", "DsTBPraca",
               {codigo, F("NOME", "Região de Vendas")}));
    // Here the code is typed, since it is given as a plain F rather than the shared read-only
    // codigo.
    add(janela("EditCFOPReg", "Cadastro de Códigos Fiscais", "DsTBCFOP",
               {F("CODIGO", "Código Fiscal"), F("DESCRICAO", "Descrição"),
                // Goods coming in and going out: the stock sense, the words stored as they read.
                NL(Values(F("CONTROLE", "Controle"),
                          {u8("Entrada|estoque"), u8("Saída|estoque"), u8("Devolução")},
                          {u8("Entrada"), u8("Saída"), u8("Devolução")})),
                Values(F("CALC_ICMS", "Calcula ICMS?"), kSimNao),
                Values(F("CALC_IPI", "Calcula IPI?"), kSimNao),
                NL(Values(F("CALC_FUNR", "Calcula FUNRURAL?"), kSimNao)),
                Values(F("CALC_SICM", "Calcula ICMS Substituído?"), kSimNao),
                NL(Values(F("FORA_ESTB", "Venda Fora do Estabelecimento?"), kSimNao))}));
    add(janela("EditSitTribReg", "Cadastro de Situações Tributárias", "DsTBSitTrib",
               {codigo, F("DESCRICAO", "Descrição")}));
    // ARRED_SN pairs "Sim" with "Y" and "Não" with "N". ARREDOND is given labels only.
    add(janela(
        "EditFormPagtoReg", "Cadastro de Formas de Pagamento", "DsTBFPagto",
        {codigo, F("NOME", "Nome"), F("INDICE_R", "Acréscimo"), F("INDICE_M", "Índice de Reajuste"),
         Values(F("ARRED_SN", "Arredondar Valor?"), kSimNao, {u8("Y"), u8("N")}),
         Values(F("ARREDOND", "Somar Centavos"), {u8("Primeira Parcela"), u8("Última Parcela")})}));
    // ACADFPGT has no column MULTIPLO ("Agregar outras formas de pagamento?"): the window cannot
    // show it.
    add(janela("EditPrazoReg", "Cadastro de Prazos de Pagamento", "DsTBPrazo", {F("DIAS", "Dias")},
               {Nav::Insert, Nav::Delete, Nav::Post}));
    add(janela("EditHistReg", "Cadastro de Históricos", "DsTBHist",
               {codigo, F("DESCRICAO", "Descrição")}));
    add(janela("EditObsReg", "Cadastro de Observações", "DsTBObs",
               {codigo, F("DESCRICAO", "Descrição")}));
    add(janela("EditBancosReg", "Cadastro de Bancos", "DsTBBancos",
               {codigo, F("NOME", "Nome do Banco")}));
    add(janela(
        "EditOpBancReg", "Cadastro de Operações Bancárias", "DsTBOpBanc",
        {codigo, F("DESCRICAO", "Descrição"), Values(F("DEBI_CRED", "Operação"), kDebCred)}));
    add(janela("EditTipMoedReg", "Cadastro de Tipos de Moedas", "DsTBTipMoed",
               {codigo, F("NOME", "Nome")}));
    add(janela(
        "EditPlanContReg", "Cadastro de Plano de Contas", "DsTBPlanCont",
        {F("CODIGO", "Código"), F("NOME", "Nome"), Values(F("DEB_CRE", "Operação"), kDebCred)}));
    add(janela("EditTipAtivReg", "Cadastro de Tipos de Atividades", "DsTBTipAtiv",
               {F("CODIGO", "Código"), F("DESCRICAO", "Descrição")}));
    add(janela("EditCtrCustReg", "Cadastro de Centros de Custos", "DsTBCtrCust",
               {codigo, F("NOME", "Nome")}));
    add(janela("EditRegVended", "Cadastro de Vendedores", "DsTBVended",
               {codigo, F("NOME", "Nome"), F("ENDERECO", "Endereço"), F("BAIRRO", "Bairro"),
                F("CIDADE", "Cidade"), F("UF", "Estado"), Lent(F("CEP", "CEP"), "DBEdit10"),
                F("PAIS", "País"), F("FONE", "Telefone"), F("FAX", "FAX"),
                F("COMISSAO", "Comissão"), F("CPF", "CPF"), F("CGC", "CGC")}));
    add(janela(
        "EditRegFornec", "Cadastro de Fornecedores", "DsTBFornec",
        {codigo, F("NOME", "Nome"), F("RAZAO_SOCIAL", "Razão Social"), F("ENDERECO", "Endereço"),
         F("BAIRRO", "Bairro"), F("CIDADE", "Cidade"), F("UF", "Estado"),
         Lent(F("CEP", "CEP"), "DBEdit9"), F("PAIS", "País"), F("CX_POSTAL", "Caixa Postal"),
         F("FONE", "Telefone"), F("FAX", "Fax"), F("CGC", "CNPJ"),
         F("INSCRICAO", "Inscrição Estadual"), F("REPRESENTANTE", "Representante")}));
    add(janela("EditRegTransp", "Cadastro de Transportadores", "DsTBTransp",
               {codigo, F("NOME", "Nome"), F("ENDERECO", "Endereço"), F("BAIRRO", "Bairro"),
                F("CIDADE", "Cidade"), F("UF", "Estado"), Lent(F("CEP", "CEP"), "DBEdit11"),
                F("PAIS", "País"), F("FONE", "Telefone"), F("FAX", "Fax"), F("CPF", "CPF"),
                F("CGC", "CNPJ"), F("INSCRICAO", "Inscrição Estadual")}));
    add(janela("EditRegCtaCorr", "Cadastro de Contas Correntes", "DsTBCtaCorr",
               {Combo(F("BANCO", "Código do Banco"), "LookupComboBanco1"),
                F("AGENCIA", "Número da Agência"), F("CTA_CORR", "Conta Corrente"),
                F("NOME_AGE", "Nome da Agência"), F("NOME_COR", "Nome do Correntista"),
                F("CONTATO", "Contato"), F("FONE", "Telefone"), F("DATA", "Data")}));
    add(janela("EditConvReg", "Cadastro de Convênios", "DsTBConv",
               {codigo, F("DESCRICAO", "Descrição")}));

    // ---- rooms, categories and packages
    add(janela("EditCategReg", "Cadastro de Categorias de Apartamentos", "DsTBCateg",
               {F("CAT_CATEGORIA", "Categoria")}));
    // The category code and the category name each have their own lookup combo, Categ1 and Categ2.
    add(janela("EditApartReg", "Cadastro de Apartamentos", "DsTBApart",
               {RO(F("APA_CODAPARTAMENTO", "Código")), F("APA_APARTAMENTO", "Apartamento"),
                F("APA_SHOWORDER", "Ordem de Exibição"),
                NL(Combo(F("APA_CODCATEGORIA", "Código"), "LookupComboCateg1")),
                Combo(F("NomeCateg", "Nome da Categoria"), "LookupComboCateg2")}));
    // Stored values pair with the labels by position: "Não cobrar" stores "0", "Cobrar apenas uma
    // vez" stores "1" and "Cobrar por cada diária" stores "2".
    FieldSpec extra =
        NL(Values(F("PCT_COBRVLREXTRA", "Cobrar Valores Extras por cada Hóspede Excedente?"),
                  {u8("Não cobrar"), u8("Cobrar apenas uma vez"), u8("Cobrar por cada diária")},
                  {u8("0"), u8("1"), u8("2")}));
    extra.objectName = u8("ComboBoxVlrExtra");
    // The daily, hourly and per-minute prices derive one another as each is left.
    RecordViewSpec pacote = janela(
        "EditRegPacote", "Cadastro de Pacotes de Preços", "DsTBPacotes",
        {F("PCT_NOME", "Nome do Pacote"),
         NL(F("PCT_HORADIARIA", "Horário de Vencimento da Diária")),
         NL(F("PCT_VALORDIARIA1", "Valor da Diária")), F("PCT_PORHORA1", "Valor por Hora"),
         F("PCT_PORMINUTO1", "Valor por Minuto"),
         NL(F("PCT_ATEPESSOAS",
              "Qtd./Pessoas (Acima deste número, os valores abaixo serão cobrados pela diária!)")),
         NL(F("PCT_VALORDIARIA2", "Valor da Diária")), F("PCT_PORHORA2", "Valor por Hora"),
         F("PCT_PORMINUTO2", "Valor por Minuto"), extra,
         NL(F("PCT_VALOREXTRA", "Valor Extra por Excedente"))});
    // Like the goods register, the package window commits at once. It is the window the lower
    // Cadastro button of the packages window opens.
    pacote.commitsAtOnce = true;
    add(pacote);

    // ---- company record: the logo at the top, beside the name
    RecordViewSpec emp = janela(
        "EditRegEmp", "Dados do Estabelecimento", "DsEmpresa",
        {F("EMP_EMPRESA", "Razão Social"), F("EMP_ENDERECO", "Endereço"), F("EMP_BAIRRO", "Bairro"),
         F("EMP_CIDADE", "Cidade"), F("EMP_ESTADO", "Estado"), Lent(F("EMP_CEP", "CEP"), "DBEdit3"),
         F("EMP_PAIS", "País"), NL(F("EMP_TELEFONE", "Telefone")), F("EMP_FAX", "Fax"),
         NL(F("EMP_CGC", "CNPJ")), F("EMP_INSCRICAO", "IE"), NL(F("EMP_EMAIL", "E-Mail"))},
        {Nav::Edit, Nav::Post, Nav::Cancel});
    // The company record shows the DBImageLogo picture on the left; its navigator only edits the
    // single record.
    emp.image = u8("DBImageLogo");
    emp.imageSide = ImageSide::Left;
    add(emp);

    // ---- guests
    const QList<FieldSpec> trabalho = {
        NL(F("HOS_ENDERECOEMPR", "Endereço", 40)),
        F("HOS_BAIRROEMPR", "Bairro", 20),
        NL(F("HOS_CIDADEEMPR", "Cidade", 20)),
        F("HOS_ESTADOEMPR", "Estado", 20),
        Lent(F("HOS_CEPEMPR", "CEP", 13), "DBEdit5"),
        F("HOS_PAISEMPR", "País", 20),
        NL(F("HOS_TELEFONEEMPR", "Telefone", 20)),
        F("HOS_FAXEMPR", "Fax", 20),
        NL(F("HOS_CGC", "CNPJ", 15)),
        F("HOS_INSCRICAO", "Inscrição Estadual", 15),
        Combo(F("HOS_TIPOATIV", "Tipo de Atividade", 9), "LookupComboTipAtiv2"),
        NL(F("HOS_CATEMPR", "Categoria", 20)),
        F("HOS_EMPREENDIMENTO", "Empreendimento", 20)};
    // The travel page is appended to both guest windows.
    const QList<FieldSpec> viagem =
        onPage("Viagem", {F("HOS_ULTIMAPROCEDENCIA", "Última Procedência (Cidade.País)", 70),
                          NL(F("HOS_PROXIMODESTINO", "Próximo Destino (Cidade.País)", 70)),
                          NL(F("HOS_MOTIVOVIAGEM", "Motivo da Viagem", 20)),
                          F("HOS_MEIOTRANSPORTE", "Meio de Transporte", 20),
                          NL(memo(F("HOS_OBSERVACAO", "Observações"))),
                          NL(rich(F("HOS_OUTROS", kOutros), "DBRichEdit1"))});

    // Three pages in order: personal data, workplace, travel. HOS_SEXO stores "M" or "F".
    QList<FieldSpec> hosp = onPage(
        "Informações Pessoais",
        {RO(F("HOS_CODHOSPEDE", "Código", 6)), F("HOS_DATACADASTRO", "Data/Cadastro", 10),
         F("HOS_HOSPEDE", "Nome do Hóspede", 40), F("HOS_DATANASCIMENTO", "Data/Nascimento", 10),
         NL(F("HOS_ENDERECO", "Endereço", 40)), F("HOS_BAIRRO", "Bairro", 20),
         NL(F("HOS_CIDADE", "Cidade", 20)), F("HOS_ESTADO", "Estado", 20),
         Lent(F("HOS_CEP", "CEP", 13), "DBEdit4"), F("HOS_PAIS", "País", 20),
         NL(F("HOS_TELEFONE", "Telefone", 20)), F("HOS_CELULAR", "Celular", 20),
         NL(Values(F("HOS_SEXO", "Sexo", 11), {u8("Masculino"), u8("Feminino")},
                   {u8("M"), u8("F")})),
         F("HOS_NATURALIDADE", "Naturalidade", 20), F("HOS_NASCIONALIDADE", "Nacionalidade", 20),
         F("HOS_IDADE", "Idade", 3), NL(F("HOS_IDENTIDADE", "RG", 15)), F("HOS_CPF", "CPF", 15),
         NL(F("HOS_INTERNET", "E-Mail", 50))});
    // The company name, the registration, the shared workplace block, the profession and the
    // salary all land on "Local de Trabalho".
    hosp += onPage(
        "Local de Trabalho",
        QList<FieldSpec>{F("HOS_EMPRESA", "Empresa onde Trabalha", 40),
                         F("HOS_REGISTROEBT", "Registro - EBT", 20)} +
            trabalho +
            QList<FieldSpec>{F("HOS_PROFISSAO", "Profissão", 20), F("HOS_SALARIO", "Salário", 15)});
    hosp += viagem;
    add(janela("EditRegHosp", "Cadastro de Hóspedes", "DsTBHosp", hosp, navPessoas()));

    // The company-guest window edits the same DsTBHosp. Here HOS_HOSPEDE is labelled as the
    // company name and HOS_EMPRESA as the trade name. There is no personal page: it starts on the
    // workplace page, with the travel page after it.
    QList<FieldSpec> hospEmp =
        onPage("Local de Trabalho", QList<FieldSpec>{RO(F("HOS_CODHOSPEDE", "Código", 6)),
                                                     F("HOS_DATACADASTRO", "Data/Cadastro", 10),
                                                     NL(F("HOS_HOSPEDE", "Nome da Empresa", 40)),
                                                     F("HOS_EMPRESA", "Nome Fantasia", 40),
                                                     F("HOS_REGISTROEBT", "Registro - EBT", 20)} +
                                        trabalho);
    hospEmp += viagem;
    add(janela("EditRegHospEmp", "Cadastro de Empresas Hóspedes", "DsTBHosp", hospEmp,
               navPessoas()));

    // ---- clients
    const QList<FieldSpec> cobranca = {NL(F("COBR_ENDER", "Endereço para Cobrança")),
                                       F("COBR_CIDAD", "Cidade"),
                                       F("COBR_BAIRR", "Bairro"),
                                       F("COBR_UF", "Estado"),
                                       Lent(F("COBR_CEP", "CEP"), "DBEdit8"),
                                       NL(rich(F("OBS_GERAL", kOutros), "DBRichEdit2"))};
    // The credit and billing blocks appear in both client windows, in that order, at the end.
    const QList<FieldSpec> credito = {
        NL(Combo(F("VENDEDOR", "Vendedor Preferencial"), "LookupComboVendedPref1")),
        Combo(F("PRACA", "Região de Vendas"), "LookupComboPraca1"),
        NL(F("RENDA", "Renda")),
        F("LIMITE_CRED", "Limite de Crédito"),
        F("REF_COML", "Referência Comercial"),
        F("REF_BANC", "Referência Bancária"),
        NL(F("CONS_SPC", "Data de Consulta ao SPC")),
        F("OBS_SPC", "Observação do SPC")};
    // Employer data shared by both client windows; its activity combo is TipAtiv1, while the guest
    // windows use TipAtiv2.
    const QList<FieldSpec> empresaCli = {
        NL(F("END_EMPR", "Endereço")),
        F("BAIRRO_EMPR", "Bairro"),
        F("CIDA_EMPR", "Cidade"),
        F("UF_EMPR", "Estado"),
        Lent(F("CEP_EMPR", "CEP"), "DBEdit7"),
        F("PAIS_EMPR", "País"),
        NL(F("CGC", "CNPJ")),
        F("INSCRICAO", "Inscrição Estadual"),
        Combo(F("TIPO_ATIV", "Tipo de Atividade"), "LookupComboTipAtiv1")};

    // No onPage call is made for the clients. The person fields are followed by the employer,
    // housing, credit and billing fields, and the DBImageFoto picture sits on the right.
    RecordViewSpec cli = janela(
        "EditRegCli", "Cadastro Avançado de Clientes", "DsTBCli",
        QList<FieldSpec>{codigo,
                         F("DATA_FICHA", "Data/Cadastro"),
                         F("NOME", "Nome"),
                         F("DATA_NASC", "Data de Nascimento"),
                         NL(F("ENDERECO", "Endereço")),
                         F("BAIRRO", "Bairro"),
                         F("CIDADE", "Cidade"),
                         F("UF", "Estado"),
                         Lent(F("CEP", "CEP"), "DBEdit6"),
                         F("PAIS", "País"),
                         NL(F("FONE", "Telefone")),
                         F("CELULAR", "Celular"),
                         F("FAX", "Fax"),
                         NL(Values(F("SEXO", "Sexo"), {u8("Masculino"), u8("Feminino")})),
                         F("NATURAL", "Naturalidade"),
                         F("CI", "RG"),
                         F("CPF", "CPF"),
                         F("TIT_ELEITOR", "Título de Eleitor"),
                         NL(F("FILIACAO", "Nome do Pai")),
                         F("NOMEMAE", "Nome da Mãe"),
                         F("EST_CIVIL", "Estado Civil"),
                         F("CONJUGE", "Cônjuge"),
                         NL(F("NASC_CONJ", "Data/Nasc/Cônj")),
                         F("NUM_DEPEND", "Número de Dependentes"),
                         NL(F("EMPRESA", "Nome da Empresa onde Trabalha")),
                         F("ADMISSAO", "Admissão"),
                         F("FUNCAO", "Função")} +
            empresaCli +
            QList<FieldSpec>{
                NL(F("CONTATO", "Contato")), F("EMAIL", "E-Mail"), F("FONE_EMPR", "Telefone"),
                F("EMPR_ANT", "Empresa Anterior"), F("TEMP_SERV", "Tempo de Serviço"),
                NL(Values(F("ALUGUEL", "Paga Aluguel?"), kSimNao)),
                F("TEMP_RESID", "Tempo de Residência"), F("VAL_ALUGUEL", "Valor do Aluguel")} +
            credito + cobranca,
        navPessoas());
    cli.image = u8("DBImageFoto");
    cli.imageSide = ImageSide::Right;
    add(cli);

    // The company-client window edits the same DsTBCli with the person fields left out, and sets
    // no picture.
    add(janela("EditRegCliEmp", "Cadastro Avançado de Clientes Empresas", "DsTBCli",
               QList<FieldSpec>{codigo, F("DATA_FICHA", "Data/Cadastro"),
                                F("NOME", "Nome da Empresa"), NL(F("CONTATO", "Contato")),
                                F("EMAIL", "E-Mail"), F("FONE_EMPR", "Telefone"), F("FAX", "Fax")} +
                   empresaCli + credito + cobranca,
               navPessoas()));

    // The three further groups are registered after the register windows, in this order.
    RegistraJanelasProdutos();
    RegistraJanelasLancamentos();
    RegistraJanelasCobranca();
}
