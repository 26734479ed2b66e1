/*
 * Checks computeStayTotals, applyDue, DueRange and the StayRecord and StayPackage readers across
 * the three twins Entrada, Fechamento and Reserva. The twins share one computation but differ in
 * the columns they read, how they normalise a record, and what their subtotal and total include.
 * Each test builds a record with rec, with and period, builds a package with package, and runs one
 * pass through run with the fixed kNow. It then reads fields back from the output record. Money is
 * compared within 1e-9, except in the last test, which compares exactly against figures worked out
 * in integer cents.
 */
#include <gtest/gtest.h>

#include <QDate>
#include <QTime>
#include <QVariantMap>
#include <initializer_list>
#include <utility>

#include "frontdesk/stays/StayTotals.h"

using namespace qv::frontdesk;
using F = StayField;
using Twin = StayTwin;

namespace {

// The Julian day number, the same unit an Instant's day and the record's date fields use.
qint64 day(int y, int m, int d) {
    return QDate(y, m, d).toJulianDay();
}
// Milliseconds since midnight; hm(12, 0) is 43,200,000.
qint64 hm(int h, int m, int s = 0, int ms = 0) {
    return QTime(h, m, s, ms).msecsSinceStartOfDay();
}

// A fixed now, so the defaults taken for an empty entry date or time are predictable.
const Instant kNow{day(2026, 4, 5), hm(9, 41, 17)};

using Values = std::initializer_list<std::pair<F, std::optional<double>>>;

// Copies r and sets each field in turn. An empty optional leaves the field empty, which is how the
// tests produce empty inputs.
StayRecord with(StayRecord r, Values values) {
    for (const auto& [f, v] : values) r.set(f, v);
    return r;
}
StayRecord rec(Values values) {
    return with(StayRecord{}, values);
}

// A stay from its entry to its end, of a calculation type, for some payers.
StayRecord period(qint64 entryDay, qint64 entryTime, qint64 endDay, qint64 endTime, int type,
                  int payers = 1) {
    // Adults, children and every money field stay empty. Type 0 is common dailies, 1 exact days, 2
    // hourly and 3 per minute, as the test names below use them.
    return rec({{F::DataEntrada, entryDay},
                {F::HoraEntrada, entryTime},
                {F::DataFim, endDay},
                {F::HoraFim, endTime},
                {F::QtdPagantes, payers},
                {F::TipoCalculo, type}});
}

// daily1 applies up to upTo persons and daily2 above that limit. An empty hour means no daily
// falls due at a set time. chargeExtra 0, 1 and 2 charge the extra value never, once or per daily,
// as ExtraPersons shows.
StayPackage package(double daily1, int upTo, double daily2, std::optional<qint64> hour,
                    double extra = 0, int chargeExtra = 0) {
    StayPackage p;
    p.PCT_VALORDIARIA1 = daily1;
    p.PCT_ATEPESSOAS = upTo;
    p.PCT_VALORDIARIA2 = daily2;
    p.PCT_HORADIARIA = hour;
    p.PCT_VALOREXTRA = extra;
    p.PCT_COBRVLREXTRA = chargeExtra;
    return p;
}

// changed names the field just edited, and dailyTyped says the closing's daily rate was typed;
// most tests leave both at their defaults.
StayTotals run(Twin twin, const StayRecord& r, std::optional<StayPackage> p,
               std::optional<F> changed = {}, bool dailyTyped = false) {
    StayTotalsInput in;
    in.twin = twin;
    in.record = r;
    in.package = p;
    in.now = kNow;
    in.changed = changed;
    in.dailyRateTyped = dailyTyped;
    return computeStayTotals(in);
}

// Asserts the field is set before comparing, so an empty money field fails rather than reading as
// 0; int(f) in the message identifies the field.
void expectMoney(const StayRecord& r, F f, double expected) {
    ASSERT_TRUE(r.value(f).has_value()) << int(f);
    EXPECT_NEAR(*r.value(f), expected, 1e-9) << int(f);
}

// Daily 120 up to 2 persons, 160 above, falling due at 12:00, extra 25 per daily;
// 05/04/2026 15:00 to 08/04/2026 12:30, 3 payers.
const StayPackage kFamily = package(120, 2, 160, hm(12, 0), 25, 2);
// 3 payers and 3 adults against the package's limit of 2, so exactly one person is extra.
StayRecord familyStay(int type) {
    return with(period(day(2026, 4, 5), hm(15, 0), day(2026, 4, 8), hm(12, 30), type, 3),
                {{F::QtdAdultos, 3}});
}

}  // namespace

// 08/04 - 05/04 = 3 days, and 12:30 is past 12:00: 4 dailies at the rate above 2 persons,
// 160, = 640; one extra person at 4 x 25 = 100; 740 in all, nothing paid.
TEST(StayTotalsTest, CommonDailiesWithExtraPerDailyInEveryTwin) {
    const struct {
        Twin twin;
        double subtotal;  // the closing's subtotal carries the extras
    } cases[] = {{Twin::Entrada, 640}, {Twin::Fechamento, 740}, {Twin::Reserva, 640}};
    for (const auto& c : cases) {
        // Fechamento's subtotal is 740 because it adds the extras of 100 to the lodging of 640.
        // The other two twins keep only the lodging as subtotal, yet all three reach the same
        // total.
        SCOPED_TRACE(int(c.twin));
        const StayRecord r = run(c.twin, familyStay(0), kFamily).record;
        // QtdNormal counts the payers up to the limit and QtdExtra those above it: 3 payers
        // against a limit of 2 gives 2 and 1.
        EXPECT_EQ(r.num(F::QtdNormal), 2);
        EXPECT_EQ(r.num(F::QtdExtra), 1);
        EXPECT_EQ(r.num(F::QtdDiaria), 4);
        expectMoney(r, F::ValorDiaria, 160);
        expectMoney(r, F::VlrExtra, 100);
        expectMoney(r, F::TotalExtras, 100);
        expectMoney(r, F::TotalDiaria, 640);
        expectMoney(r, F::SubTotal, c.subtotal);
        expectMoney(r, F::TotalGeral, 740);
        expectMoney(r, F::TotalPago, 0);
        expectMoney(r, F::Pendencias, 740);
    }
}

// 05/04 15:00:00 to 08/04 12:30:59 is 69 h 30 min 59 s: 69 hours at 160 / 24 = 6.666..,
// charged 6.67: 460.23. No dailies, so the extra per daily comes to 0.
TEST(StayTotalsTest, HourlyStayHasNoDailiesWhetherEnteredSoOrSwitchedFromCommon) {
    // A first common pass fills in dailies and their totals before the type is switched. The
    // hourly pass must then clear them rather than keep what common left.
    StayRecord switched = run(Twin::Entrada, familyStay(0), kFamily).record;
    switched.set(F::TipoCalculo, 2);
    const struct {
        const char* name;
        StayRecord input;
    } cases[] = {{"entered as hourly", familyStay(2)}, {"switched from common", switched}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // changed is TipoCalculo, as if the type had just been switched.
        const StayRecord r = run(Twin::Entrada, c.input, kFamily, F::TipoCalculo).record;
        EXPECT_EQ(r.num(F::QtdDiaria), 0);
        expectMoney(r, F::TotalDiaria, 0);
        expectMoney(r, F::VlrExtra, 0);
        expectMoney(r, F::TotalExtras, 0);
        EXPECT_EQ(r.num(F::QtdHoras), 69);
        // The hourly rate is stored unrounded, 6.666..., while the charge uses 6.67 an hour.
        expectMoney(r, F::PorHora, 160.0 / 24);
        expectMoney(r, F::TotalHoras, 460.23);
        expectMoney(r, F::SubTotal, 460.23);
        expectMoney(r, F::TotalGeral, 460.23);
        expectMoney(r, F::Pendencias, 460.23);
    }
}

// Hourly and per-minute rates are stored unrounded and charged rounded to cents.
// Daily 90, 05/04 22:10:00 to 06/04 09:40:59 = 11 h 30 min 59 s: 11 h at 90 / 24 = 3.75 =
// 41.25; 690 min at 90 / 1440 = 0.0625, charged 0.06, = 41.40.
// Daily 100, 10/03 14:00:00 to 17:30:59: 3 h at 100 / 24, charged 4.17, = 12.51; 210 min at
// 100 / 1440, charged 0.07, = 14.70.
TEST(StayTotalsTest, HourlyAndPerMinuteRates) {
    const struct {
        const char* name;
        double daily;
        StayRecord stay;
        double hours, minutes, byHour, byMinute;
    } cases[] = {
        {"overnight at 90", 90, period(day(2026, 4, 5), hm(22, 10), day(2026, 4, 6), hm(9, 40), 0),
         11, 690, 41.25, 41.40},
        {"afternoon at 100", 100,
         period(day(2026, 3, 10), hm(14, 0), day(2026, 3, 10), hm(17, 30), 0), 3, 210, 12.51,
         14.70},
    };
    for (const auto& c : cases) {
        // Types 2 and 3 both fill hours, minutes and both totals; the type only decides which
        // total becomes the subtotal and the grand total.
        for (int type : {2, 3}) {
            SCOPED_TRACE(
                QStringLiteral("%1, type %2").arg(QLatin1String(c.name)).arg(type).toStdString());
            // daily1 equals daily2, so the persons limit cannot change the rate.
            const StayRecord r = run(Twin::Entrada, with(c.stay, {{F::TipoCalculo, type}}),
                                     package(c.daily, 2, c.daily, hm(12, 0)))
                                     .record;
            EXPECT_EQ(r.num(F::QtdDiaria), 0);
            EXPECT_EQ(r.num(F::QtdHoras), c.hours);
            EXPECT_EQ(r.num(F::QtdMinutos), c.minutes);
            EXPECT_DOUBLE_EQ(r.num(F::PorHora), c.daily / 24);
            EXPECT_DOUBLE_EQ(r.num(F::PorMinuto), c.daily / 1440);
            expectMoney(r, F::TotalHoras, c.byHour);
            expectMoney(r, F::TotalMinutos, c.byMinute);
            expectMoney(r, F::SubTotal, type == 2 ? c.byHour : c.byMinute);
            expectMoney(r, F::TotalGeral, type == 2 ? c.byHour : c.byMinute);
        }
    }
}

namespace {

// Daily 100, 10/04 14:00 to 12/04 10:15 (before 12:00: 2 dailies = 200); calls 12.50,
// consumption 30, surcharges less discounts -15, pending 10, advances 50, paid 100.
StayRecord closingStay() {
    // period sets 1 payer, within the limit of 2, so the closing has no extras. Exit 10:15 is
    // before the 12:00 due hour, so 12/04 - 10/04 gives 2 dailies.
    return with(period(day(2026, 4, 10), hm(14, 0), day(2026, 4, 12), hm(10, 15), 0),
                {{F::QtdAdultos, 1},
                 {F::TotalLigacao, 12.50},
                 {F::TotalBar, 30},
                 {F::DescAcrescGeral, -15},
                 {F::PagPend, 10},
                 {F::PagAdiant, 50},
                 {F::TotalPago, 100}});
}
const StayPackage kDaily100 = package(100, 2, 150, hm(12, 0));

// A Fechamento input with no changed field and no typed rate, as applyDue receives it below.
StayTotalsInput closingInput() {
    StayTotalsInput in;
    in.twin = Twin::Fechamento;
    in.record = closingStay();
    in.package = kDaily100;
    in.now = kNow;
    return in;
}

}  // namespace

// Closing: subtotal 200 + 12.50 + 30 = 242.50; total 242.50 - 15 + (10 - 50) = 187.50;
// due 187.50 - 100 = 87.50. The open stay stores 200 as subtotal and the same total.
TEST(StayTotalsTest, ClosingSubtotalCarriesTheChargesAndTheTotalMatchesTheOpenStay) {
    const struct {
        Twin twin;
        double subtotal;
    } cases[] = {{Twin::Fechamento, 242.50}, {Twin::Entrada, 200}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.twin));
        const StayTotals t = run(c.twin, closingStay(), kDaily100);
        EXPECT_EQ(t.record.num(F::QtdDiaria), 2);
        expectMoney(t.record, F::SubTotal, c.subtotal);
        expectMoney(t.record, F::TotalGeral, 187.50);
        expectMoney(t.record, F::Pendencias, 87.50);
        // due is the range a typed amount due must fall in: the minimum is 0 while the paid 100 is
        // below the total, and the maximum is the total of 187.50.
        EXPECT_DOUBLE_EQ(t.due.min, 0);
        EXPECT_DOUBLE_EQ(t.due.max, 187.50);
    }
}

// Typing the amount due moves the amount paid: 187.50 - 50 = 137.50. A due amount above the
// total (or below 0 while nothing is overpaid) is refused and the record keeps 87.50.
TEST(StayTotalsTest, TypedDueMovesThePaidAmountWithinItsRange) {
    const struct {
        double due;
        bool accepted;
        double paid;
    } cases[] = {{50, true, 137.50}, {187.50, true, 0}, {0, true, 187.50},
                 {200, false, 0},    {-0.01, false, 0}, {187.51, false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.due);
        // applyDue sets the paid amount to the total less the typed due and returns the new
        // totals, or nothing when the due is out of range. For example, a due of 0 makes the paid
        // amount the whole 187.50.
        const auto t = applyDue(closingInput(), c.due);
        ASSERT_EQ(t.has_value(), c.accepted);
        if (!t) continue;
        expectMoney(t->record, F::TotalPago, c.paid);
        expectMoney(t->record, F::Pendencias, c.due);
        expectMoney(t->record, F::TotalGeral, 187.50);
        // TotalPago must be listed among the changed fields, as the one field the typed due moved.
        EXPECT_TRUE(t->changed.contains(F::TotalPago));
    }
}

// An empty or negative paid amount is 0 before the balance; a paid amount above the total
// leaves a negative amount due, which becomes the lowest the field accepts.
TEST(StayTotalsTest, PaidAmountAndTheRangeOfTheAmountDue) {
    const struct {
        const char* name;
        std::optional<double> paid;
        double paidAfter;
        double due;
        double min;
    } cases[] = {
        {"empty", std::nullopt, 0, 187.50, 0},
        {"negative", -20, 0, 187.50, 0},
        {"part", 100, 100, 87.50, 0},
        {"above the total", 200, 200, -12.50, -12.50},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StayRecord r = closingStay();
        // An empty optional leaves TotalPago empty; the closing must then store 0, as it does for
        // a negative paid amount.
        r.set(F::TotalPago, c.paid);
        const StayTotals t = run(Twin::Fechamento, r, kDaily100);
        expectMoney(t.record, F::TotalPago, c.paidAfter);
        expectMoney(t.record, F::Pendencias, c.due);
        // The minimum is 0 unless the due is already negative, in which case it is that due: paid
        // 200 against 187.50 gives -12.50.
        EXPECT_DOUBLE_EQ(t.due.min, c.min);
        EXPECT_DOUBLE_EQ(t.due.max, 187.50);
        // Both ends of the range are accepted, but a cent below the minimum is refused.
        EXPECT_TRUE(t.due.accepts(c.due));
        EXPECT_TRUE(t.due.accepts(c.min));
        EXPECT_FALSE(t.due.accepts(c.min - 0.01));
    }
}

// The range is compared at cents: a total summed to 0.7999999999999999 takes 0.80.
TEST(StayTotalsTest, DueRangeComparesAtCents) {
    const double sum = 0.7 + 0.1;
    // 0.7 + 0.1 is a double slightly below 0.8, so a plain comparison would reject 0.8 as above
    // the maximum.
    ASSERT_LT(sum, 0.8);
    const DueRange range{-sum, sum};
    // At cents, 0.80 is within the range on both sides and 0.81 is beyond it.
    EXPECT_TRUE(range.accepts(0.8));
    EXPECT_TRUE(range.accepts(-0.8));
    EXPECT_TRUE(range.accepts(0));
    EXPECT_FALSE(range.accepts(0.81));
    EXPECT_FALSE(range.accepts(-0.81));
}

// Dailies by type, package due at 12:00. Common: whole days of the dates, one more for an exit
// past 12:00 (to the minute), at least 1 (a same-day stay has 0 + 1 after 12:00, else the
// minimum); none added without a package. Exact days: whole days
// from entry (seconds cut) to exit (at second 59), no minimum.
TEST(StayTotalsTest, DailiesByCalculationType) {
    // daily1 equals daily2 and the due hour is 12:00, so only the count of dailies varies between
    // cases.
    const StayPackage noon = package(100, 2, 100, hm(12, 0));
    const struct {
        const char* name;
        int type;
        qint64 entryTime;
        qint64 exitDay;
        qint64 exitTime;
        bool withPackage;
        double dailies;
    } cases[] = {
        {"common, leaves 11:00", 0, hm(14, 0), day(2026, 3, 12), hm(11, 0), true, 2},
        {"common, leaves 12:00", 0, hm(14, 0), day(2026, 3, 12), hm(12, 0), true, 2},
        {"common, leaves 12:00:45", 0, hm(14, 0), day(2026, 3, 12), hm(12, 0, 45), true, 2},
        {"common, leaves 12:01", 0, hm(14, 0), day(2026, 3, 12), hm(12, 1), true, 3},
        {"common, same day before 12:00", 0, hm(8, 0), day(2026, 3, 10), hm(11, 0), true, 1},
        {"common, same day after 12:00", 0, hm(8, 0), day(2026, 3, 10), hm(18, 0), true, 1},
        {"common, no package", 0, hm(14, 0), day(2026, 3, 12), hm(12, 1), false, 2},
        {"exact, a full day", 1, hm(14, 0, 30), day(2026, 3, 11), hm(14, 0), true, 1},
        {"exact, a minute short", 1, hm(14, 0, 30), day(2026, 3, 11), hm(13, 59), true, 0},
        {"exact, 2 days 23 h", 1, hm(14, 0), day(2026, 3, 13), hm(13, 0), true, 2},
        {"hourly", 2, hm(14, 0), day(2026, 3, 13), hm(13, 0), true, 0},
        {"per minute", 3, hm(14, 0), day(2026, 3, 13), hm(13, 0), true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The entry is always on 10/03; a missing package also removes the 12:00 due hour, so
        // 12:01 no longer adds a daily.
        const StayRecord r =
            run(Twin::Entrada, period(day(2026, 3, 10), c.entryTime, c.exitDay, c.exitTime, c.type),
                c.withPackage ? std::optional<StayPackage>(noon) : std::nullopt)
                .record;
        // In 'exact, a full day' the entry 14:00:30 is cut to 14:00:00, and the exit 11/03 14:00
        // counts as 14:00:59, a full 24 hours, giving 1 daily. Exiting at 13:59 gives 23 h 59 min
        // 59 s, which is 0.
        EXPECT_EQ(r.num(F::QtdDiaria), c.dailies);
    }
}

// Spans are absolute: a closing whose exit (13:00, taken as 13:00:59) is before its entry
// (14:00:00) the same day counts 59 min 1 s, so 0 hours and 59 minutes.
TEST(StayTotalsTest, SpanIsTheAbsoluteDifference) {
    // Fechamento keeps a same-day exit that is before the entry, so only an absolute span keeps
    // the counts from going negative.
    const StayRecord r =
        run(Twin::Fechamento, period(day(2026, 3, 10), hm(14, 0), day(2026, 3, 10), hm(13, 0), 3),
            package(100, 2, 100, hm(12, 0)))
            .record;
    EXPECT_EQ(r.num(F::QtdHoras), 0);
    EXPECT_EQ(r.num(F::QtdMinutos), 59);
}

// Limit 2 persons (100 up to it, 130 above), extra value 30; 10/03 14:00 to 14/03 11:00 is
// 4 dailies. Once: 30. Per daily: 4 x 30 = 120. Not charged: 0. Within the limit nothing
// is extra and the lower rate applies. Without a package nobody is covered: both payers are
// extra at the value the record holds (15), and the lodging is 0.
TEST(StayTotalsTest, ExtraPersons) {
    const struct {
        const char* name;
        std::optional<StayPackage> pkg;
        int payers;
        double qtdExtra;
        double vlrExtra;
        double totalExtras;
        double daily;
    } cases[] = {
        {"once", package(100, 2, 130, hm(12, 0), 30, 1), 3, 1, 30, 30, 130},
        {"per daily", package(100, 2, 130, hm(12, 0), 30, 2), 3, 1, 120, 120, 130},
        {"not charged", package(100, 2, 130, hm(12, 0), 30, 0), 3, 1, 0, 0, 130},
        {"within the limit", package(100, 2, 130, hm(12, 0), 30, 2), 2, 0, 0, 0, 100},
        {"no package", std::nullopt, 2, 2, 15, 30, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The record's VlrExtra of 15 is replaced from the package when there is one. Without a
        // package it is kept and charged to both payers, 2 x 15 = 30.
        const StayRecord r =
            run(Twin::Entrada,
                with(period(day(2026, 3, 10), hm(14, 0), day(2026, 3, 14), hm(11, 0), 0, c.payers),
                     {{F::VlrExtra, 15}}),
                c.pkg)
                .record;
        // QtdExtra counts the payers above the limit even when nothing is charged for them, as in
        // 'not charged'.
        EXPECT_EQ(r.num(F::QtdExtra), c.qtdExtra);
        expectMoney(r, F::VlrExtra, c.vlrExtra);
        expectMoney(r, F::TotalExtras, c.totalExtras);
        expectMoney(r, F::ValorDiaria, c.daily);
        expectMoney(r, F::TotalDiaria, c.pkg ? 4 * c.daily : 0);
        expectMoney(r, F::TotalGeral, (c.pkg ? 4 * c.daily : 0) + c.totalExtras);
    }
}

// The open stay and the reservation fill what is empty and keep the exit after the entry;
// the closing takes the record as it stands. Now is 05/04/2026 09:41:17.
TEST(StayTotalsTest, NormalisationOfTheOpenStayAndTheReservation) {
    const StayPackage noon = package(100, 2, 100, hm(12, 0));
    // The base is valid for every twin, so each case breaks one field and checks only that field.
    const StayRecord base =
        with(period(day(2026, 3, 10), hm(14, 0), day(2026, 3, 12), hm(11, 0), 0, 2),
             {{F::QtdAdultos, 2},
              {F::QtdCriancas, 1},
              {F::FormaPagamento, 1},
              {F::DescAcresc, 5},
              {F::VlrExtra, 0}});
    const auto but = [&](Values changes) { return with(base, changes); };
    const struct {
        const char* name;
        Twin twin;
        StayRecord input;
        std::optional<StayPackage> pkg;
        F field;
        std::optional<double> expected;
    } cases[] = {
        {"empty entry date", Twin::Entrada, but({{F::DataEntrada, {}}, {F::DataFim, {}}}), noon,
         F::DataEntrada, kNow.day},
        {"empty entry time", Twin::Reserva, but({{F::HoraEntrada, {}}}), noon, F::HoraEntrada,
         kNow.ms},
        {"entry at 00:00", Twin::Entrada, but({{F::HoraEntrada, 0}}), noon, F::HoraEntrada,
         kNow.ms},
        {"empty exit date", Twin::Entrada, but({{F::DataFim, {}}}), noon, F::DataFim,
         day(2026, 3, 10)},
        {"exit date before entry", Twin::Reserva, but({{F::DataFim, day(2026, 3, 9)}}), noon,
         F::DataFim, day(2026, 3, 10)},
        {"closing exit before entry", Twin::Fechamento, but({{F::DataFim, day(2026, 3, 9)}}), noon,
         F::DataFim, day(2026, 3, 10)},
        {"empty exit time", Twin::Entrada, but({{F::HoraFim, {}}}), noon, F::HoraFim, hm(12, 0)},
        {"empty exit time, no package", Twin::Entrada, but({{F::HoraFim, {}}}), std::nullopt,
         F::HoraFim, std::nullopt},
        {"same day, exit before entry", Twin::Entrada,
         but({{F::DataFim, day(2026, 3, 10)}, {F::HoraFim, hm(10, 0)}}), noon, F::HoraFim,
         hm(14, 1)},
        {"exit date raised, exit time before entry", Twin::Reserva,
         but({{F::DataFim, day(2026, 3, 1)}, {F::HoraFim, hm(14, 0)}}), noon, F::HoraFim,
         hm(14, 1)},
        {"same day at 23:59:30 wraps back to the entry", Twin::Reserva,
         but({{F::DataFim, day(2026, 3, 10)}, {F::HoraEntrada, hm(23, 59, 30)}, {F::HoraFim, {}}}),
         std::nullopt, F::HoraFim, hm(23, 59, 30)},
        {"closing keeps the same-day exit", Twin::Fechamento,
         but({{F::DataFim, day(2026, 3, 10)}, {F::HoraFim, hm(10, 0)}}), noon, F::HoraFim,
         hm(10, 0)},
        {"no adults", Twin::Entrada, but({{F::QtdAdultos, 0}}), noon, F::QtdAdultos, 1},
        {"negative children", Twin::Reserva, but({{F::QtdCriancas, -1}}), noon, F::QtdCriancas, 0},
        {"empty children", Twin::Entrada, but({{F::QtdCriancas, {}}}), noon, F::QtdCriancas, 0},
        {"no payers", Twin::Entrada, but({{F::QtdPagantes, 0}}), noon, F::QtdPagantes, 1},
        {"closing keeps no adults", Twin::Fechamento, but({{F::QtdAdultos, 0}}), noon,
         F::QtdAdultos, 0},
        {"payment form 0", Twin::Reserva, but({{F::FormaPagamento, 0}}), noon, F::FormaPagamento,
         3},
        {"negative extra value", Twin::Entrada, but({{F::VlrExtra, -5}}), std::nullopt, F::VlrExtra,
         0},
        {"empty extra value", Twin::Reserva, but({{F::VlrExtra, {}}}), std::nullopt, F::VlrExtra,
         0},
        {"closing keeps a negative extra value", Twin::Fechamento, but({{F::VlrExtra, -5}}),
         std::nullopt, F::VlrExtra, -5},
        {"negative DESCACRESC", Twin::Entrada, but({{F::DescAcresc, -5}}), noon, F::DescAcresc, 0},
        {"the reservation has no DESCACRESC", Twin::Reserva, but({{F::DescAcresc, -5}}), noon,
         F::DescAcresc, -5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // In these cases, an entry time of 00:00 counts as empty and takes now's time. A same-day
        // exit time not after the entry becomes the entry plus a minute, so 14:00 gives 14:01;
        // when that would pass midnight, the exit takes the entry time itself. Even the closing
        // raises an exit date before the entry to the entry's date, but it keeps a same-day exit
        // time and zero adults. Payment form 0 becomes 3.
        const StayTotals t = run(c.twin, c.input, c.pkg);
        EXPECT_EQ(t.record.value(c.field), c.expected);
        // A field is reported changed exactly when the pass altered it, so unchanged fields must
        // never appear in changed.
        EXPECT_EQ(t.changed.contains(c.field), c.input.value(c.field) != c.expected);
    }
}

// A pass leaves the record in step: a second pass over its output changes nothing, the
// midnight wrap included.
TEST(StayTotalsTest, ASecondPassChangesNothing) {
    // The entry is 23:59 on the exit's own day, with no exit time and no type, so the exit time
    // must come from the entry without crossing midnight.
    const StayRecord wrap = with(period(day(2026, 3, 10), hm(23, 59), day(2026, 3, 10), 0, 0),
                                 {{F::HoraFim, {}}, {F::TipoCalculo, {}}});
    const struct {
        const char* name;
        Twin twin;
        StayRecord input;
        std::optional<StayPackage> pkg;
    } cases[] = {
        {"family", Twin::Entrada, familyStay(0), kFamily},
        {"family by the minute", Twin::Reserva, familyStay(3), kFamily},
        {"closing", Twin::Fechamento, closingStay(), kDaily100},
        {"empty record", Twin::Entrada, StayRecord{}, std::nullopt},
        {"midnight wrap", Twin::Reserva, wrap, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const StayTotals first = run(c.twin, c.input, c.pkg);
        // The first pass must change something, so the second pass is checked against a record
        // that was actually rewritten.
        EXPECT_FALSE(first.changed.isEmpty());
        const StayTotals second = run(c.twin, first.record, c.pkg);
        EXPECT_TRUE(second.changed.isEmpty());
        // The second output must equal the first record, not merely report no changed field.
        EXPECT_EQ(second.record, first.record);
    }
}

// In the closing a typed daily rate (90) stands until the package or the payers change.
// 2 dailies: 180 while typed, 200 from the package.
TEST(StayTotalsTest, TypedDailyRateOfTheClosing) {
    StayRecord typed = closingStay();
    // A typed rate of 90 against the package's 100.
    typed.set(F::ValorDiaria, 90);
    const struct {
        const char* name;
        Twin twin;
        std::optional<F> changed;
        bool kept;
    } cases[] = {
        {"typed", Twin::Fechamento, F::ValorDiaria, true},
        {"consumption changes", Twin::Fechamento, F::TotalBar, true},
        {"exit changes", Twin::Fechamento, F::HoraFim, true},
        {"package changes", Twin::Fechamento, F::CodPacote, false},
        {"payers change", Twin::Fechamento, F::QtdPagantes, false},
        {"open stay", Twin::Entrada, F::ValorDiaria, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // dailyTyped passes in that the rate was typed, and the output flag says whether it still
        // stands. It stands in Fechamento unless the package or the payers changed, and never in
        // Entrada.
        const StayTotals t = run(c.twin, typed, kDaily100, c.changed, true);
        EXPECT_EQ(t.dailyRateTyped, c.kept);
        expectMoney(t.record, F::ValorDiaria, c.kept ? 90 : 100);
        expectMoney(t.record, F::TotalDiaria, c.kept ? 180 : 200);
        // VlrNormal keeps the package rate of 100 even while the typed 90 is charged.
        expectMoney(t.record, F::VlrNormal, 100);
    }
}

// Each twin reads its own columns: the closing ends at the real exit, the reservation's paid
// amount is RES_ADIANTAMENTO and its surcharge total RES_DESCACRESC.
TEST(StayTotalsTest, EachTwinReadsItsOwnColumns) {
    const QVariantMap row{
        {"ENT_PREVISAO", "2026-04-08"},
        {"ENT_HORAPREVISAO", "12:30:00"},
        {"ENT_DATASAIDA", "2026-04-09"},
        {"ENT_HORASAIDA", "10:15:00.250"},
        {"ENT_TOTALPAGO", 100.0},
        {"ENT_DESCACRESCGERAL", -15.0},
        {"ENT_QTDPAGANTES", 3},
        {"ENT_TOTALBAR", 30.0},
        {"RES_DATASAIDA", "2026-04-07"},
        {"RES_HORAPREVISAO", "11:00"},
        {"RES_ADIANTAMENTO", 40.0},
        {"RES_DESCACRESC", 5.0},
        {"RES_QTDPAGANTES", 2},
        {"RES_TOTALPAGO", 999.0},
        {"ENT_DATAENTRADA", "1899-12-30"},
        {"RES_DATAENTRADA", "2026-04-05"},
    };
    const auto column = [&](const QString& c) { return row.value(c); };
    const struct {
        Twin twin;
        std::optional<double> endDay, endTime, paid, descGeral, payers, bar, entryDay;
    } cases[] = {
        {Twin::Entrada, day(2026, 4, 8), hm(12, 30), 100, -15, 3, 30, std::nullopt},
        {Twin::Fechamento, day(2026, 4, 9), hm(10, 15, 0, 250), 100, -15, 3, 30, std::nullopt},
        {Twin::Reserva, day(2026, 4, 7), hm(11, 0), 40, 5, 2, std::nullopt, day(2026, 4, 5)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.twin));
        // read looks up columns by name through the callable; here they come from a QVariantMap.
        // Fechamento's end keeps the 250 ms of ENT_HORASAIDA. The reservation reads '11:00'
        // without seconds and takes its paid amount from RES_ADIANTAMENTO, ignoring RES_TOTALPAGO.
        // It has no bar column, so its TotalBar stays empty.
        const StayRecord r = StayRecord::read(c.twin, column);
        EXPECT_EQ(r.value(F::DataFim), c.endDay);
        EXPECT_EQ(r.value(F::HoraFim), c.endTime);
        EXPECT_EQ(r.value(F::TotalPago), c.paid);
        EXPECT_EQ(r.value(F::DescAcrescGeral), c.descGeral);
        EXPECT_EQ(r.value(F::QtdPagantes), c.payers);
        EXPECT_EQ(r.value(F::TotalBar), c.bar);
        EXPECT_EQ(r.value(F::DataEntrada), c.entryDay);  // the old zero date is no date
    }
    // stayColumn returns an empty string when a twin has no column for a field, as with calls in
    // the reservation.
    EXPECT_EQ(stayColumn(Twin::Reserva, F::TotalLigacao), QString());
    EXPECT_EQ(stayColumn(Twin::Fechamento, F::HoraFim), QStringLiteral("ENT_HORASAIDA"));
}

// Values go back to the record as its fields take them.
TEST(StayTotalsTest, ValuesAsTheFieldsTakeThem) {
    const StayRecord r = rec({{F::DataFim, day(2026, 4, 8)},
                              {F::HoraFim, hm(12, 30, 15)},
                              {F::QtdDiaria, 4},
                              {F::QtdExtra, 1.5},
                              {F::TotalGeral, 740.25}});
    // variant turns day numbers back into QDate and milliseconds into QTime. QtdDiaria comes back
    // as qint64, while QtdExtra and the money fields stay double, and an empty field gives a null
    // QVariant.
    EXPECT_EQ(r.variant(F::DataFim), QVariant(QDate(2026, 4, 8)));
    EXPECT_EQ(r.variant(F::HoraFim), QVariant(QTime(12, 30, 15)));
    EXPECT_EQ(r.variant(F::QtdDiaria), QVariant(qint64(4)));
    EXPECT_EQ(r.variant(F::QtdExtra), QVariant(1.5));
    EXPECT_EQ(r.variant(F::TotalGeral), QVariant(740.25));
    EXPECT_TRUE(r.variant(F::TotalPago).isNull());
    StayRecord back;
    // setVariant reverses variant, so the round trip through QVariant must rebuild an equal
    // record.
    for (F f : {F::DataFim, F::HoraFim, F::QtdDiaria, F::QtdExtra, F::TotalGeral})
        back.setVariant(f, r.variant(f));
    EXPECT_EQ(back, r);
}

// The package row as read from PACOTES.
TEST(StayTotalsTest, PackageRowIsRead) {
    const QVariantMap row{{"PCT_VALORDIARIA1", 120.0}, {"PCT_ATEPESSOAS", 2},
                          {"PCT_VALORDIARIA2", 160.0}, {"PCT_HORADIARIA", "12:00:00"},
                          {"PCT_VALOREXTRA", 25.0},    {"PCT_COBRVLREXTRA", 2}};
    // PCT_HORADIARIA is parsed from a time string into milliseconds, so 12:00:00 gives 43,200,000.
    // A row without it leaves the hour empty rather than 0.
    const StayPackage p = StayPackage::read([&](const QString& c) { return row.value(c); });
    EXPECT_EQ(p.PCT_VALORDIARIA1, 120);
    EXPECT_EQ(p.PCT_ATEPESSOAS, 2);
    EXPECT_EQ(p.PCT_VALORDIARIA2, 160);
    EXPECT_EQ(p.PCT_HORADIARIA, hm(12, 0));
    EXPECT_EQ(p.PCT_VALOREXTRA, 25);
    EXPECT_EQ(p.PCT_COBRVLREXTRA, 2);
    EXPECT_FALSE(StayPackage::read([](const QString&) { return QVariant(); }).PCT_HORADIARIA);
}

namespace {

// A rate's share at cents, half away from zero, as the engine charges it.
qint64 shareCents(qint64 dailyCents, qint64 parts) {
    // Rounds dailyCents / parts to whole cents, half away from zero, in integers: (2|d| + parts) /
    // (2 parts) is the floor of |d| / parts + 1/2. For example, 102 / 24 = 4.25 gives 228 / 48 =
    // 4, and 3600 / 1440 = 2.5 gives 8640 / 2880 = 3.
    const qint64 twice = 2 * std::llabs(dailyCents) + parts;
    const qint64 q = twice / (2 * parts);
    return dailyCents < 0 ? -q : q;
}

double money(qint64 cents) {
    // The exact comparisons below rely on the engine storing this same nearest double for each
    // cent amount.
    return double(cents) / 100;
}

}  // namespace

// Awkward amounts through every twin: each stored amount is the nearest double to the figure
// worked out here in integer cents (compared exactly), and the rates are the daily's shares.
TEST(StayTotalsTest, StoredAmountsAreTheirFiguresInWholeCents) {
    // Record lines in cents: calls, consumption, surcharges less discounts, pending and advance,
    // then the amount paid.
    struct Lines {
        qint64 calls = 0, bar = 0, adjust = 0, pending = 0, advance = 0, paid = 0;
    };
    const struct {
        const char* name;
        int type;
        StayRecord stay;
        qint64 daily, extra;  // cents; the extra person is charged per daily
        int payers;           // the package's daily covers 1 person
        Lines lines;
        qint64 dailies, hours, minutes;
    } cases[] = {
        {"a third of 100 for three dailies",
         0,
         period(day(2026, 4, 1), hm(14, 0), day(2026, 4, 4), hm(11, 0), 0),
         3333,
         0,
         1,
         {1, 2, 0, 0, 0, 9999},
         3,
         69,
         4140},
        {"two thirds of 200 for seven dailies, an extra at a third",
         0,
         period(day(2026, 4, 1), hm(14, 0), day(2026, 4, 8), hm(11, 0), 0),
         6667,
         3333,
         2,
         {10, 20, -30, 0, 0, 33333},
         7,
         165,
         9900},
        {"0.1 + 0.2 + 0.7 paid with 1.00",
         0,
         period(day(2026, 4, 1), hm(14, 0), day(2026, 4, 2), hm(11, 0), 0),
         10,
         0,
         1,
         {20, 70, 0, 0, 0, 100},
         1,
         21,
         1260},
        {"lines of tenths against an advance",
         0,
         period(day(2026, 4, 1), hm(14, 0), day(2026, 4, 3), hm(11, 0), 0),
         1010,
         0,
         1,
         {30, 60, -10, 70, 110, 2040},
         2,
         45,
         2700},
        {"24 hours at 1.02: a share of 0.0425",
         2,
         period(day(2026, 4, 1), hm(14, 0), day(2026, 4, 2), hm(13, 59), 2),
         102,
         0,
         1,
         {10, 20, 0, 0, 0, 0},
         0,
         23,
         1439},
        {"23 hours at 100: 4.1666 an hour",
         2,
         period(day(2026, 4, 1), hm(14, 0), day(2026, 4, 2), hm(13, 0), 2),
         10000,
         0,
         1,
         {0, 0, 0, 0, 0, 9591},
         0,
         23,
         1380},
        {"a day of minutes at 100: 0.0694 a minute",
         3,
         period(day(2026, 4, 1), hm(14, 0), day(2026, 4, 2), hm(13, 59), 3),
         10000,
         0,
         1,
         {33, 0, 0, 0, 0, 10073},
         0,
         23,
         1439},
        {"minutes at 36: a share of 0.025",
         3,
         period(day(2026, 4, 1), hm(8, 0), day(2026, 4, 1), hm(17, 59), 3),
         3600,
         0,
         1,
         {0, 0, 0, 0, 0, 1},
         0,
         9,
         599},
        {"ten years at 99,999.99 with consumption",
         0,
         period(day(2016, 4, 1), hm(14, 0), day(2026, 3, 30), hm(11, 0), 0),
         9999999,
         3333,
         3,
         {1234567891, 9876543219, -1, 33, 77, 40000000003},
         3650,
         87597,
         5255820},
    };
    // Every case runs through all three twins with the same input; only the subtotal and total
    // formulas below differ between them.
    for (const Twin twin : {Twin::Entrada, Twin::Fechamento, Twin::Reserva}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(QStringLiteral("%1, twin %2")
                             .arg(QLatin1String(c.name))
                             .arg(int(twin))
                             .toStdString());
            StayRecord in = with(c.stay, {{F::QtdPagantes, c.payers},
                                          {F::TotalLigacao, money(c.lines.calls)},
                                          {F::TotalBar, money(c.lines.bar)},
                                          {F::DescAcrescGeral, money(c.lines.adjust)},
                                          {F::PagPend, money(c.lines.pending)},
                                          {F::PagAdiant, money(c.lines.advance)},
                                          {F::TotalPago, money(c.lines.paid)}});
            // The package covers 1 person, has daily1 equal to daily2, and charges the extra per
            // daily, so payers - 1 persons are extra at the case's rate.
            const StayRecord r =
                run(twin, in,
                    package(money(c.daily), 1, money(c.daily), hm(12, 0), money(c.extra), 2))
                    .record;
            // ASSERT stops the case when a count is off, since every figure below is built from
            // these three counts.
            ASSERT_EQ(r.num(F::QtdDiaria), c.dailies);
            ASSERT_EQ(r.num(F::QtdHoras), c.hours);
            ASSERT_EQ(r.num(F::QtdMinutos), c.minutes);

            // The same figures in integer cents.
            const qint64 persons = c.payers - 1;
            // VlrExtra is the charge for one extra person over the whole stay. In the second case
            // it is 7 x 3333 = 23331 cents, and with one extra person that is also the extras
            // total.
            const qint64 extraEach = c.dailies * c.extra;
            const qint64 extras = persons * extraEach;
            const qint64 byDaily = c.dailies * c.daily;
            // The totals multiply the rounded share, not the exact rate: 23 hours at 10000 / 24
            // give 23 x 417 = 9591 cents. That is the case's paid amount, so nothing is left
            // pending.
            const qint64 byHour = c.hours * shareCents(c.daily, 24);
            const qint64 byMinute = c.minutes * shareCents(c.daily, 1440);
            // Types 0 and 1 charge dailies, type 2 hours and type 3 minutes.
            const qint64 lodging = c.type <= 1 ? byDaily : c.type == 2 ? byHour : byMinute;
            // Pending payments add to the total and advances subtract from it: in the fourth case,
            // 70 - 110 = -40 cents.
            const qint64 balance = c.lines.pending - c.lines.advance;
            const Lines& l = c.lines;
            qint64 subtotal = lodging, total = 0;
            // Entrada adds every line to the total but keeps the lodging alone as its subtotal.
            // Fechamento moves calls, consumption and extras into the subtotal. Reserva leaves
            // calls and consumption out of its total.
            switch (twin) {
                case Twin::Entrada:
                    total = lodging + l.calls + l.bar + extras + l.adjust + balance;
                    break;
                case Twin::Fechamento:
                    subtotal = lodging + l.calls + l.bar + extras;
                    total = subtotal + l.adjust + balance;
                    break;
                case Twin::Reserva:
                    total = lodging + extras + l.adjust + balance;
                    break;
            }
            const struct {
                F field;
                qint64 cents;
            } figures[] = {{F::VlrNormal, c.daily},        {F::ValorDiaria, c.daily},
                           {F::VlrExtra, extraEach},       {F::TotalExtras, extras},
                           {F::TotalDiaria, byDaily},      {F::TotalHoras, byHour},
                           {F::TotalMinutos, byMinute},    {F::SubTotal, subtotal},
                           {F::TotalGeral, total},         {F::TotalPago, l.paid},
                           {F::Pendencias, total - l.paid}};
            // EXPECT_EQ on doubles requires each stored figure to be exactly money(cents), so any
            // floating-point drift in the engine's sums fails. In the first case under Entrada,
            // 9999 + 1 + 2 gives a total of 10002 cents, and 3 are pending after the 9999 paid.
            for (const auto& f : figures)
                EXPECT_EQ(r.num(f.field), money(f.cents))
                    << "field " << int(f.field) << ": "
                    << QString::number(r.num(f.field), 'g', 17).toStdString() << " for " << f.cents
                    << " cents";
            // The rates are compared loosely because they are the unrounded daily / 24 and daily /
            // 1440, not cent amounts.
            EXPECT_DOUBLE_EQ(r.num(F::PorHora), money(c.daily) / 24);
            EXPECT_DOUBLE_EQ(r.num(F::PorMinuto), money(c.daily) / 1440);
        }
    }
}
