#pragma once

#include <QDateTime>
#include <QString>

namespace qv::db {
class Connection;
}

// The workstation notices over REDEUSERS and REDEMSG, on any connection: the poll's own
// connection on the worker thread, or the data module's on the main thread. Nothing here touches
// a dataset, a window or a hub.
namespace qv::notices {

// The close order; any other text is a change notice (the writer's station ID).
inline const QString kCloseNow = QStringLiteral("FecharAgora");

// Cadence of the poll.
inline constexpr int kFirstWaitMs = 60000;       // first cycle after the start
inline constexpr int kWaitAloneMs = 60000;       // while this workstation is alone
inline constexpr int kWaitWithOthersMs = 10000;  // once another workstation is counted
inline int waitMs(int count) {
    return count > 1 ? kWaitWithOthersMs : kWaitAloneMs;
}

// A workstation whose row was not renewed for 5 minutes is taken for gone (crashed, cut off):
// it is no longer counted and its rows are removed. Live workstations renew at every cycle,
// every 10 or 60 seconds; rows not renewed today also go at every database open.
inline constexpr int kPresenceSeconds = 300;
// A save's notices renew this workstation's row only when it was renewed longer ago than this;
// otherwise they only read who is present (no write of REDEUSERS in the save's commit).
inline constexpr int kRenewSeconds = 60;

// ISO text of a moment, as REDEUSERS keeps it.
QString momentText(const QDateTime& moment);

// Registers or renews `station` in REDEUSERS at `now`, removes the rows without ID or date and
// the rows not renewed within kPresenceSeconds, and returns the number of distinct workstations
// (at least 1). One BEGIN IMMEDIATE transaction (a savepoint inside an open one).
int countStations(qv::db::Connection& c, const QString& station, const QDateTime& now);

// The other workstations present at `now` (rows renewed within kPresenceSeconds), without
// writing anything: a damaged file is only read.
int otherStations(qv::db::Connection& c, const QString& station, const QDateTime& now);

// Writes the notice `msg` for `addressee`, or, when it is empty, for every other workstation
// present at `now` (one row each). Returns the rows written. Run it inside the count's
// transaction.
int writeNotices(qv::db::Connection& c, const QString& station, const QString& addressee,
                 const QString& msg, const QDateTime& now);

struct Taken {
    bool closeNow = false;  // a close order was taken
    bool change = false;    // a change notice was walked (and no close order taken)
    QString text;           // the text taken: the first change notice, or the close order
    int deleted = 0;        // rows deleted
};

// Takes this station's notices in the order they were written and deletes the rows walked: one
// refresh serves every change notice, while a close order ends the walk and the rows after it
// stay. One BEGIN IMMEDIATE transaction (a savepoint inside an open one).
Taken takeNotices(qv::db::Connection& c, const QString& station);

struct Cycle {
    int stations = 1;  // workstations counted
    Taken taken;
};

// One cycle of the poll in one transaction: count the workstations, then, when another one is
// counted, take this station's notices.
Cycle pollCycle(qv::db::Connection& c, const QString& station, const QDateTime& now);

}  // namespace qv::notices
