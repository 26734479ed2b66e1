// The data module's datasets: their SQL, the in-memory tables' fields, the registry; and the
// notices of texts cut to their columns.
#include "data/DMData.h"

#include "data/ClosingsList.h"
#include "data/board/BoardRow.h"
#include "data/schema/Schema.h"
#include "platform/db/SearchKey.h"
#include "ui/CompSystem.h"
#include "ui/NamedWindows.h"
#include "ui/Traduz.h"
#include "ui/Translate.h"

using qv::db::DataType;
using qv::db::FieldDef;
using qv::ui::lang;

// The order of these steps matters: the registry must be filled by registerDatasets before the
// loop below walks Datasets.all(). A dataset left out of the registry gets no notice of cut texts
// or removed control characters.
DMData::DMData() : Part(this) {
    IBD.setObjectName(CompSystem::DatabaseName);
    // The board's data source (over MQryTBRecep) starts disabled and never puts a record into edit
    // by itself. QryTBRecep is opened read-only, since the board is rebuilt from it rather than
    // edited through it.
    DsTBRecep.setEnabled(false);
    DsTBRecep.setAutoEdit(false);
    QryTBRecep.setRequestLive(false);
    setDesignSql();
    declareMemFields();
    registerDatasets();
    // A text that reaches a column longer than it fits is cut and the user is told which field;
    // the in-memory tables cut their display texts on purpose and say nothing.
    for (qv::db::Dataset* ds : Datasets.all()) {
        // The cast keeps in-memory tables silent. Every other registered table or query gets both
        // handlers below.
        if (qobject_cast<qv::db::MemTable*>(ds)) continue;
        // The cut text itself is ignored: the notice names the field through RotuloCampo (origin
        // table and column) and gives f.size() as the number of characters kept.
        ds->onTextCut = [this](qv::db::Field& f, const QString&) {
            AvisaTextoEncurtado(RotuloCampo(f.originTable(), f.originColumn()), f.size());
        };
        // The field is named the same way as a cut text, so both kinds of notice share the same
        // label rules and the same queue.
        ds->onControlsRemoved = [this](qv::db::Field& f) {
            AvisaControlesRemovidos(RotuloCampo(f.originTable(), f.originColumn()));
        };
    }
    // Quantities (stock, consumption, minutes of a call) have their own limits; every other
    // floating column keeps the money limits.
    for (const char* column : {"QUANTIDADE", "BAR_QUANTIDADE", "LIG_MINFALADO", "ENTRADA", "SAIDA",
                               "NTQUANTID", "ENT_QTDEXTRA", "RES_QTDEXTRA"})
        qv::db::Field::setColumnRange(QLatin1String(column), -qv::db::kQuantityLimit,
                                      qv::db::kQuantityLimit);
    // Counts of people: at least one adult, children from none; paying from none too, as older
    // files hold stays with none (the totals count one); a hotel's room takes far fewer than the
    // most a stay or reservation may name.
    for (const char* column : {"ENT_QTDADULTOS", "RES_QTDADULTOS"})
        qv::db::Field::setColumnRange(QLatin1String(column), 1, kPeopleLimit);
    // Children and paying counts accept zero. Adults must be at least one. Both stop at
    // kPeopleLimit (999).
    for (const char* column :
         {"ENT_QTDCRIANCAS", "RES_QTDCRIANCAS", "ENT_QTDPAGANTES", "RES_QTDPAGANTES"})
        qv::db::Field::setColumnRange(QLatin1String(column), 0, kPeopleLimit);
    // What a stay's guest paid is money received: never below nothing.
    qv::db::Field::setColumnRange(QStringLiteral("ENT_TOTALPAGO"), 0, qv::db::kMoneyLimit);
    // Each search-key definition of the schema maps a table's column to the column that holds its
    // search key, before any dataset opens.
    for (const quarvel::schema::SearchKeyDef& d : quarvel::schema::searchKeyDefs())
        qv::db::setSearchKeyColumn(d.table, d.column, d.keyColumn);
    // A room's state is stored in Portuguese ("LIVRE", "OCUPADO"); every list of the rooms shows
    // it in the language in use.
    QObject::connect(&QryApart, &qv::db::Dataset::activeChanged, &QryApart, [this](bool active) {
        // A field is looked up only when the query opens. On close nothing is done, so the handler
        // goes with the field object it was set on.
        qv::db::Field* state =
            active ? QryApart.findField(QStringLiteral("APA_SITUACAO")) : nullptr;
        // The handler is set only when the field has none yet. A handler set elsewhere is kept,
        // and a reopen that keeps the same field does not set it twice.
        if (state && !state->onGetText)
            state->onGetText = [](const qv::db::Field& f, bool display) {
                // Only the display text is translated, e.g. "LIVRE" shown in the language in use.
                // The edit text stays the stored Portuguese value, so typed values and comparisons
                // still match the column.
                return display ? lang(f.asString()) : f.asString();
            };
    });
}

// An empty label gives the generic notice, and a message then never names the raw column. With a
// label, the label is translated and quoted in the sentence.
void DMData::AvisaControlesRemovidos(const QString& rotulo) {
    const QString aviso =
        rotulo.isEmpty()
            ? lang(QStringLiteral("Caracteres de controle foram retirados de um texto."))
            : lang(QStringLiteral("Caracteres de controle foram retirados do campo ")) +
                  QLatin1Char('"') + lang(rotulo) + QLatin1Char('"') + QLatin1Char('.');
    // The notice joins the same queue as the shortened texts, and identical notices are queued
    // once. Two fields stripped inside one transaction give two dialogs; the same field stripped
    // twice gives one.
    if (!m_encurtados.contains(aviso)) m_encurtados << aviso;
    MostraTextosEncurtados();
}

// The members close themselves: the datasets go first (without events), then the connection.
DMData::~DMData() = default;

// This is a cross-cast from the Part base to QObject. It gives null when the object is not also a
// QObject.
QObject* DMData::asQObject() {
    return dynamic_cast<QObject*>(this);
}

void DMData::setDesignSql() {
    // The LEFT OUTER JOIN keeps rooms with no row in mem.OCUPADO, and their ENT_ columns come back
    // null. Rows come by show order, then by room name for equal orders. mem.OCUPADO is filled by
    // FechaAbre before this query opens.
    QryTBRecep.setSql(QStringLiteral(
        "SELECT * FROM APARTAMENTO LEFT OUTER JOIN mem.OCUPADO ON (ENT_CODENTRADA = "
        "APA_CODENTRADA), CATEGORIA"
        " WHERE APA_CODCATEGORIA = CAT_CODCATEGORIA ORDER BY APA_SHOWORDER, APA_APARTAMENTO"));
    QryApart.setSql(
        QStringLiteral("SELECT * FROM APARTAMENTO, CATEGORIA WHERE APA_CODCATEGORIA = "
                       "CAT_CODCATEGORIA ORDER BY APA_SHOWORDER"));
    QryCateg.setSql(QStringLiteral("SELECT * FROM CATEGORIA"));
    QryProd.setSql(QStringLiteral("SELECT * FROM PRODUTO"));
    QryCadProd.setSql(QStringLiteral("SELECT * FROM ACADPROD"));
    Empresa.setSql(QStringLiteral("SELECT * FROM EMPRESA"));
    // These are inner joins on package, guest, room and category, so a reservation whose package,
    // guest or room has no matching row is not listed. The descending order on RES_CODRESERVA
    // matches the page order set next.
    QryRes.setSql(QStringLiteral(
        "SELECT * FROM RESERVAS, APARTAMENTO, CATEGORIA, PACOTES, HOSPEDE WHERE PCT_CODPACOTE = "
        "RES_CODPACOTE"
        " AND RES_CODHOSPEDE = HOS_CODHOSPEDE AND RES_CODAPARTAMENTO = APA_CODAPARTAMENTO"
        " AND APA_CODCATEGORIA = CAT_CODCATEGORIA ORDER BY RES_CODRESERVA DESC"));
    // The list opens on its newest page and reads on as it scrolls.
    QryRes.setPageOrder(QStringLiteral("RESERVAS"), QStringLiteral("RES_CODRESERVA"), true);
    // PAGADIANT is ENT_PAGADIANT with its sign turned, placed ahead of the table columns. A value
    // of 50 is read as -50.
    QryEntr.setSql(QStringLiteral(
        "SELECT (ENT_PAGADIANT * -1) AS PAGADIANT, * FROM ENTRAHOSPEDE, HOSPEDE, APARTAMENTO"));
    // The column list comes from the closings list module, so the grid and the query share one
    // definition. Only stays with an exit time are listed, newest exit first, matching the page
    // order on ENT_DATASAIDA below.
    QryTBFechEntr.setSql(
        QStringLiteral("SELECT ") + qv::data::closingsListColumns() +
        QStringLiteral(" FROM ENTRAHOSPEDE, HOSPEDE, APARTAMENTO, CATEGORIA WHERE ENT_HORASAIDA"
                       " IS NOT NULL AND ENT_CODENTRADA IS NOT NULL AND APA_CODAPARTAMENTO ="
                       " ENT_CODAPARTAMENTO AND HOS_CODHOSPEDE = ENT_CODHOSPEDE AND"
                       " CAT_CODCATEGORIA = APA_CODCATEGORIA ORDER BY ENT_DATASAIDA DESC"));
    // The closings open on the latest exits and read on as they scroll, through the exit index.
    QryTBFechEntr.setPageOrder(QStringLiteral("ENTRAHOSPEDE"), QStringLiteral("ENT_DATASAIDA"),
                               true);
    QryMovDia.setSql(QStringLiteral("SELECT * FROM ENTRAHOSPEDE, APARTAMENTO, HOSPEDE"));
    QryNotCobr.setSql(QStringLiteral("SELECT * FROM ENTRAHOSPEDE, HOSPEDE, APARTAMENTO"));
    QryHosp.setSql(QStringLiteral("SELECT * FROM HOSPEDE, ENTRAHOSPEDE"));
    QryListHosp.setSql(QStringLiteral("SELECT * FROM HOSPEDE, ENTRAHOSPEDE"));
    QryLig.setSql(QStringLiteral("SELECT * FROM LIGACAO"));
    QryBar.setSql(QStringLiteral("SELECT * FROM BAR, PRODUTO"));
    QryHospMP.setSql(QStringLiteral("SELECT * FROM HOSPEDE ORDER BY HOS_HOSPEDE"));
    // Only payments whose Chave is null are read.
    QryPgm.setSql(QStringLiteral("SELECT * FROM PAGAMENTOS WHERE Chave IS NULL"));
    ExportHosp.setSql(QStringLiteral("SELECT * FROM HOSPEDE"));
    ExportCateg.setSql(QStringLiteral("SELECT * FROM CATEGORIA"));
    ExportApart.setSql(QStringLiteral(
        "SELECT * FROM APARTAMENTO, CATEGORIA WHERE APA_CODCATEGORIA = CAT_CODCATEGORIA"));
    ExportProd.setSql(QStringLiteral("SELECT * FROM PRODUTO"));
    ExportBar.setSql(
        QStringLiteral("SELECT * FROM BAR, PRODUTO WHERE BAR_CODPRODUTO = PRO_CODPRODUTO"));
    ExportLig.setSql(QStringLiteral("SELECT * FROM LIGACAO"));
    ExportRes.setSql(QStringLiteral(
        "SELECT * FROM RESERVAS, APARTAMENTO, CATEGORIA, HOSPEDE WHERE RES_CODHOSPEDE = "
        "HOS_CODHOSPEDE"
        " AND RES_CODAPARTAMENTO = APA_CODAPARTAMENTO AND APA_CODCATEGORIA = CAT_CODCATEGORIA"
        " ORDER BY RES_DATAENTRADA"));
    ExportEntr.setSql(
        QStringLiteral("SELECT * FROM ENTRAHOSPEDE, APARTAMENTO, HOSPEDE WHERE ENT_CODAPARTAMENTO "
                       "= APA_CODAPARTAMENTO"
                       " AND ENT_CODHOSPEDE = HOS_CODHOSPEDE"));
    // Every export query is read-only. They only feed files and are never written back.
    for (qv::db::Query* q : {&ExportHosp, &ExportCateg, &ExportApart, &ExportProd, &ExportBar,
                             &ExportLig, &ExportRes, &ExportEntr})
        q->setRequestLive(false);
    // These three queries are filtered to one fixed code each. Opening one brings its table's
    // columns and only the rows holding that code.
    Categoria.setSql(QStringLiteral("SELECT * FROM CATEGORIA WHERE CAT_CODCATEGORIA = '00'"));
    Hospede.setSql(QStringLiteral("SELECT * FROM HOSPEDE WHERE HOS_CODHOSPEDE = '0'"));
    EntraHospede.setSql(QStringLiteral("SELECT * FROM ENTRAHOSPEDE WHERE ENT_CODENTRADA = '0'"));
    Produto.setSql(QStringLiteral("SELECT * FROM PRODUTO"));
    // The creation and table-making statements come whole from the schema module, not from this
    // file.
    CriaDataBase.setSql(quarvel::schema::criaDataBaseSql());
    CriaTBBoletos.setSql(quarvel::schema::criaTBBoletosSql());
    CriaTBContasCobr.setSql(quarvel::schema::criaTBContasCobrSql());
}

void DMData::declareMemFields() {
    // The helper s makes a string field of the given width. The helper t makes a field of another
    // type with width 0. In both, req marks the field required.
    auto s = [](const char* n, int size, bool req = false) {
        return FieldDef{QString::fromUtf8(n), DataType::String, size, req};
    };
    auto t = [](const char* n, DataType type, bool req = false) {
        return FieldDef{QString::fromUtf8(n), type, 0, req};
    };

    // These are the columns the board reads from QryTBRecep's rows, plus HospedeCaption for the
    // text a tile shows.
    MQryTBRecep.setFieldDefs({
        s("APA_APARTAMENTO", 30),
        s("CAT_CATEGORIA", 30),
        s("APA_SITUACAO", 10),
        s("HospedeCaption", 30),
        s("CAT_CODCATEGORIA", 6),
        s("APA_CODAPARTAMENTO", 6),
        t("APA_MANUTENCAO", DataType::Integer),
        s("APA_CODENTRADA", 6),
        t("APA_SHOWORDER", DataType::Integer),
        s("ENT_CODHOSPEDE", 6),
        s("ENT_CODRESERVA", 6),
    });
    // All the Boolean flags come first, one per tile hint that names a visible column; then one
    // 650-character text per hint. With three hints of which two name a column, that gives two
    // Booleans, then three texts.
    for (const qv::board::TileHint& h : qv::board::kTileHints)
        if (h.visible) MQryTBRecep.addFieldDef(t(h.visible, DataType::Boolean));
    for (const qv::board::TileHint& h : qv::board::kTileHints)
        MQryTBRecep.addFieldDef(s(h.hint, 650));
    MQryTBRecep.addFieldDef(t("ImagePicture", DataType::Integer));
    MQryTBRecep.addFieldDef(t("ImageBlockPicture", DataType::Integer));
    // The index is selected at once, so the board's rows come in show order without a sort by the
    // caller.
    MQryTBRecep.addIndex(QStringLiteral("Ordem"), QStringLiteral("APA_SHOWORDER"));
    MQryTBRecep.setIndexName(QStringLiteral("Ordem"));

    MDateTime.setFieldDefs({t("DataInicial", DataType::Date), t("HoraInicial", DataType::Time),
                            t("DataFinal", DataType::Date), t("HoraFinal", DataType::Time)});

    MQryApart.setFieldDefs({s("APA_CODAPARTAMENTO", 6), s("APA_APARTAMENTO", 30),
                            s("CAT_CATEGORIA", 30), s("CAT_CODCATEGORIA", 6), s("APA_SITUACAO", 10),
                            s("APA_CODCATEGORIA", 6), s("APA_CODENTRADA", 6),
                            t("APA_MANUTENCAO", DataType::Integer)});
    // Two indexes are declared, by name and by code. Neither is selected here, so the user of
    // MQryApart picks one.
    MQryApart.addIndex(QStringLiteral("Nome"), QStringLiteral("APA_APARTAMENTO"));
    MQryApart.addIndex(QStringLiteral("Codigo"), QStringLiteral("APA_CODAPARTAMENTO"));

    Etiq.setFieldDefs({s("Nome", 0), s("Endereco", 0), s("Bairro", 0), s("Cidade", 0),
                       s("Estado", 0), s("CEP", 0)});

    RegMap.setReadOnDemand(true);  // a map holds a row per room and day
    // Only Codigo, LNome and UH have a width. Coluna and Tipo are integers, and the six times are
    // date-times.
    RegMap.setFieldDefs({s("Codigo", 6), t("Coluna", DataType::Integer),
                         t("Tipo", DataType::Integer), s("LNome", 15),
                         t("LEntrada", DataType::DateTime), t("LSaida", DataType::DateTime),
                         s("RNome", 15), t("REntrada", DataType::DateTime),
                         t("RSaida", DataType::DateTime), s("UH", 30)});
    // Labels are set for the grid on five columns. Coluna, Tipo, RNome, REntrada and RSaida keep
    // their own names.
    RegMap.defineField(QStringLiteral("Codigo")).setDisplayLabel(QStringLiteral("Código"));
    RegMap.defineField(QStringLiteral("LNome")).setDisplayLabel(QStringLiteral("Nome"));
    RegMap.defineField(QStringLiteral("LEntrada")).setDisplayLabel(QStringLiteral("Entrada"));
    RegMap.defineField(QStringLiteral("LSaida")).setDisplayLabel(QStringLiteral("Saída"));
    RegMap.defineField(QStringLiteral("UH"))
        .setDisplayLabel(QStringLiteral("Unidade Habitacional"));

    // The fields mirror the ENTRAHOSPEDE columns a multiple entry fills in. Those marked true are
    // required; the reservation, stay code, calculation type and the two texts may stay empty.
    MMultEntr.setFieldDefs({
        s("Situacao", 30),
        t("ENT_DATAENTRADA", DataType::Date, true),
        t("ENT_HORAENTRADA", DataType::Time, true),
        t("ENT_PREVISAO", DataType::Date, true),
        t("ENT_HORAPREVISAO", DataType::Time, true),
        s("TipoDeCalculo", 30),
        t("ENT_TOTALGERAL", DataType::Float, true),
        t("ENT_TOTALPAGO", DataType::Float, true),
        s("ENT_CODRESERVA", 6),
        t("ENT_TIPOCALCULO", DataType::Integer),
        s("ENT_CODFPAGTO", 6, true),
        s("ENT_CODENTRADA", 6),
        s("ENT_CODAPARTAMENTO", 6, true),
        s("ENT_CODHOSPEDE", 6, true),
        t("ENT_CODPACOTE", DataType::Integer, true),
    });
    // Selected is calculated, not stored with the row's data fields.
    MMultEntr.addCalcField(QStringLiteral("Selected"), DataType::Boolean);
    // Each lookup takes a code from this table and finds the matching key in another dataset,
    // showing its text column. For example, ENT_CODHOSPEDE is matched to TBHosp's HOS_CODHOSPEDE,
    // giving HOS_HOSPEDE in 40 characters.
    MMultEntr.addLookupField(QStringLiteral("Hospede"), DataType::String, 40,
                             {&TBHosp, QStringLiteral("ENT_CODHOSPEDE"),
                              QStringLiteral("HOS_CODHOSPEDE"), QStringLiteral("HOS_HOSPEDE")});
    MMultEntr.addLookupField(
        QStringLiteral("Apartamento"), DataType::String, 15,
        {&QryApart, QStringLiteral("ENT_CODAPARTAMENTO"), QStringLiteral("APA_CODAPARTAMENTO"),
         QStringLiteral("APA_APARTAMENTO")});
    MMultEntr.addLookupField(QStringLiteral("Pacote"), DataType::String, 30,
                             {&TBPacotes, QStringLiteral("ENT_CODPACOTE"),
                              QStringLiteral("PCT_CODPACOTE"), QStringLiteral("PCT_NOME")});
    MMultEntr.addLookupField(QStringLiteral("FormaPagamento"), DataType::String, 30,
                             {&TBFPagto, QStringLiteral("ENT_CODFPAGTO"), QStringLiteral("CODIGO"),
                              QStringLiteral("NOME")});

    // These are the client columns of the fiscal export. Only Nome is required, and the widths are
    // the exported file's.
    TBMExpFiscSysClientes.setFieldDefs({
        s("Nome", 60, true),  s("Fantasia", 60),
        s("Sexo", 1),         s("CPF", 14),
        s("RG", 16),          s("ERG", 3),
        s("UFRG", 2),         s("CNPJ", 18),
        s("IE", 15),          s("Telefone", 13),
        s("Celular", 14),     s("FAX", 13),
        s("Email", 60),       s("Site", 60),
        s("Endereco", 40),    s("Numero", 5),
        s("Complemento", 30), s("Bairro", 40),
        s("Cidade", 40),      s("Estado", 2),
        s("CEP", 9),          s("DataNascimento", 10),
    });
    // In the product export, most columns are required. The descriptive texts, stock, brand, model
    // and a few codes may stay empty.
    TBMExpFiscSysProdutos.setFieldDefs({
        s("CodBarras", 13, true),
        s("TipoProduto", 7, true),
        s("Nome", 60, true),
        t("PrecoCusto", DataType::Float, true),
        t("PrecoVenda", DataType::Float, true),
        s("Unidade", 16, true),
        s("Ativo", 3, true),
        s("MovEstoque", 3),
        t("EstoqMin", DataType::Integer),
        t("QtdEstoq", DataType::Integer),
        s("Marca", 4),
        s("Modelo", 3),
        s("CodBalanca", 5),
        s("Tipo", 25, true),
        s("NCM", 8, true),
        s("Origem", 42, true),
        s("CEST", 7),
        s("PDV", 3),
        s("CategLojaV", 3, true),
        s("SubCategLojaV", 3, true),
        s("NomeLojaV", 60, true),
        t("PrecoDe", DataType::Float, true),
        t("PrecoPor", DataType::Float, true),
        t("Altura", DataType::Float, true),
        t("Largura", DataType::Float, true),
        t("Profundidade", DataType::Float, true),
        t("Peso", DataType::Float, true),
        s("Descricao", 200),
        s("Garantia", 8),
        s("ItensInclusos", 200),
        s("Especificacoes", 200),
    });
    TBMExpFiscSysServicos.setFieldDefs({s("Codigo", 13, true), s("Nome", 60, true),
                                        s("Unidade", 16, true), t("Valor", DataType::Float, true),
                                        s("Ativo", 3, true)});
    // The supplier export uses the client layout without DataNascimento.
    TBMExpFiscSysFornecedores.setFieldDefs({
        s("Nome", 60, true),  s("Fantasia", 60), s("Sexo", 1),      s("CPF", 14),
        s("RG", 16),          s("ERG", 3),       s("UFRG", 2),      s("CNPJ", 18),
        s("IE", 15),          s("Telefone", 13), s("Celular", 14),  s("FAX", 13),
        s("Email", 60),       s("Site", 60),     s("Endereco", 40), s("Numero", 5),
        s("Complemento", 30), s("Bairro", 40),   s("Cidade", 40),   s("Estado", 2),
        s("CEP", 9),
    });
}

void DMData::registerDatasets() {
    // Tables are registered with the default, the refreshed kind. TBEntr, TBFechEntr and TBRBEntr
    // all read ENTRAHOSPEDE, and their order here is the order RotuloCampo searches them in.
    for (qv::db::Table* t :
         {&TBHosp,     &TBCli,       &TBApart,          &TBCateg,       &TBPacotes,
          &TBGrpProd,  &TBPraca,     &TBCFOP,           &TBSitTrib,     &TBPrazo,
          &TBHist,     &TBObs,       &TBBancos,         &TBOpBanc,      &TBTipMoed,
          &TBPlanCont, &TBTipAtiv,   &TBCtrCust,        &TBVended,      &TBFornec,
          &TBTransp,   &TBCtaCorr,   &TBConv,           &TBFPagto,      &TBTblPreco,
          &CadEmp,     &Config,      &TBEntr,           &TBFechEntr,    &TBLig,
          &TBBar,      &TBRes,       &TBAcomps,         &TBAcreDesc,    &TBPagPend,
          &TBProd,     &TBCadProd,   &TBCadProdSitTrib, &TBCadProdForn, &TBComposic,
          &TBGrntVend, &TBGrntCompr, &TBStoqProd,       &TBMvToProd,    &TBPrecoTbl,
          &TBUnidMed,  &TBCobr,      &TBContCobr,       &TBPagto,       &TBRBCampos,
          &TBRBRelac,  &TBRBTabelas, &TBRBPastas,       &TBRBItens,     &CadVers,
          &TBRecep,    &TBRBEntr})
        Datasets.add(t);
    // These queries are refreshed with the tables. Their SQL comes from setDesignSql, and three of
    // them (QryAcreDesc, QryPagPend, QryPagAdiant) get no SQL there.
    for (qv::db::Query* q :
         {&QryApart, &QryCateg, &QryProd, &QryCadProd, &Empresa, &QryRes, &QryEntr, &QryTBFechEntr,
          &QryMovDia, &QryNotCobr, &QryHosp, &QryListHosp, &QryLig, &QryBar, &QryAcreDesc,
          &QryPagPend, &QryPagAdiant, &QryHospMP, &QryPgm})
        Datasets.add(q);
    // Scratch, network, creation, board and export queries are reopened by their users only.
    for (qv::db::Query* q :
         {&Qry0,       &Qry1,         &Qry2,         &Qry3,          &StrucSQL,
          &RedeMSG,    &RedeUsers,    &CriaDataBase, &CriaTBBoletos, &CriaTBContasCobr,
          &QryTBRecep, &ExportHosp,   &ExportCateg,  &ExportApart,   &ExportProd,
          &ExportBar,  &ExportLig,    &ExportRes,    &ExportEntr,    &Categoria,
          &Hospede,    &EntraHospede, &Produto,      &QryRelat})
        Datasets.add(q, false);
    // In-memory tables are registered without refresh. The constructor's loop skips them by type,
    // so they give no notices of cut texts.
    for (qv::db::MemTable* m :
         {&MQryTBRecep, &TBApartUp, &MDateTime, &MQryApart, &Etiq, &RegMap, &MMultEntr, &TBExport,
          &TBMExpFiscSysClientes, &TBMExpFiscSysProdutos, &TBMExpFiscSysServicos,
          &TBMExpFiscSysFornecedores})
        Datasets.add(m, false);
}

// ------------------------------------------------------------------------------------------
// Texts longer than their columns

QString DMData::RotuloCampo(const QString& tabela, const QString& campo) {
    // Without both names no label can be found. An empty result makes the notices name no field.
    if (tabela.isEmpty() || campo.isEmpty()) return {};
    // The first table over that table name (compared case-insensitively) whose field has a label
    // other than its own name wins. A field without a label lets the search go on to the next
    // table.
    for (qv::db::Dataset* ds : Datasets.all()) {
        const auto* t = qobject_cast<const qv::db::Table*>(ds);
        if (!t || t->tableName().compare(tabela, Qt::CaseInsensitive) != 0) continue;
        const qv::db::Field* f = t->findField(campo);
        if (f && f->displayLabel() != f->fieldName()) return f->displayLabel();
    }
    // When no table gave a label, the fallback is the record window's label. This is used only
    // when that part is present; otherwise the result is empty.
    return qv::hasPart<qv::ui::NamedWindows>()
               ? qv::part<qv::ui::NamedWindows>().RotuloJanela(tabela, campo)
               : QString();
}

// There are three forms. With destino the notice tells of a copy, e.g. field "Nome", 60
// characters, destino "Cliente": the text was shortened to 60 characters when copied to the
// Cliente. Without destino it tells of the field or, with no label, of "a text".
void DMData::AvisaTextoEncurtado(const QString& rotulo, int largura, const QString& destino) {
    const QString n = QString::number(largura);
    QString aviso;
    if (!destino.isEmpty())
        aviso = (rotulo.isEmpty() ? lang(QStringLiteral("Um texto"))
                                  : lang(QStringLiteral("O texto do campo ")) + QLatin1Char('"') +
                                        lang(rotulo) + QLatin1Char('"')) +
                lang(QStringLiteral(" foi encurtado para ")) + n +
                lang(QStringLiteral(" caracteres ao ser copiado para o ")) + lang(destino) +
                QLatin1Char('.');
    else if (rotulo.isEmpty())
        aviso = lang(QStringLiteral(
                    "Um texto ultrapassava o tamanho do seu campo e foi encurtado para ")) +
                n + lang(QStringLiteral(" caracteres."));
    else
        aviso = lang(QStringLiteral("O texto do campo ")) + QLatin1Char('"') + lang(rotulo) +
                QLatin1Char('"') +
                lang(QStringLiteral(" ultrapassava o tamanho do campo e foi encurtado para ")) + n +
                lang(QStringLiteral(" caracteres."));
    // An identical notice is queued once. The same field cut twice in one transaction shows one
    // dialog.
    if (!m_encurtados.contains(aviso)) m_encurtados << aviso;
    MostraTextosEncurtados();
}

void DMData::MostraTextosEncurtados() {
    // Inside a transaction the queue is kept as it is. A later call, after the commit or the
    // rollback, shows it.
    if (IBD.inTransaction()) return;  // after the commit or the rollback
    // Each notice is taken out before its dialog, so it shows once, in the order it came. A notice
    // queued while a dialog is open is shown by the same loop.
    while (!m_encurtados.isEmpty())
        MessageDlgTraduz(m_encurtados.takeFirst(), mtInformation, mbOKOnly);
}
