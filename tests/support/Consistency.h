#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <initializer_list>

namespace qv::db {
class Connection;
}

// What must hold in a hotel's file whatever several desks did to it. Each fault is a line of
// text, so that a test can print them all:
// - the engine's integrity check;
// - a room is "OCUPADO" exactly when APA_CODENTRADA is an open stay in that room, and every open
//   stay is held by its room;
// - every stay's stored totals equal its lines, passed through the totals engine (the line
//   totals, the subtotal, the grand total and the amount due, to the cent);
// - every product's balance moved exactly by its movements (against the baseline taken at the
//   start), in both twins, and its summary row holds the sums of its movements;
// - no line, companion, stock exit, billing record or instalment points at a missing row;
// - no provisional key is left.
namespace qvtest {

class Consistency {
public:
    // Takes the baseline of the balances (balance minus movements, per product).
    explicit Consistency(qv::db::Connection& c);
    QStringList faults() const;

    // The checks without a baseline: every balance check but the balance against its movements.
    static QStringList check(qv::db::Connection& c);

private:
    qv::db::Connection& m_c;
    QHash<QString, double> m_start;  // product -> balance minus its movements
};

// Every row the queries return, as text (a row a line, its values joined by "|"): two readings
// compare equal exactly when nothing they cover was written in between.
QString rowsAsText(qv::db::Connection& c, std::initializer_list<const char*> queries);

}  // namespace qvtest
