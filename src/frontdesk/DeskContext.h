#pragma once

#include <QString>
#include <optional>
#include <stdexcept>

#include "frontdesk/stays/StayTotals.h"

namespace qv::db {
class Dataset;
}

namespace qv::frontdesk {

// A save refused for what another workstation did meanwhile (the room taken, the reservation
// used or cancelled): the caller rolls its transaction back, then tells the user message().
class Refusal : public std::runtime_error {
public:
    explicit Refusal(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

// The room selected on the room board (the current row of TDM.MQryTBRecep).
struct BoardRoom {
    QString room;          // APA_CODAPARTAMENTO
    QString number;        // APA_APARTAMENTO
    QString situacao;      // APA_SITUACAO: "LIVRE" or "OCUPADO"
    QString stay;          // APA_CODENTRADA
    QString reservation;   // ENT_CODRESERVA of its open stay
    QString guestCaption;  // HospedeCaption
    int cleaning = 0;      // APA_MANUTENCAO
};

}  // namespace qv::frontdesk

// What every part of the data module's front desk stands on (frontdesk/DMFrontDesk.cpp): which
// record is being edited, its dataset, the board's room, and the editing state the parts share
// (DMFrontDeskPrivate.h). The stays, reservations and check-in/out parts derive from it; the
// charges reach it through DMFrontDesk.
class DeskContext {
public:
    DeskContext(const DeskContext&) = delete;
    DeskContext& operator=(const DeskContext&) = delete;

    // "entrada" (the open stay TBEntr is open, TBFechEntr closed), "fechamento" (TBFechEntr open,
    // TBEntr closed), "reserva" (TBRes open, both stay tables closed), else empty.
    QString RetornaTipoCheck() const;
    // The same as a twin; none for the empty answer.
    std::optional<qv::frontdesk::StayTwin> twinOfContext() const;
    // TBEntr, TBFechEntr or TBRes.
    qv::db::Dataset& dataset(qv::frontdesk::StayTwin twin) const;

    // The room selected on the board; none while the board holds no room.
    std::optional<qv::frontdesk::BoardRoom> boardRoom() const;

    // The parts' shared state (DMFrontDeskPrivate.h).
    struct Private;

protected:
    DeskContext();
    ~DeskContext();
    Private& d() const;

private:
    friend class DeskCharges;  // its rules write the records quietly
    Private* m_d;
};
