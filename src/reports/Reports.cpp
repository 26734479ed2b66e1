/*
 * Ties the compiled report layouts to their data sets, per-band computations, display formats and
 * the report designer. TListReport builds its document map lazily: the first Doc or Calculos call
 * runs FormCreate, which loads every catalogue layout and then registers computations in
 * anexaCalculos. Gera looks up a document, fills its pipelines and renders it with
 * RenderOptionsOf. Those options combine the computations, parameters, query limits and format
 * aliases, which are derived from the currency and date formats received through UiEvents. Hooks
 * gives the designer the same options, plus the query builder, document events and extra menus.
 */
#include "reports/Reports.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>

#include "data/DMData.h"
#include "platform/format/Format.h"
#include "platform/report/DataPanel.h"
#include "platform/report/DisplayFormat.h"
#include "platform/report/Texts.h"
#include "reports/CompReports.h"
#include "reports/DMReports.h"
#include "reports/QueryBuilder.h"
#include "ui/CompUi.h"
#include "ui/Translate.h"
#include "ui/lang/CompWinLang.h"

using qv::ui::lang;

namespace {

// The pattern the layouts print amounts in when no currency was configured.
const QString kMoedaPadrao = QStringLiteral("R$###,###,##0.00");

}  // namespace

// Four element names are built by appending fixed suffixes to the report name. For "RBX" they are
// RBXLBCGC, RBXDBCGC, RBXLBIE and RBXDBIE.
QStringList TaxItems(const QString& report) {
    return {report + QStringLiteral("LBCGC"), report + QStringLiteral("DBCGC"),
            report + QStringLiteral("LBIE"), report + QStringLiteral("DBIE")};
}

// The translator and the display format are installed through free functions of qv::report, not
// held per instance. The destructor resets the translator to empty.
TListReport::TListReport(QObject* parent) : QObject(parent), Part(this) {
    setObjectName(QStringLiteral("ListReport"));
    // The report windows speak the program's language.
    qv::report::setTranslator([](const QString& text) { return lang(text); });
    CustomDisplayFormats();
    // Without CompUi the format slots are never connected, so m_moeda and m_data stay empty and
    // FormatAliases falls back to its defaults.
    if (qv::hasPart<CompUi>()) {
        qv::ui::UiEvents& events = qv::part<CompUi>().uiEvents();
        connect(&events, &qv::ui::UiEvents::currencyFormatApplied, this,
                &TListReport::aplicaFormatoMoedaRelatorios);
        connect(&events, &qv::ui::UiEvents::dateFormatApplied, this,
                &TListReport::aplicaFormatoDataRelatorios);
    }
}

TListReport::~TListReport() {
    qv::report::setTranslator({});
}

// Guards the lazy build. Every accessor that needs documents or computations calls this first.
void TListReport::monta() {
    if (!m_montado) FormCreate();
}

qv::report::Computations& TListReport::Calculos() {
    monta();
    return m_calculos;
}

// Returns nullptr for a name that is not in the catalogue. The pointer refers into m_docs.
TListReport::Documento* TListReport::Doc(const QString& report) {
    monta();
    auto it = m_docs.find(report);
    return it == m_docs.end() ? nullptr : &it->second;
}

// Returns nullptr when either the designer name or its report is unknown.
TListReport::Documento* TListReport::DocDoDesigner(const QString& designer) {
    const qv::reports::ReportInfo* info = qv::reports::designerInfo(designer);
    return info ? Doc(QString::fromLatin1(info->report)) : nullptr;
}

// Each catalogue entry is keyed by its report name, so an entry with a repeated name replaces the
// earlier one. The computations are cleared before they are registered, so a rebuild does not
// register them twice. m_montado is set only after both steps.
void TListReport::FormCreate() {
    m_docs.clear();
    for (const qv::reports::ReportInfo& info : qv::reports::catalogue()) {
        const QString name = QString::fromLatin1(info.report);
        m_docs[name] = {&info, qv::reports::compiledLayout(name),
                        QString::fromLatin1(info.templateFile)};
    }
    m_calculos.clear();
    anexaCalculos();
    m_montado = true;
}

// Every registration, except the cupom detail one, is filtered through presentes, so a computation
// only lists the elements its layout actually has.
void TListReport::anexaCalculos() {
    // The elements of a list that the document's layout has (what the designer asks about).
    const auto presentes = [this](const QString& report, const QStringList& list) {
        // Keeps the order of the given list, not the order in which the layout has its elements.
        const QStringList names = m_docs[report].layout.elementNames();
        QStringList out;
        for (const QString& n : list)
            if (names.contains(n)) out << n;
        return out;
    };
    // The hotel's tax numbers: captions blank outside Portuguese, all four hidden unless the
    // currency is the real.
    for (const auto& [report, doc] : m_docs) {
        // Unlike the other rules, this one is added only for reports that have at least one of the
        // four tax elements.
        const QStringList present = presentes(report, TaxItems(report));
        if (!present.isEmpty())
            m_calculos.add(report, QStringLiteral("report"), &CompReports::RegraCGCIE, present);
    }
    // One shared list is used for three reports. Each report's registration keeps only the names
    // its own layout has.
    const QStringList resumo = {
        QStringLiteral("LBNotCobr"),      QStringLiteral("LBNotCupom"),
        QStringLiteral("LBNotCobrPend"),  QStringLiteral("QtdHospedCobr"),
        QStringLiteral("QtdHospedCupom"), QStringLiteral("QtdHospedCobrPend"),
        QStringLiteral("PorQtdCobr"),     QStringLiteral("PorQtdCobrPend")};
    for (const char* report : {"RBNotCobr", "RBNotCobrPend", "RBCupom"})
        m_calculos.add(QLatin1String(report), QStringLiteral("summary"),
                       &CompReports::ppSummaryBand7BeforePrint,
                       presentes(QLatin1String(report), resumo));
    // Each of these five reports gets all five room labels filtered against its own layout. A
    // report that holds another report's label name still has it handled.
    const std::pair<const char*, const char*> rooms[] = {
        {"RBListLig", "RBLabelListLigApart"},
        {"RBListBar", "RBLabelListBarApart"},
        {"RBAcreDesc", "RBLabelListAcreDescApart"},
        {"RBPagPend", "RBLabelListPagPendApart"},
        {"RBPagAdiant", "RBLabelListPagAdiantApart"}};
    QStringList roomLabels;
    for (const auto& [report, label] : rooms) roomLabels << QLatin1String(label);
    for (const auto& [report, label] : rooms)
        m_calculos.add(QLatin1String(report), QStringLiteral("pageHeader"),
                       &CompReports::ppHeaderBand10BeforePrint,
                       presentes(QLatin1String(report), roomLabels));
    // Added without the presentes filter, so LBRBCupUN is always listed for the SubCupBar detail
    // band.
    m_calculos.add(QStringLiteral("RBCupom"), QStringLiteral("SubCupBar/detail"),
                   &CompReports::ppDetailBand43BeforePrint, {QStringLiteral("LBRBCupUN")});

    // The lists: the texts an action sets (periods, titles, totals) ...
    const std::pair<const char*, QStringList> textos[] = {
        {"RBCtrlDiarioV", {QStringLiteral("RBPeriodV"), QStringLiteral("RBDatAntV")}},
        {"RBCtrlDiarioH", {QStringLiteral("RBPeriodH"), QStringLiteral("RBDatAntH")}},
        {"RBMovDia", {QStringLiteral("RBPeriodo"), QStringLiteral("RBTotProdServ")}},
        {"RBListApartDispo", {QStringLiteral("TituloRBListApartDispo")}},
        {"RBListRes", {QStringLiteral("RBPeriodRes")}},
        {"RBHistHosp", {QStringLiteral("RBPeriodHistHosp")}},
    };
    // One ParametrosTexto rule per report, on the "report" level.
    for (const auto& [report, names] : textos)
        m_calculos.add(QLatin1String(report), QStringLiteral("report"),
                       &CompReports::ParametrosTexto, presentes(QLatin1String(report), names));
    // ... and the rows of the daily control and its payment sums,
    for (const char* v : {"V", "H"}) {
        // For v = "V" this gives the document "RBCtrlDiarioV", its suffix "V" and, below, its
        // sub-report "SubFPagtoV".
        const QString doc = QStringLiteral("RBCtrlDiario") + QLatin1String(v);
        const QString s = QLatin1String(v);
        m_calculos.add(
            doc, QStringLiteral("detail"), &CompReports::ppDetailBand1BeforePrint,
            presentes(doc, {QStringLiteral("RBExtPagto") + s, QStringLiteral("LBCtrlDiario") + s,
                            QStringLiteral("LBCtrlDiario") + s + QStringLiteral("PagAdiant"),
                            QStringLiteral("LBCtrlDiario") + s + QStringLiteral("PagPend")}));
        const QString sub = QStringLiteral("SubFPagto") + s;
        const QString ant = sub + QStringLiteral("/SubFPagtoAnt") + s;
        QStringList somas;
        // Eight payment slots give sixteen names: DBCalcFPagto1..8 and ValorExt1..8.
        for (int n = 1; n <= 8; ++n)
            somas << QStringLiteral("DBCalcFPagto%1").arg(n) << QStringLiteral("ValorExt%1").arg(n);
        // The same payment rule is registered for both bands of the sub-report and of its nested
        // sub-report. An example path is "SubFPagtoV/SubFPagtoAntV/summary".
        for (const QString& path :
             {sub + QStringLiteral("/detail"), sub + QStringLiteral("/summary"),
              ant + QStringLiteral("/detail"), ant + QStringLiteral("/summary")})
            m_calculos.add(doc, path, &CompReports::CtrlDiarioFormaPagto, presentes(doc, somas));
    }
    // the movement's departures and occupied rooms,
    m_calculos.add(
        QStringLiteral("RBMovDia"), QStringLiteral("detail"),
        &CompReports::ppDetailBand6BeforePrint,
        presentes(QStringLiteral("RBMovDia"),
                  {QStringLiteral("RBExtMovDia"), QStringLiteral("LBMovDia"),
                   QStringLiteral("LBMovDiaPagAdiant"), QStringLiteral("LBMovDiaPagPend")}));
    // This path points into the nested SubMovApartOcup sub-report, not the main detail band.
    m_calculos.add(QStringLiteral("RBMovDia"), QStringLiteral("SubMovApartOcup/detail"),
                   &CompReports::ppDetailBand20BeforePrint,
                   presentes(QStringLiteral("RBMovDia"), {QStringLiteral("LBMovDiaOcupPagAdiant"),
                                                          QStringLiteral("LBMovDiaOcupPagPend")}));
    // the status of an available room, the people of a reservation, the stock columns,
    m_calculos.add(
        QStringLiteral("RBListApartDispo"), QStringLiteral("detail"),
        &CompReports::ppDetailBand29BeforePrint,
        presentes(QStringLiteral("RBListApartDispo"), {QStringLiteral("EstatusRBListApartDispo")}));
    // Each of these rules is filtered to the one or two elements it asks about.
    m_calculos.add(QStringLiteral("RBListRes"), QStringLiteral("detail"),
                   &CompReports::ppDetailBand13BeforePrint,
                   presentes(QStringLiteral("RBListRes"), {QStringLiteral("LBListResPessoas")}));
    m_calculos.add(
        QStringLiteral("RBListProd"), QStringLiteral("report"), &CompReports::RBListProdBeforePrint,
        presentes(QStringLiteral("RBListProd"),
                  {QStringLiteral("RBListProdEstTit"), QStringLiteral("RBListProdEstVal")}));
    // the receipt's and the booklet's texts.
    m_calculos.add(
        QStringLiteral("RBPagtoRecibo"), QStringLiteral("detail"),
        &CompReports::ppDetailBand79BeforePrint,
        presentes(QStringLiteral("RBPagtoRecibo"),
                  {QStringLiteral("MPagtoRecibEmpDados"), QStringLiteral("LPagtoRecibMatric"),
                   QStringLiteral("MPagtoRecib"), QStringLiteral("LPagtoRecibDevolver")}));
    // This is the last registration. FormCreate marks the set built after it.
    m_calculos.add(QStringLiteral("RBPagtoCarne"), QStringLiteral("detail"),
                   &CompReports::ppDetailBand80BeforePrint,
                   presentes(QStringLiteral("RBPagtoCarne"), {QStringLiteral("LPagtoCarneCli")}));
}

// The display format object is created here and handed over with unique ownership.
void TListReport::CustomDisplayFormats() {
    qv::report::setDisplayFormat(std::make_unique<qv::report::TmyDisplayFormat>());
}

// An empty format here means FormatAliases uses its fallbacks.
void TListReport::aplicaFormatoMoedaRelatorios(const QString& format) {
    m_moeda = format;
}

void TListReport::aplicaFormatoDataRelatorios(const QString& format) {
    m_data = format;
}

// The aliases are rebuilt on every call, so a format changed through UiEvents applies to the next
// render.
QMap<QString, QString> TListReport::FormatAliases() const {
    const bool comp = qv::hasPart<CompUi>();
    // A currency configured by the user; otherwise the layouts' own format.
    const bool configurada = comp && !qv::part<CompUi>().CurrencyPosic.isEmpty();
    const QString moeda = configurada && !m_moeda.isEmpty() ? m_moeda : kMoedaPadrao;
    // The date format comes first from a received format, then from CompUi's DataFormato, then
    // from "dd/mm/yyyy".
    const QString data = !m_data.isEmpty() ? m_data
                         : comp            ? qv::part<CompUi>().DataFormato
                                           : QStringLiteral("dd/mm/yyyy");
    QMap<QString, QString> a;
    a.insert(QStringLiteral("@currency"), moeda);
    // A unit price: the currency's format with up to two more decimals where they are stored.
    QString unitario = moeda;
    // For the default pattern, the last "0.00" ends the string, so inserting "##" right after it
    // gives "R$###,###,##0.00##". A pattern without "0.00" is used unchanged.
    if (const qsizetype at = unitario.lastIndexOf(QStringLiteral("0.00")); at >= 0)
        unitario.insert(at + 4, QStringLiteral("##"));
    a.insert(QStringLiteral("@unitPrice"), unitario);
    // The currency pattern wrapped in parentheses, for example "(" + moeda + ")".
    a.insert(QStringLiteral("@debt"), QLatin1Char('(') + moeda + QLatin1Char(')'));
    a.insert(QStringLiteral("@date"), data);
    // The date pattern followed by " hh:nn:ss".
    a.insert(QStringLiteral("@datetime"), data + QStringLiteral(" hh:nn:ss"));
    // Two translated words in one alias, separated by ';'.
    a.insert(QStringLiteral("@surchargeDiscount"),
             lang("Acréscimo") + QLatin1Char(';') + lang("Desconto"));
    return a;
}

// "Pers" gets only its own pipeline, and only when both the name and the data set are set. Every
// other report gets the full list below.
void TListReport::Pipelines(const QString& report, qv::report::PipelineSet& out) const {
    DMData& d = qv::part<DMData>();
    if (report == QLatin1String("Pers")) {
        if (!PersPipeline.isEmpty() && PersDados) out.add(PersPipeline, PersDados);
        return;
    }
    DMReports& r = qv::part<DMReports>();
    // DBCtrlDiario and DBMovApartOcup share the same data set, d.QryEntr.
    const std::pair<const char*, qv::db::Dataset*> pipes[] = {
        {"DBEmpresa", &r.RelEmpresa},
        {"DBHistHosp", &r.RelHist},
        {"DBFichHosp", &d.QryHosp},
        {"DBRes", &r.RelRes},
        {"DBCtrlDiario", &d.QryEntr},
        {"DBMovApartOcup", &d.QryEntr},
        {"DBFPagto", &r.RelFPagto},
        {"DBListCateg", &r.RelCateg},
        {"DBListPacote", &r.RelPacotes},
        {"DBListProd", &d.QryProd},
        {"DBListApart", &r.RelApart},
        {"DBMovDia", &d.QryMovDia},
        {"DBListHosp", &d.QryListHosp},
        {"DBNotCobr", &d.QryNotCobr},
        {"DBBar", &d.QryBar},
        {"DBLig", &d.QryLig},
        {"DBAcreDesc", &d.QryAcreDesc},
        {"DBPagPend", &d.QryPagPend},
        {"DBPagAdiant", &d.QryPagAdiant},
        {"DBMvToProd", &r.RelMvToProd},
        {"DBEtiqCli", &d.Etiq},
        {"MDBListApart", &d.MQryApart},
        {"DBPagto", &d.TBPagto},
    };
    // Every pipeline is added whatever the report. Only the master links below depend on the
    // report, and they link by PCT_CODCATEGORIA and CAT_CODCATEGORIA, or by PCT_CODPACOTE and
    // ENT_CODPACOTE.
    for (const auto& [name, ds] : pipes) out.add(QLatin1String(name), ds);
    // The packages of each category.
    if (report == QLatin1String("RBListCateg"))
        if (qv::report::Pipeline* p = out.find(QStringLiteral("DBListPacote")))
            p->setMaster(QStringLiteral("DBListCateg"), {QStringLiteral("PCT_CODCATEGORIA")},
                         {QStringLiteral("CAT_CODCATEGORIA")});
    // The package of the stay of each room listed available.
    if (report == QLatin1String("RBListApartDispo"))
        if (qv::report::Pipeline* p = out.find(QStringLiteral("DBListPacote")))
            p->setMaster(QStringLiteral("MDBListApart"), {QStringLiteral("PCT_CODPACOTE")},
                         {QStringLiteral("ENT_CODPACOTE")});
}

// The report name is ignored, so every document gets the same options. Calling Calculos() can
// trigger the lazy build.
qv::report::RenderOptions TListReport::RenderOptionsOf(const QString& report) {
    Q_UNUSED(report);
    qv::report::RenderOptions o;
    o.computations = &Calculos();
    o.params = Parametros;
    o.formatAliases = FormatAliases();
    // Without DMData no database is set in the options.
    if (qv::hasPart<DMData>()) o.database = &qv::part<DMData>().IBD;
    // The users' tables (password hashes) are never read by a layout's query.
    o.viewPolicy.forbiddenTables = {QStringLiteral("UCTab*")};
    // The row, time and memory limits for layout queries come from members of this class.
    o.viewPolicy.maxRows = LimiteLinhasConsulta;
    o.viewPolicy.maxMilliseconds = LimiteTempoConsultaMs;
    o.viewPolicy.maxBytes = LimiteMemoriaConsulta;
    o.translate = [](const QString& text) { return lang(text); };
    return o;
}

// Throws ReportError for an unknown report name rather than returning an empty document.
qv::report::Document TListReport::Gera(const QString& report) {
    Documento* doc = Doc(report);
    if (!doc) throw qv::report::ReportError(lang("O relatório não existe."));
    qv::report::PipelineSet pipes;
    // A fresh pipeline set is built for every render, so master links set for one report do not
    // carry over to the next.
    Pipelines(report, pipes);
    // The hotel record as it is now.
    qv::part<DMReports>().RelEmpresa.close();
    // The layout's stored title is passed through lang before it is shown.
    qv::report::Document out = qv::report::render(doc->layout, pipes, RenderOptionsOf(report));
    out.title = lang(doc->layout.title);
    return out;
}

// An unknown report still gets hooks, but with no caption, document events or layouts menu.
qv::report::DesignerHooks TListReport::Hooks(const QString& report,
                                             qv::report::PipelineSet* pipelines) {
    using qv::report::Designer;
    qv::report::DesignerHooks h;
    const Documento* doc = Doc(report);
    const qv::reports::ReportInfo* info = doc ? doc->info : nullptr;
    h.computations = &Calculos();
    h.pipelines = pipelines;
    h.renderOptions = RenderOptionsOf(report);
    // The query builder returns nullopt when cancelled or empty, as ConstroiConsulta does.
    h.queryBuilder = [](QWidget* parent) { return qv::reports::ConstroiConsulta(parent); };
    CompReports& comp = qv::part<CompReports>();
    h.settingsFile = comp.ArquivoConfigDesigner();
    h.folder = comp.DocsFolder();
    if (info) h.caption = lang(info->caption);
    // A document's designer opens only that document's layouts; the free designer opens any.
    if (report != QLatin1String("Pers")) h.document = report;
    // Open, save, save-as and close go through CompReports only for catalogue entries flagged with
    // docEvents.
    if (info && info->docEvents) {
        h.onOpen = [](Designer& d) { qv::part<CompReports>().OpenDoc(d); };
        h.onSave = [](Designer& d) { qv::part<CompReports>().SaveDoc(d); };
        h.onSaveAs = [](Designer& d) { qv::part<CompReports>().SaveDoc(d, true); };
        h.onClose = [](Designer& d) { qv::part<CompReports>().DocClose(d); };
    }
    // These flags are computed outside the lambda so it captures plain values instead of the
    // document pointer.
    const bool layouts = info && info->layoutsMenu;
    const bool pers = report == QLatin1String("Pers");
    // Runs when the designer builds its menus. The designer d is the context of every connection
    // made here, so they end with it.
    h.extendMenus = [layouts, pers, report](Designer& d, QMenuBar* bar) {
        // Names of sub-reports and pipelines are data, not texts of the window.
        for (const char* name : {"DesignerReports", "DataReportPipeline"})
            qv::ui::markDataValues(d.findChild<QComboBox*>(QLatin1String(name)));
        // Without user control the dictionary would never be built: "Dados" builds it.
        QObject::connect(d.tabs(), &QTabWidget::currentChanged, &d, [&d](int) {
            // Acts only when the data panel tab is selected. The dictionary is filled the first
            // time it is found empty.
            if (d.tabs()->currentWidget() != d.dataPanel()) return;
            DMReports& r = qv::part<DMReports>();
            if (r.DicionarioVazio()) r.RBIncPermissExecute();
        });
        // Only documents flagged with layoutsMenu get the Normal and Personalizado choice.
        if (layouts) {
            QMenu* menu = bar->addMenu(lang("Layouts"));
            menu->setObjectName(QStringLiteral("LayoutMenu"));
            // The action group makes the two checkable actions exclusive.
            auto* group = new QActionGroup(menu);
            QAction* normal = menu->addAction(lang("Normal"));
            normal->setObjectName(QStringLiteral("DocNormal"));
            QAction* personal = menu->addAction(lang("Personalizado"));
            personal->setObjectName(QStringLiteral("DocPersonal"));
            for (QAction* a : {normal, personal}) {
                a->setCheckable(true);
                group->addAction(a);
            }
            const QString normalFile = qv::part<CompReports>().ArquivoNormal(report);
            const QString file = d.fileName();
            // Personalizado is checked only for an absolute file path that differs from
            // ArquivoNormal(report). A relative name, or the normal file itself, checks Normal.
            const bool proprio = QFileInfo(file).isAbsolute() && file != normalFile;
            (proprio ? personal : normal)->setChecked(true);
            QObject::connect(normal, &QAction::triggered, &d,
                             [&d] { qv::part<CompReports>().DocNormalClick(d); });
            QObject::connect(personal, &QAction::triggered, &d,
                             [&d] { qv::part<CompReports>().DocPersonalClick(d); });
        }
        // Only the free designer, "Pers", gets the record filter action.
        if (pers) {
            QAction* filtrar = bar->addAction(lang("Filtrar registros"));
            filtrar->setObjectName(QStringLiteral("FiltrarReg"));
            QObject::connect(filtrar, &QAction::triggered, &d,
                             [] { qv::part<CompReports>().FiltrarRegClick(); });
        }
    };
    return h;
}
