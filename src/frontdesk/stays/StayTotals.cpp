/*
 * Prices a stay record in whole cents. computeStayTotals copies the input record and normalises
 * it, or for a closing only keeps the end from falling before the entry. It then derives the
 * rates, extras, dailies, hourly and per-minute charges, subtotal, grand total and amount due, and
 * reports which fields differ from the input. kColumns maps each StayField to its kind and
 * open-stay column, and is checked at compile time. stayColumn, variant and setVariant use it to
 * convert fields to and from QVariant. applyDue runs one pass to get the accepted range, moves the
 * paid amount, then runs a second pass.
 */
#include "frontdesk/stays/StayTotals.h"

#include <QDate>
#include <QTime>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>

#include "data/StayColumns.h"
#include "platform/format/Format.h"
#include "platform/format/Money.h"

namespace qv::frontdesk {

namespace {

// Chooses how variant and setVariant convert a field, and which fields isMoneyField counts as
// money.
enum class Kind { Date, Time, Count, Amount };

struct Column {
    StayField field;
    Kind kind;
    const char* stay;  // the open stay's column; the others are its twins in qv::stays
};

// In the order of StayField.
constexpr Column kColumns[] = {
    {StayField::CodPacote, Kind::Count, "ENT_CODPACOTE"},
    {StayField::TipoCalculo, Kind::Count, "ENT_TIPOCALCULO"},
    {StayField::DataEntrada, Kind::Date, "ENT_DATAENTRADA"},
    {StayField::HoraEntrada, Kind::Time, "ENT_HORAENTRADA"},
    {StayField::DataFim, Kind::Date, "ENT_PREVISAO"},
    {StayField::HoraFim, Kind::Time, "ENT_HORAPREVISAO"},
    {StayField::QtdAdultos, Kind::Count, "ENT_QTDADULTOS"},
    {StayField::QtdCriancas, Kind::Count, "ENT_QTDCRIANCAS"},
    {StayField::QtdPagantes, Kind::Count, "ENT_QTDPAGANTES"},
    {StayField::FormaPagamento, Kind::Count, "ENT_FORMAPAGAMENTO"},
    {StayField::QtdNormal, Kind::Count, "ENT_QTDNORMAL"},
    {StayField::VlrNormal, Kind::Amount, "ENT_VLRNORMAL"},
    {StayField::QtdExtra, Kind::Amount, "ENT_QTDEXTRA"},
    {StayField::VlrExtra, Kind::Amount, "ENT_VLREXTRA"},
    {StayField::TotalExtras, Kind::Amount, "ENT_TOTALEXTRAS"},
    {StayField::ValorDiaria, Kind::Amount, "ENT_VALORDIARIA"},
    {StayField::QtdDiaria, Kind::Count, "ENT_QTDDIARIA"},
    {StayField::TotalDiaria, Kind::Amount, "ENT_TOTALDIARIA"},
    {StayField::PorHora, Kind::Amount, "ENT_PORHORA"},
    {StayField::QtdHoras, Kind::Count, "ENT_QTDHORAS"},
    {StayField::TotalHoras, Kind::Amount, "ENT_TOTALHORAS"},
    {StayField::PorMinuto, Kind::Amount, "ENT_PORMINUTO"},
    {StayField::QtdMinutos, Kind::Count, "ENT_QTDMINUTOS"},
    {StayField::TotalMinutos, Kind::Amount, "ENT_TOTALMINUTOS"},
    {StayField::SubTotal, Kind::Amount, "ENT_SUBTOTAL"},
    {StayField::TotalLigacao, Kind::Amount, "ENT_TOTALLIGACAO"},
    {StayField::TotalBar, Kind::Amount, "ENT_TOTALBAR"},
    {StayField::DescAcrescGeral, Kind::Amount, "ENT_DESCACRESCGERAL"},
    {StayField::DescAcresc, Kind::Amount, "ENT_DESCACRESC"},
    {StayField::PagPend, Kind::Amount, "ENT_PAGPEND"},
    {StayField::PagAdiant, Kind::Amount, "ENT_PAGADIANT"},
    {StayField::TotalGeral, Kind::Amount, "ENT_TOTALGERAL"},
    {StayField::TotalPago, Kind::Amount, "ENT_TOTALPAGO"},
    {StayField::Pendencias, Kind::Amount, "ENT_PENDENCIAS"},
};
// Holds only when kColumns[i] describes field i and there is one row per field, so columnOf can
// index by the enum value directly.
constexpr bool inFieldOrder() {
    for (std::size_t i = 0; i < std::size(kColumns); ++i)
        if (kColumns[i].field != StayField(i)) return false;
    return std::size(kColumns) == std::size_t(kStayFieldCount);
}
static_assert(inFieldOrder());
// Each open-stay column name must be found in stays::kStayColumns, so stayColumn's dereference of
// findStayColumn never reaches the end iterator.
constexpr bool inStayColumns() {
    for (const Column& c : kColumns)
        if (stays::findStayColumn(c.stay) == std::end(stays::kStayColumns)) return false;
    return true;
}
static_assert(inStayColumns());

const Column& columnOf(StayField f) {
    return kColumns[std::size_t(f)];
}

// The old zero date (30/12/1899): what an empty date counts as in the arithmetic.
qint64 zeroDay() {
    // The static local is computed once, on the first call.
    static const qint64 day = QDate(1899, 12, 30).toJulianDay();
    return day;
}

// An empty date takes the zero day, so comparisons and day differences treat it as far in the
// past.
qint64 dayIn(const StayRecord& r, StayField f) {
    return r.value(f) ? qint64(*r.value(f)) : zeroDay();
}

// Truncates to whole milliseconds, then drops the part past the minute: 37'512'345 becomes
// 37'500'000.
qint64 minuteFloor(double ms) {
    const qint64 v = qint64(ms);
    return v - v % kMsPerMinute;
}

// Amounts are worked in whole cents: a field's value at cents, half away from zero on its
// decimal text, and back as the nearest double.
qint64 cents(double v) {
    return moneyCents(v);
}
double money(qint64 c) {
    return double(c) / 100;
}
// An hour's or a minute's share of a daily, at cents, half away from zero.
qint64 share(qint64 daily, qint64 parts) {
    // Rounds daily/parts half away from zero by adding parts to twice the magnitude before
    // dividing by 2*parts. For 10000 cents over 24 parts, 20024/48 gives 417; over 1440 parts,
    // 21440/2880 gives 7.
    const qint64 q = (2 * std::llabs(daily) + parts) / (2 * parts);
    return daily < 0 ? -q : q;
}

// Compares the optionals, so an empty field and a field holding 0 count as different.
QVector<StayField> differences(const StayRecord& before, const StayRecord& after) {
    QVector<StayField> out;
    for (int i = 0; i < kStayFieldCount; ++i) {
        const auto f = StayField(i);
        if (before.value(f) != after.value(f)) out << f;
    }
    return out;
}

// The end of the stay is never before its entry.
void raiseEnd(StayRecord& r) {
    using enum StayField;
    // If the end is empty, its zero day is below any set entry, so the end takes the entry's date.
    if (dayIn(r, DataFim) < dayIn(r, DataEntrada)) r.set(DataFim, r.value(DataEntrada));
}

// The open stay's and the reservation's own normalisation (the closing has none). The raise
// of the end comes before the same-day rule so that a raised end is seen by it.
void normalise(StayRecord& r, const StayTotalsInput& in) {
    using enum StayField;
    // An empty entry is filled from the input's current instant.
    if (!r.value(DataEntrada)) r.set(DataEntrada, in.now.day);
    if (r.num(HoraEntrada) <= 0) r.set(HoraEntrada, in.now.ms);  // 00:00 counts as empty
    if (!r.value(DataFim)) r.set(DataFim, r.value(DataEntrada));
    raiseEnd(r);
    const auto& pkg = in.package;
    // The package's due time fills only an empty or zero exit time.
    if (pkg && r.num(HoraFim) <= 0 && pkg->PCT_HORADIARIA.value_or(0) > 0)
        r.set(HoraFim, *pkg->PCT_HORADIARIA);
    // A same-day stay whose exit is not after its entry gets an exit one minute later. For entry
    // 10:00 the exit becomes 10:01; for entry 23:59:30 the exit stays at 23:59:30.
    if (r.num(DataEntrada) == r.num(DataFim) && r.num(HoraFim) <= r.num(HoraEntrada)) {
        // One minute after the entry; past midnight the exit falls back to the entry time.
        const double next = r.num(HoraEntrada) + kMsPerMinute;
        r.set(HoraFim, next < kMsPerDay ? next : r.num(HoraEntrada));
    }
    if (r.num(QtdAdultos) < 1) r.set(QtdAdultos, 1);
    // Negative child counts become 0, while 0 itself is kept.
    if (r.num(QtdCriancas) < 1) r.set(QtdCriancas, 0);
    if (r.num(QtdPagantes) < 1) r.set(QtdPagantes, 1);
    // The check is made at cents, so a value below half a cent in magnitude is not treated as
    // negative.
    if (cents(r.num(VlrExtra)) < 0 || !r.value(VlrExtra)) r.set(VlrExtra, 0);
    // Only the open stay clears a non-positive adjustment; the reservation keeps it.
    if (in.twin == StayTwin::Entrada && cents(r.num(DescAcresc)) <= 0) r.set(DescAcresc, 0);
    if (r.num(FormaPagamento) < 1) r.set(FormaPagamento, 3);
}

}  // namespace

qint64 moneyCents(double amount) {
    return qv::money::cents(amount);
}

// QtdExtra has the Amount kind so it can hold fractions, but it is a quantity, not money.
bool isMoneyField(StayField f) {
    return columnOf(f).kind == Kind::Amount && f != StayField::QtdExtra;
}

QString stayColumn(StayTwin twin, StayField field) {
    const stays::StayColumn& c = *stays::findStayColumn(columnOf(field).stay);
    switch (twin) {
        case StayTwin::Entrada:
            return QLatin1String(c.stay);
        case StayTwin::Fechamento:
            return QLatin1String(c.closing);
        case StayTwin::Reserva:
            return QLatin1String(c.reservation);
    }
    // Reached only for a value outside the three twins.
    return {};
}

QVariant StayRecord::variant(StayField f) const {
    const auto v = value(f);
    if (!v) return {};
    switch (columnOf(f).kind) {
        case Kind::Date:
            return QDate::fromJulianDay(qint64(*v));
        case Kind::Time:
            return QTime::fromMSecsSinceStartOfDay(int(*v));
        case Kind::Count:
            // Counts are rounded to the nearest integer: 2.6 gives 3.
            return qint64(std::llround(*v));
        case Kind::Amount:
            return *v;
    }
    return {};
}

void StayRecord::setVariant(StayField f, const QVariant& v) {
    switch (columnOf(f).kind) {
        case Kind::Date: {
            const auto d = dayOf(v);
            set(f, d ? std::optional<double>(double(*d)) : std::nullopt);
            return;
        }
        case Kind::Time: {
            const auto t = msOfDayOf(v);
            set(f, t ? std::optional<double>(double(*t)) : std::nullopt);
            return;
        }
        case Kind::Count:
        case Kind::Amount: {
            // A null QVariant leaves ok false, so it becomes an empty field, as does text that
            // does not convert.
            bool ok = false;
            const double d = v.isNull() ? 0.0 : v.toDouble(&ok);
            set(f, ok ? std::optional<double>(d) : std::nullopt);
            return;
        }
    }
}

StayRecord StayRecord::read(StayTwin twin, const std::function<QVariant(const QString&)>& column) {
    StayRecord r;
    for (int i = 0; i < kStayFieldCount; ++i) {
        const auto f = StayField(i);
        const QString name = stayColumn(twin, f);
        // Fields with no column in this twin are left empty.
        if (!name.isEmpty()) r.setVariant(f, column(name));
    }
    return r;
}

StayPackage StayPackage::read(const std::function<QVariant(const QString&)>& column) {
    StayPackage p;
    // Null or unconvertible values read as 0; PCT_HORADIARIA stays empty when msOfDayOf gives
    // none.
    p.PCT_VALORDIARIA1 = column(QStringLiteral("PCT_VALORDIARIA1")).toDouble();
    p.PCT_ATEPESSOAS = column(QStringLiteral("PCT_ATEPESSOAS")).toInt();
    p.PCT_VALORDIARIA2 = column(QStringLiteral("PCT_VALORDIARIA2")).toDouble();
    p.PCT_HORADIARIA = msOfDayOf(column(QStringLiteral("PCT_HORADIARIA")));
    p.PCT_VALOREXTRA = column(QStringLiteral("PCT_VALOREXTRA")).toDouble();
    p.PCT_COBRVLREXTRA = column(QStringLiteral("PCT_COBRVLREXTRA")).toInt();
    return p;
}

bool DueRange::accepts(double due) const {
    // Both bounds are inclusive, and the comparison is made at cents.
    return fmt::compareCents(due, min) >= 0 && fmt::compareCents(due, max) <= 0;
}

StayTotals computeStayTotals(const StayTotalsInput& in) {
    using enum StayField;
    StayRecord r = in.record;
    const auto& pkg = in.package;
    const bool closing = in.twin == StayTwin::Fechamento;

    // A closing keeps its recorded values apart from the end date.
    if (closing)
        raiseEnd(r);
    else
        normalise(r, in);

    // Persons and rates.
    const double limit = pkg ? pkg->PCT_ATEPESSOAS : 0;
    r.set(QtdNormal, limit);
    r.set(VlrNormal, money(cents(pkg ? pkg->PCT_VALORDIARIA1 : 0)));
    // With a limit of 2 and 3 payers, the second rate applies and QtdExtra is 1.
    if (r.num(QtdPagantes) > limit) {
        r.set(VlrNormal, money(cents(pkg ? pkg->PCT_VALORDIARIA2 : 0)));
        r.set(QtdExtra, r.num(QtdPagantes) - limit);
        // Without a package the extra value stays as it is; charged per daily: below.
        if (pkg && pkg->PCT_COBRVLREXTRA <= 0) r.set(VlrExtra, 0);
        // Charge mode 2 leaves VlrExtra alone here; it is set per daily once the dailies are
        // known.
        if (pkg && pkg->PCT_COBRVLREXTRA == 1) r.set(VlrExtra, money(cents(pkg->PCT_VALOREXTRA)));
    } else {
        r.set(QtdExtra, 0);
        r.set(VlrExtra, 0);
    }
    const auto extrasOf = [&r] {
        // The extra quantity is multiplied by the extra value at cents and rounded to the nearest
        // cent: 1.5 × 2000 gives 3000.
        return std::llround(r.num(QtdExtra) * double(cents(r.num(VlrExtra))));
    };
    r.set(TotalExtras, money(extrasOf()));
    // A typed daily rate survives only when closing, and only if this pass was not triggered by a
    // change to the package or the payers.
    const bool keepTyped =
        closing && in.dailyRateTyped && in.changed != CodPacote && in.changed != QtdPagantes;
    if (!keepTyped) r.set(ValorDiaria, r.num(VlrNormal));

    // The entry instant to the minute; the exit instant at the last second of its minute.
    const qint64 entryDay = dayIn(r, DataEntrada);
    const qint64 endDay = dayIn(r, DataFim);
    const qint64 exitMinute = minuteFloor(r.num(HoraFim));
    const Instant entry{entryDay, minuteFloor(r.num(HoraEntrada))};
    // Adding 59 seconds makes the exit minute count in full. Entry 10:00 on day d and exit 10:00
    // on day d+1 give a span of 86'459'000 ms: 1 daily, 24 hours and 1440 minutes.
    const Instant exit{endDay, exitMinute + 59'000};
    const qint64 span = std::llabs(exit.totalMs() - entry.totalMs());

    const int type = int(r.num(TipoCalculo));
    qint64 dailies = 0;  // hourly and per-minute stays have none
    // Calendar dailies count the days between entry and end, plus one when the exit minute passes
    // the package due time, with a minimum of 1. Days d to d+2 with a 12:00 due time and a 14:00
    // exit give 3.
    if (type <= 0) {
        dailies = endDay - entryDay;
        if (pkg && exitMinute > pkg->PCT_HORADIARIA.value_or(0)) ++dailies;
        dailies = std::max<qint64>(dailies, 1);
    } else if (type == 1) {
        // Type 1 counts whole 24-hour spans.
        dailies = span / kMsPerDay;
    }
    r.set(QtdDiaria, double(dailies));
    // Here the extra value becomes the package extra times the dailies, which is 0 for types 2 and
    // above.
    if (pkg && pkg->PCT_COBRVLREXTRA == 2 && r.num(QtdExtra) > 0) {
        r.set(VlrExtra, money(dailies * cents(pkg->PCT_VALOREXTRA)));
        r.set(TotalExtras, money(extrasOf()));
    }

    // The rates are the daily's shares as they are; the charges take them at cents.
    const qint64 daily = cents(r.num(ValorDiaria));
    const qint64 hours = span / kMsPerHour, minutes = span / kMsPerMinute;
    r.set(TotalDiaria, money(dailies * daily));
    r.set(PorHora, r.num(ValorDiaria) / 24);
    r.set(QtdHoras, double(hours));
    // The shown hourly and per-minute rates are left unrounded, while the charges use the share
    // rounded at cents.
    r.set(TotalHoras, money(hours * share(daily, 24)));
    r.set(PorMinuto, r.num(ValorDiaria) / 1440);
    r.set(QtdMinutos, double(minutes));
    r.set(TotalMinutos, money(minutes * share(daily, 1440)));
    // Type 1 or below is charged per daily, type 2 per hour, and any higher type per minute.
    const qint64 lodging = type <= 1   ? dailies * daily
                           : type == 2 ? hours * share(daily, 24)
                                       : minutes * share(daily, 1440);

    const qint64 calls = cents(r.num(TotalLigacao)), bar = cents(r.num(TotalBar)),
                 extras = cents(r.num(TotalExtras)), adjust = cents(r.num(DescAcrescGeral));
    // Pending payments raise the total and advances lower it.
    const qint64 balanceLines = cents(r.num(PagPend)) - cents(r.num(PagAdiant));
    qint64 subtotal = lodging, total = 0;
    // An open stay's subtotal is the lodging alone; a closing's adds calls, bar and extras; a
    // reservation's total omits calls and bar.
    switch (in.twin) {
        case StayTwin::Entrada:
            total = lodging + calls + bar + extras + adjust + balanceLines;
            break;
        case StayTwin::Fechamento:
            subtotal = lodging + calls + bar + extras;
            total = subtotal + adjust + balanceLines;
            break;
        case StayTwin::Reserva:
            total = lodging + extras + adjust + balanceLines;
            break;
    }
    r.set(SubTotal, money(subtotal));
    r.set(TotalGeral, money(total));

    // Balance: the paid amount is never negative or empty.
    if (!r.value(TotalPago) || cents(r.num(TotalPago)) < 0) r.set(TotalPago, 0);
    // The amount due goes negative when the paid amount exceeds the total.
    const qint64 due = total - cents(r.num(TotalPago));
    r.set(Pendencias, money(due));

    StayTotals out;
    out.record = r;
    out.changed = differences(in.record, r);
    // With a total of 50000 cents and 60000 paid, due is -10000, so the range runs from -100.00 to
    // 500.00.
    out.due = {money(due >= 0 ? 0 : due), money(total)};
    out.dailyRateTyped = keepTyped;
    return out;
}

std::optional<StayTotals> applyDue(const StayTotalsInput& in, double due) {
    // The first pass supplies the accepted range and the current grand total.
    const StayTotals now = computeStayTotals(in);
    if (!now.due.accepts(due)) return std::nullopt;
    StayTotalsInput next = in;
    next.record = now.record;
    // Paid becomes total minus the typed due, so the second pass leaves exactly that amount in
    // Pendencias.
    next.record.set(StayField::TotalPago,
                    money(cents(now.record.num(StayField::TotalGeral)) - cents(due)));
    // Naming TotalPago as the changed field keeps a typed daily rate in place, since only a
    // package or payer change clears it.
    next.changed = StayField::TotalPago;
    next.dailyRateTyped = now.dailyRateTyped;
    StayTotals out = computeStayTotals(next);
    // The changes are measured against the original input, so fields changed in either pass are
    // both reported.
    out.changed = differences(in.record, out.record);
    return out;
}

}  // namespace qv::frontdesk
