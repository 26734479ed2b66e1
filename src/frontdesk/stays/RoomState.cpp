/*
 * Writes room occupancy, cleaning flags and reservation use, each through one bound UPDATE. Where
 * the WHERE clause holds a condition, the affected-row count that exec returns is what turns a
 * non-matching row into a false result.
 */
#include "frontdesk/stays/RoomState.h"

#include "platform/db/Connection.h"

namespace qv::frontdesk::rooms {

bool occupy(db::Connection& c, const QString& room, const QString& stay) {
    // COALESCE makes a null stay code and an empty one both count as free. A room that holds
    // another code matches no row, so exec returns 0 and the result is false.
    return c.exec(QStringLiteral("UPDATE APARTAMENTO SET APA_SITUACAO = ?, APA_CODENTRADA = ?"
                                 " WHERE APA_CODAPARTAMENTO = ?"
                                 " AND (COALESCE(APA_CODENTRADA, '') = '' OR APA_CODENTRADA = ?)"),
                  {kOcupado, stay, room, stay}) > 0;
}

int freeRoomsOf(db::Connection& c, const QString& stay, const QString& keep) {
    if (stay.isEmpty()) return 0;
    // With an empty keep a null is bound, and "IS NOT NULL" is true for every room with a code, so
    // all rooms of the stay are freed.
    return c.exec(QStringLiteral("UPDATE APARTAMENTO SET APA_SITUACAO = ?, APA_CODENTRADA = NULL"
                                 " WHERE APA_CODENTRADA = ? AND APA_CODAPARTAMENTO IS NOT ?"),
                  {kLivre, stay, keep.isEmpty() ? QVariant() : QVariant(keep)});
}

bool freeRoom(db::Connection& c, const QString& room, const QString& stay) {
    if (stay.isEmpty()) return false;
    return c.exec(QStringLiteral("UPDATE APARTAMENTO SET APA_SITUACAO = ?, APA_CODENTRADA = NULL"
                                 " WHERE APA_CODAPARTAMENTO = ? AND APA_CODENTRADA = ?"),
                  {kLivre, room, stay}) > 0;
}

QString stayIn(db::Connection& c, const QString& room) {
    return c
        .scalar(
            QStringLiteral("SELECT APA_CODENTRADA FROM APARTAMENTO WHERE APA_CODAPARTAMENTO = ?"),
            {room})
        .toString();
}

bool useReservation(db::Connection& c, const QString& reservation, const QString& stay) {
    // The EXISTS branch lets a stay that already records this reservation mark it again, so saving
    // that same stay once more still succeeds.
    return c.exec(QStringLiteral(
                      "UPDATE RESERVAS SET Usada = 1 WHERE RES_CODRESERVA = ?"
                      " AND ((Ativa = 1 AND Usada = 0) OR EXISTS (SELECT 1 FROM ENTRAHOSPEDE"
                      " WHERE ENT_CODENTRADA = ? AND ENT_CODRESERVA = RESERVAS.RES_CODRESERVA))"),
                  {reservation, stay}) > 0;
}

void releaseReservation(db::Connection& c, const QString& reservation) {
    c.exec(QStringLiteral("UPDATE RESERVAS SET Usada = 0 WHERE RES_CODRESERVA = ?"), {reservation});
}

void setCleaning(db::Connection& c, const QString& room, bool on) {
    c.exec(QStringLiteral("UPDATE APARTAMENTO SET APA_MANUTENCAO = ? WHERE APA_CODAPARTAMENTO = ?"),
           {on ? 1 : 0, room});
}

}  // namespace qv::frontdesk::rooms
