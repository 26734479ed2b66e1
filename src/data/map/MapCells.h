#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QVector>

// The occupancy map's pure core: the nine category boxes and their coupling, the period, the
// cell types of a room's day columns built from its stays, reservations, cleaning flag and
// closings, and which types each chart category counts. No database and no widgets.
namespace qv::map {

// The seven map colours, in the order of their legend shapes.
enum Colour { LV = 0, Ocup, Res, Ex, RC, ML, CH, ColourCount };

// The category boxes. ocup and res are ticked at design.
struct Ticks {
    bool ocup = true, res = true, ex = false, rc = false, ml = false, ch = false;
    bool so = false, sr = false, sf = false;  // the shortcuts "Somente ..."
    bool operator==(const Ticks&) const = default;
};
enum class Box { None, Ocup, Res, Ex, RC, ML, CH, SO, SR, SF };

// The ticks after a click on sender (already toggled by the click).
void coupleTicks(Ticks& t, Box sender);

// The map's period: the first and last day shown.
struct Period {
    QDate first, last;
    // The grid column of a date: whole days from the first day, + 2.
    int column(const QDate& d) const { return int(qAbs(first.daysTo(d))) + 2; }
    int lastColumn() const { return column(last); }
    QDate dateOf(int column) const { return first.addDays(column - 2); }
    int days() const { return lastColumn() - 1; }  // days shown (a one-day period counts 1)
};
// An inverted period is corrected: the last day of the first day's month, or the next day when
// the first day is itself the last of its month. Otherwise last is returned unchanged.
QDate correctedLast(const QDate& first, const QDate& last);
// Whole days between two moments, fractions dropped.
int wholeDays(const QDateTime& a, const QDateTime& b);

// What a half of a cell shows: a guest's name with the arrival and departure of the stay or
// reservation behind it (whole minutes).
struct Half {
    QString name;
    QDateTime in, out;
    QString inText, outText;  // as stored ("yyyy-MM-dd HH:mm:ss"; empty: none)
    bool operator==(const Half&) const = default;
};
struct Cell {
    int column = 0;
    int type = 0;  // 0..33
    Half left, right;
    bool operator==(const Cell&) const = default;
};

// The colour of a half of a cell type.
Colour halfColour(int type, bool left);
// The status text of a half (untranslated Portuguese; empty: none).
QString halfStatus(int type, bool left);

// A stay or reservation row as the passes read it.
struct Span {
    QDate inDate, outDate;  // ENT_DATAENTRADA and ENT_PREVISAO / RES_DATASAIDA / ENT_DATASAIDA
    QDateTime in, out;      // with their times, whole minutes
    QString name;
    QString inText, outText;  // in and out as stored (empty: none)
};
struct RoomInput {
    QString code;
    QString caption;  // the guest caption of the room's open stay (board row)
    bool cleaning = false;
    QVector<Span> open;          // open stays overlapping the period
    QVector<Span> expired;       // open stays whose forecast day is not after today
    QVector<Span> reservations;  // active reservations overlapping the period
    QVector<Span> closings;      // closed stays overlapping the period
};
// A room's cells: what each shown column holds and every post in order (a merged cell is posted
// again, so the posts may hold a column twice). Columns after the period's last are not kept.
struct RoomCells {
    QHash<int, Cell> cells;
    QVector<Cell> posts;
};
RoomCells buildRoom(const RoomInput& room, const Period& period, const QDateTime& now,
                    const Ticks& ticks);

// Which passes read the database for these ticks.
inline bool readsOpenStays(const Ticks& t) {
    return t.ocup || t.ex;
}
inline bool readsReservations(const Ticks& t) {
    return t.ocup || t.res || t.rc;
}

// The chart categories, in the order of the lists.
enum class Category { Ocupacao, Reservas, Expirados, Sobreposicao, Manutencao, Fechamentos };
QString categoryCaption(Category c);  // untranslated
// The categories ticked, in list order.
QList<Category> tickedCategories(const Ticks& t);
// The cell types a category counts with these ticks.
QList<int> categoryTypes(Category c, const Ticks& t);
// Whether the category shows a rate and the two average daily rates.
inline bool hasRates(Category c) {
    return c != Category::Sobreposicao && c != Category::Manutencao;
}

}  // namespace qv::map
