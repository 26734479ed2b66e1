#pragma once

#include <QColor>
#include <QString>

#include "frontdesk/DeskContext.h"
#include "frontdesk/stays/AmountEdits.h"

class QDialog;
class CompFrontDesk;

namespace qv::frontdesk {
// The check-out window and the "+" buttons of the stay windows (made with a graphical
// application only).
void registerCheckOutWindows(CompFrontDesk& front);
}  // namespace qv::frontdesk

// The operations form's check-in, occupation and check-out, a part of CompFrontDesk: the
// check-in command with the offer of the reservation covering now, the window "Registro de
// Entradas" and the occupation window (frontdesk/checkin/CheckIn.cpp); the check-out command and
// its window (CheckOut.cpp).
class CheckInCommands {
public:
    // "Ch&eck In": a free room gets a new stay (and the offer of the reservation covering now),
    // an occupied room opens its stay; the window "Registro de Entradas".
    void EntradaExecute();
    // The packages of the category of the room TDM.QryApart stands on, by name.
    void FiltraPacotesCategoria();
    // The "+" beside the package and the payment-method combos.
    void DockPacoteButtonClick();
    void DockFPgtoButtonClick();
    // "&Ocupação": the rooms of the board with their state; check-in or check-out on a row.
    void OcupacaoExecute();
    void BuscRecepEntrInitDialog(QDialog* Dialog);
    void BuscRecepEntrUserButton1Click();
    void BuscRecepEntrUserButton2Click();
    // A row of the occupation grid, from the board's row.
    struct RecepRow {
        QString situacao;           // APA_SITUACAO
        int imagePicture = 0;       // ImagePicture
        int imageBlockPicture = 0;  // ImageBlockPicture
        QString hospedeCaption;     // HospedeCaption
    };
    // Its background (the last matching rule wins).
    static QColor RecepDBGridDrawDataCell(const RecepRow& row);
    // "Check Out": the open stay of the selected room in the window "Fechamento de Hospedagem",
    // its exit the moment the window opened; saved, the stay reports; abandoned, the totals the
    // window recomputed stored into the open stay.
    void FechamentoExecute();
    void LocalizaApartPacoteFech();
    // Closing the check-out window: asks whether to save; No cancels, else the closing is saved
    // (the window stays open when that fails). Closed by OK, Enter answers Yes; closed any other
    // way (Cancel, Esc, the close box), Enter answers No. True when it may close.
    bool EditRegFechEntrCloseDialog(QDialog* Form, int result);
    // The docking of the stay, closing, reservation, pending-item, payment-method and product
    // windows (run by the shared record-window initialisation).
    void EditRegFechEntrInitDialog(QDialog* Form);

protected:
    CheckInCommands() = default;
    ~CheckInCommands() = default;
    void registerCheckInWindows();

private:
    void checkIn(const qv::frontdesk::BoardRoom& room);
    // The stay's window on the room: a new stay (a reservation offered) or the room's open stay.
    void openStayWindow(const qv::frontdesk::BoardRoom& room);
    void offerReservation(const qv::frontdesk::BoardRoom& room);
    void checkOut(const qv::frontdesk::BoardRoom& room);
    CompFrontDesk& front();
};
