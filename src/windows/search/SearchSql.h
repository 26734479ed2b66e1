#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <optional>

namespace qv::db {
class Connection;
}

// What the search window shows, as SQL: the listing of the three kinds of search (guests, closed
// stays, billing records) under the tabs, order, situation, listing and period chosen, and the
// lists its tabs are made of. Every value is bound.
namespace qv::search {

// The dataset a search window is over: TDM.TBHosp, TDM.QryTBFechEntr or TDM.TBCobr.
enum class Kind { Guests, Closings, Billing };

// The condition the billing window puts in front of a billing search: the records of a stay
// and of a reservation (either, when both are given) and the engine's kind of record.
struct BillingCondition {
    QString stay;         // BOL_CODENTRADA
    QString reservation;  // BOL_CODRESERVA
    // Records with a document date (true) or without one (false); unset: either.
    std::optional<bool> withDataDoc;

    bool isEmpty() const { return stay.isEmpty() && reservation.isEmpty() && !withDataDoc; }
    bool operator==(const BillingCondition&) const = default;
};

// The state of a search window's controls.
struct Criteria {
    Kind kind = Kind::Guests;
    QString letter;   // the letter tab; empty: "all"
    QString country;  // the country tab; empty: "all"
    QString state;    // the state tab; empty: "all"
    int order = 0;    // item of the order list; 0: no order
    int situation = 0;
    // 0: natural persons (billing: records without a document date), 1: legal persons (billing:
    // records with one).
    int listing = 0;
    bool period = false;
    QDate from, to;
    BillingCondition billing;
};

// An SQL text (or a condition) with the values it names.
struct Sql {
    QString text;
    QVariantMap params;
    // When set, the rows are read a page at a time in this column's order (Query::setPageOrder).
    QString pageTable, pageColumn;
    bool pageDescending = false;
    bool operator==(const Sql&) const = default;
};

// Query mode: a tab other than "all", an order or a situation is chosen; the window then runs
// its own query. Otherwise (filter mode) the caller's dataset itself is shown, filtered.
bool queryMode(const Criteria& c);
// The query of query mode. Billing records also read what each owes in cents, its total with its
// rows' bank figures, as kBillingOwedCents (no column of the grid: its colours).
Sql gridQuery(const Criteria& c);
inline constexpr const char* kBillingOwedCents = "DevidoCentavos";
// The filter of filter mode, on the caller's dataset.
Sql tableFilter(const Criteria& c);
// The states under the letter and country chosen (all of them when both are "all"), trimmed and
// upper-cased, in order.
Sql stateList(const Criteria& c);
// The guests' countries, trimmed and upper-cased, in order (guests and closed stays only).
Sql countryList();

// The lists of the tabs, read on a connection of the caller's own: the countries (none for
// billing records) and the states. stop() is asked between the two lists; when it answers true
// the second is not read.
struct TabLists {
    QStringList countries;
    QStringList states;
};
TabLists readTabLists(qv::db::Connection& c, Kind kind,
                      const std::function<bool()>& stop = nullptr);

// The first column of every row of a query.
QStringList readColumn(qv::db::Connection& c, const Sql& sql);

}  // namespace qv::search
