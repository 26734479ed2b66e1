#pragma once

#include <QString>
#include <QVariant>
#include <QVector>
#include <array>
#include <functional>
#include <optional>

#include "frontdesk/stays/Instant.h"

// The stay totals engine: every priced figure of an open stay, a stay being closed or a
// reservation, computed from the record's inputs and its package. Pure: no database, no field
// events, no clock. The field handlers of the three records read the record into a StayRecord,
// run computeStayTotals and write back the fields it reports changed, without firing again.
namespace qv::frontdesk {

// The record being priced, named as TDM.RetornaTipoCheck answers: the open stay (check-in),
// the stay being closed (check-out) and the reservation.
enum class StayTwin { Entrada, Fechamento, Reserva };

// The fields of a priced record. DataFim/HoraFim is the end of the stay: the expected exit of
// an open stay or a reservation, the real exit of a closing.
enum class StayField {
    CodPacote,
    TipoCalculo,
    DataEntrada,
    HoraEntrada,
    DataFim,
    HoraFim,
    QtdAdultos,
    QtdCriancas,
    QtdPagantes,
    FormaPagamento,
    QtdNormal,
    VlrNormal,
    QtdExtra,
    VlrExtra,
    TotalExtras,
    ValorDiaria,
    QtdDiaria,
    TotalDiaria,
    PorHora,
    QtdHoras,
    TotalHoras,
    PorMinuto,
    QtdMinutos,
    TotalMinutos,
    SubTotal,
    TotalLigacao,
    TotalBar,
    DescAcrescGeral,
    DescAcresc,
    PagPend,
    PagAdiant,
    TotalGeral,
    TotalPago,
    Pendencias,
};
inline constexpr int kStayFieldCount = int(StayField::Pendencias) + 1;

// The column of a field in the twin's table (ENT_... or RES_...); empty where the record has
// none (a reservation has no calls, consumption or ENT_DESCACRESC).
QString stayColumn(StayTwin twin, StayField field);

// The values of a priced record. Dates are Julian days, times milliseconds since midnight,
// counts and amounts numbers; an empty field has no value.
class StayRecord {
public:
    std::optional<double> value(StayField f) const { return m_values[std::size_t(f)]; }
    double num(StayField f) const { return value(f).value_or(0.0); }  // empty counts as 0
    void set(StayField f, std::optional<double> v) { m_values[std::size_t(f)] = v; }

    // As the record's field takes it: QDate, QTime, qint64 for counts, double for amounts
    // (ENT_QTDEXTRA is one), a null QVariant when empty.
    QVariant variant(StayField f) const;
    // From a field's value or its stored form (ISO text for dates and times).
    void setVariant(StayField f, const QVariant& v);

    // The twin's columns, each read through column(name).
    static StayRecord read(StayTwin twin, const std::function<QVariant(const QString&)>& column);

    bool operator==(const StayRecord&) const = default;

private:
    std::array<std::optional<double>, kStayFieldCount> m_values{};
};

// The package the record names (PACOTES), found by its PCT_CODPACOTE among the packages of
// the record's room's category.
struct StayPackage {
    double PCT_VALORDIARIA1 = 0;  // daily rate up to PCT_ATEPESSOAS persons
    int PCT_ATEPESSOAS = 0;
    double PCT_VALORDIARIA2 = 0;           // daily rate above the limit
    std::optional<qint64> PCT_HORADIARIA;  // time of day a daily falls due (ms)
    double PCT_VALOREXTRA = 0;
    int PCT_COBRVLREXTRA = 0;  // 0 no extra charge, 1 once, 2 per daily

    static StayPackage read(const std::function<QVariant(const QString&)>& column);
};

struct StayTotalsInput {
    StayTwin twin = StayTwin::Entrada;
    StayRecord record;
    std::optional<StayPackage> package;  // none: rates and limit read as 0
    Instant now;                         // fills an empty entry (open stay and reservation)
    std::optional<StayField> changed;    // the field whose change runs the pass, if any
    // Closing only: the user typed ENT_VALORDIARIA in this window. It stays the daily rate
    // until the package or the payers change.
    bool dailyRateTyped = false;
};

// The amounts the amount due accepts. The lower bound is 0, or the balance when paid exceeds
// the total; the upper bound is the grand total.
struct DueRange {
    double min = 0;
    double max = 0;
    bool accepts(double due) const;  // compared at cents
};

struct StayTotals {
    StayRecord record;           // the record after the pass
    QVector<StayField> changed;  // the fields that differ from the input, in field order
    DueRange due;
    bool dailyRateTyped = false;  // the typed daily rate still stands
};

StayTotals computeStayTotals(const StayTotalsInput& in);

// An amount in whole cents, rounded as the program's number formats print it: half away from
// zero on its decimal text of 15 significant digits (1.005 -> 101, 0.09495 -> 9).
qint64 moneyCents(double amount);
// A field holding money (not a date, time or count).
bool isMoneyField(StayField f);

// The amount due typed by the user: none when outside the accepted range (the caller shows
// "O valor devido deve estar entre MIN e MAX." and keeps the field's value); otherwise the pass
// after the paid amount was moved so that `due` is left owed.
std::optional<StayTotals> applyDue(const StayTotalsInput& in, double due);

}  // namespace qv::frontdesk
