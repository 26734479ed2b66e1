#pragma once

#include <QString>
#include <memory>

#include "platform/system/Part.h"

namespace qv::board {
class BoardEvents;
}

// Members of the data module: the room board's data. The board lives in MQryTBRecep, one row per
// room; a rebuild (FechaAbre on QryTBRecep) recomputes only the rooms whose query row or
// reservations changed since the previous rebuild (the snapshots TBRecepUp2 and TBResUp2).
class DMBoard : public qv::Part<DMBoard> {
public:
    DMBoard();
    virtual ~DMBoard();

    // Binds the handlers of QryTBRecep and gives the change list TBApartUp its field. Run once,
    // at the end of the data module's constructor.
    void BindBoardRules();

    // Before-open of QryTBRecep: removes the open stays no room points to (only stays older than
    // the sweep's own write transaction), and opens the board and the change list on first use.
    void QryTBRecepBeforeOpen();
    // After-open of QryTBRecep: marks the rooms that changed, recomputes their board rows and
    // refreshes the tiles when they exist.
    void QryTBRecepAfterOpen();
    // Puts a room code on the change list TBApartUp, once.
    void MarcaApartAtualiza(const QString& Codigo);
    // Action "Verificar Apartamento Reservado": leaves in Qry1 the reservation of the board's
    // current room that covers the current moment: no row, or exactly one.
    void ApartReservSQL();
    void ApartReservSQLExecute();
    // TComponentes.LimpaInfoQuartos: empties the board snapshot and rebuilds the board now, so
    // that every row is recomputed (the tiles are kept).
    void LimpaInfoQuartos();
    // The board keeps time: recomputes only the rows whose next moment (an expected exit, a
    // reservation's start or end, the day one of them falls on, the next minute of a remaining
    // time shown) has passed by the Clock, and refreshes the tiles of the rows that now read
    // differently. Nothing while a rebuild runs. Returns how many rows it recomputed.
    int RecalculaVencidos();
    // A row's next moment has passed by the Clock (what RecalculaVencidos would recompute).
    bool TemVencidos();

    // What the board's data announces to the tiles that show it.
    qv::board::BoardEvents& boardEvents();

private:
    // The snapshots of the previous rebuild, the change list's codes, where each room's board
    // row is and the next moment of each row (DMBoard.cpp).
    struct Quadro;
    std::unique_ptr<Quadro> m_quadro;
    std::unique_ptr<qv::board::BoardEvents> m_events;
};
