/*
 * Builds the typed cells of one room's day columns for the occupancy map from its stays,
 * reservations, cleaning flag and closings, and gives each of the 34 cell types two half colours
 * and status texts. buildRoom runs a Builder whose passes go in a fixed order: open stays, expired
 * stays, reservations, cleaning, then closings. Each later pass merges into the cells the earlier
 * ones left in a column, so a column's final type depends on that order. coupleTicks keeps the
 * category boxes consistent after a click, and categoryTypes lists the types each chart category
 * counts under the current ticks.
 */
#include "data/map/MapCells.h"

#include <algorithm>
#include <array>

namespace qv::map {

// Shortcut senders rewrite the boxes and return at once: SO leaves only ocup ticked, SR only res
// and SF only ch. For any other sender, a shortcut stays ticked only while its box is the single
// category ticked. Example: ocup and so are ticked and a click ticks res; res rules out so and
// ocup rules out sr, so both end unticked.
void coupleTicks(Ticks& t, Box s) {
    if (s == Box::Res || s == Box::Ex) t.rc = false;
    if (s == Box::RC) t.res = t.ex = true;
    if (s == Box::SO) {
        t.ocup = true;
        t.res = t.sr = t.sf = false;
    }
    if (s == Box::SR) {
        t.ocup = t.so = t.sf = false;
        t.res = true;
    }
    if (s == Box::SF) t.ocup = t.res = t.sr = t.so = false;
    if (s == Box::SO || s == Box::SR || s == Box::SF) {
        t.ex = t.rc = t.ml = false;
        t.ch = s == Box::SF;
        return;
    }
    if (s == Box::None) return;
    const bool others = t.ex || t.rc || t.ml || t.ch;
    if (!t.ocup || t.res || others) t.so = false;
    if (!t.res || t.ocup || others) t.sr = false;
    if (!t.ch) t.sf = false;
    bool senderTicked = false;
    switch (s) {
        case Box::Ocup:
            senderTicked = t.ocup;
            break;
        case Box::Res:
            senderTicked = t.res;
            break;
        case Box::Ex:
            senderTicked = t.ex;
            break;
        case Box::RC:
            senderTicked = t.rc;
            break;
        case Box::ML:
            senderTicked = t.ml;
            break;
        default:
            break;
    }
    // Ticking any box but CH ends the closings-only shortcut even though ch stays ticked; an
    // untick leaves sf to the ch test above.
    if (s != Box::CH && senderTicked) t.sf = false;
}

// Example: first is the 15th of a 31-day month and last lies before it, which gives the 31st; if
// first is the 31st itself, the 1st of the next month. An invalid date or an ordered pair returns
// last.
QDate correctedLast(const QDate& first, const QDate& last) {
    if (!first.isValid() || !last.isValid() || last >= first) return last;
    const QDate monthEnd(first.year(), first.month(), first.daysInMonth());
    return first == monthEnd ? first.addDays(1) : monthEnd;
}

// The difference is made absolute, so the order of a and b doesn't matter; 36 hours give 1.
int wholeDays(const QDateTime& a, const QDateTime& b) {
    return int(qAbs(a.secsTo(b)) / 86400);
}

namespace {

struct TypeInfo {
    Colour left, right;
    const char* leftStatus;
    const char* rightStatus;
};

// The colours and status texts of each half, by cell type.
constexpr std::array<TypeInfo, 34> kTypes{{
    {LV, Ocup, "", "Check In"},
    {Ocup, Ocup, "Ocupado", ""},
    {Ocup, LV, "Check Out", ""},
    {Ocup, Ex, "Check Out", "Ocupação expirada"},
    {Ex, Ex, "Ocupação expirada", ""},
    {Ex, LV, "Ocupação expirada", ""},
    {LV, Res, "", "Início da reserva"},
    {Res, Res, "Reservado", ""},
    {Res, LV, "Final da reserva", ""},
    {Res, Ocup, "Reservado", "Ocupado"},
    {Ocup, Res, "Ocupado", "Reservado"},
    {Ocup, RC, "Ocupado", "Sobreposição"},
    {RC, RC, "Ocupação expirada", "Sobreposição"},
    {RC, Res, "Sobreposição", ""},
    {ML, ML, "Manutenção", ""},
    {ML, Ocup, "Manutenção", "Ocupado"},
    {Ocup, ML, "Ocupado", "Manutenção"},
    {ML, Ex, "Manutenção", "Ocupação expirada"},
    {Ex, ML, "Ocupação expirada", "Manutenção"},
    {ML, Res, "Manutenção", "Reservado"},
    {Res, ML, "Reservado", "Manutenção"},
    {ML, RC, "Manutenção", "Sobreposição"},
    {RC, ML, "Sobreposição", "Manutenção"},
    {LV, CH, "", "Fechamento"},
    {CH, CH, "Fechamento", ""},
    {CH, LV, "Fechamento", ""},
    {CH, Ocup, "Fechamento", "Ocupado"},
    {Ocup, CH, "Ocupado", "Fechamento"},
    {CH, Res, "Fechamento", "Reservado"},
    {Res, CH, "Reservado", "Fechamento"},
    {Ex, CH, "Ocupação expirada", "Fechamento"},
    {ML, CH, "Manutenção", "Fechamento"},
    {CH, ML, "Fechamento", "Manutenção"},
    {Ex, Res, "Ocupação expirada", "Reservado"},
}};

// The cells of one room while its passes run.
class Builder {
public:
    // Holds references to room and period, so it must not outlive them; buildRoom only uses it as
    // a temporary.
    Builder(const RoomInput& room, const Period& period, const QDateTime& now, const Ticks& t)
        : m_room(room), m_p(period), m_now(now), m_t(t), m_last(period.lastColumn()) {}

    // Each pass is gated by the same ticks that decide in readRooms whether its list is read.
    RoomCells run() {
        if (readsOpenStays(m_t))
            for (const Span& s : m_room.open) openStay(s);
        if (m_t.ex)
            for (const Span& s : m_room.expired) expired(s);
        if (readsReservations(m_t))
            for (const Span& s : m_room.reservations) reservation(s);
        if (m_t.rc || m_t.ml || m_t.res || m_t.ocup || m_t.ex) cleaning();
        if (m_t.ch)
            for (const Span& s : m_room.closings) closing(s);
        return std::move(m_out);
    }

private:
    // A span that begins before the period starts at column 2. Period::column takes the absolute
    // day distance, so an earlier date would land after the first day.
    int startColumn(const Span& s) const { return s.inDate < m_p.first ? 2 : m_p.column(s.inDate); }
    // A new cell: the first of a column is the one shown; every one is posted.
    void add(int column, int type, const Half& h) {
        // Columns outside 2..m_last are dropped. The first cell added to a column stays the shown
        // one; later adds only append to posts.
        if (column < 2 || column > m_last) return;
        const Cell c{column, type, h, h};
        if (!m_out.cells.contains(column)) m_out.cells.insert(column, c);
        m_out.posts.push_back(c);
    }
    Cell* find(int column) {
        auto it = m_out.cells.find(column);
        return it == m_out.cells.end() ? nullptr : &it.value();
    }
    void post(const Cell& c) { m_out.posts.push_back(c); }
    Half half(const Span& s, const QString& name) const {
        return {name, s.in, s.out, s.inText, s.outText};
    }
    // Columns from..to that are shown.
    int upTo(int to) const { return std::min(to, m_last); }

    // Expired days from `end` to `expiredEnd` where the room has no cell yet.
    void markExpired(int end, int expiredEnd, const Half& h) {
        // Example: end 5, expiredEnd 7 and m_last 10 give columns 5 and 6 type 4 and column 7,
        // today, type 5, each only if it is still empty. When expiredEnd lies past m_last, no
        // column gets type 5.
        for (int c = std::max(end, 2); c <= upTo(expiredEnd); ++c)
            if (!find(c)) add(c, c == expiredEnd ? 5 : 4, h);
    }

    void openStay(const Span& s) {
        if (!s.outDate.isValid()) return;  // no forecast departure: nothing to draw
        const Half h = half(s, m_room.caption);
        const int start = startColumn(s), end = m_p.column(s.outDate);
        int expiredEnd = 0;
        // Once now reaches the forecast day, expiredEnd is today's column: a forecast in column 5
        // with now two days and some hours past that midnight gives 5 + 2 = 7. Before that day it
        // stays 0 and nothing expired is drawn.
        if (m_now >= s.outDate.startOfDay())
            expiredEnd = end + wholeDays(m_now, s.outDate.startOfDay());
        if (m_t.ocup) {
            // A first column inside the period is a check-in (0); a stay begun earlier shows plain
            // occupied (1). The last column is a check-out (2), or 3 when today lies past it and
            // ex is ticked. A one-column stay takes the first column's type.
            for (int c = start; c <= upTo(end); ++c) {
                int type = 1;
                if (c == start)
                    type = s.inDate >= m_p.first ? 0 : 1;
                else if (c == end)
                    type = end < expiredEnd && m_t.ex ? 3 : 2;
                add(c, type, h);
            }
        }
        // When ocup is ticked the end column already holds this stay's cell, so markExpired only
        // fills the days after it.
        if (m_t.ex && expiredEnd > 0) markExpired(end, expiredEnd, h);
    }

    void expired(const Span& s) {
        if (!s.outDate.isValid()) return;
        int end = 0;
        // The forecast column, or column 2 when the forecast is on or before the first day and now
        // is past its start; otherwise nothing is drawn.
        if (s.outDate > m_p.first)
            end = m_p.column(s.outDate);
        else if (m_now > m_p.first.startOfDay())
            end = 2;
        if (end < 2) return;
        // The column of today.
        const int expiredEnd = end + wholeDays(m_now, m_p.dateOf(end).startOfDay());
        markExpired(end, expiredEnd, half(s, m_room.caption));
    }

    void reservation(const Span& s) {
        if (!s.outDate.isValid()) return;
        const Half h = half(s, s.name);
        const int start = startColumn(s), end = m_p.column(s.outDate);
        for (int c = start; c <= upTo(end); ++c) {
            Cell* cell = find(c);
            // Empty columns get a reservation cell only when res is ticked (6 at a start inside
            // the period, 8 at the end, 7 elsewhere). With res unticked the pass still merges into
            // existing cells.
            if (!cell) {
                if (!m_t.res) continue;
                int type = 7;
                if (c == start)
                    type = s.inDate >= m_p.first ? 6 : 7;
                else if (c == end)
                    type = 8;
                add(c, type, h);
                continue;
            }
            const int t = cell->type;
            // Plain occupied columns keep their cell and are not posted again.
            if (t == 1) continue;
            // Checked in order. An expiry day becomes 13 under rc, or 33 under res. Other expired
            // days become 12 under rc and res, or 33 under res and ex. Check-out-into-expiry,
            // check-out and check-in become 11, 10 and 9. A reservation end meeting this one's
            // start becomes a full reservation day (7). Every other case keeps its type.
            if (t == 5 && !m_t.rc && m_t.res)
                cell->type = 33;
            else if (t == 5 && m_t.rc)
                cell->type = 13;
            else if (t == 4 && m_t.rc && m_t.res)
                cell->type = 12;
            else if (t == 4 && !m_t.rc && m_t.res && m_t.ex)
                cell->type = 33;
            else if (t == 3 && m_t.ocup && m_t.rc)
                cell->type = 11;
            else if (t == 2 && m_t.ocup && m_t.res)
                cell->type = 10;
            else if (t == 0 && m_t.res && m_t.ocup)
                cell->type = 9;
            else if (t == 8 && m_t.res && c == start)
                cell->type = 7;
            // The reservation fills the half its new type shows it in. Type 7 keeps its left name
            // but takes this reservation's moments, and its name and moments without stored texts
            // on the right. Every cell reached here is posted, changed or not.
            switch (cell->type) {
                case 9:
                case 13:
                    cell->left = h;
                    break;
                case 10:
                case 11:
                case 12:
                case 33:
                    cell->right = h;
                    break;
                case 7:
                    cell->left.in = h.in;
                    cell->left.out = h.out;
                    cell->right = {h.name, h.in, h.out};
                    break;
                default:
                    break;
            }
            post(*cell);
        }
    }

    void cleaning() {
        if (!m_room.cleaning) return;
        // Drawn only for a room flagged for cleaning while now lies between the first day's start
        // and the last day's start.
        if (m_now < m_p.first.startOfDay() || m_now > m_p.last.startOfDay()) return;
        const int column = m_now > m_p.first.startOfDay() ? m_p.column(m_now.date()) : 2;
        // An existing cell becomes its maintenance variant (15 to 22) when ml and the category
        // behind it are ticked. Otherwise it keeps its type but is posted again.
        if (Cell* cell = find(column)) {
            const int t = cell->type;
            int to = t;
            if ((t == 0 || t == 1) && m_t.ml && m_t.ocup) to = 15;
            if (t == 2 && m_t.ml && m_t.ocup) to = 16;
            if (t == 3 && m_t.ml && m_t.ex) to = 17;
            if ((t == 4 || t == 5) && m_t.ml && m_t.ex) to = 18;
            if ((t == 6 || t == 7 || t == 10) && m_t.ml && m_t.res) to = 19;
            if ((t == 8 || t == 9) && m_t.ml && m_t.res) to = 20;
            if (t == 11 && m_t.ml && m_t.rc) to = 21;
            if ((t == 12 || t == 13 || t == 33) && m_t.ml && m_t.rc) to = 22;
            cell->type = to;
            post(*cell);
        } else if (m_t.ml) {
            const QDateTime at = m_now;
            // An empty day gets a maintenance-only cell (14) whose half has no name and spans the
            // minute from now.
            add(column, 14, {QString(), at, at.addSecs(60)});
        }
    }

    void closing(const Span& s) {
        if (!s.outDate.isValid()) return;
        const Half h = half(s, s.name);
        const int start = startColumn(s), end = m_p.column(s.outDate);
        for (int c = start; c <= upTo(end); ++c) {
            if (Cell* cell = find(c)) {
                // The types a closing joins turn into their closing variant: 0 to 26, 2 to 27, 4
                // and 5 to 30, 6 to 28, 8 to 29, 14 and 18 to 32, 17 to 31. Any other type stays
                // as it is but is posted again.
                switch (cell->type) {
                    case 0:
                        cell->type = 26;
                        break;
                    case 2:
                        cell->type = 27;
                        break;
                    case 4:
                    case 5:
                        cell->type = 30;
                        break;
                    case 6:
                        cell->type = 28;
                        break;
                    case 8:
                        cell->type = 29;
                        break;
                    case 14:
                    case 18:
                        cell->type = 32;
                        break;
                    case 17:
                        cell->type = 31;
                        break;
                    default:
                        break;
                }
                const int t = cell->type;
                // The closing takes the half that kTypes colours CH. A cell already of such a type
                // from an earlier closing gets that half replaced as well.
                if (t == 26 || t == 28 || t == 32) cell->left = h;
                if (t == 27 || t == 29 || t == 30 || t == 31) cell->right = h;
                post(*cell);
                continue;
            }
            // An empty column gets 23 at a start inside the period, 25 at the end or at a start
            // whose departure is the period's first day, and 24 elsewhere.
            int type = 24;
            if (c == start) {
                if (s.outDate == m_p.first)
                    type = 25;
                else
                    type = s.inDate >= m_p.first ? 23 : 24;
            } else if (c == end) {
                type = 25;
            }
            add(c, type, h);
        }
    }

    const RoomInput& m_room;
    const Period& m_p;
    const QDateTime m_now;
    const Ticks m_t;
    const int m_last;
    RoomCells m_out;
};

}  // namespace

Colour halfColour(int type, bool left) {
    // Types outside the table read as LV.
    if (type < 0 || type >= int(kTypes.size())) return LV;
    return left ? kTypes[type].left : kTypes[type].right;
}

QString halfStatus(int type, bool left) {
    if (type < 0 || type >= int(kTypes.size())) return {};
    return QString::fromUtf8(left ? kTypes[type].leftStatus : kTypes[type].rightStatus);
}

RoomCells buildRoom(const RoomInput& room, const Period& period, const QDateTime& now,
                    const Ticks& ticks) {
    return Builder(room, period, now, ticks).run();
}

QString categoryCaption(Category c) {
    switch (c) {
        case Category::Ocupacao:
            return QStringLiteral("Ocupação");
        case Category::Reservas:
            return QStringLiteral("Reservas");
        case Category::Expirados:
            return QStringLiteral("Expirados");
        case Category::Sobreposicao:
            return QStringLiteral("Sobreposição");
        case Category::Manutencao:
            return QStringLiteral("Manutenção");
        case Category::Fechamentos:
            return QStringLiteral("Fechamentos");
    }
    return {};
}

QList<Category> tickedCategories(const Ticks& t) {
    QList<Category> out;
    if (t.ocup) out << Category::Ocupacao;
    if (t.res) out << Category::Reservas;
    if (t.ex) out << Category::Expirados;
    if (t.rc) out << Category::Sobreposicao;
    if (t.ml) out << Category::Manutencao;
    if (t.ch) out << Category::Fechamentos;
    return out;
}

// A category counts its own types always and the merged types it shares with another category only
// when that one is ticked too. Groups can repeat a type, so the list is sorted and deduplicated.
// Example: Expirados with ocup, res and ex ticked gives 3, 4, 5.
QList<int> categoryTypes(Category c, const Ticks& t) {
    QList<int> out;
    auto add = [&out](bool when, std::initializer_list<int> types) {
        if (when) out << QList<int>(types);
    };
    switch (c) {
        case Category::Ocupacao:
            add(true, {0, 1, 2});
            add(t.ex && t.ocup, {3});
            add(t.ex, {4, 5});
            add(t.res && t.ocup, {9, 10});
            add(t.res && t.rc, {11});
            add(t.ocup && t.rc, {12});
            add(t.rc, {13});
            add(t.ml && t.ocup, {15, 16});
            add(t.ml && t.ex, {17, 18});
            add(t.res && t.ex, {19, 20});
            add(t.ml && t.rc, {21, 22});
            add(t.ocup && t.ch, {26, 27});
            add(t.ex && t.ch, {30});
            add(t.ex && t.rc, {33});
            break;
        case Category::Reservas:
            add(true, {6, 7, 8});
            add(t.res && t.ocup, {9, 10});
            add(t.res && t.rc, {11, 12, 13});
            add(t.res && t.rc && t.ml, {21, 22});
            add(t.res && t.ex, {19, 20});
            add(t.res && t.ex && !t.rc, {33});
            break;
        case Category::Expirados:
            add(true, {4, 5});
            add(t.ex && t.ocup, {3});
            add(t.ml && t.ex, {17, 18});
            add(t.ex && t.ch, {30});
            add(t.ex && t.rc, {33});
            break;
        case Category::Sobreposicao:
            add(true, {13});
            add(t.ocup && t.rc, {11});
            add(t.res && t.rc, {12});
            add(t.ml && t.rc, {21, 22});
            break;
        case Category::Manutencao:
            add(true, {14});
            add(t.ml && t.ocup, {15, 16});
            add(t.ml && t.ex, {17, 18});
            add(t.ml && t.rc, {21, 22});
            add(t.ml && t.ch, {31, 32});
            break;
        case Category::Fechamentos:
            add(true, {23, 24, 25});
            add(t.ocup && t.ch, {26, 27});
            add(t.ch && t.res, {28, 29});
            add(t.ex && t.ch, {30});
            add(t.ml && t.ch, {31, 32});
            break;
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

}  // namespace qv::map
