/*
 * Keeps each workstation's presence in REDEUSERS and passes notices between workstations through
 * REDEMSG. pollCycle opens a transaction, counts the workstations, and takes notices only when
 * another workstation was counted. countStations and takeNotices each open their own Transaction,
 * which nests inside pollCycle's. Moments are stored as fixed-width text, so comparing the text
 * orders them in time.
 */
#include "data/network/Notices.h"

#include <QVector>

#include "platform/db/Connection.h"

namespace qv::notices {

QString momentText(const QDateTime& moment) {
    return moment.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

namespace {
// The oldest renewal of a workstation still present at `now`.
QString presentSince(const QDateTime& now) {
    // With kPresenceSeconds at 300 and now at 12:10:00, this gives "… 12:05:00"; any row whose
    // LastUpdate text sorts below it is stale.
    return momentText(now.addSecs(-kPresenceSeconds));
}
}  // namespace

int countStations(qv::db::Connection& c, const QString& station, const QDateTime& now) {
    qv::db::Transaction t(c);
    const QString nowText = momentText(now);
    const bool known =
        c.scalar(QStringLiteral("SELECT COUNT(*) FROM REDEUSERS WHERE ComputerID = ?"), {station})
            .toLongLong() > 0;
    // Renewing only updates LastUpdate, so LastConnect keeps the moment of the first insert.
    if (known)
        c.exec(QStringLiteral("UPDATE REDEUSERS SET LastUpdate = ? WHERE ComputerID = ?"),
               {nowText, station});
    else
        c.exec(QStringLiteral(
                   "INSERT INTO REDEUSERS (ComputerID, LastUpdate, LastConnect) VALUES (?, ?, ?)"),
               {station, nowText, nowText});
    // The delete runs after the renewal, so this station's fresh row survives it and the count
    // below includes it.
    c.exec(QStringLiteral(
               "DELETE FROM REDEUSERS WHERE COALESCE(ComputerID, '') = '' OR LastUpdate IS NULL"
               " OR LastUpdate < ?"),
           {presentSince(now)});
    const int n = int(
        c.scalar(QStringLiteral("SELECT COUNT(DISTINCT ComputerID) FROM REDEUSERS")).toLongLong());
    t.commit();
    // The count can be 0, for example with an empty station ID, whose row the delete removes; it
    // is reported as 1.
    return n > 0 ? n : 1;
}

int otherStations(qv::db::Connection& c, const QString& station, const QDateTime& now) {
    return int(c.scalar(QStringLiteral("SELECT COUNT(DISTINCT ComputerID) FROM REDEUSERS WHERE "
                                       "COALESCE(ComputerID, '') <> ''"
                                       " AND ComputerID <> ? AND LastUpdate >= ?"),
                        {station, presentSince(now)})
                   .toLongLong());
}

int writeNotices(qv::db::Connection& c, const QString& station, const QString& addressee,
                 const QString& msg, const QDateTime& now) {
    // Sent to a named addressee, the notice is written as one row whether or not that station is
    // present.
    if (!addressee.isEmpty())
        return c.exec(QStringLiteral("INSERT INTO REDEMSG (Slot, Msg) VALUES (?, ?)"),
                      {addressee, msg});
    // Stale stations and the sender get no row; DISTINCT writes one row per station even when
    // REDEUSERS holds duplicates.
    return c.exec(QStringLiteral(
                      "INSERT INTO REDEMSG (Slot, Msg) SELECT DISTINCT ComputerID, ? FROM REDEUSERS"
                      " WHERE COALESCE(ComputerID, '') <> '' AND ComputerID <> ?"
                      " AND LastUpdate >= ?"),
                  {msg, station, presentSince(now)});
}

Taken takeNotices(qv::db::Connection& c, const QString& station) {
    qv::db::Transaction t(c);
    Taken r;
    qint64 last = -1;
    {
        qv::db::Statement st(
            c, QStringLiteral("SELECT rowid, Msg FROM REDEMSG WHERE Slot = ? ORDER BY rowid"));
        st.bind(1, station);
        // The walk follows rowid (written) order, and `last` tracks the highest rowid walked so
        // far.
        while (st.step()) {
            last = st.value(0).toLongLong();
            const QString msg = st.value(1).toString();
            if (msg == kCloseNow) {
                r.closeNow = true;
                r.text = msg;
                break;
            }
            if (!r.change) r.text = msg;
            r.change = true;
        }
    }
    // Only rows up to the last one walked are deleted, so the rows after a close order stay for a
    // later take.
    if (last >= 0)
        r.deleted = c.exec(QStringLiteral("DELETE FROM REDEMSG WHERE Slot = ? AND rowid <= ?"),
                           {station, last});
    // A close order overrides any change notices walked before it.
    if (r.closeNow) r.change = false;
    t.commit();
    return r;
}

Cycle pollCycle(qv::db::Connection& c, const QString& station, const QDateTime& now) {
    qv::db::Transaction t(c);
    Cycle cycle;
    cycle.stations = countStations(c, station, now);
    // While the station is alone, its notices are not taken and stay in REDEMSG.
    if (cycle.stations > 1) cycle.taken = takeNotices(c, station);
    t.commit();
    return cycle;
}

}  // namespace qv::notices
