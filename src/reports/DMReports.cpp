/*
 * Holds the report side of the data module. It builds the report queries on the data module's
 * connection, chooses which stay a note prints, opens the bill and its parts, rebuilds the report
 * dictionary tables, and keeps the period record consistent. Each note method first resolves the
 * stay with SelCodActiveTable, from a name set by an EstadiaNomeada or from the current row of
 * whichever list applies. It then runs its query through nota, which also reopens the company
 * record. ProcessaNotSQL wraps all six notes in one Leitura, and the period record gets defaults
 * on open, is normalised before post, and rejects an end before its start by aborting.
 */
#include "reports/DMReports.h"

#include <QRegularExpression>

#include "data/DMData.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/system/Clock.h"
#include "reports/CompReports.h"
#include "ui/CompUi.h"
#include "ui/Translate.h"

using qv::db::DataType;
using qv::ui::lang;

namespace {

DMData& dm() {
    return qv::part<DMData>();
}

using LeituraUnica = DMReports::Leitura;

// The tables of the dictionary, in order, and the joins between them.
const char* const kTabelas[] = {"PACOTES",   "EMPRESA", "HOSPEDE",      "APARTAMENTO", "RESERVAS",
                                "CATEGORIA", "PRODUTO", "ENTRAHOSPEDE", "LIGACAO",     "BAR"};
// One RB_JOIN row: column f1 of table t1 equals column f2 of table t2, written as an inner join by
// RBIncPermissExecute.
struct Juncao {
    const char *t1, *t2, *f1, *f2;
};
// Every table named here is also in kTabelas; PACOTES, EMPRESA and PRODUTO take part in no join.
const Juncao kJuncoes[] = {
    {"APARTAMENTO", "CATEGORIA", "APA_CODCATEGORIA", "CAT_CODCATEGORIA"},
    {"RESERVAS", "APARTAMENTO", "RES_CODAPARTAMENTO", "APA_CODAPARTAMENTO"},
    {"RESERVAS", "HOSPEDE", "RES_CODHOSPEDE", "HOS_CODHOSPEDE"},
    {"ENTRAHOSPEDE", "APARTAMENTO", "ENT_CODAPARTAMENTO", "APA_CODAPARTAMENTO"},
    {"ENTRAHOSPEDE", "HOSPEDE", "ENT_CODHOSPEDE", "HOS_CODHOSPEDE"},
    {"LIGACAO", "ENTRAHOSPEDE", "LIG_CODENTRADA", "ENT_CODENTRADA"},
    {"BAR", "ENTRAHOSPEDE", "BAR_CODENTRADA", "ENT_CODENTRADA"},
};

// The note queries of surcharges and discounts, pending items and advances (a pending item is any
// line whose PAGO is not true, empty included).
const QString kAcreDesc =
    QStringLiteral("SELECT * FROM ACREDESC WHERE CODENTRADA = :1 ORDER BY TIPO");
// :1 is the stay's code and :2 the text put in place of a null or empty description, so every row
// prints some description.
const QString kPagPend = QStringLiteral(
    "SELECT CODPAGPEND, CODENTRADA, CODRESERVA, CODCOBR, CASE WHEN COALESCE(DESCRICAO, '') = '' "
    "THEN :2 ELSE DESCRICAO END AS DESCRICAO, PAGO, CODFPAGTO, DATAHORA, VALOR FROM PAGPEND "
    "WHERE CODENTRADA = :1 AND COALESCE(PAGO, 0) = 0");
// Only rows with PAGO = 1; NOME is the payment method found by CODFPAGTO, or :3 when none matches
// or its name is null or empty.
const QString kPagAdiant = QStringLiteral(
    "SELECT CODPAGPEND, CODENTRADA, CODRESERVA, CODCOBR, CASE WHEN COALESCE(DESCRICAO, '') = '' "
    "THEN :2 ELSE DESCRICAO END AS DESCRICAO, PAGO, CODFPAGTO, DATAHORA, VALOR, "
    "COALESCE(NULLIF((SELECT NOME FROM ACADFPGT WHERE CODIGO = CODFPAGTO), ''), :3) AS NOME "
    "FROM PAGPEND WHERE CODENTRADA = :1 AND PAGO = 1");

// Joins a date field and a time field into one moment to the minute: 14:35:20 gives 14:35. A
// missing or invalid date gives a null QDateTime; a missing time counts as midnight.
QDateTime momento(const qv::db::Dataset& ds, const char* data, const char* hora) {
    const QDate d = ds.field(QString::fromLatin1(data)).asDate();
    const QTime t = ds.field(QString::fromLatin1(hora)).asTime();
    if (!d.isValid()) return {};
    const QTime m = t.isValid() ? QTime(t.hour(), t.minute()) : QTime(0, 0);
    return QDateTime(d, m);
}

QTime minuto(const QTime& t) {
    return QTime(t.hour(), t.minute());
}

}  // namespace

QString DMReports::FormasPagtoSQL() {
    return QStringLiteral("SELECT * FROM ACADFPGT ORDER BY CODIGO");
}

// Every dataset here runs on the data module's connection IBD, so that part must exist first; the
// constructor also extends the data module's own MQryApart, note queries and MDateTime with fields
// and hooks.
DMReports::DMReports()
    : Part(this),
      RelEmpresa(dm().IBD, QStringLiteral("RelEmpresa")),
      RelPacotes(dm().IBD, QStringLiteral("RelPacotes"), QStringLiteral("PACOTES")),
      RelFPagto(dm().IBD, QStringLiteral("RelFPagto")),
      PersTabela(dm().IBD, QStringLiteral("PersTabela"), QStringLiteral("EMPRESA")),
      PersCopia(QStringLiteral("PersCopia")),
      FiltroTabela(dm().IBD, QStringLiteral("FiltroTabela"), QStringLiteral("EMPRESA")),
      FiltroCopia(QStringLiteral("FiltroCopia")),
      RelApart(dm().IBD, QStringLiteral("RelApart")),
      RelCateg(dm().IBD, QStringLiteral("RelCateg")),
      RelHist(dm().IBD, QStringLiteral("RelHist")),
      RelRes(dm().IBD, QStringLiteral("RelRes")),
      RelMvToProd(dm().IBD, QStringLiteral("RelMvToProd")) {
    for (qv::db::Query* q : {&RelApart, &RelCateg, &RelHist, &RelRes, &RelMvToProd, &RelFPagto})
        q->setRequestLive(false);
    RelFPagto.setSql(FormasPagtoSQL());
    // What they hold until a list asks its own rows (the designer's data, a print of the file).
    RelApart.setSql(
        QStringLiteral("SELECT * FROM APARTAMENTO, CATEGORIA WHERE APA_CODCATEGORIA = "
                       "CAT_CODCATEGORIA ORDER BY APA_APARTAMENTO"));
    RelCateg.setSql(QStringLiteral("SELECT * FROM CATEGORIA ORDER BY CAT_CATEGORIA"));
    RelHist.setSql(QStringLiteral(
        "SELECT * FROM ENTRAHOSPEDE, HOSPEDE, APARTAMENTO, CATEGORIA WHERE ENT_CODAPARTAMENTO = "
        "APA_CODAPARTAMENTO AND ENT_CODHOSPEDE = HOS_CODHOSPEDE AND APA_CODCATEGORIA = "
        "CAT_CODCATEGORIA AND ENT_HORASAIDA IS NOT NULL ORDER BY ENT_CODENTRADA"));
    RelRes.setSql(QStringLiteral(
        "SELECT * FROM RESERVAS, APARTAMENTO, CATEGORIA, PACOTES, HOSPEDE WHERE PCT_CODPACOTE = "
        "RES_CODPACOTE AND RES_CODHOSPEDE = HOS_CODHOSPEDE AND RES_CODAPARTAMENTO = "
        "APA_CODAPARTAMENTO AND APA_CODCATEGORIA = CAT_CODCATEGORIA ORDER BY RES_CODRESERVA DESC"));
    RelMvToProd.setSql(QStringLiteral(
        "SELECT M.*, A.NOME AS NomProd, A.SALDO_INI AS EstoqInicial, A.SALDO_ATU AS EstoqAtual "
        "FROM MVTOPROD M LEFT JOIN ACADPROD A ON A.CODIGO = M.PRODUTO ORDER BY A.NOME, "
        "M.PRODUTO"));
    RelEmpresa.setSql(QStringLiteral("SELECT * FROM EMPRESA"));
    RelEmpresa.setRequestLive(false);
    RelPacotes.setReadOnly(true);
    PersTabela.setReadOnly(true);
    FiltroTabela.setReadOnly(true);
    DMData& d = dm();
    // The availability list's rooms carry the package and the expected exit of their stay.
    d.MQryApart.addFieldDef({QStringLiteral("ENT_CODPACOTE"), DataType::String, 6, false});
    d.MQryApart.addFieldDef({QStringLiteral("SAIDA"), DataType::String, 16, false});

    // Until a note opens them, the note queries read no row (their stay is not bound).
    static const QRegularExpression parametro(QStringLiteral(":\\d"));
    d.QryAcreDesc.setSql(QString(kAcreDesc).replace(parametro, QStringLiteral("NULL")));
    d.QryPagPend.setSql(QString(kPagPend).replace(parametro, QStringLiteral("NULL")));
    d.QryPagAdiant.setSql(QString(kPagAdiant).replace(parametro, QStringLiteral("NULL")));

    // The calculated texts of the notes.
    d.QryAcreDesc.addCalcField(QStringLiteral("TipoDesc"), DataType::String, 30);
    // Recomputed for every row: a true TIPO reads as a surcharge, anything else as a discount.
    d.QryAcreDesc.onCalcFields = [](qv::db::Dataset& ds) {
        ds.field(QStringLiteral("TipoDesc"))
            .setValue(ds.field(QStringLiteral("TIPO")).asBoolean() ? lang("Acréscimo")
                                                                   : lang("Desconto"));
    };
    // A row with no CODCOBR is an ordinary entry, one with a CODCOBR a bank one; the pending and
    // advance queries share this rule and the 8-character field.
    const auto registro = [](qv::db::Dataset& ds) {
        ds.field(QStringLiteral("Registro"))
            .setValue(ds.field(QStringLiteral("CODCOBR")).isNull() ? lang("Comum")
                                                                   : lang("Bancário"));
    };
    for (qv::db::Query* q : {&d.QryPagPend, &d.QryPagAdiant}) {
        q->addCalcField(QStringLiteral("Registro"), DataType::String, 8);
        q->onCalcFields = registro;
    }

    // The period record.
    const struct {
        const char* field;
        const char* label;
        bool time;
    } periodo[] = {{"DataInicial", "Data Inicial", false},
                   {"HoraInicial", "Hora Inicial", true},
                   {"DataFinal", "Data Final", false},
                   {"HoraFinal", "Hora Final", true}};
    for (const auto& p : periodo) {
        qv::db::Field& f = d.MDateTime.defineField(QString::fromLatin1(p.field));
        f.setDisplayLabel(QString::fromUtf8(p.label)).setRequired(true);
        if (p.time) f.setEditMask(QStringLiteral("!90:00;1; ")).setDisplayWidth(10);
    }
    // The hooks capture this; MDateTimeAfterOpen fills the defaults on open and
    // MDateTimeBeforePost normalises each post.
    d.MDateTime.afterOpen = [this](qv::db::Dataset&) { MDateTimeAfterOpen(); };
    d.MDateTime.beforePost = [this](qv::db::Dataset&) { MDateTimeBeforePost(); };
}

DMReports::~DMReports() = default;

// ---------------------------------------------------------------- the stay of the notes

DMReports::EstadiaNomeada::EstadiaNomeada(const QString& entrada)
    : m_antes(qv::part<DMReports>().m_nomeada) {
    // m_antes was read before this write, so nested names unwind in reverse: an inner
    // EstadiaNomeada gives the outer one's stay back when it ends.
    qv::part<DMReports>().m_nomeada = entrada;
}

DMReports::EstadiaNomeada::~EstadiaNomeada() {
    if (qv::hasPart<DMReports>()) qv::part<DMReports>().m_nomeada = m_antes;
}

// The first branch that applies decides even when it yields nothing: an open but empty closings
// list gives an empty code and does not fall through to the multi-room window or the board.
void DMReports::SelCodActiveTable() {
    DMData& d = dm();
    const bool multi = qv::hasPart<CompReports>() && qv::part<CompReports>().WinMultApart;
    if (m_nomeada)
        d.Codigo = *m_nomeada;
    else if (d.QryTBFechEntr.active())
        d.Codigo = d.QryTBFechEntr.isEmpty()
                       ? QString()
                       : d.QryTBFechEntr.field(QStringLiteral("ENT_CODENTRADA")).asString();
    else if (multi)
        d.Codigo = d.MMultEntr.active() && !d.MMultEntr.isEmpty()
                       ? d.MMultEntr.field(QStringLiteral("ENT_CODENTRADA")).asString()
                       : QString();
    else
        d.Codigo = d.MQryTBRecep.active() && !d.MQryTBRecep.isEmpty()
                       ? d.MQryTBRecep.field(QStringLiteral("APA_CODENTRADA")).asString()
                       : QString();
}

// Same order as SelCodActiveTable, except that a named stay is looked up only while connected;
// disconnected, it falls through to the open lists. The multi-room window gives its caption from
// its Apartamento column.
QString DMReports::ApartamentoContexto() const {
    DMData& d = dm();
    const bool multi = qv::hasPart<CompReports>() && qv::part<CompReports>().WinMultApart;
    const auto valor = [](const qv::db::Dataset& ds, const char* field) {
        return ds.active() && !ds.isEmpty() ? ds.field(QString::fromLatin1(field)).asString()
                                            : QString();
    };
    if (m_nomeada && d.IBD.connected())
        return d.IBD.connection()
            .scalar(QStringLiteral("SELECT A.APA_APARTAMENTO FROM ENTRAHOSPEDE E JOIN APARTAMENTO A"
                                   " ON A.APA_CODAPARTAMENTO = E.ENT_CODAPARTAMENTO"
                                   " WHERE E.ENT_CODENTRADA = ?"),
                    {*m_nomeada})
            .toString();
    if (d.QryTBFechEntr.active()) return valor(d.QryTBFechEntr, "APA_APARTAMENTO");
    if (multi) return valor(d.MMultEntr, "Apartamento");
    return valor(d.MQryTBRecep, "APA_APARTAMENTO");
}

// Opens the note query, then reopens the company record whenever connected, even after a failure;
// the result reports only the note query.
bool DMReports::nota(qv::db::Query& query, const QString& sql, const QVariantList& params) {
    DMData& d = dm();
    const bool ok = d.ProcessaSQL(query, sql, false, params);
    if (d.IBD.connected()) d.FechaAbre(d.Empresa);
    return ok;
}

// PAGADIANT is ENT_PAGADIANT negated, so an advance of 150 appears as -150.
bool DMReports::NotCobrSQL() {
    SelCodActiveTable();
    return nota(dm().QryNotCobr,
                QStringLiteral("SELECT (ENT_PAGADIANT * -1) AS PAGADIANT, * FROM ENTRAHOSPEDE, "
                               "HOSPEDE, APARTAMENTO WHERE ENT_CODAPARTAMENTO = "
                               "APA_CODAPARTAMENTO AND ENT_CODHOSPEDE = HOS_CODHOSPEDE AND "
                               "ENT_CODENTRADA = ?"),
                {dm().Codigo});
}

bool DMReports::NotLigSQL() {
    SelCodActiveTable();
    return nota(dm().QryLig, QStringLiteral("SELECT * FROM LIGACAO WHERE LIG_CODENTRADA = ?"),
                {dm().Codigo});
}

// Each bar line is inner-joined to its product, so a line whose product has no PRODUTO row is not
// read.
bool DMReports::NotBarSQL() {
    SelCodActiveTable();
    return nota(dm().QryBar,
                QStringLiteral("SELECT * FROM BAR, PRODUTO WHERE BAR_CODENTRADA = ? AND "
                               "BAR_CODPRODUTO = PRO_CODPRODUTO"),
                {dm().Codigo});
}

bool DMReports::NotAcreDescSQL() {
    SelCodActiveTable();
    return nota(dm().QryAcreDesc, kAcreDesc, {dm().Codigo});
}

// Parameters follow the markers: :1 the stay, :2 the text for a pending line with no description.
bool DMReports::NotPagPendSQL() {
    SelCodActiveTable();
    return nota(dm().QryPagPend, kPagPend, {dm().Codigo, lang("Inexistente")});
}

bool DMReports::NotPagAdiantSQL() {
    SelCodActiveTable();
    return nota(dm().QryPagAdiant, kPagAdiant,
                {dm().Codigo, lang("Inexistente"), lang("Indefinido")});
}

// Unlike the notes, this neither calls SelCodActiveTable nor changes Codigo; it chooses its rows
// from the named stay, the closings list or TBHosp.
bool DMReports::FichHospSQL() {
    DMData& d = dm();
    if (m_nomeada)  // the stay named: its own card, as for a closed stay of the list
        return nota(d.QryHosp,
                    QStringLiteral("SELECT * FROM ENTRAHOSPEDE, HOSPEDE WHERE HOS_CODHOSPEDE = "
                                   "ENT_CODHOSPEDE AND ENT_CODENTRADA = ?"),
                    {*m_nomeada});
    if (d.QryTBFechEntr.active()) {
        // An open but empty closings list binds empty codes, so the card opens with no rows
        // instead of falling back to TBHosp.
        const bool vazio = d.QryTBFechEntr.isEmpty();
        const QString hospede =
            vazio ? QString() : d.QryTBFechEntr.field(QStringLiteral("ENT_CODHOSPEDE")).asString();
        const QString entrada =
            vazio ? QString() : d.QryTBFechEntr.field(QStringLiteral("ENT_CODENTRADA")).asString();
        return nota(d.QryHosp,
                    QStringLiteral("SELECT * FROM ENTRAHOSPEDE, HOSPEDE WHERE HOS_CODHOSPEDE = ? "
                                   "AND ENT_CODENTRADA = ?"),
                    {hospede, entrada});
    }
    // The same guest code fills both markers: the HOSPEDE row and every stay of that guest, newest
    // entry date and time first; an empty TBHosp gives an empty code.
    const QString hospede = d.TBHosp.active() && !d.TBHosp.isEmpty()
                                ? d.TBHosp.field(QStringLiteral("HOS_CODHOSPEDE")).asString()
                                : QString();
    return nota(d.QryHosp,
                QStringLiteral("SELECT * FROM HOSPEDE, ENTRAHOSPEDE WHERE HOS_CODHOSPEDE = ? AND "
                               "ENT_CODHOSPEDE = ? ORDER BY ENT_DATAENTRADA DESC, "
                               "ENT_HORAENTRADA DESC"),
                {hospede, hospede});
}

// Disconnected, m_read stays empty and the reads run without a shared transaction; connected, the
// transaction lives as long as this object.
DMReports::Leitura::Leitura() {
    DMData& d = dm();
    if (d.IBD.connected()) m_read.emplace(d.IBD.connection());
}

// ProcessaSQL opens the query; the loop then pulls rows in batches of 4096 until none remain or a
// batch brings none, so no row is fetched later, outside an enclosing Leitura.
bool DMReports::AbreRelatorio(qv::db::Query& query, const QString& sql,
                              const QVariantList& params) {
    if (!dm().ProcessaSQL(query, sql, false, params)) return false;
    while (query.hasMore() && query.fetchMore(4096) > 0) {
    }
    return true;
}

bool DMReports::ProcessaNotSQL() {
    DMData& d = dm();
    if (!d.IBD.connected()) return false;
    LeituraUnica leitura;
    bool ok = NotCobrSQL();
    // Each note is opened before it is combined, so a failure never skips the later ones; the
    // result is true only when all six opened.
    ok = NotBarSQL() && ok;
    ok = NotLigSQL() && ok;
    ok = NotAcreDescSQL() && ok;
    ok = NotPagPendSQL() && ok;
    ok = NotPagAdiantSQL() && ok;
    return ok;
}

// ---------------------------------------------------------------- data dictionary

bool DMReports::DicionarioVazio() {
    // Disconnected, it answers false, so a caller sees a dictionary that is not empty.
    DMData& d = dm();
    if (!d.IBD.connected()) return false;
    return d.IBD.connection()
               .scalar(QStringLiteral("SELECT COUNT(*) FROM RB_TABLE"))
               .toLongLong() == 0;
}

// Registers the table under its own name, then one selectable, searchable, sortable field row per
// column, not auto-searched. A column with no label keeps its name; a label goes through
// CadastraLang only when the default language is not Langpt.
void DMReports::RBIncTabela(const QString& table) {
    qv::db::Connection& conn = dm().IBD.connection();
    conn.exec(QStringLiteral("INSERT INTO RB_TABLE (TABLE_NAME, TABLE_ALIAS) VALUES (?, ?)"),
              {table, table});
    const CompUi& ui = qv::part<CompUi>();
    for (const qv::db::ColumnInfo& c : conn.columns(table)) {
        QString alias = dm().RotuloCampo(table, c.name);
        if (alias.isEmpty())
            alias = c.name;
        else if (ui.LangPadrao != ui.Langpt)
            alias = qv::part<CompUi>().CadastraLang(alias);
        conn.exec(QStringLiteral("INSERT INTO RB_FIELD (TABLE_NAME, FIELD_NAME, FIELD_ALIAS, "
                                 "SELECTABLE, SEARCHABLE, SORTABLE, AUTOSEARCH) VALUES (?, ?, ?, "
                                 "'T', 'T', 'T', 'F')"),
                  {table, c.name, alias});
    }
}

void DMReports::RBIncPermissExecute() {
    DMData& d = dm();
    if (!d.IBD.connected()) return;
    qv::db::Connection& conn = d.IBD.connection();
    // Deletes and inserts share one transaction, committed only after the last join row is
    // written.
    qv::db::Transaction t(conn);
    for (const char* table : {"RB_FIELD", "RB_JOIN", "RB_TABLE"})
        conn.exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
    // Tables come first, in kTabelas order, so each join row names tables already registered.
    for (const char* table : kTabelas) RBIncTabela(QLatin1String(table));
    for (const Juncao& j : kJuncoes)
        conn.exec(
            QStringLiteral("INSERT INTO RB_JOIN (TABLE_NAME1, TABLE_NAME2, JOIN_TYPE, "
                           "FIELD_NAMES1, FIELD_NAMES2, OPERATORS) VALUES (?, ?, "
                           "'dajtInner', ?, ?, '=')"),
            {QLatin1String(j.t1), QLatin1String(j.t2), QLatin1String(j.f1), QLatin1String(j.f2)});
    t.commit();
}

// ---------------------------------------------------------------- the period record

void DMReports::MDateTimeAfterOpen() {
    // Opened at 14:35:20, the record reads today 14:35 to tomorrow 14:35.
    qv::db::MemTable& m = dm().MDateTime;
    m.edit();  // the empty table gets its one record
    const QDateTime agora = qv::sys::Clock::now();
    const QTime hora = minuto(agora.time());
    m.field(QStringLiteral("DataInicial")).setAsDate(agora.date());
    m.field(QStringLiteral("HoraInicial")).setAsTime(hora);
    m.field(QStringLiteral("DataFinal")).setAsDate(agora.date().addDays(1));
    m.field(QStringLiteral("HoraFinal")).setAsTime(hora);
}

// A null start date or time becomes now, a null end time the start time, and an end date that is
// null or before the start date becomes the start date.
void DMReports::MDateTimeBeforePost() {
    qv::db::MemTable& m = dm().MDateTime;
    qv::db::Field& di = m.field(QStringLiteral("DataInicial"));
    qv::db::Field& hi = m.field(QStringLiteral("HoraInicial"));
    qv::db::Field& df = m.field(QStringLiteral("DataFinal"));
    qv::db::Field& hf = m.field(QStringLiteral("HoraFinal"));
    const QDateTime agora = qv::sys::Clock::now();
    if (di.isNull()) di.setAsDate(agora.date());
    if (hi.isNull()) hi.setAsTime(agora.time());
    if (hf.isNull()) hf.setAsTime(hi.asTime());
    if (df.isNull() || df.asDate() < di.asDate()) df.setAsDate(di.asDate());
    // A same-day end at or before the start moves to one minute after it: 10:00 to 09:30 ends at
    // 10:01.
    if (di.asDate() == df.asDate() && hf.asTime() <= hi.asTime()) {
        const QTime depois = hi.asTime().addSecs(60);
        // One minute later crosses midnight: the end stays at the start.
        hf.setAsTime(depois.toString(QStringLiteral("HH:mm")).startsWith(QLatin1String("00:00"))
                         ? hi.asTime()
                         : depois);
    }
}

// Compares whole moments; an equal start and end passes here and is moved one minute on by
// MDateTimeBeforePost. Either date missing skips the check.
void DMReports::DSMDateTimeUpdateData() {
    qv::db::MemTable& m = dm().MDateTime;
    const QDateTime s = momento(m, "DataInicial", "HoraInicial");
    const QDateTime e = momento(m, "DataFinal", "HoraFinal");
    if (s.isValid() && e.isValid() && e < s) {
        m.field(QStringLiteral("DataFinal"))
            .setAsDate(m.field(QStringLiteral("DataInicial")).asDate());
        m.field(QStringLiteral("HoraFinal"))
            .setAsTime(m.field(QStringLiteral("HoraInicial")).asTime());
        // The record stays in edit with the corrected end; PeriodoDialog catches this to stay
        // open.
        qv::db::abort();
    }
}

QDateTime DMReports::InicioPeriodo() const {
    return momento(dm().MDateTime, "DataInicial", "HoraInicial");
}

QDateTime DMReports::FimPeriodo() const {
    return momento(dm().MDateTime, "DataFinal", "HoraFinal");
}
