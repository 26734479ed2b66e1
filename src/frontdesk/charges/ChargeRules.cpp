// The rules of a stay's charge lines: calls, consumption lines with their automatic stock exits,
// surcharge and discount lines, pending and advance lines; and the doors the stock side calls
// when an automatic exit changes in the stock window.
#include <QDateTime>
#include <cmath>
#include <memory>
#include <utility>

#include "data/DMData.h"
#include "data/registers/DMRegisters.h"
#include "data/registers/RegisterRules.h"
#include "finance/DMFinance.h"
#include "finance/billing/StayAdvances.h"
#include "finance/stock/ConsumptionDoors.h"
#include "finance/stock/RowAsRead.h"
#include "finance/stock/StockLedger.h"
#include "frontdesk/DMFrontDesk.h"
#include "frontdesk/DMFrontDeskPrivate.h"
#include "frontdesk/charges/ChargeLines.h"
#include "frontdesk/stays/StayLedger.h"
#include "platform/db/Connection.h"
#include "platform/db/OpenScope.h"
#include "platform/format/Format.h"
#include "platform/system/Clock.h"
#include "ui/NamedWindows.h"
#include "ui/Traduz.h"
#include "ui/Translate.h"

using qv::db::Dataset;
using qv::db::DataSetState;
using qv::db::Field;
using qv::ui::lang;
using namespace qv::frontdesk;
using qv::frontdesk::internal::dm;
using namespace qv::rules;
using qv::stock::BarEdit;

namespace {

// Every IniciaRegra, DesfazRegra, DesfazRegraAposFalha and ConfirmaRegra call in this file goes
// through the DMRegisters part returned here.
DMRegisters& regras() {
    return qv::part<DMRegisters>();
}

// Runs the named lookup window and returns what ExecuteLookup reports; SelProdEntr and
// SelFPagtoPagPend treat true, together with a non-empty dataset, as "a row was chosen".
bool chooses(const char* lookup) {
    return qv::part<qv::ui::NamedWindows>().ExecuteLookup(QLatin1String(lookup));
}

// An empty or blank text, a null number.
bool empty(const Field& f) {
    // The null test comes first, and whitespace-only text also counts as empty, so a product code
    // or payment method of "  " is treated as missing.
    return f.isNull() || f.asString().trimmed().isEmpty();
}

bool notPositive(const Field& f) {
    // Used for quantities and per-minute prices: null, zero and negatives all fail, and no
    // rounding is applied, so a quantity of 0.5 passes here.
    return f.isNull() || f.asFloat() <= 0;
}

// An amount of money not above 0 at the cent.
bool notPositiveAmount(const Field& f) {
    // The test is on the cent value from moneyCents, so an amount above zero whose cent value is 0
    // still counts as not positive.
    return f.isNull() || moneyCents(f.asFloat()) <= 0;
}

// Rounded to the nearest whole number, ties to even.
double whole(double v) {
    // std::nearbyint follows the current rounding mode. Under the default mode, 0.4 and 0.5 both
    // give 0 and 1.5 gives 2, so DsTBLigUpdateData refuses 0.5 minutes but accepts 0.6.
    return std::nearbyint(v);
}

// Column names of the consumption table, shared by the consumption handlers, exitOf, nextNumber
// and the bindings below.
const QString kBarControle = QStringLiteral("BAR_CONTROLE");
const QString kBarProduto = QStringLiteral("BAR_CODPRODUTO");
const QString kBarQuantidade = QStringLiteral("BAR_QUANTIDADE");
const QString kBarUnitario = QStringLiteral("BAR_VALORUNITARIO");
const QString kBarTotal = QStringLiteral("BAR_VALORTOTAL");
const QString kBarEntrada = QStringLiteral("BAR_CODENTRADA");

// The exit of the current line as it stands.
qv::stock::ConsumptionExit exitOf(const Dataset& b) {
    // Built from the fields' current values, not their old ones, so after a product change the
    // exit carries the new product. The order is control number, product, date and quantity.
    return {b.field(kBarControle).asLargeInt(), b.field(kBarProduto).asString(),
            b.field(QStringLiteral("BAR_DATA")).asDate(), b.field(kBarQuantidade).asFloat()};
}

// The sale price of a product of the short list; none when the product is unknown.
std::optional<double> salePrice(const QString& product) {
    // The COALESCE makes a known product with a null price give 0.0. Only an invalid or null
    // result, meaning no such row, gives nullopt, so callers can tell "no price" from "unknown
    // product".
    const QVariant v = firstValue(
        QStringLiteral("SELECT COALESCE(PRO_PRECOVENDA, 0) FROM PRODUTO WHERE PRO_CODPRODUTO = ?"),
        {product});
    if (!v.isValid() || v.isNull()) return std::nullopt;
    return v.toDouble();
}

// A stay saved (not a provisional key of a record being typed).
bool savedStay(const QString& stay) {
    // A key starting with '~' is provisional. checkStayLimit, checkDeleteLimit, checkStayAsRead
    // and storeLineTotals skip the ledger for such stays, and for an empty one.
    return !stay.isEmpty() && !stay.startsWith(QLatin1Char('~'));
}

// A line's amount as it is stored and printed: at the cent.
double atCent(double amount) {
    // The integer cents from moneyCents are divided by 100. For example, if moneyCents gives 1235
    // for 12.345, the stored amount is 12.35.
    return double(moneyCents(amount)) / 100;
}

// The total of a line from its two factors, at the cent; empty while it is beyond the limit of
// an amount (the save then refuses the line, naming the field typed).
void setLineTotal(Field& total, double product) {
    // The finiteness test comes first, so an overflowing product such as infinity or NaN clears
    // the total instead of being rounded. The absolute value makes a negative amount beyond the
    // limit fail too.
    if (std::isfinite(product) && std::abs(atCent(product)) <= qv::db::kMoneyLimit)
        total.setAsFloat(atCent(product));
    else
        total.clear();
}

qv::frontdesk::Instant nowInstant() {
    // The clock is read once, so the Julian day and the milliseconds since midnight come from the
    // same instant and cannot straddle midnight.
    const QDateTime now = qv::sys::Clock::now();
    return {now.date().toJulianDay(), now.time().msecsSinceStartOfDay()};
}

// The field a clerk typed, as the lines' windows label it.
QString typedLabel(const QString& column) {
    // The labels match the display labels set in BindChargeRules. Any other column, such as the
    // VALOR of surcharge or pending lines, falls back to "Valor".
    if (column == QLatin1String("BAR_QUANTIDADE")) return QStringLiteral("Quantidade Vendida");
    if (column == QLatin1String("BAR_VALORUNITARIO")) return QStringLiteral("Valor Unitário");
    if (column == QLatin1String("LIG_MINFALADO")) return QStringLiteral("Minutos Gastos");
    if (column == QLatin1String("LIG_MINVALOR")) return QStringLiteral("Valor por Minuto");
    return QStringLiteral("Valor");
}

}  // namespace

// Takes the next code through the given connection. Calls use the LIG_CONTROLE/LIGACAO counter;
// every other kind, consumption included, uses the BAR counter.
qint64 qv::frontdesk::charges::nextNumber(qv::db::Connection& c, LineKind kind) {
    return kind == LineKind::Ligacoes
               ? DMData::takeCode(c, QStringLiteral("LIG_CONTROLE"), QStringLiteral("LIGACAO"))
                     .toLongLong()
               : DMData::takeCode(c, kBarControle, QStringLiteral("BAR")).toLongLong();
}

// For an existing line whose product differs from the one recorded in before, the old exit is
// deleted and a new one is written instead of updated. A line moved from product A to B therefore
// ends with one exit, for B. New lines are always written.
void qv::frontdesk::charges::exitFollowsLine(qv::db::Connection& c,
                                             const qv::stock::ConsumptionExit& line,
                                             const BarEdit& before, bool inserted) {
    if (!inserted && line.barProduto != before.product()) {
        qv::stock::deleteExit(c, line.barControle);
        inserted = true;
    }
    if (inserted)
        qv::stock::writeExit(c, line);
    else
        qv::stock::updateExit(c, line);
}

// The stock side's doors, installed while the front desk exists.
class ChargeDoors : public qv::finance::ConsumptionLink,
                    public qv::finance::StayBarTotal,
                    public qv::billing::StayAdvances {
public:
    // Each door forwards to DeskCharges. The object is owned by Charges::doors, which goes when
    // the destructor deletes m_charges.
    explicit ChargeDoors(DeskCharges& desk) : m_desk(desk) {}
    void OperBar(qint64 barControle, double quantidade, bool excluir) override {
        m_desk.OperBar(barControle, quantidade, excluir);
    }
    void StoreBarTotal(const QString& stay) override { m_desk.StoreBarTotal(stay); }
    void StoreAdvanceTotals(const QString& stay) override { m_desk.StoreAdvanceTotals(stay); }
    void StoreReservationTotals(const QString& reservation) override {
        m_desk.StoreReservationTotals(reservation);
    }

private:
    DeskCharges& m_desk;
};

// State carried between a dataset's before and after events, and between a delete's two halves.
struct DeskCharges::Charges {
    // Which list the pending-items window shows: true for advances, false for pending items,
    // nullopt when neither is set. It sets the default of PAGO and picks the transfer messages in
    // TBPagPendBeforePost.
    std::optional<bool> advances;
    // The factor of a consumption line or a call the clerk typed last (its column).
    QString barTyped, callTyped;
    // Set at the end of TBBarBeforePost, so only once every check has passed. It is read by
    // TBBarAfterPost and reset there, on an afterPost failure and in onPostError.
    bool inserting = false;  // the line being posted is new
    // Recorded by each beforeDelete and taken, then cleared, by deletedLineTotals in afterDelete.
    // That way afterDelete works from the stay captured before the delete.
    QString deletedStay;     // the stay of the line being deleted
    std::unique_ptr<ChargeDoors> doors;
};

// Deleting m_charges also destroys the ChargeDoors it owns through the unique_ptr.
DeskCharges::~DeskCharges() {
    delete m_charges;
}

DMFrontDesk& DeskCharges::desk() {
    return static_cast<DMFrontDesk&>(*this);
}

const DMFrontDesk& DeskCharges::desk() const {
    return static_cast<const DMFrontDesk&>(*this);
}

BarEdit& DeskCharges::barEdit() {
    return qv::part<DMFinance>().barEdit();
}

// During an import no stay is imposed, so the line keeps the code it carries. In the closing
// context the stay is the closing window's current code, and in the entry context the entry link
// code. With either stay window active and no context, the result is empty; otherwise it is the
// board room's stay. Callers overwrite the line's stay only when the result is non-empty.
QString DeskCharges::chargeStay() const {
    if (dm().Importando) return {};
    const QString ctx = desk().RetornaTipoCheck();
    if (ctx == QLatin1String("fechamento"))
        return dm().TBFechEntr.field(QStringLiteral("ENT_CODENTRADA")).asString();
    if (ctx == QLatin1String("entrada")) return desk().linkCode(StayTwin::Entrada);
    if (dm().TBEntr.active() || dm().TBFechEntr.active()) return {};
    const auto room = desk().boardRoom();
    return room ? room->stay : QString();
}

// Open maps to an empty message, and checkStayAsRead treats an empty message as "nothing to
// refuse".
QString DeskCharges::stayChangedMessage(ledger::StayState now) {
    switch (now) {
        case ledger::StayState::Closed:
            return lang(QStringLiteral("Esta hospedagem foi encerrada em outra estação."));
        case ledger::StayState::Gone:
            return lang(QStringLiteral("Esta hospedagem foi cancelada em outra estação."));
        case ledger::StayState::Elsewhere:
            return lang(QStringLiteral("Esta hospedagem mudou de apartamento em outra estação."));
        case ledger::StayState::Open:
            break;
    }
    return {};
}

// %1 is the translated label of the field typed, %2 the money limit formatted with thousands
// grouping and two decimals.
QString DeskCharges::beyondLimitMessage(const QString& label) {
    return lang(QStringLiteral(
                    "O valor do campo \"%1\" levaria os totais desta hospedagem além do limite "
                    "de %2."))
        .arg(lang(label), qv::fmt::formatFloat(QStringLiteral("#,##0.00"), qv::db::kMoneyLimit));
}

// A line is refused in two cases. Its own amount may be non-finite or beyond the limit at the
// cent, which is checked even for unsaved stays. Or its saved stay's figures would exceed the
// limit with this line. When ds is null, as from OperBar, no rule is undone; the message and the
// abort still happen.
void DeskCharges::checkStayLimit(Dataset* ds, const QString& stay, const ledger::LineDraft& line,
                                 const QString& label) {
    const bool lineFits =
        std::isfinite(line.amount) && std::abs(atCent(line.amount)) <= qv::db::kMoneyLimit;
    if (lineFits &&
        (!savedStay(stay) || !ledger::figureBeyondLimit(connection(), stay, nowInstant(), line)))
        return;
    if (ds) regras().DesfazRegra(*ds);
    notify(beyondLimitMessage(label));
    qv::db::abort();
}

// For example, kind "Consumo", description "Água" and amount 12.5 give Consumo "Água" followed by
// the amount in parentheses, as formatFloat renders it. A blank description drops the quoted part.
QString DeskCharges::deletedLine(const QString& kind, const QString& description, double amount) {
    QString out = lang(kind);
    if (!description.trimmed().isEmpty())
        out += QStringLiteral(" \"") + description + QLatin1Char('"');
    return out + QStringLiteral(" (") + qv::fmt::formatFloat(QStringLiteral("#,##0.00"), amount) +
           QLatin1Char(')');
}

// Unlike checkStayLimit there is no test of the line's own amount, since the drafts passed here
// carry 0. Only a saved stay whose figures would pass the limit without the line is refused.
void DeskCharges::checkDeleteLimit(Dataset* ds, const QString& stay, const ledger::LineDraft& line,
                                   const QString& what) {
    if (!savedStay(stay) || !ledger::figureBeyondLimit(connection(), stay, nowInstant(), line))
        return;
    if (ds) regras().DesfazRegra(*ds);
    notify(lang(QStringLiteral(
                    "A exclusão de %1 levaria os totais desta hospedagem além do limite de %2."))
               .arg(what, qv::fmt::formatFloat(QStringLiteral("#,##0.00"), qv::db::kMoneyLimit)));
    qv::db::abort();
}

// Old values are used throughout, so the stay is taken as it was read, not as it is being typed.
// In the closing window it counts as open while the stored departure time is null. A new entry
// record, any other named context, or a board room without a stay gives nullopt.
std::optional<DeskCharges::StayAsRead> DeskCharges::stayAsRead() const {
    const QString ctx = desk().RetornaTipoCheck();
    const auto old = [](const Dataset& ds, const char* column) {
        return ds.field(QLatin1String(column)).oldValue();
    };
    if (ctx == QLatin1String("fechamento")) {
        const Dataset& f = dm().TBFechEntr;
        if (f.isEmpty()) return std::nullopt;
        return StayAsRead{old(f, "ENT_CODENTRADA").toString(), old(f, "ENT_HORASAIDA").isNull(),
                          old(f, "ENT_CODAPARTAMENTO").toString()};
    }
    if (ctx == QLatin1String("entrada")) {
        const Dataset& e = dm().TBEntr;
        if (e.isEmpty() || e.state() == DataSetState::Insert) return std::nullopt;
        return StayAsRead{old(e, "ENT_CODENTRADA").toString(), true,
                          old(e, "ENT_CODAPARTAMENTO").toString()};
    }
    if (!ctx.isEmpty()) return std::nullopt;
    const auto room = desk().boardRoom();
    if (!room || room->stay.isEmpty()) return std::nullopt;
    return StayAsRead{room->stay, true, room->room};
}

// When the line's stay is the window's open stay, any state other than Open is refused with its
// message. Otherwise only a cancelled stay is refused, plus a closed one during an import of a row
// not in Browse. For example, a line of a closed stay edited from the closing window is accepted
// unless the stay is gone.
void DeskCharges::checkStayAsRead(Dataset& ds, const QString& stay) {
    if (!savedStay(stay)) return;
    const std::optional<StayAsRead> read = stayAsRead();
    // A line of another stay than the window's: only that it still exists open or closed.
    const bool same = read && read->stay == stay;
    const ledger::StayState now =
        ledger::stayState(connection(), stay, same && read->open ? read->room : QString());
    QString message;
    if (same && read->open)
        message = stayChangedMessage(now);
    else if (now == ledger::StayState::Gone)
        message = stayChangedMessage(now);
    else if (now == ledger::StayState::Closed && dm().Importando &&
             ds.state() != DataSetState::Browse)
        // An import never changes the bill of a guest who has left: the row is refused, named.
        message = lang(QStringLiteral("A hospedagem %1 já foi encerrada: uma importação não lança"
                                      " valores nela. O registro não foi importado."))
                      .arg(stay);
    if (message.isEmpty()) return;
    regras().DesfazRegra(ds);
    notify(message);
    qv::db::abort();
}

void DeskCharges::lineAsRead(Dataset& ds, const char* table, const char* key) {
    try {
        // Any exception from requireRowAsRead first undoes the rule on ds, then propagates
        // unchanged to the caller.
        qv::finance::requireRowAsRead(connection(), ds, QLatin1String(table), QLatin1String(key));
    } catch (...) {
        regras().DesfazRegra(ds);
        throw;
    }
}

void DeskCharges::storeLineTotals(const QString& stay, const Dataset& lines) {
    if (!savedStay(stay)) return;
    const DMData& m = dm();
    // Dataset identity picks which kinds of lines are recomputed; any other dataset recomputes all
    // kinds.
    const unsigned kinds = &lines == &m.TBBar        ? ledger::kBarLines
                           : &lines == &m.TBLig      ? ledger::kCallLines
                           : &lines == &m.TBAcreDesc ? ledger::kAcreDescLines
                           : &lines == &m.TBPagPend  ? ledger::kPagPendLines
                                                     : ledger::kAllLines;
    const auto out = ledger::storeStayTotals(connection(), stay, nowInstant(), kinds);
    // Nothing to push when no totals were stored or none changed.
    if (!out || out->changed.isEmpty()) return;
    // This workstation's own windows on the stay take what was stored.
    for (const StayTwin twin : {StayTwin::Entrada, StayTwin::Fechamento}) {
        Dataset& ds = desk().dataset(twin);
        if (!ds.active() || ds.isEmpty() || ds.state() == DataSetState::Insert ||
            ds.field(QStringLiteral("ENT_CODENTRADA")).oldValue().toString() != stay)
            continue;
        // The column layout follows the row's stored departure time: null means the entry layout,
        // otherwise the closing one. This can differ from the window's own twin.
        const StayTwin stored = ds.field(QStringLiteral("ENT_HORASAIDA")).oldValue().isNull()
                                    ? StayTwin::Entrada
                                    : StayTwin::Fechamento;
        const bool editing = ds.isEditing();
        {
            // The Quiet guard is scoped to the adoption loop, so it has ended before
            // recomputeTotals runs.
            const internal::Quiet quiet(desk().d(), twin);
            for (const StayField f : out->changed)
                ds.adoptStored(stayColumn(stored, f), out->record.variant(f));
        }
        // Only a window being edited recomputes its totals from the adopted values.
        if (editing) desk().recomputeTotals(twin);
    }
}

void DeskCharges::deletedLineTotals(Dataset& ds) {
    // std::exchange clears deletedStay, so a later call without a beforeDelete sees an empty stay,
    // which savedStay skips.
    const QString stay = std::exchange(m_charges->deletedStay, QString());
    try {
        storeLineTotals(stay, ds);
    } catch (...) {
        regras().DesfazRegra(ds);
        // A refresh failure is swallowed so that the original exception is the one rethrown.
        try {
            ds.refresh();
        } catch (...) {
        }
        throw;
    }
}

// ------------------------------------------------------------------------------------------
// calls

void DeskCharges::callAudit(const QString& stay, bool deleted) {
    // No audit line is written unless CtrlUserActive is set.
    if (!dm().CtrlUserActive) return;
    auditLine(lang(deleted ? QStringLiteral("Exclusão efetuada no cadastro de \"Ligações "
                                            "Telefônicas\" no código de entrada: ")
                           : QStringLiteral("Gravações foram efetuadas no cadastro de "
                                            "\"Ligações Telefônicas\" no código de entrada: ")) +
              stay + byUser(true));
}

void DeskCharges::TBLigNewRecord() {
    Dataset& l = dm().TBLig;
    // One clock read feeds both the date and the time of the call.
    const QDateTime now = qv::sys::Clock::now();
    l.field(QStringLiteral("LIG_DATALIGACAO")).setAsDate(now.date());
    l.field(QStringLiteral("LIG_HORALIGACAO")).setAsTime(now.time());
}

void DeskCharges::TBLigLIG_MINFALADOChange() {
    Dataset& l = dm().TBLig;
    const Field& minutos = l.field(QStringLiteral("LIG_MINFALADO"));
    const Field& valor = l.field(QStringLiteral("LIG_MINVALOR"));
    // Null factors count as 0 while typing, so 12 minutes with no price yet shows 0.00, and 12 ×
    // 0.35 shows 4.20.
    setLineTotal(
        l.field(QStringLiteral("LIG_TOTAL")),
        (valor.isNull() ? 0.0 : valor.asFloat()) * (minutos.isNull() ? 0.0 : minutos.asFloat()));
}

// The first value refused is told and emptied, and the save stops there: one message per
// failed save (the required-field error of the emptied field would be a second).
void DeskCharges::DsTBLigUpdateData() {
    Dataset& l = dm().TBLig;
    if (!l.isEditing()) return;
    Field& minutos = l.field(QStringLiteral("LIG_MINFALADO"));
    // Minutes are rounded before the test, so 0.4 is refused. Once the minutes are refused, the
    // abort ends this save and the price is not checked in the same attempt.
    if (minutos.isNull() || whole(minutos.asFloat()) <= 0) {
        notify(
            lang(QStringLiteral("O número de minutos gastos não pode ser menor ou igual a zero!")));
        minutos.clear();
        qv::db::abort();
    }
    Field& valor = l.field(QStringLiteral("LIG_MINVALOR"));
    if (notPositive(valor)) {
        notify(
            lang(QStringLiteral("O valor cobrado por minuto não pode ser menor ou igual a zero!")));
        valor.clear();
        qv::db::abort();
    }
}

// DsTBLigUpdateData runs before IniciaRegra, so its refusals leave no rule to undo. Every later
// refusal calls DesfazRegra before aborting.
void DeskCharges::TBLigBeforePost() {
    Dataset& l = dm().TBLig;
    DsTBLigUpdateData();
    regras().IniciaRegra(l);
    const QString stay = chargeStay();
    // The line's own LIG_CODENTRADA is replaced only when the context names a stay.
    if (!stay.isEmpty()) l.field(QStringLiteral("LIG_CODENTRADA")).setAsString(stay);
    checkStayAsRead(l, l.field(QStringLiteral("LIG_CODENTRADA")).asString());
    lineAsRead(l, "LIGACAO", "LIG_CONTROLE");
    // A new call takes its number afresh on every try: one kept from a save that failed may
    // have been taken by another workstation since.
    Field& controle = l.field(QStringLiteral("LIG_CONTROLE"));
    // For an edited call, the stored control value is handed to the ledger as the line's key; a
    // new call passes an empty key.
    const bool inserting = controle.isNull() || l.state() == DataSetState::Insert;
    const QVariant stored = inserting ? QVariant() : controle.oldValue();
    if (inserting) controle.setAsLargeInt(charges::nextNumber(connection(), LineKind::Ligacoes));
    // The total is the minutes at their price, at the cent; the stay's figures must hold it.
    const double total = l.field(QStringLiteral("LIG_MINVALOR")).asFloat() *
                         l.field(QStringLiteral("LIG_MINFALADO")).asFloat();
    setLineTotal(l.field(QStringLiteral("LIG_TOTAL")), total);
    // The message names the factor typed last, or the minutes when none was typed since the edit
    // began.
    const QString typed =
        m_charges->callTyped.isEmpty() ? QStringLiteral("LIG_MINFALADO") : m_charges->callTyped;
    checkStayLimit(&l, l.field(QStringLiteral("LIG_CODENTRADA")).asString(),
                   {ledger::kCallLines, stored, total, false}, typedLabel(typed));
}

// ------------------------------------------------------------------------------------------
// consumption

void DeskCharges::TBBarBAR_CODPRODUTOChange() {
    Dataset& b = dm().TBBar;
    // Setting the unit price fires barFactor, which would record BAR_VALORUNITARIO as typed;
    // saving and restoring barTyped keeps the clerk's own last factor.
    const QString product = b.field(kBarProduto).asString();
    // The product's price is not a value the clerk typed.
    const QString typed = m_charges->barTyped;
    // An unknown product leaves the unit price as it was.
    if (const auto price = salePrice(product)) b.field(kBarUnitario).setAsFloat(*price);
    m_charges->barTyped = typed;
}

void DeskCharges::TBBarBAR_QUANTIDADEChange() {
    Dataset& b = dm().TBBar;
    // Without a product no total is computed while typing.
    if (empty(b.field(kBarProduto))) return;
    const Field& q = b.field(kBarQuantidade);
    const Field& u = b.field(kBarUnitario);
    // The forecast follows through the calculated fields.
    setLineTotal(b.field(kBarTotal),
                 (u.isNull() ? 0.0 : u.asFloat()) * (q.isNull() ? 0.0 : q.asFloat()));
}

// PrevEstoq is filled only while editing a line with a product whose stock row exists. A new line
// uses a fresh BarEdit rather than the one begun in TBBarBeforeEdit.
void DeskCharges::TBBarCalcFields(Dataset& ds) {
    if (!ds.isEditing()) return;
    const QString product = ds.field(kBarProduto).asString();
    if (product.isEmpty()) return;
    const QVariant stock = firstValue(
        QStringLiteral("SELECT PRO_ESTOQATUAL FROM PRODUTO WHERE PRO_CODPRODUTO = ?"), {product});
    if (!stock.isValid()) return;
    const Field& q = ds.field(kBarQuantidade);
    const BarEdit now = ds.state() == DataSetState::Insert ? BarEdit() : barEdit();
    ds.field(QStringLiteral("PrevEstoq"))
        .setAsFloat(now.forecast(product, stock.toDouble(), q.isNull() ? 0.0 : q.asFloat()));
}

void DeskCharges::DsTBBarUpdateData() {
    Dataset& b = dm().TBBar;
    const QString product = b.field(kBarProduto).asString();
    // A product that exists in PRODUTO passes. Otherwise the clerk is told and offered the product
    // lookup, and the save aborts only when nothing is chosen; a chosen product lets the save go
    // on with it.
    if (!product.isEmpty() &&
        countRows(QStringLiteral("SELECT 1 FROM PRODUTO WHERE PRO_CODPRODUTO = ?"), {product}) > 0)
        return;
    notify(lang(QStringLiteral("Por favor, selecione um produto.")));
    if (!SelProdEntr()) qv::db::abort();
}

bool DeskCharges::SelProdEntr() {
    Dataset& b = dm().TBBar;
    Dataset& produtos = dm().TBProd;
    // TBProd is held through OpenScope, in Restore mode, for the duration of the lookup.
    qv::db::OpenScope scope({&produtos}, qv::db::OpenScope::Mode::Restore);
    if (chooses("BuscProd") && !produtos.isEmpty()) {
        // The line is put in edit before the product is set, so a choice made while browsing still
        // lands in an edit.
        if (!b.isEditing()) b.edit();
        b.field(kBarProduto)
            .setAsString(produtos.field(QStringLiteral("PRO_CODPRODUTO")).asString());
        return true;
    }
    // With no choice, the line's pending edit is cancelled.
    if (b.isEditing()) b.cancel();
    return false;
}

void DeskCharges::TBBarBeforeEdit() {
    // If the stock side already drives this edit, its BarEdit is left alone. Otherwise the product
    // and quantity are recorded before any change, which exitFollowsLine later compares with the
    // saved line.
    Dataset& b = dm().TBBar;
    m_charges->barTyped.clear();
    if (barEdit().fromStock()) return;
    barEdit().begin(BarEdit::Side::Line, b.field(kBarProduto).asString(),
                    b.field(kBarQuantidade).asFloat());
}

void DeskCharges::TBBarBeforeCancel() {
    // A BarEdit is cleared only by the side that began it.
    if (!barEdit().fromStock()) barEdit().clear();
}

// Defaults come before the rule begins. An empty date becomes today, a quantity not above 0
// becomes 1, and a price not above 0 at the cent becomes the sale price (0 if the product is
// unknown). For example, an empty quantity at a price of 3.50 saves a total of 3.50.
void DeskCharges::TBBarBeforePost() {
    Dataset& b = dm().TBBar;
    DsTBBarUpdateData();
    Field& data = b.field(QStringLiteral("BAR_DATA"));
    if (data.isNull()) data.setAsDate(qv::sys::Clock::today());
    Field& quantidade = b.field(kBarQuantidade);
    if (notPositive(quantidade)) quantidade.setAsFloat(1);
    Field& unitario = b.field(kBarUnitario);
    if (notPositiveAmount(unitario))
        unitario.setAsFloat(salePrice(b.field(kBarProduto).asString()).value_or(0.0));
    // The line's total is its quantity at its price, at the cent.
    const double total = unitario.asFloat() * quantidade.asFloat();
    setLineTotal(b.field(kBarTotal), total);

    // The checks that can refuse the line follow IniciaRegra, so each refusal undoes it.
    regras().IniciaRegra(b);
    const QString stay = chargeStay();
    if (!stay.isEmpty()) b.field(kBarEntrada).setAsString(stay);
    checkStayAsRead(b, b.field(kBarEntrada).asString());
    lineAsRead(b, "BAR", "BAR_CONTROLE");
    // A new line takes its number afresh on every try (see the calls).
    Field& controle = b.field(kBarControle);
    const bool inserting = controle.isNull() || b.state() == DataSetState::Insert;
    const QVariant stored = inserting ? QVariant() : controle.oldValue();
    // As with calls, a new line takes a fresh control number on every attempt.
    if (inserting) controle.setAsLargeInt(charges::nextNumber(connection(), LineKind::Consumo));
    checkStayLimit(
        &b, b.field(kBarEntrada).asString(), {ledger::kBarLines, stored, total, false},
        typedLabel(m_charges->barTyped.isEmpty() ? kBarQuantidade : m_charges->barTyped));
    // Reached only when no check aborted, so TBBarAfterPost sees the insert flag of a line that
    // actually passed.
    m_charges->inserting = b.state() == DataSetState::Insert;
}

// After the line is written, inside its transaction: its exit, the stay's totals, the audit line.
void DeskCharges::TBBarAfterPost() {
    BarEdit& edit = barEdit();
    // When the stock side drives the edit, it moves the exit itself; otherwise the exit follows
    // the line and the recorded edit is cleared.
    if (!edit.fromStock()) {
        charges::exitFollowsLine(connection(), exitOf(dm().TBBar), edit, m_charges->inserting);
        edit.clear();
    }
    m_charges->inserting = false;
    // The totals and audit use the stay as saved on the line.
    const QString stay = dm().TBBar.field(kBarEntrada).asString();
    storeLineTotals(stay, dm().TBBar);
    if (dm().CtrlUserActive)
        auditLine(
            lang(QStringLiteral(
                "Gravações foram efetuadas no cadastro de \"Consumo\" no código de entrada: ")) +
            stay + byUser(true));
}

void DeskCharges::TBBarBeforeDelete() {
    // The checks run first; the stay is recorded, the exit deleted and the audit written only when
    // none refused.
    Dataset& b = dm().TBBar;
    regras().IniciaRegra(b);
    checkStayAsRead(b, b.field(kBarEntrada).asString());
    checkDeleteLimit(
        &b, b.field(kBarEntrada).asString(),
        {ledger::kBarLines, b.field(kBarControle).value(), 0, false, true},
        deletedLine(QStringLiteral("Consumo"), b.field(QStringLiteral("Produto")).asString(),
                    b.field(QStringLiteral("BAR_VALORTOTAL")).asFloat()));
    m_charges->deletedStay = b.field(kBarEntrada).asString();
    // The exit is deleted by the current line's control number unless the stock side is deleting
    // it itself.
    if (!barEdit().fromStock()) OperEstoq(ExitOp::Excluir);
    if (dm().CtrlUserActive)
        auditLine(lang(QStringLiteral(
                      "Exclusão efetuada no cadastro de \"Consumo\" no código de entrada: ")) +
                  b.field(kBarEntrada).asString() + byUser(true));
}

// Each operation acts on the exit built from the current consumption row.
void DeskCharges::OperEstoq(ExitOp operacao) {
    qv::db::Connection& c = connection();
    const qv::stock::ConsumptionExit exit = exitOf(dm().TBBar);
    switch (operacao) {
        case ExitOp::Inserir:
            qv::stock::writeExit(c, exit);
            return;
        case ExitOp::Atualizar:
            qv::stock::updateExit(c, exit);
            return;
        case ExitOp::Excluir:
            qv::stock::deleteExit(c, exit.barControle);
            return;
    }
}

// Called by the stock side through ChargeDoors. A line that no longer exists ends the call
// silently. The statement is reset right after its values are read.
void DeskCharges::OperBar(qint64 barControle, double quantidade, bool excluir) {
    qv::db::Connection& c = connection();
    qv::db::Statement st(c,
                         QStringLiteral("SELECT BAR_CODENTRADA, BAR_CODPRODUTO, BAR_QUANTIDADE,"
                                        " COALESCE(BAR_VALORUNITARIO, 0) FROM BAR"
                                        " WHERE BAR_CONTROLE = ?"),
                         qv::db::Statement::Reuse::Yes);
    st.bind(1, barControle);
    if (!st.step()) return;  // an exit whose line is gone
    // The line follows by SQL: its own rules, which would move the exit again, do not run.
    const QString stay = st.value(0).toString();
    const double unitario = st.value(3).toDouble();
    const double storedQuantity = st.value(2).toDouble();
    st.reset();
    // The total uses the stored price with the new quantity; for example, price 2.5 and quantity 3
    // give 7.5.
    const double total = unitario * quantidade;
    // The quantity typed in the stock window must keep the line and its stay within the limits
    // (a closed stay keeps its billed totals: only the line's own total counts).
    const QString openStay =
        ledger::stayState(c, stay) == ledger::StayState::Closed ? QString() : stay;
    if (!excluir)
        checkStayLimit(nullptr, openStay, {ledger::kBarLines, barControle, total, false},
                       QStringLiteral("Quantidade"));
    else
        checkDeleteLimit(
            nullptr, openStay, {ledger::kBarLines, barControle, 0, false, true},
            deletedLine(QStringLiteral("Consumo"), {}, atCent(unitario * storedQuantity)));
    // The checks above have already passed or aborted, so the row is changed only within the
    // limits.
    if (excluir)
        c.exec(QStringLiteral("DELETE FROM BAR WHERE BAR_CONTROLE = ?"), {barControle});
    else
        c.exec(QStringLiteral("UPDATE BAR SET BAR_QUANTIDADE = ?, BAR_VALORTOTAL = ?"
                              " WHERE BAR_CONTROLE = ?"),
               {quantidade, atCent(total), barControle});
    if (dm().CtrlUserActive)
        auditLine(lang(excluir ? QStringLiteral("Exclusão efetuada no cadastro de "
                                                "\"Consumo\" no código de entrada: ")
                               : QStringLiteral("Gravações foram efetuadas no cadastro de "
                                                "\"Consumo\" no código de entrada: ")) +
                  stay + byUser(true));
    // StoreBarTotal itself skips a closed stay.
    StoreBarTotal(stay);
    // A lines window open meanwhile shows the line as it is now.
    Dataset& b = dm().TBBar;
    // A window in edit is left as it is; only a browsing one is refreshed.
    if (b.active() && !b.isEditing()) b.refresh();
}

void DeskCharges::StoreBarTotal(const QString& stay) {
    // From the stock side a closed stay keeps its billed totals.
    if (ledger::stayState(connection(), stay) == ledger::StayState::Closed) return;
    storeLineTotals(stay, dm().TBBar);
    Dataset& e = dm().TBEntr;
    if (e.active() && !e.isEditing()) e.refresh();
}

void DeskCharges::StoreAdvanceTotals(const QString& stay) {
    // A billing delete leaves a closed stay's lines as billed.
    if (ledger::stayState(connection(), stay) == ledger::StayState::Closed) return;
    storeLineTotals(stay, dm().TBPagPend);
    Dataset& e = dm().TBEntr;
    if (e.active() && !e.isEditing()) e.refresh();
}

void DeskCharges::StoreReservationTotals(const QString& reservation) {
    // No stay-state test here: reservation totals are always stored, then a browsing reservation
    // window is refreshed.
    ledger::storeReservationTotals(connection(), reservation, nowInstant());
    Dataset& r = dm().TBRes;
    if (r.active() && !r.isEditing()) r.refresh();
}

// ------------------------------------------------------------------------------------------
// surcharges, discounts, pending items and advances

void DeskCharges::setPagPendList(std::optional<bool> advances) {
    // Read by TBPagPendNewRecord and TBPagPendBeforePost.
    m_charges->advances = advances;
}

std::optional<bool> DeskCharges::pagPendList() const {
    return m_charges->advances;
}

void DeskCharges::lineOwner(Dataset& ds) {
    // Without a context twin, or with an empty code, the line keeps its owner. A reservation
    // context writes CODRESERVA and every other twin writes CODENTRADA, the closing twin taking
    // the closing window's current code.
    const auto twin = desk().twinOfContext();
    if (!twin) return;
    const QString code = *twin == StayTwin::Fechamento
                             ? dm().TBFechEntr.field(QStringLiteral("ENT_CODENTRADA")).asString()
                             : desk().linkCode(*twin);
    if (code.isEmpty()) return;
    ds.field(*twin == StayTwin::Reserva ? QStringLiteral("CODRESERVA")
                                        : QStringLiteral("CODENTRADA"))
        .setAsString(code);
}

void DeskCharges::lineAudit(Dataset& ds, bool deleted) {
    // With no context, the context word comes from the line itself: "entrada" when it has an entry
    // code, otherwise "reserva".
    if (!dm().CtrlUserActive) return;
    const QString entrada = ds.field(QStringLiteral("CODENTRADA")).asString();
    QString ctx = desk().RetornaTipoCheck();
    if (ctx.isEmpty())
        ctx = entrada.isEmpty() ? QStringLiteral("reserva") : QStringLiteral("entrada");
    // Dataset identity picks the register name; any dataset other than TBAcreDesc is named as
    // pending items.
    const QString name = &ds == &dm().TBAcreDesc ? QStringLiteral("Acréscimos e Descontos")
                                                 : QStringLiteral("Pagamentos e Pendências");
    const QString first = (deleted ? QStringLiteral("Exclusão efetuada no cadastro de ")
                                   : QStringLiteral("Gravações foram efetuadas no cadastro de ")) +
                          QLatin1Char('"') + name + QLatin1Char('"') +
                          QStringLiteral(" no código de ") + ctx + QStringLiteral(": ");
    // A reservation context audits CODRESERVA; every other context audits the entry code.
    const QString code = ctx == QLatin1String("reserva")
                             ? ds.field(QStringLiteral("CODRESERVA")).asString()
                             : entrada;
    auditLine(lang(first) + code + byUser(true));
}

void DeskCharges::TBAcreDescNewRecord() {
    dm().TBAcreDesc.field(QStringLiteral("DATAHORA")).setAsDateTime(qv::sys::Clock::now());
}

void DeskCharges::TBAcreDescBeforePost() {
    // The value is rounded to the cent first, then cleared when not positive, so the
    // required-field check refuses it. The limit is checked only when both value and type are
    // present. !TIPO is passed in the draft slot that pending lines fill with PAGO.
    Dataset& a = dm().TBAcreDesc;
    Field& valor = a.field(QStringLiteral("VALOR"));
    if (!valor.isNull()) valor.setAsFloat(atCent(valor.asFloat()));  // stored at the cent
    if (notPositiveAmount(valor)) valor.clear();
    regras().IniciaRegra(a);
    lineOwner(a);
    checkStayAsRead(a, a.field(QStringLiteral("CODENTRADA")).asString());
    lineAsRead(a, "ACREDESC", "CODACREDESC");
    const Field& tipo = a.field(QStringLiteral("TIPO"));
    if (!valor.isNull() && !tipo.isNull())  // otherwise the required fields stop the save
        checkStayLimit(
            &a, a.field(QStringLiteral("CODENTRADA")).asString(),
            {ledger::kAcreDescLines,
             a.state() == DataSetState::Insert ? QVariant()
                                               : a.field(QStringLiteral("CODACREDESC")).oldValue(),
             valor.asFloat(), !tipo.asBoolean()},
            typedLabel(valor.fieldName()));
}

void DeskCharges::TBPagPendNewRecord() {
    Dataset& p = dm().TBPagPend;
    p.field(QStringLiteral("DATAHORA")).setAsDateTime(qv::sys::Clock::now());
    // A new line is an advance only when the window shows the advances list; pending and unset
    // lists default to false.
    p.field(QStringLiteral("PAGO")).setAsBoolean(m_charges->advances.value_or(false));
}

void DeskCharges::DsTBPagPendUpdateData() {
    // Only a line marked paid needs a payment method that exists in ACADFPGT. A missing one
    // prompts the selection without aborting here; TBPagPendBeforePost aborts if the method is
    // still empty.
    Dataset& p = dm().TBPagPend;
    if (!p.isEditing()) return;
    const Field& pago = p.field(QStringLiteral("PAGO"));
    if (pago.isNull() || !pago.asBoolean()) return;
    const QString metodo = p.field(QStringLiteral("CODFPAGTO")).asString();
    if (!metodo.isEmpty() &&
        countRows(QStringLiteral("SELECT 1 FROM ACADFPGT WHERE CODIGO = ?"), {metodo}) > 0)
        return;
    notify(lang(QStringLiteral("Por favor, selecione uma forma de pagamento.")));
    SelFPagtoPagPend();
}

bool DeskCharges::SelFPagtoPagPend() {
    // The line is put in edit in both outcomes: a choice sets CODFPAGTO, and no choice clears it.
    Dataset& p = dm().TBPagPend;
    Dataset& metodos = dm().TBFPagto;
    qv::db::OpenScope scope({&metodos}, qv::db::OpenScope::Mode::Restore);
    const bool chosen = chooses("BuscFormPagto") && !metodos.isEmpty();
    if (!p.isEditing()) p.edit();
    Field& codigo = p.field(QStringLiteral("CODFPAGTO"));
    if (chosen)
        codigo.setAsString(metodos.field(QStringLiteral("CODIGO")).asString());
    else
        codigo.clear();
    return chosen;
}

void DeskCharges::TBPagPendBeforePost() {
    // The method is settled before the value is rounded and before the rule begins.
    Dataset& p = dm().TBPagPend;
    DsTBPagPendUpdateData();
    Field& valor = p.field(QStringLiteral("VALOR"));
    if (!valor.isNull()) valor.setAsFloat(atCent(valor.asFloat()));  // stored at the cent
    if (notPositiveAmount(valor)) valor.clear();
    const Field& pago = p.field(QStringLiteral("PAGO"));
    const bool adiantamento = !pago.isNull() && pago.asBoolean();
    // An advance is not kept without its payment method.
    if (adiantamento && empty(p.field(QStringLiteral("CODFPAGTO")))) qv::db::abort();
    const std::optional<bool> lista = m_charges->advances;
    // The clerk is told when a line leaves the list on screen: a non-advance saved from the
    // advances list, or an advance saved from the pending list. With no list set, nothing is said.
    if (lista && *lista && !adiantamento)
        notify(lang(QStringLiteral("Este registro foi transferido para listagem de pendências!")));
    else if (lista && !*lista && adiantamento)
        notify(
            lang(QStringLiteral("Este registro foi transferido para listagem de adiantamentos!")));
    regras().IniciaRegra(p);
    lineOwner(p);
    checkStayAsRead(p, p.field(QStringLiteral("CODENTRADA")).asString());
    lineAsRead(p, "PAGPEND", "CODPAGPEND");
    if (!valor.isNull())  // otherwise the required value stops the save
        checkStayLimit(
            &p, p.field(QStringLiteral("CODENTRADA")).asString(),
            {ledger::kPagPendLines,
             p.state() == DataSetState::Insert ? QVariant()
                                               : p.field(QStringLiteral("CODPAGPEND")).oldValue(),
             valor.asFloat(), adiantamento},
            typedLabel(valor.fieldName()));
}

void DeskCharges::TBPagPendCalcFields(Dataset& ds) {
    // A line with a CODCOBR shows as "Bancário", any other as "Comum".
    ds.field(QStringLiteral("Registro"))
        .setAsString(ds.field(QStringLiteral("CODCOBR")).isNull()
                         ? lang(QStringLiteral("Comum"))
                         : lang(QStringLiteral("Bancário")));
}

// ------------------------------------------------------------------------------------------
// binding

void DeskCharges::BindChargeRules() {
    // Charges is created once; the doors are created anew on each bind, replacing any earlier
    // ones.
    if (!m_charges) m_charges = new Charges;
    m_charges->doors = std::make_unique<ChargeDoors>(*this);
    DMData& m = dm();
    DMRegisters& r = regras();
    // Defines the field and sets its display label, returning the field so flags and onChange can
    // be chained.
    const auto label = [](Dataset& ds, const char* column, const char* caption) -> Field& {
        return ds.defineField(QString::fromUtf8(column))
            .setDisplayLabel(QString::fromUtf8(caption));
    };

    // calls
    Dataset& l = m.TBLig;
    label(l, "LIG_CONTROLE", "Código de Controle");
    label(l, "LIG_CODENTRADA", "Código de Entrada");
    label(l, "LIG_DATALIGACAO", "Data da Ligação");
    label(l, "LIG_HORALIGACAO", "Hora da Ligação");
    label(l, "LIG_NUMCHAMADO", "Número Chamado");
    // Records which factor the clerk typed, for the limit message, then recomputes the total.
    const auto callFactor = [this](Field& f) {
        m_charges->callTyped = f.fieldName();
        TBLigLIG_MINFALADOChange();
    };
    label(l, "LIG_MINFALADO", "Minutos Gastos").setRequired(true).onChange = callFactor;
    label(l, "LIG_MINVALOR", "Valor por Minuto").setRequired(true).setCurrency(true).onChange =
        callFactor;
    label(l, "LIG_TOTAL", "Total a Cobrar").setCurrency(true);
    l.onNewRecord = [this](Dataset&) {
        m_charges->callTyped.clear();
        TBLigNewRecord();
    };
    l.beforeEdit = [this](Dataset&) { m_charges->callTyped.clear(); };
    l.beforePost = beforeRule(r, [this](Dataset&) { TBLigBeforePost(); });
    // Cancelling a call undoes its rule.
    l.beforeCancel = [&r](Dataset& d) { r.DesfazRegra(d); };
    // The stay's totals go with the call, then the audit line and the commit.
    l.afterPost = afterRule(r, [this](Dataset& d) {
        const QString stay = d.field(QStringLiteral("LIG_CODENTRADA")).asString();
        storeLineTotals(stay, d);
        callAudit(stay, false);
    });
    // Here the audit line is written before the stay and limit checks, and the stay is recorded
    // for afterDelete only after they pass.
    l.beforeDelete = beforeRule(r, [this, &r](Dataset& d) {
        r.IniciaRegra(d);
        const QString stay = d.field(QStringLiteral("LIG_CODENTRADA")).asString();
        callAudit(stay, true);
        checkStayAsRead(d, stay);
        checkDeleteLimit(
            &d, stay,
            {ledger::kCallLines, d.field(QStringLiteral("LIG_CONTROLE")).value(), 0, false, true},
            deletedLine(QStringLiteral("Ligações"),
                        d.field(QStringLiteral("LIG_NUMCHAMADO")).asString(),
                        d.field(QStringLiteral("LIG_TOTAL")).asFloat()));
        m_charges->deletedStay = stay;
    });
    // The stay's totals are stored before the captured handler from DMRegisters runs.
    l.afterDelete = [this, h = r.TBResAfterDeleteHandler()](Dataset& d) {
        deletedLineTotals(d);
        h(d);
    };

    // consumption
    Dataset& b = m.TBBar;
    label(b, "BAR_CONTROLE", "Código de Controle");
    label(b, "BAR_CODENTRADA", "Código de Entrada");
    // A product change may set the unit price; see TBBarBAR_CODPRODUTOChange.
    label(b, "BAR_CODPRODUTO", "Código do Produto").onChange = [this](Field&) {
        TBBarBAR_CODPRODUTOChange();
    };
    label(b, "BAR_DATA", "Data");
    label(b, "BAR_COMANDA", "Número da Comanda");
    // Same pattern as callFactor, for quantity and unit price.
    const auto barFactor = [this](Field& f) {
        m_charges->barTyped = f.fieldName();
        TBBarBAR_QUANTIDADEChange();
    };
    label(b, "BAR_QUANTIDADE", "Quantidade").onChange = barFactor;
    label(b, "BAR_VALORUNITARIO", "Valor Unitário").setCurrency(true).onChange = barFactor;
    b.onNewRecord = [this](Dataset&) { m_charges->barTyped.clear(); };
    label(b, "BAR_VALORTOTAL", "Valor Total").setCurrency(true);
    // The Produto lookup supplies the product name used in the delete message.
    b.addLookupField(
         QStringLiteral("Produto"), qv::db::DataType::String, 50,
         {&m.TBProd, kBarProduto, QStringLiteral("PRO_CODPRODUTO"), QStringLiteral("PRO_PRODUTO")})
        .setDisplayLabel(QStringLiteral("Nome do Produto"));
    b.addLookupField(QStringLiteral("EstoqueAtual"), qv::db::DataType::Float, 0,
                     {&m.TBProd, kBarProduto, QStringLiteral("PRO_CODPRODUTO"),
                      QStringLiteral("PRO_ESTOQATUAL")})
        .setDisplayLabel(QStringLiteral("Estoque Atual"));
    // Filled only by TBBarCalcFields, through onCalcFields.
    b.addCalcField(QStringLiteral("PrevEstoq"), qv::db::DataType::Float)
        .setDisplayLabel(QStringLiteral("Previsão de Estoque"));
    b.onCalcFields = [this](Dataset& d) { TBBarCalcFields(d); };
    b.beforeEdit = [this](Dataset&) { TBBarBeforeEdit(); };
    // The rule is undone before the BarEdit is released.
    b.beforeCancel = [this, &r](Dataset& d) {
        r.DesfazRegra(d);
        TBBarBeforeCancel();
    };
    b.beforePost = beforeRule(r, [this](Dataset&) { TBBarBeforePost(); });
    // The exit goes after the line, then the stay's totals, the audit line and the commit: this
    // binding alone commits the line. A failure rolls all of it back; a lock wait that ran out
    // keeps what was typed, the edit begun again on the line as the file holds it (its exit
    // follows from there on the next save).
    b.afterPost = [this, &r, &m](Dataset& d) {
        try {
            TBBarAfterPost();
            r.ConfirmaRegra(d);
        } catch (...) {
            if (!barEdit().fromStock()) barEdit().clear();
            m_charges->inserting = false;
            r.DesfazRegraAposFalha(d);
            throw;
        }
        if (m.TBProd.active() && !m.TBProd.isEditing()) m.TBProd.refresh();
        if (m.TBEntr.active() && !m.TBEntr.isEditing()) m.TBEntr.refresh();
    };
    b.beforeDelete = beforeRule(r, [this](Dataset&) { TBBarBeforeDelete(); });
    // After the totals and the shared handler, the products window is refreshed so stock shows the
    // removed exit.
    b.afterDelete = [this, &m, h = r.TBResAfterDeleteHandler()](Dataset& d) {
        deletedLineTotals(d);
        h(d);
        if (m.TBProd.active() && !m.TBProd.isEditing()) m.TBProd.refresh();
    };
    // A failed post resets the insert flag and undoes the rule.
    b.onPostError = [this, &r](Dataset& d) {
        m_charges->inserting = false;
        r.DesfazRegra(d);
    };

    // surcharges and discounts
    Dataset& a = m.TBAcreDesc;
    label(a, "CODACREDESC", "Código");
    label(a, "CODENTRADA", "Entrada");
    label(a, "CODRESERVA", "Reserva");
    label(a, "DESCRICAO", "Descrição");
    // DATAHORA, VALOR and TIPO are required, which is what stops a save whose value
    // TBAcreDescBeforePost cleared.
    label(a, "DATAHORA", "Data").setRequired(true);
    label(a, "VALOR", "Valor").setRequired(true).setCurrency(true);
    label(a, "TIPO", "Tipo").setRequired(true);
    a.onNewRecord = [this](Dataset&) { TBAcreDescNewRecord(); };
    a.beforePost = beforeRule(r, [this](Dataset&) { TBAcreDescBeforePost(); });

    // pending items and advances
    Dataset& p = m.TBPagPend;
    label(p, "CODPAGPEND", "Código");
    label(p, "CODENTRADA", "Entrada");
    label(p, "CODRESERVA", "Reserva");
    label(p, "CODCOBR", "Cobrança");
    label(p, "DESCRICAO", "Descrição");
    label(p, "PAGO", "Pago?");
    label(p, "CODFPAGTO", "Forma de Pagamento");
    label(p, "DATAHORA", "Data");
    // An amount, shown as the stay's totals are.
    label(p, "VALOR", "Valor").setRequired(true).setCurrency(true);
    // Filled by TBPagPendCalcFields.
    p.addCalcField(QStringLiteral("Registro"), qv::db::DataType::String, 8)
        .setDisplayLabel(QStringLiteral("Registro"));
    p.addLookupField(QStringLiteral("FormaPagDesc"), qv::db::DataType::String, 30,
                     {&m.TBFPagto, QStringLiteral("CODFPAGTO"), QStringLiteral("CODIGO"),
                      QStringLiteral("NOME")})
        .setDisplayLabel(QStringLiteral("Forma de Pagamento"));
    p.onCalcFields = [this](Dataset& d) { TBPagPendCalcFields(d); };
    p.onNewRecord = [this](Dataset&) { TBPagPendNewRecord(); };
    p.beforePost = beforeRule(r, [this](Dataset&) { TBPagPendBeforePost(); });

    // Both datasets share the same post, delete and cancel handling.
    for (Dataset* ds : {&a, &p}) {
        // The audit line comes before the stay's totals are stored.
        ds->afterPost = afterRule(r, [this](Dataset& d) {
            lineAudit(d, false);
            storeLineTotals(d.field(QStringLiteral("CODENTRADA")).asString(), d);
        });
        ds->beforeDelete = beforeRule(r, [this, &r](Dataset& d) {
            // The checks run first; the stay is recorded for afterDelete and the audit written
            // only when they pass.
            r.IniciaRegra(d);
            checkStayAsRead(d, d.field(QStringLiteral("CODENTRADA")).asString());
            const bool acreDesc = &d == &dm().TBAcreDesc;
            // TIPO or PAGO picks the word in the message: true gives Acréscimo or Adiantamento,
            // false gives Desconto or Pendente.
            const bool first =
                d.field(acreDesc ? QStringLiteral("TIPO") : QStringLiteral("PAGO")).asBoolean();
            checkDeleteLimit(
                &d, d.field(QStringLiteral("CODENTRADA")).asString(),
                {acreDesc ? ledger::kAcreDescLines : ledger::kPagPendLines,
                 d.field(acreDesc ? QStringLiteral("CODACREDESC") : QStringLiteral("CODPAGPEND"))
                     .value(),
                 0, false, true},
                deletedLine(
                    acreDesc
                        ? (first ? QStringLiteral("Acréscimo") : QStringLiteral("Desconto"))
                        : (first ? QStringLiteral("Adiantamento") : QStringLiteral("Pendente")),
                    d.field(QStringLiteral("DESCRICAO")).asString(),
                    d.field(QStringLiteral("VALOR")).asFloat()));
            m_charges->deletedStay = d.field(QStringLiteral("CODENTRADA")).asString();
            lineAudit(d, true);
        });
        // As with calls, the totals are stored before the captured handler runs.
        ds->afterDelete = [this, h = r.TBResAfterDeleteHandler()](Dataset& d) {
            deletedLineTotals(d);
            h(d);
        };
        // Cancelling either kind of line undoes its rule.
        ds->beforeCancel = [&r](Dataset& d) { r.DesfazRegra(d); };
    }
}
