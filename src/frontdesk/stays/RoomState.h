#pragma once

#include <QString>

namespace qv::db {
class Connection;
}

// The state of a room and of the reservation a stay was taken over from: the only writes of
// APARTAMENTO.APA_SITUACAO, APA_CODENTRADA and APA_MANUTENCAO and of RESERVAS.Usada. Every
// front-desk operation that occupies, frees or cleans a room, or uses or releases a reservation,
// calls these, inside its own transaction on `c` (the functions open none). Values are bound.
//
// A room is "OCUPADO" with APA_CODENTRADA = its open stay, or "LIVRE" with no stay. The room
// board deletes every open stay that no room points to, so the stay and its room are written in
// the same transaction.
namespace qv::frontdesk::rooms {

inline const QString kOcupado = QStringLiteral("OCUPADO");
inline const QString kLivre = QStringLiteral("LIVRE");

// Marks `room` occupied by `stay`, but only while it is free or already held by this stay: a
// room another stay holds is left alone and false comes back (also for a room that does not
// exist). Run it before anything else of a save, so that a refusal can roll all back.
bool occupy(db::Connection& c, const QString& room, const QString& stay);

// Frees every room that holds `stay`, except `keep` (the stay's own room when it moves): a room is
// never freed for a stay it does not hold. Returns the rooms freed.
int freeRoomsOf(db::Connection& c, const QString& stay, const QString& keep = {});

// Frees `room` when it holds `stay`; false when it holds another stay or none.
bool freeRoom(db::Connection& c, const QString& room, const QString& stay);

// The open stay a room holds; empty when it is free or unknown.
QString stayIn(db::Connection& c, const QString& room);

// Marks the reservation `reservation` used by `stay`. A reservation taken over now must be active
// and not yet used (Ativa = 1, Usada = 0); one this stay already carries is marked again whatever
// its flags. False, and nothing written, when another workstation used or cancelled it.
bool useReservation(db::Connection& c, const QString& reservation, const QString& stay);

// The reservation becomes available again (Usada = 0); Ativa is kept.
void releaseReservation(db::Connection& c, const QString& reservation);

// The cleaning indicator: APA_MANUTENCAO 1 (being cleaned or tidied) or 0.
void setCleaning(db::Connection& c, const QString& room, bool on);

}  // namespace qv::frontdesk::rooms
