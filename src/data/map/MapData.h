#pragma once

#include <QHash>
#include <QString>
#include <QVector>

#include "data/map/MapCells.h"

namespace qv::db {
class Connection;
class Dataset;
}  // namespace qv::db

// The occupancy map's reads and writes: the passes' selects over stays and reservations (values
// bound), mem.MAPCHART filled with the posts of the shown columns, and the charts' aggregates.
// Every function raises qv::db::DbError on a failed statement.
namespace qv::map {

// A room of the board, in board order.
struct BoardRoom {
    QString code, uh, category, caption, hint;
    bool cleaning = false;
};
// The rooms of the board's dataset (MQryTBRecep) in its order.
QVector<BoardRoom> boardRooms(const qv::db::Dataset& board);

// What a build read: per room code, its stays and reservations (only the passes the ticks run
// are read).
QHash<QString, RoomInput> readRooms(qv::db::Connection& c, const QVector<BoardRoom>& rooms,
                                    const Period& period, const QDateTime& now, const Ticks& ticks);

// A whole map: every room's cells, in board order.
struct MapResult {
    Period period;
    Ticks ticks;
    QDateTime now;
    QVector<BoardRoom> rooms;
    QVector<RoomCells> cells;  // parallel to rooms
};
MapResult buildMap(qv::db::Connection& c, const QVector<BoardRoom>& rooms, const Period& period,
                   const QDateTime& now, const Ticks& ticks);

// mem.MAPCHART emptied and given one row per post (names cut to 15 characters).
void writeMapChart(qv::db::Connection& c, const MapResult& map);

// A room's share of the period in a chart category: its distinct columns of those types over the
// days of the period, in percent.
struct RoomValue {
    QString code, uh;
    double percent = 0;
};
QVector<RoomValue> roomValues(qv::db::Connection& c, const QList<int>& types, int days);

// The rate and the two average daily rates of a category (P by sales, Q by availability).
struct Rates {
    double rate = 0;  // rooms with a cell of the category x 100 / rooms
    double p = 0, q = 0;
};
Rates categoryRates(qv::db::Connection& c, Category category, const Ticks& ticks,
                    const Period& period, const QDate& today, int roomsWithCells, int rooms);

}  // namespace qv::map
