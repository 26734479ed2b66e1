// The hotel's lists: the reception's reports (daily control, occupied rooms, the day's and the
// shift's movement, availability), the guests' (list, birthdays, history, labels), the
// registers' and the stock's, the reservations' list and card, and their band computations.
#include <QRegularExpression>
#include <cmath>

#include "data/DMData.h"
#include "platform/db/Connection.h"
#include "platform/db/OpenScope.h"
#include "platform/format/Extensos.h"
#include "platform/format/Format.h"
#include "platform/format/Money.h"
#include "platform/models/DatasetModel.h"
#include "platform/models/DbGrid.h"
#include "platform/report/Computations.h"
#include "platform/system/Clock.h"
#include "reports/CompReports.h"
#include "reports/DMReports.h"
#include "reports/Reports.h"
#include "ui/CompUi.h"
#include "ui/OperationGate.h"
#include "ui/Traduz.h"
#include "ui/Translate.h"
#include "windows/export/FiscalExport.h"
#include "windows/records/CompRecords.h"
#include "windows/search/CompSearch.h"

using qv::ui::lang;

namespace {

DMData& dm() {
    return qv::part<DMData>();
}
CompUi& ui() {
    return qv::part<CompUi>();
}
DMReports& rel() {
    return qv::part<DMReports>();
}

// Turns the skins off for the object's lifetime and back on when it is destroyed, so they come
// back on every return path and also during stack unwinding; copying is deleted so they are
// re-enabled exactly once.
class SemSkins {
public:
    SemSkins() { ui().DesativaSkins(); }
    ~SemSkins() { ui().AtivaSkins(); }
    SemSkins(const SemSkins&) = delete;
    SemSkins& operator=(const SemSkins&) = delete;
};

// Runs at the end of the scope, however it ends.
template <typename F>
class AoSair {
public:
    // The callable runs inside a destructor, so it must not throw: a destructor is implicitly
    // noexcept, and an exception escaping it would call std::terminate.
    explicit AoSair(F f) : m_f(std::move(f)) {}
    ~AoSair() { m_f(); }
    AoSair(const AoSair&) = delete;
    AoSair& operator=(const AoSair&) = delete;

private:
    F m_f;
};

// A dataset that failed to open counts as empty, so callers show the same "no report" notice for a
// failed query as for one with no rows.
bool vazio(const qv::db::Dataset& ds) {
    return !ds.active() || ds.isEmpty();
}

// The gate of a report of the main menu, with its access line.
bool portao(const char* item, const char* caption, const char* menu) {
    // The log prefix is built from the caption and the menu path; for example, "Controle Diário"
    // and "Relatórios/Recepção" give: Acessou o ítem "Controle Diário" no menu
    // "Relatórios/Recepção" o usuário: .
    return qv::part<qv::ui::OperationGate>().PassaGate(
        QLatin1String(item), QStringLiteral("Acessou o ítem \"") + QString::fromUtf8(caption) +
                                 QStringLiteral("\" no menu \"") + QString::fromUtf8(menu) +
                                 QStringLiteral("\" o usuário: "));
}

// The dialog always starts on its first line; callers read the answer from GBDItem1 or GBDItem2,
// matching the slot passed.
bool opcao(const char* key, int slot) {
    return ui().GroupBoxDialog({.key = QLatin1String(key), .slot = slot, .initialIndex = 0});
}

QString iso(const QDateTime& d) {
    // Only the date part is used, as yyyy-MM-dd, so a date range compares against the date columns
    // and the time of day is dropped.
    return d.date().toString(Qt::ISODate);
}
// The moment compared to the minute: "yyyy-MM-dd HH:mm".
QString isoMinuto(const QDateTime& d) {
    // Same zero-padded layout as kSaidaMinuto, so BETWEEN on the text compares moments in the
    // right order.
    return d.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}
QString dataCurta(const QDateTime& d) {
    return qv::fmt::dateToStr(d.date());
}
// "hh:mm" + separator + the date in the program's date format.
QString momento(const QDateTime& d, const QString& separador) {
    // For example, separator " DE " gives "HH:mm DE " followed by the date in CompUi's
    // DataFormato.
    return d.toString(QStringLiteral("HH:mm")) + separador + d.date().toString(ui().DataFormato);
}

QString simboloMoeda() {
    // The program's own symbol wins when set, otherwise the locale's currency string is used;
    // trimming lets ValorExtensoMoeda compare it exactly with "R$".
    const CompUi& u = ui();
    return (u.CurrencySimbol.isEmpty() ? qv::fmt::current().currencyString : u.CurrencySimbol)
        .trimmed();
}

// The texts a document's "report" computation sets, by element.
void textos(const char* report, const QVariantMap& t) {
    // The entry is stored under "Textos:" plus the report name; ParametrosTexto looks it up by the
    // rendered document name, so the two names must be equal for the texts to appear.
    qv::part<TListReport>().Parametros.insert(QStringLiteral("Textos:") + QLatin1String(report), t);
}
void parametro(const char* name, const QVariant& v) {
    qv::part<TListReport>().Parametros.insert(QLatin1String(name), v);
}

// The names of the payment methods, by code, as the read sees them.
QVariantMap nomesFormasPagto() {
    // Uses the shared Qry0 and closes it afterwards; a failed query yields an empty map, and
    // textoPagamento then falls back to its "no method" text for every row.
    QVariantMap out;
    DMData& d = dm();
    if (d.ProcessaSQL(d.Qry0, QStringLiteral("SELECT CODIGO, NOME FROM ACADFPGT"), false))
        for (d.Qry0.first(); !d.Qry0.eof(); d.Qry0.next())
            out.insert(d.Qry0.field(QStringLiteral("CODIGO")).asString(),
                       d.Qry0.field(QStringLiteral("NOME")).asString());
    d.Qry0.close();
    return out;
}

// Sums of one column by a key column over a statement's rows.
QVariantMap somasPor(const QString& sql, const QVariantList& params) {
    // The statement must name its key column K and its value column V; a failed query gives an
    // empty map, and a key that appears twice keeps the later row's value.
    QVariantMap out;
    DMData& d = dm();
    if (d.ProcessaSQL(d.Qry0, sql, false, params))
        for (d.Qry0.first(); !d.Qry0.eof(); d.Qry0.next())
            out.insert(d.Qry0.field(QStringLiteral("K")).asString(),
                       d.Qry0.field(QStringLiteral("V")).asFloat());
    d.Qry0.close();
    return out;
}

// Returns 0 when disconnected, and also when the sum is NULL because no row matched, since a null
// QVariant converts to 0.
double soma(const QString& sql, const QVariantList& params) {
    DMData& d = dm();
    if (!d.IBD.connected()) return 0;
    return d.IBD.connection().scalar(sql, params).toDouble();
}

// The advance payment comes out negated as PAGADIANT ahead of every column; the trailing space
// lets callers append "AND ..." directly.
const QString kEstadias = QStringLiteral(
    "SELECT (ENT_PAGADIANT * -1) AS PAGADIANT, * FROM ENTRAHOSPEDE, HOSPEDE, APARTAMENTO WHERE "
    "ENT_CODAPARTAMENTO = APA_CODAPARTAMENTO AND ENT_CODHOSPEDE = HOS_CODHOSPEDE ");
// Same join as kEstadias but with no select list, so aggregate queries can put their own SELECT in
// front.
const QString kJuncao = QStringLiteral(
    " FROM ENTRAHOSPEDE, HOSPEDE, APARTAMENTO WHERE ENT_CODAPARTAMENTO = APA_CODAPARTAMENTO AND "
    "ENT_CODHOSPEDE = HOS_CODHOSPEDE ");
// A stay is occupied while its room points at it.
const QString kOcupados = kEstadias + QStringLiteral("AND APA_CODENTRADA = ENT_CODENTRADA ");
// The exit of a stay to the minute.
const QString kSaidaMinuto =
    QStringLiteral("(ENT_DATASAIDA || ' ' || substr(ENT_HORASAIDA, 1, 5))");

// The daily amount of a stay by its kind of calculation.
QString diaria(qv::report::BandContext& ctx, const QString& pipe) {
    // Calculation kinds 0 and 1 (a missing value converts to 0) use the daily total, 2 the hours
    // total and 3 the minutes total; any other kind gives empty text.
    const int tipo = ctx.value(pipe, QStringLiteral("ENT_TIPOCALCULO")).toInt();
    const char* campo = tipo <= 1   ? "ENT_TOTALDIARIA"
                        : tipo == 2 ? "ENT_TOTALHORAS"
                        : tipo == 3 ? "ENT_TOTALMINUTOS"
                                    : nullptr;
    if (!campo) return {};
    return ui().FormataMoeda(ctx.value(pipe, QLatin1String(campo)).toDouble());
}

// The payment text of a stay row: not paid, the method's name, or the text for a method that is
// no longer registered.
QString textoPagamento(qv::report::BandContext& ctx, const QString& pipe, const QString& semForma) {
    // Zero or negative cents paid means not paid, whatever the method; an empty code, or one
    // missing from FPagtoNomes, gets the caller's fallback text.
    if (qv::money::cents(ctx.value(pipe, QStringLiteral("ENT_TOTALPAGO"))) <= 0)
        return lang("Pagamento não efetuado");
    const QString codigo = ctx.value(pipe, QStringLiteral("ENT_CODFPAGTO")).toString();
    const QVariantMap nomes = ctx.param(QStringLiteral("FPagtoNomes")).toMap();
    const auto it = nomes.find(codigo);
    return it == nomes.end() || codigo.isEmpty() ? semForma : it->toString();
}

QString valorMoeda(double v) {
    // The symbol is joined to the number with no space between them.
    return simboloMoeda() + qv::fmt::formatFloat(QStringLiteral("###,###,##0.00"), v);
}

}  // namespace

QString CompReports::ValorExtensoMoeda(double valor) {
    // The amount in words is given only when the symbol is exactly "R$"; any other currency leaves
    // the label empty.
    return simboloMoeda() == QLatin1String("R$") ? qv::fmt::ValorPorExtenso(valor) : QString();
}

void CompReports::ImprimeLista(const QString& designer, bool preview) {
    // The skins stay off for the whole of LoadDoc, including the modal designer or preview.
    SemSkins skins;
    LoadDoc(designer, preview);
}

// ---------------------------------------------------------------- registered by name

void CompReports::RegistraListas() {
    // Without the UI part no list is registered, so the buttons that run these names find nothing.
    if (!qv::hasPart<CompUi>()) return;
    CompUi& u = ui();
    const std::pair<const char*, std::function<void()>> acoes[] = {
        {"MenuRelatApartOPC", [this] { MenuRelatApartOPCExecute(); }},
        {"MenuRelatCategOPC", [this] { MenuRelatCategOPCExecute(); }},
        {"MenuRelatProdOPC", [this] { MenuRelatProdOPCExecute(); }},
        {"MenuRelatMovProdOPC", [this] { MenuRelatMovProdOPCExecute(); }},
        {"BuscMercUserButton2Click", [this] { BuscMercUserButton2Click(); }},
        {"MenuRelatResOPC", [this] { MenuRelatResOPCExecute(); }},
        {"MenuRelatLigOPC", [this] { MenuRelatLigOPCExecute(); }},
        {"MenuRelatBarOPC", [this] { MenuRelatBarOPCExecute(); }},
        {"MenuRelatHistHospOPC", [this] { MenuRelatHistHospOPCExecute(); }},
        {"MenuRelatEtiqCli", [this] { MenuRelatEtiqCliExecute(); }},
        {"BuscHospUserButton2Click", [this] { BuscHospUserButton2Click(); }},
        {"MenuRelatHospOPC", [this] { MenuRelatHospOPCExecute(); }},
        {"FichHosp", [this] { FichHospExecute(); }},
    };
    for (const auto& [name, run] : acoes) u.RegistraAcao(QLatin1String(name), run);
}

// ---------------------------------------------------------------- daily control

void CompReports::MenuRelatCtrlDiarioOPCExecute() {
    // The order is gate, then date range, then option; a cancel at any step returns before any
    // query runs.
    if (!portao("ControleDiriodoHotel1", "Controle Diário", "Relatórios/Recepção")) return;
    CompUi& u = ui();
    if (!u.SelecionaIntervaloDatas()) return;
    if (!opcao("PrintCtrlDiarioOPC", 1)) return;
    const int i = u.GBDItem1;
    const QDateTime first = u.DataFirst, last = u.DataLast;
    // The day before the first day supplies the previous-day block of the report.
    const QDateTime antes = first.addDays(-1);
    DMData& d = dm();
    // The payment methods as this print reads them, until it ends.
    AoSair formas([] {
        DMReports& r = rel();
        r.RelFPagto.close();
        r.RelFPagto.setSql(DMReports::FormasPagtoSQL());
    });
    {
        // The rows and every sum in one read: a payment committed meanwhile by another
        // workstation is in all of them or in none.
        DMReports::Leitura leitura;
        const QVariantList periodo{iso(first), iso(last)};
        // Even options order the rows by room, odd options by entry date.
        rel().AbreRelatorio(d.QryEntr,
                            kEstadias + QStringLiteral("AND ENT_DATAENTRADA BETWEEN ? AND ? ") +
                                (i % 2 == 0 ? QStringLiteral("ORDER BY ENT_CODAPARTAMENTO")
                                            : QStringLiteral("ORDER BY ENT_DATAENTRADA")),
                            periodo);
        // Returning here still ends the read and runs the payment-methods reset, since both are
        // scope guards.
        if (vazio(d.QryEntr)) {
            u.MsgNotRelat();
            return;
        }
        // Every payment counts: a stay whose method is not registered (deleted, or none) under
        // the key "", the "Indefinido" row; each block's total is the sum of its stays' paid.
        const QString forma = QStringLiteral(
            "CASE WHEN EXISTS (SELECT 1 FROM ACADFPGT WHERE CODIGO = ENT_CODFPAGTO) AND "
            "ENT_CODFPAGTO <> '' THEN ENT_CODFPAGTO ELSE '' END");
        // Builds "SELECT <method or ''> AS K, SUM(ENT_TOTALPAGO) AS V FROM ..." in the shape
        // somasPor expects; GROUP BY 1 groups on the CASE expression.
        const QString porForma = QStringLiteral("SELECT ") + forma +
                                 QStringLiteral(" AS K, SUM(ENT_TOTALPAGO) AS V") + kJuncao;
        const QString doPeriodo = QStringLiteral("AND ENT_DATAENTRADA BETWEEN ? AND ? ");
        const QString doDiaAntes = QStringLiteral("AND ENT_DATAENTRADA = ? ");
        const QVariantList diaAntes{iso(antes)};
        const QVariantMap somas =
            somasPor(porForma + doPeriodo + QStringLiteral("GROUP BY 1"), periodo);
        const QVariantMap somasAnt =
            somasPor(porForma + doDiaAntes + QStringLiteral("GROUP BY 1"), diaAntes);
        parametro("CtrlSomas", somas);
        // Each block's grand total is summed separately, over the same filter as its per-method
        // sums.
        parametro("CtrlTotal",
                  soma(QStringLiteral("SELECT SUM(ENT_TOTALPAGO)") + kJuncao + doPeriodo, periodo));
        parametro("CtrlSomasAnt", somasAnt);
        parametro(
            "CtrlTotalAnt",
            soma(QStringLiteral("SELECT SUM(ENT_TOTALPAGO)") + kJuncao + doDiaAntes, diaAntes));
        // The methods by code, then "Indefinido" when either block has money under it.
        const bool indefinido = qv::money::cents(somas.value(QString())) != 0 ||
                                qv::money::cents(somasAnt.value(QString())) != 0;
        // The second ? is 1 or 0, so the union adds the ('', Indefinido) row only when needed;
        // ORDEM puts it after the registered methods, and CODIGO <> '' keeps the key "" unique to
        // it.
        rel().AbreRelatorio(
            rel().RelFPagto,
            QStringLiteral("SELECT CODIGO, NOME FROM (SELECT CODIGO, NOME, 0 AS ORDEM FROM "
                           "ACADFPGT WHERE CODIGO <> '' UNION ALL SELECT '', ?, 1 WHERE ?) "
                           "ORDER BY ORDEM, CODIGO"),
            {lang("Indefinido"), indefinido ? 1 : 0});
        parametro("FPagtoNomes", nomesFormasPagto());
    }
    const QString periodo =
        lang("Período de.: ") + dataCurta(first) + lang(" à ") + dataCurta(last);
    const QString anterior = dataCurta(antes);
    textos("RBCtrlDiarioV",
           {{QStringLiteral("RBPeriodV"), periodo}, {QStringLiteral("RBDatAntV"), anterior}});
    textos("RBCtrlDiarioH",
           {{QStringLiteral("RBPeriodH"), periodo}, {QStringLiteral("RBDatAntH"), anterior}});
    // Options 0–3 use the portrait layout and 4–7 the landscape one, and 2, 3, 6 and 7 preview;
    // for example, option 5 prints the landscape layout ordered by entry date.
    ImprimeLista(i <= 3 ? QStringLiteral("DesigCtrlDiarioV") : QStringLiteral("DesigCtrlDiarioH"),
                 i == 2 || i == 3 || i == 6 || i == 7);
}

void CompReports::ppDetailBand1BeforePrint(qv::report::BandContext& ctx) {
    const QString p = QStringLiteral("DBCtrlDiario");
    // The layout's suffix is taken from the document name, so one band routine fills either the
    // portrait or the landscape labels.
    const QString v =
        ctx.document().endsWith(QLatin1Char('H')) ? QStringLiteral("H") : QStringLiteral("V");
    const CompUi& u = ui();
    ctx.setText(QStringLiteral("RBExtPagto") + v, textoPagamento(ctx, p, lang("Indefinido")));
    ctx.setText(QStringLiteral("LBCtrlDiario") + v, diaria(ctx, p));
    ctx.setText(QStringLiteral("LBCtrlDiario") + v + QStringLiteral("PagAdiant"),
                u.FormataMoeda(ctx.value(p, QStringLiteral("PAGADIANT")).toDouble()));
    ctx.setText(QStringLiteral("LBCtrlDiario") + v + QStringLiteral("PagPend"),
                u.FormataMoeda(ctx.value(p, QStringLiteral("ENT_PAGPEND")).toDouble()));
}

void CompReports::CtrlDiarioFormaPagto(qv::report::BandContext& ctx) {
    // Labels 1..4 on the portrait layout, 5..8 on the landscape one: a method of the period, the
    // period's total, a method of the day before, the day before's total.
    const int base = ctx.document().endsWith(QLatin1Char('H')) ? 4 : 0;
    const QString path = ctx.bandPath();
    // A band path with two or more slashes is taken to be in the day-before block.
    const bool anterior = path.count(QLatin1Char('/')) >= 2;
    const bool total = path.endsWith(QLatin1String("summary"));
    const int n = base + (anterior ? 3 : 1) + (total ? 1 : 0);
    double valor = 0;
    if (total) {
        valor = ctx.param(anterior ? QStringLiteral("CtrlTotalAnt") : QStringLiteral("CtrlTotal"))
                    .toDouble();
    } else {
        // The current row of the payment-method list picks its sum; the code "" picks the
        // "Indefinido" sum.
        const QString codigo =
            ctx.value(QStringLiteral("DBFPagto"), QStringLiteral("CODIGO")).toString();
        valor = ctx.param(anterior ? QStringLiteral("CtrlSomasAnt") : QStringLiteral("CtrlSomas"))
                    .toMap()
                    .value(codigo)
                    .toDouble();
    }
    ctx.setText(QStringLiteral("DBCalcFPagto%1").arg(n), valorMoeda(valor));
    ctx.setText(QStringLiteral("ValorExt%1").arg(n), ValorExtensoMoeda(valor));
}

void CompReports::ParametrosTexto(qv::report::BandContext& ctx) {
    // When the document has no texts, the map is empty and nothing is set.
    const QVariantMap t = ctx.param(QStringLiteral("Textos:") + ctx.document()).toMap();
    for (auto it = t.begin(); it != t.end(); ++it) ctx.setText(it.key(), it->toString());
}

// ---------------------------------------------------------------- occupied rooms and movements

void CompReports::MenuRelatApartOcupOPCExecute() {
    if (!portao("ApartamentosOcupados1", "Apartamentos Ocupados", "Relatórios/Recepção")) return;
    if (!opcao("PrintApartOcupOPC", 1)) return;
    const int i = ui().GBDItem1;
    DMData& d = dm();
    rel().AbreRelatorio(
        d.QryEntr, kOcupados + (i == 0 || i == 2 ? QStringLiteral("ORDER BY APA_APARTAMENTO")
                                                 : QStringLiteral("ORDER BY ENT_CODAPARTAMENTO")));
    if (vazio(d.QryEntr)) {
        ui().MsgNotRelat();
        return;
    }
    ImprimeLista(QStringLiteral("DesigMovApartOcup"), i >= 2);
}

void CompReports::MenuRelatMovDiaOPCExecute() {
    if (!portao("MovimentacaoDia", "Movimentação do Dia", "Relatórios/Recepção/Movimentação"))
        return;
    CompUi& u = ui();
    if (!u.SelecionaIntervaloDatas()) return;
    if (!opcao("PrintMovDiaOPC", 1)) return;
    RelatMovimento(false, u.DataFirst, u.DataLast, u.GBDItem1);
}

void CompReports::MenuRelatMovTurnoOPCExecute() {
    if (!portao("MovimentacaoTurno", "Movimentação por Turno", "Relatórios/Recepção/Movimentação"))
        return;
    DMData& d = dm();
    // The period record is opened before the dialog edits it, and the guard closes it on every
    // exit after RelatMovimento has read it.
    d.MDateTime.open();
    AoSair fecha([&d] { d.MDateTime.close(); });
    if (!DateTimeDialog()) return;
    if (!opcao("PrintMovDiaOPC", 1)) return;
    DMReports& r = rel();
    RelatMovimento(true, r.InicioPeriodo(), r.FimPeriodo(), ui().GBDItem1);
}

void CompReports::RelatMovimento(bool turno, const QDateTime& inicio, const QDateTime& fim,
                                 int opcao) {
    DMData& d = dm();
    // Options 2, 3, 6 and 7 list only departures with pending amounts.
    const bool pendentes = (opcao >= 2 && opcao <= 3) || opcao >= 6;
    // A shift compares the exit to the minute, for example "yyyy-MM-dd 08:00" to "yyyy-MM-dd
    // 14:00"; a day period compares only the exit date.
    const QString periodo = turno ? kSaidaMinuto + QStringLiteral(" BETWEEN ? AND ? ")
                                  : QStringLiteral("ENT_DATASAIDA BETWEEN ? AND ? ");
    const QVariantList limites = turno ? QVariantList{isoMinuto(inicio), isoMinuto(fim)}
                                       : QVariantList{iso(inicio), iso(fim)};
    {
        // The departures, their totals and the rooms occupied, in one read.
        DMReports::Leitura leitura;
        // Calls and consumption of the same departures, with the option's pending filter.
        const double produtos =
            soma(QStringLiteral("SELECT COALESCE(SUM(ENT_TOTALLIGACAO), 0) + "
                                "COALESCE(SUM(ENT_TOTALBAR), 0)") +
                     kJuncao + QStringLiteral("AND ") + periodo +
                     (pendentes ? QStringLiteral("AND QV_CENTS(ENT_PENDENCIAS) <> 0")
                                : QStringLiteral("AND QV_CENTS(ENT_PENDENCIAS) = 0")),
                 limites);
        // Odd options order by entry date, even options by room.
        const bool porEntrada = opcao % 2 == 1;
        rel().AbreRelatorio(
            d.QryMovDia,
            kEstadias + QStringLiteral("AND ") + periodo +
                (pendentes ? QStringLiteral("AND QV_CENTS(ENT_PENDENCIAS) <> 0 ") : QString()) +
                (porEntrada ? QStringLiteral("ORDER BY ENT_DATAENTRADA")
                            : QStringLiteral("ORDER BY ENT_CODAPARTAMENTO")),
            limites);
        // The rooms occupied now, read in the same transaction as the departures, fill the
        // report's second list.
        rel().AbreRelatorio(d.QryEntr, kOcupados + QStringLiteral("ORDER BY ENT_CODAPARTAMENTO"));
        parametro("FPagtoNomes", nomesFormasPagto());
        const QString texto =
            turno ? lang("Período de.: ") + dataCurta(inicio) + QLatin1Char(' ') +
                        inicio.toString(QStringLiteral("HH:mm")) + lang(" a ") + dataCurta(fim) +
                        QLatin1Char(' ') + fim.toString(QStringLiteral("HH:mm"))
                  : lang("Período de.: ") + dataCurta(inicio) + lang(" a ") + dataCurta(fim);
        textos("RBMovDia", {{QStringLiteral("RBPeriodo"), texto},
                            {QStringLiteral("RBTotProdServ"), ui().FormataMoeda(produtos)}});
    }
    // A period without departures still prints, with the rooms occupied.
    ImprimeLista(QStringLiteral("DesigListMovDia"), opcao >= 4);
}

void CompReports::ppDetailBand6BeforePrint(qv::report::BandContext& ctx) {
    const QString p = QStringLiteral("DBMovDia");
    const CompUi& u = ui();
    ctx.setText(QStringLiteral("RBExtMovDia"),
                textoPagamento(ctx, p, lang("Forma de Pagamento Indefinida")));
    ctx.setText(QStringLiteral("LBMovDia"), diaria(ctx, p));
    ctx.setText(QStringLiteral("LBMovDiaPagAdiant"),
                u.FormataMoeda(ctx.value(p, QStringLiteral("PAGADIANT")).toDouble()));
    ctx.setText(QStringLiteral("LBMovDiaPagPend"),
                u.FormataMoeda(ctx.value(p, QStringLiteral("ENT_PAGPEND")).toDouble()));
}

void CompReports::ppDetailBand20BeforePrint(qv::report::BandContext& ctx) {
    const QString p = QStringLiteral("DBMovApartOcup");
    const CompUi& u = ui();
    ctx.setText(QStringLiteral("LBMovDiaOcupPagAdiant"),
                u.FormataMoeda(ctx.value(p, QStringLiteral("PAGADIANT")).toDouble()));
    ctx.setText(QStringLiteral("LBMovDiaOcupPagPend"),
                u.FormataMoeda(ctx.value(p, QStringLiteral("ENT_PAGPEND")).toDouble()));
}

// ---------------------------------------------------------------- availability

void CompReports::MenuRelatApartDispoOPCExecute() {
    if (!portao("DisponibilidadeHospedagem", "Disponibilidade de Hospedagem",
                "Relatórios/Recepção"))
        return;
    DMData& d = dm();
    DMReports& r = rel();
    d.MDateTime.open();
    // The categories query is put back to its prior open state when this returns, since the lookup
    // below may open it.
    qv::db::OpenScope abertos({&d.QryCateg}, qv::db::OpenScope::Mode::Restore);
    // Runs on every return after this point, including the early ones and a failed query.
    AoSair fim([&d] {
        d.MQryApart.close();
        d.MDateTime.close();
        // The room board again, in every case.
        d.FechaAbre(d.QryTBRecep);
    });
    // Unlike the shift movement, the option is asked before the period.
    if (!opcao("PrintApartOcupOPC", 1)) return;
    const int i = ui().GBDItem1;
    if (!DateTimeDialog()) return;
    const QDateTime inicio = r.InicioPeriodo(), termino = r.FimPeriodo();
    QVariant categoria;  // null: every category
    // A cancelled lookup or an empty category list leaves the parameter null, so every category is
    // listed.
    if (qv::part<CompRecords>().ExecuteLookup(QStringLiteral("BuscCateg"),
                                              lang("Selecione a Categoria")) &&
        !vazio(d.QryCateg))
        categoria = d.QryCateg.field(QStringLiteral("CAT_CODCATEGORIA")).asString();
    {
        DMReports::Leitura leitura;
        const QSet<QString> ocupados =
            QuartosOcupados ? QuartosOcupados(inicio, termino) : QSet<QString>();
        // Stays join only to rooms marked OCUPADO, so SAIDA is NULL for free rooms and when the
        // stay the room points at is missing.
        if (!d.ProcessaSQL(
                d.Qry0,
                QStringLiteral(
                    "SELECT APA_CODAPARTAMENTO, APA_APARTAMENTO, CAT_CATEGORIA, CAT_CODCATEGORIA, "
                    "APA_SITUACAO, APA_CODCATEGORIA, APA_CODENTRADA, APA_MANUTENCAO, "
                    "ENT_CODPACOTE, ENT_PREVISAO || ' ' || substr(ENT_HORAPREVISAO, 1, 5) AS "
                    "SAIDA FROM APARTAMENTO LEFT JOIN CATEGORIA ON CAT_CODCATEGORIA = "
                    "APA_CODCATEGORIA LEFT JOIN ENTRAHOSPEDE ON APA_SITUACAO = 'OCUPADO' AND "
                    "ENT_CODENTRADA = APA_CODENTRADA WHERE (? IS NULL OR APA_CODCATEGORIA = ?)"),
                false, QVariantList{categoria, categoria}))
            return;
        // Closing and reopening the in-memory table empties it before the refill.
        d.MQryApart.close();
        d.MQryApart.open();
        const char* campos[] = {"APA_CODAPARTAMENTO", "APA_APARTAMENTO",
                                "CAT_CATEGORIA",      "CAT_CODCATEGORIA",
                                "APA_SITUACAO",       "APA_CODCATEGORIA",
                                "APA_CODENTRADA",     "APA_MANUTENCAO",
                                "ENT_CODPACOTE",      "SAIDA"};
        for (d.Qry0.first(); !d.Qry0.eof(); d.Qry0.next()) {
            if (ocupados.contains(d.Qry0.field(QStringLiteral("APA_CODAPARTAMENTO")).asString()))
                continue;
            d.MQryApart.append();
            for (const char* c : campos)
                d.MQryApart.field(QLatin1String(c))
                    .setValue(d.Qry0.field(QLatin1String(c)).value());
            d.MQryApart.post();
        }
        d.Qry0.close();
    }
    if (vazio(d.MQryApart)) {
        ui().MsgNotRelat();
        return;
    }
    // Options 0 and 2 sort by name, the rest by code; 2 and 3 preview.
    d.MQryApart.setIndexName(i == 0 || i == 2 ? QStringLiteral("Nome") : QStringLiteral("Codigo"));
    d.MQryApart.first();
    textos("RBListApartDispo",
           {{QStringLiteral("TituloRBListApartDispo"),
             lang("APARTAMENTOS DISPONÍVEIS NO PERÍODO DE ") + momento(inicio, lang(" DE ")) +
                 lang(" ATÉ ") + momento(termino, lang(" DE "))}});
    // The packages query stays open for the print and goes back to its prior state when this
    // returns.
    qv::db::OpenScope pacotes({&r.RelPacotes}, qv::db::OpenScope::Mode::Restore);
    ImprimeLista(QStringLiteral("DesigListApartDispo"), i >= 2);
}

void CompReports::ppDetailBand29BeforePrint(qv::report::BandContext& ctx) {
    const QString p = QStringLiteral("MDBListApart");
    QString estatus;
    if (ctx.value(p, QStringLiteral("APA_SITUACAO")).toString() != QLatin1String("OCUPADO")) {
        estatus = lang("Livre");
    } else {
        // SAIDA is read as "yyyy-MM-dd HH:mm"; a NULL or malformed value gives an invalid moment.
        const QDateTime saida = QDateTime::fromString(
            ctx.value(p, QStringLiteral("SAIDA")).toString(), QStringLiteral("yyyy-MM-dd HH:mm"));
        if (!saida.isValid()) {
            // The stay the room points at is not found.
            estatus = lang("Ocupado");
        } else {
            QDateTime agora = qv::sys::Clock::now();
            // The current time is cut down to the minute; for example, an exit at 14:00 checked at
            // 14:00:30 compares 14:00 with 14:00, so the stay shows as overdue.
            agora.setTime(QTime(agora.time().hour(), agora.time().minute()));
            estatus = (saida > agora ? lang("Ocupado até às ") : lang("Ocupação vencida às ")) +
                      momento(saida, lang(" de "));
        }
    }
    // Only the value 1 counts as cleaning mode on.
    estatus += ctx.value(p, QStringLiteral("APA_MANUTENCAO")).toInt() == 1
                   ? lang(" (Modo de Limpeza Ativado)")
                   : lang(" (Modo de Limpeza Desativado)");
    ctx.setText(QStringLiteral("EstatusRBListApartDispo"), estatus);
}

// ---------------------------------------------------------------- guests

void CompReports::MenuRelatHospOPCExecute(int modo) {
    CompUi& u = ui();
    // The birthday mode ends with the run: the menu always starts in list mode.
    AoSair lista([&u] { u.GBDItem1 = -1; });
    if (!portao("ListagemdeHospede1", "Listagem de Hóspedes", "Relatórios/Hóspedes")) return;
    QString sql = QStringLiteral("SELECT * FROM HOSPEDE ");
    QVariantList params;
    bool preview = false;
    // SQLite's strftime reads the month from the birth date as text, so the comparison needs
    // ISO-formatted dates.
    const QString mes = QStringLiteral("CAST(strftime('%m', HOS_DATANASCIMENTO) AS INTEGER) = ? ");
    if (modo == 7 || modo == 8) {
        sql += QStringLiteral("WHERE ") + mes +
               QStringLiteral(
                   "AND CAST(strftime('%d', HOS_DATANASCIMENTO) AS INTEGER) = ? "
                   "ORDER BY HOS_HOSPEDE");
        // The month comes from GBDItem4 and the day from GBDItem3, in the order of the
        // placeholders.
        params = {u.GBDItem4, u.GBDItem3};
        preview = modo == 8;
    } else if (modo == 9 || modo == 10) {
        sql += QStringLiteral("WHERE ") + mes + QStringLiteral("ORDER BY HOS_HOSPEDE");
        params = {u.GBDItem4};
        preview = modo == 10;
    } else {
        if (!opcao("PrintListHospOPC", 2)) return;
        const int o = u.GBDItem2;
        // Options 4–7 add a birth-date range; odd options order by code and even ones by name; 2,
        // 3, 6 and 7 preview. For example, option 5 prints, filtered by date and ordered by code.
        if (o >= 4) {
            if (!u.SelecionaIntervaloDatas()) return;
            sql += QStringLiteral("WHERE HOS_DATANASCIMENTO BETWEEN ? AND ? ");
            params = {iso(u.DataFirst), iso(u.DataLast)};
        }
        sql += o == 1 || o == 3 || o == 5 || o == 7 ? QStringLiteral("ORDER BY HOS_CODHOSPEDE")
                                                    : QStringLiteral("ORDER BY HOS_HOSPEDE");
        preview = o == 2 || o == 3 || o == 6 || o == 7;
    }
    DMData& d = dm();
    rel().AbreRelatorio(d.QryListHosp, sql, params);
    if (vazio(d.QryListHosp)) {
        u.MsgNotRelat();
        return;
    }
    ImprimeLista(QStringLiteral("DesigListHosp"), preview);
}

void CompReports::MenuRelatAniverOPCExecute() {
    if (!portao("RelatAniver", "Aniversariantes", "Relatórios/Hóspedes")) return;
    CompUi& u = ui();
    if (!opcao("PrintListAniverOPC", 1)) return;
    const int i = u.GBDItem1;
    const bool dia = i <= 1;
    if (!u.SelecionaDiaMes(dia)) return;
    // Options 0 and 1 (day and month) map to modes 7 and 8; options 2 and 3 (month only) map to 9
    // and 10.
    MenuRelatHospOPCExecute(dia ? 7 + i : 9 + (i - 2));
}

void CompReports::BuscHospUserButton2Click() {
    CompUi& u = ui();
    if (vazio(dm().TBHosp)) {
        u.MsgNotList();
        return;
    }
    const QString key = QStringLiteral("PrintHospOPC");
    // Lines whose actions are not installed are emptied, the fiscal export is appended, and the
    // shown choice is mapped back to its line and stored back in GBDItem1.
    OcultaOpcoes(key, {{2, "ExportTable"}, {3, "FiltrarTable"}, {11, "EmailHospedesSelecionados"}});
    const int fiscal = OfereceFiscal(key);
    if (!u.GroupBoxDialog({.key = key, .slot = 1, .initialIndex = 0})) return;
    const int i = u.GBDItem1 = LinhaEscolhida(key, u.GBDItem1);
    // The fiscal line is tested first, since its index follows the list's fixed lines.
    if (i == fiscal)
        qv::gridexport::ExportarFiscSystem(QStringLiteral("Clientes"), {}, &dm().TBHosp);
    else if (i <= 0)
        MenuRelatHistHospOPCExecute();
    else if (i == 1)
        MenuRelatHospOPCExecute();
    else if (i == 2)
        RunAction("ExportTable");
    else if (i == 3)
        RunAction("FiltrarTable");
    else if (i == 4)
        MenuRelatEtiqCliExecute();
    else if (i == 5 || i == 6)
        FichHospExecute();
    else if (i <= 10) {
        if (u.SelecionaDiaMes(i <= 8)) MenuRelatHospOPCExecute(i);
    } else if (i == 11)
        RunAction("EmailHospedesSelecionados");
}

void CompReports::SelFichHistHospExecute() {
    if (!portao("FichasdeHspedes1", "Ficha e Histórico", "Relatórios/Hóspedes")) return;
    DMData& d = dm();
    // The guests table returns to its prior open state when this function returns.
    qv::db::OpenScope aberto({&d.TBHosp}, qv::db::OpenScope::Mode::Restore);
    qv::part<CompSearch>().NewBuscWin(
        {.Tabela = &d.TBHosp, .Tipo = QStringLiteral("Cliente"), .Relatorio = lang("&Ficha")});
}

void CompReports::MenuRelatEtiqExecute() {
    if (!qv::part<qv::ui::OperationGate>().PassaGate(
            QStringLiteral("EtiquetasPMalaDireta"),
            QStringLiteral("Acessou o ítem \"Etiquetas para Mala Direta\" o usuário: ")))
        return;
    DMData& d = dm();
    qv::db::OpenScope aberto({&d.TBHosp}, qv::db::OpenScope::Mode::Restore);
    qv::part<CompSearch>().NewBuscWin(
        {.Tabela = &d.TBHosp, .Tipo = QStringLiteral("Cliente"), .Relatorio = lang("Et&iquetas")});
}

void CompReports::MenuRelatHistHospOPCExecute() {
    CompUi& u = ui();
    if (!u.SelecionaIntervaloDatas()) return;
    if (!opcao("PrintHistHospOPC", 2)) return;
    const int i = u.GBDItem2;
    DMData& d = dm();
    // The closings query, when open, supplies the guest; otherwise the guests table does; with
    // neither open the code is empty and the query finds nothing.
    const QString hospede = d.QryTBFechEntr.active()
                                ? d.QryTBFechEntr.field(QStringLiteral("ENT_CODHOSPEDE")).asString()
                            : d.TBHosp.active()
                                ? d.TBHosp.field(QStringLiteral("HOS_CODHOSPEDE")).asString()
                                : QString();
    d.Codigo = hospede;
    DMReports& r = rel();
    // Only closed stays are listed (exit time set), entering on or after the first day and leaving
    // by the last; options 1 and 3 order by exit, and 2 and 3 preview.
    r.AbreRelatorio(
        r.RelHist,
        QStringLiteral("SELECT HOS_HOSPEDE, ENT_CODHOSPEDE, APA_APARTAMENTO, CAT_CATEGORIA, "
                       "ENT_CODENTRADA, ENT_HORAENTRADA, ENT_DATAENTRADA, ENT_QTDDIARIA, "
                       "ENT_DATASAIDA, ENT_HORASAIDA, ENT_TOTALGERAL, ENT_PENDENCIAS, "
                       "ENT_TOTALPAGO, ENT_CODRESERVA, HOS_PESJUR FROM ENTRAHOSPEDE, HOSPEDE, "
                       "APARTAMENTO, CATEGORIA WHERE ENT_CODAPARTAMENTO = APA_CODAPARTAMENTO AND "
                       "ENT_CODHOSPEDE = ? AND ENT_CODHOSPEDE = HOS_CODHOSPEDE AND "
                       "APA_CODCATEGORIA = CAT_CODCATEGORIA AND ENT_DATAENTRADA >= ? AND "
                       "ENT_DATASAIDA <= ? AND ENT_HORASAIDA IS NOT NULL ") +
            (i == 1 || i == 3 ? QStringLiteral("ORDER BY ENT_DATASAIDA")
                              : QStringLiteral("ORDER BY ENT_DATAENTRADA")),
        {hospede, iso(u.DataFirst), iso(u.DataLast)});
    if (vazio(r.RelHist)) {
        u.MsgNotRelat();
        return;
    }
    textos("RBHistHosp",
           {{QStringLiteral("RBPeriodHistHosp"), lang("Período de.: ") + dataCurta(u.DataFirst) +
                                                     lang(" a ") + dataCurta(u.DataLast)}});
    ImprimeLista(QStringLiteral("DesigHistHos"), i >= 2);
}

void CompReports::MenuRelatEtiqCliExecute() {
    CompUi& u = ui();
    if (!opcao("PrintListEtiqCliOPC", 1)) return;
    const bool preview = u.GBDItem1 == 1;
    CompRecords& rec = qv::part<CompRecords>();
    qv::models::DbGrid* grid = rec.GetActiveGrid();
    qv::db::Dataset* ds = rec.GetActiveDataSet();
    if (!grid || !ds || !grid->datasetModel()) return;
    if (!opcao("ProssegExportOPC", 2)) return;
    qv::models::DatasetModel* model = grid->datasetModel();
    // Answering with the second line of the follow-up dialog marks every row; with nothing marked,
    // the current row alone is used.
    if (u.GBDItem2 == 1) model->markAll();
    DMData& d = dm();
    d.Etiq.close();
    d.Etiq.open();
    // This guard runs only when the function returns, so the labels table stays filled through the
    // print below.
    AoSair fecha([&d] { d.Etiq.close(); });  // its rows are discarded
    QList<qv::db::Bookmark> linhas = model->markedBookmarks();
    if (linhas.isEmpty() && !ds->isEmpty()) linhas << ds->bookmark();
    // The guest of a row by code: namesakes get their own addresses.
    const QString campo = ds->findField(QStringLiteral("HOS_CODHOSPEDE"))
                              ? QStringLiteral("HOS_CODHOSPEDE")
                              : QStringLiteral("ENT_CODHOSPEDE");
    // With neither guest-code column present nothing is printed, and the guard closes the labels
    // table.
    if (!ds->findField(campo)) return;
    const qv::db::Bookmark atual = ds->isEmpty() ? qv::db::Bookmark{} : ds->bookmark();
    grid->setEnabled(false);
    ds->disableControls();
    {
        // Declared after the loop's setup, so the progress is ended, the position restored and the
        // grid re-enabled before the print, on every exit from the block.
        AoSair religa([&] {
            if (linhas.size() > 1) d.ProcessDataSet(ds, -1, true, int(linhas.size()));
            if (ds->bookmarkValid(atual)) ds->gotoBookmark(atual);
            ds->enableControls();
            grid->setEnabled(true);
        });
        // The counter also counts rows skipped for an invalid bookmark, so the progress stays in
        // step with the list.
        int n = 0;
        for (const qv::db::Bookmark b : linhas) {
            ++n;
            if (!ds->bookmarkValid(b)) continue;
            ds->gotoBookmark(b);
            if (linhas.size() > 1) d.ProcessDataSet(ds, n, true, int(linhas.size()));
            // Each guest's address is re-read by code; a failed query or a missing guest skips
            // that label.
            if (!d.ProcessaSQL(d.Qry0,
                               QStringLiteral("SELECT HOS_HOSPEDE, HOS_ENDERECO, HOS_BAIRRO, "
                                              "HOS_CIDADE, HOS_ESTADO, HOS_CEP FROM HOSPEDE WHERE "
                                              "HOS_CODHOSPEDE = ?"),
                               false, {ds->field(campo).asString()}) ||
                d.Qry0.isEmpty())
                continue;
            d.Etiq.append();
            const std::pair<const char*, const char*> mapa[] = {
                {"Nome", "HOS_HOSPEDE"},  {"Endereco", "HOS_ENDERECO"}, {"Bairro", "HOS_BAIRRO"},
                {"Cidade", "HOS_CIDADE"}, {"Estado", "HOS_ESTADO"},     {"CEP", "HOS_CEP"}};
            for (const auto& [destino, origem] : mapa)
                d.Etiq.field(QLatin1String(destino))
                    .setValue(d.Qry0.field(QLatin1String(origem)).asString());
            d.Etiq.post();
        }
        d.Qry0.close();
    }
    if (vazio(d.Etiq)) {
        u.MsgNotRelat();
        return;
    }
    d.Etiq.first();
    ImprimeLista(QStringLiteral("DesigEtiqCli"), preview);
}

// ---------------------------------------------------------------- registers and stock

void CompReports::MenuRelatApartOPCExecute() {
    if (!portao("ListagemdeApartamentos1", "Listagem de Apartamentos", "Relatórios/Apartamentos"))
        return;
    if (!opcao("PrintApartOPC", 1)) return;
    const int i = ui().GBDItem1;
    // Options 6–11 repeat 0–5 in preview. Within a group, 0 and 1 list all rooms, 2 and 4 rooms
    // not occupied, 3 and 5 occupied rooms; for example, option 9 previews occupied rooms by name.
    const int k = i >= 6 ? i - 6 : i;
    // The order follows the option's words.
    const bool porCodigo = k == 1 || k == 4 || k == 5;
    QString filtro;
    QVariantList params;
    if (k >= 2) {
        filtro = k == 2 || k == 4 ? QStringLiteral("AND APA_SITUACAO <> ? ")
                                  : QStringLiteral("AND APA_SITUACAO = ? ");
        params << QStringLiteral("OCUPADO");
    }
    DMReports& r = rel();
    r.AbreRelatorio(r.RelApart,
                    QStringLiteral("SELECT * FROM APARTAMENTO, CATEGORIA WHERE APA_CODCATEGORIA = "
                                   "CAT_CODCATEGORIA ") +
                        filtro +
                        (porCodigo ? QStringLiteral("ORDER BY APA_CODAPARTAMENTO")
                                   : QStringLiteral("ORDER BY APA_APARTAMENTO")),
                    params);
    if (vazio(r.RelApart)) {
        ui().MsgNotRelat();
        return;
    }
    ImprimeLista(QStringLiteral("DesigListApart"), i >= 6);
}

void CompReports::MenuRelatCategOPCExecute() {
    if (!portao("ListagemdeCategorias1", "Listagem de Categorias", "Relatórios/Categorias")) return;
    if (!opcao("PrintListCategOPC", 1)) return;
    const int i = ui().GBDItem1;
    DMReports& r = rel();
    // Even options order by name, odd by code; 2 and up preview.
    r.AbreRelatorio(r.RelCateg, QStringLiteral("SELECT * FROM CATEGORIA ORDER BY ") +
                                    (i % 2 == 0 ? QStringLiteral("CAT_CATEGORIA")
                                                : QStringLiteral("CAT_CODCATEGORIA")));
    if (vazio(r.RelCateg)) {
        ui().MsgNotRelat();
        return;
    }
    qv::db::OpenScope pacotes({&r.RelPacotes}, qv::db::OpenScope::Mode::Restore);
    ImprimeLista(QStringLiteral("DesigListCateg"), i >= 2);
}

void CompReports::MenuRelatProdOPCExecute() {
    if (!portao("ListagemdeProdutos1", "Listagem de Produtos", "Relatórios/Produtos")) return;
    if (!opcao("PrintListProdOPC", 1)) return;
    const int i = ui().GBDItem1;
    DMData& d = dm();
    rel().AbreRelatorio(d.QryProd, QStringLiteral("SELECT * FROM PRODUTO ORDER BY ") +
                                       (i % 2 == 0 ? QStringLiteral("PRO_PRODUTO")
                                                   : QStringLiteral("PRO_CODPRODUTO")));
    if (vazio(d.QryProd)) {
        ui().MsgNotRelat();
        return;
    }
    // The stock right is read once here, so the band shows the same answer for the whole print.
    parametro("EstoqueVisivel",
              qv::part<qv::ui::OperationGate>().MenuItemEnabled(QStringLiteral("Estoque")));
    ImprimeLista(QStringLiteral("DesigListProd"), i >= 2);
}

void CompReports::RBListProdBeforePrint(qv::report::BandContext& ctx) {
    // The stock columns only for a user with the stock's right.
    const bool estoque =
        ctx.hasParam(QStringLiteral("EstoqueVisivel"))
            ? ctx.param(QStringLiteral("EstoqueVisivel")).toBool()
            : qv::part<qv::ui::OperationGate>().MenuItemEnabled(QStringLiteral("Estoque"));
    ctx.setVisible(QStringLiteral("RBListProdEstTit"), estoque);
    ctx.setVisible(QStringLiteral("RBListProdEstVal"), estoque);
}

void CompReports::MenuRelatMovProdOPCExecute() {
    auto& gate = qv::part<qv::ui::OperationGate>();
    // Without the stock right this returns silently, before the gate writes any log line.
    if (!gate.MenuItemEnabled(QStringLiteral("Estoque"))) return;
    if (!portao("MovimentaodeProdutos", "Movimentação de Produtos", "Relatórios/Produtos")) return;
    CompUi& u = ui();
    if (!u.SelecionaIntervaloDatas()) return;
    if (!opcao("PrintMovProdOPC", 1)) return;
    DMReports& r = rel();
    // The LEFT JOIN keeps the movements of products no longer registered, with null name and
    // stock.
    r.AbreRelatorio(r.RelMvToProd,
                    QStringLiteral("SELECT M.*, A.NOME AS NomProd, A.SALDO_INI AS EstoqInicial, "
                                   "A.SALDO_ATU AS EstoqAtual FROM MVTOPROD M LEFT JOIN ACADPROD A "
                                   "ON A.CODIGO = M.PRODUTO WHERE M.DATA BETWEEN ? AND ? ORDER BY "
                                   "A.NOME, M.PRODUTO"),
                    {iso(u.DataFirst), iso(u.DataLast)});
    if (vazio(r.RelMvToProd)) {
        u.MsgNotRelat();
        return;
    }
    ImprimeLista(QStringLiteral("DesigMvToProd"), u.GBDItem1 == 1);
}

void CompReports::BuscMercUserButton2Click() {
    CompUi& u = ui();
    DMData& d = dm();
    if (vazio(d.QryCadProd)) {
        u.MsgNotList();
        return;
    }
    const QString key = QStringLiteral("PrintProdOPC");
    OcultaOpcoes(key, {{2, "ExportTable"}, {3, "FiltrarTable"}});
    const int fiscal = OfereceFiscal(key);
    if (!u.GroupBoxDialog({.key = key, .slot = 1, .initialIndex = 0})) return;
    const int i = u.GBDItem1 = LinhaEscolhida(key, u.GBDItem1);
    if (i == fiscal)
        qv::gridexport::ExportarFiscSystem(QStringLiteral("Produtos"), {}, &d.QryCadProd);
    else if (i <= 0)
        MenuRelatProdOPCExecute();
    else if (i == 1)
        MenuRelatMovProdOPCExecute();
    else if (i == 2)
        RunAction("ExportTable");
    else if (i == 3)
        RunAction("FiltrarTable");
}

namespace {

// The calls or the consumption of the stay of the notes, from their lookup.
void listaDaEstadia(CompReports& c, const char* key, const std::function<int(int)>& linha,
                    const std::function<bool()>& sql, qv::db::Dataset& data, const char* designer,
                    const std::function<void(int)>& outras) {
    CompUi& u = ui();
    if (!u.GroupBoxDialog({.key = QLatin1String(key), .slot = 1, .initialIndex = 0})) return;
    // The shown choice is mapped back to its line and stored back, so later readers of GBDItem1
    // see the line index.
    const int i = u.GBDItem1 = linha(u.GBDItem1);
    // The query's result is not checked; whether the dataset is empty decides instead.
    sql();
    // No data: the notice, whatever the option.
    if (vazio(data)) {
        u.MsgNotRelat();
        return;
    }
    if (i <= 1) {
        qv::part<TListReport>().Parametros.insert(QStringLiteral("ApartamentoContexto"),
                                                  rel().ApartamentoContexto());
        SemSkins skins;
        c.LoadDoc(QLatin1String(designer), i == 1);
        return;
    }
    outras(i);
}

}  // namespace

void CompReports::MenuRelatLigOPCExecute() {
    OcultaOpcoes(QStringLiteral("PrintListLigOPC"),
                 {{2, "ExportTable"}, {3, "FiltrarTable"}, {4, "EmitCobr"}});
    const int fiscal = OfereceFiscal(QStringLiteral("PrintListLigOPC"));
    listaDaEstadia(
        *this, "PrintListLigOPC",
        [this](int shown) { return LinhaEscolhida(QStringLiteral("PrintListLigOPC"), shown); },
        [] { return rel().NotLigSQL(); }, dm().QryLig, "DesigLig",
        [this, fiscal](int i) {
            if (i == fiscal)
                qv::gridexport::ExportarFiscSystem(QString::fromUtf8("Serviços"), {}, &dm().QryLig);
            else
                RunAction(i == 2 ? "ExportTable" : i == 3 ? "FiltrarTable" : "EmitCobr");
        });
}

void CompReports::MenuRelatBarOPCExecute() {
    OcultaOpcoes(QStringLiteral("PrintListBarOPC"),
                 {{2, "ExportTable"}, {3, "FiltrarTable"}, {4, "EmitCobr"}});
    const int fiscal = OfereceFiscal(QStringLiteral("PrintListBarOPC"));
    listaDaEstadia(
        *this, "PrintListBarOPC",
        [this](int shown) { return LinhaEscolhida(QStringLiteral("PrintListBarOPC"), shown); },
        [] { return rel().NotBarSQL(); }, dm().QryBar, "DesigBar",
        [this, fiscal](int i) {
            if (i == fiscal)
                qv::gridexport::ExportarFiscSystem(QString::fromUtf8("Produtos"), {}, &dm().QryBar);
            else
                RunAction(i == 2 ? "ExportTable" : i == 3 ? "FiltrarTable" : "EmitCobr");
        });
}

// ---------------------------------------------------------------- reservations

void CompReports::MenuRelatResOPCExecute() {
    if (!portao("relatriodeReservas1", "Listagem de Reservas", "Relatórios/Reservas")) return;
    CompUi& u = ui();
    const QString key = QStringLiteral("PrintListResOPC");
    OcultaOpcoes(key, {{6, "EmailHospedesSelecionados"}, {7, "AbreControleCobrancas"}});
    if (!u.GroupBoxDialog({.key = key, .slot = 1, .initialIndex = 0})) return;
    const int i = u.GBDItem1 = LinhaEscolhida(key, u.GBDItem1);
    if (i <= 3) {
        if (!opcao("PrintListResAtivoOPC", 2)) return;
        if (!u.SelecionaIntervaloDatas()) return;
        const char* estados[] = {"AND Ativa = 1 ", "AND Ativa = 1 AND Usada = 1 ", "AND Ativa = 0 ",
                                 "AND Ativa = 0 AND Usada = 1 ", ""};
        const int e = std::clamp(u.GBDItem2, 0, 4);
        const QString f = iso(u.DataFirst), l = iso(u.DataLast);
        DMReports& r = rel();
        // Reservations whose entry or exit lies in the period, both ends included.
        r.AbreRelatorio(
            r.RelRes,
            QStringLiteral(
                "SELECT * FROM RESERVAS, APARTAMENTO, CATEGORIA, HOSPEDE, PACOTES WHERE "
                "((RES_DATASAIDA BETWEEN ? AND ?) OR (RES_DATAENTRADA BETWEEN ? AND ?)) ") +
                QLatin1String(estados[e]) +
                QStringLiteral("AND HOS_CODHOSPEDE = RES_CODHOSPEDE AND APA_CODAPARTAMENTO = "
                               "RES_CODAPARTAMENTO AND CAT_CODCATEGORIA = APA_CODCATEGORIA AND "
                               "PCT_CODPACOTE = RES_CODPACOTE ORDER BY ") +
                (i % 2 == 0 ? QStringLiteral("RES_CODRESERVA") : QStringLiteral("RES_DATAENTRADA")),
            {f, l, f, l});
        if (vazio(r.RelRes)) {
            u.MsgNotRelat();
            return;
        }
        textos("RBListRes",
               {{QStringLiteral("RBPeriodRes"), lang("Período de.: ") + dataCurta(u.DataFirst) +
                                                    lang(" a ") + dataCurta(u.DataLast)}});
        ImprimeLista(QStringLiteral("DesigRes"), i >= 2);
    } else if (i == 4 || i == 5) {
        FichResExecute(i);
    } else if (i == 6) {
        RunAction("EmailHospedesSelecionados");
    } else if (i == 7) {
        RunAction("AbreControleCobrancas");
    }
}

void CompReports::FichResExecute(int modo) {
    DMData& d = dm();
    // The card is of the reservation current in the reservations window.
    if (qv::part<CompRecords>().GetActiveDataSet() != &d.QryRes || vazio(d.QryRes)) {
        if (MessageDlgTraduz(lang("É necessário selecionar um registro de reserva de hospedagem "
                                  "para imprimir a ficha individual. Deseja exibir a listagem de "
                                  "reservas para posterior seleção?"),
                             mtConfirmation, mbYesNo) == mrYes)
            RunAction("Reservas");
        return;
    }
    DMReports& r = rel();
    r.AbreRelatorio(r.RelRes,
                    QStringLiteral("SELECT * FROM RESERVAS, APARTAMENTO, CATEGORIA, PACOTES, "
                                   "HOSPEDE WHERE RES_CODRESERVA = ? AND PCT_CODPACOTE = "
                                   "RES_CODPACOTE AND RES_CODHOSPEDE = HOS_CODHOSPEDE AND "
                                   "RES_CODAPARTAMENTO = APA_CODAPARTAMENTO AND APA_CODCATEGORIA = "
                                   "CAT_CODCATEGORIA ORDER BY HOS_HOSPEDE"),
                    {d.QryRes.field(QStringLiteral("RES_CODRESERVA")).asString()});
    if (vazio(r.RelRes)) {
        ui().MsgNotRelat();
        return;
    }
    // Mode 4 prints the card, any other mode previews it.
    LoadDoc(QStringLiteral("DesigFichRes"), modo != 4);
}

void CompReports::ppDetailBand13BeforePrint(qv::report::BandContext& ctx) {
    const QString p = QStringLiteral("DBRes");
    // Adults and children are added as integers; a null count counts as 0.
    ctx.setText(QStringLiteral("LBListResPessoas"),
                QString::number(ctx.value(p, QStringLiteral("RES_QTDADULTOS")).toLongLong() +
                                ctx.value(p, QStringLiteral("RES_QTDCRIANCAS")).toLongLong()));
}

// ---------------------------------------------------------------- receipt and booklet

void CompReports::ppDetailBand79BeforePrint(qv::report::BandContext& ctx) {
    // The hotel record, read afresh for this print.
    qv::db::Query& empresa = rel().RelEmpresa;
    if (!empresa.active()) empresa.open();
    const auto e = [&](const char* f) {
        return ctx.value(QStringLiteral("DBEmpresa"), QLatin1String(f)).toString();
    };
    ctx.setText(QStringLiteral("MPagtoRecibEmpDados"),
                e("EMP_ENDERECO") + QStringLiteral(" - ") + e("EMP_BAIRRO") +
                    QStringLiteral(" - ") + e("EMP_CIDADE") + QStringLiteral(" - ") +
                    e("EMP_ESTADO") + QLatin1Char('\n') + lang("CNPJ: ") + e("EMP_CGC") +
                    QLatin1Char('\n') + lang("Telefone: ") + e("EMP_TELEFONE"));
    ctx.setText(QStringLiteral("LPagtoRecibMatric"),
                lang("CÓDIGO DO CLIENTE: ") +
                    ctx.value(QStringLiteral("DBPagto"), QStringLiteral("CodCli")).toString());
    ctx.setText(QStringLiteral("MPagtoRecib"),
                lang("INSTRUÇÕES: O pagamento deverá ser feito na sede da empresa.") +
                    QLatin1Char('\n') +
                    lang("Para pagamentos após o vencimento, o cliente além de perder o desconto") +
                    QLatin1Char('\n') + lang("(caso tenha), o valor será acrescido de multa."));
    // What the row received above what it owes (its value with the bank's figures): to refund.
    const auto cents = [&](const char* f) {
        return qv::money::cents(ctx.value(QStringLiteral("DBPagto"), QLatin1String(f)));
    };
    // For example, paid 120.00 against 100.00 charged, plus 5.00 in interest and fines, less 3.00
    // discount and 2.00 rebate, owes 100.00, so 20.00 is shown as the amount to refund.
    const long long devolver = cents("ValorPago") - (cents("ValorCobr") + cents("ValorMJ") -
                                                     cents("ValorDes") - cents("ValorAbat"));
    // The line stays empty unless more was paid than owed.
    ctx.setText(QStringLiteral("LPagtoRecibDevolver"),
                devolver > 0 ? lang("A devolver") + QStringLiteral(": ") +
                                   qv::fmt::leftToRight(ui().FormataMoeda(double(devolver) / 100.0))
                             : QString());
}

void CompReports::ppDetailBand80BeforePrint(qv::report::BandContext& ctx) {
    // The first two words of the client's name, or the only one.
    static const QRegularExpression brancos(QStringLiteral("\\s+"));
    // Runs of whitespace, leading ones included, split the name with no empty parts; for example,
    // "  Ana  Maria Souza" gives "Ana Maria", and an empty name gives empty text.
    const QStringList palavras = ctx.value(QStringLiteral("DBPagto"), QStringLiteral("NomeCli"))
                                     .toString()
                                     .split(brancos, Qt::SkipEmptyParts);
    ctx.setText(QStringLiteral("LPagtoCarneCli"), palavras.mid(0, 2).join(QLatin1Char(' ')));
}
