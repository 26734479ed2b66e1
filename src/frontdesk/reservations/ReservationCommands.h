#pragma once

#include <QColor>
#include <QDateTime>
#include <QString>
#include <optional>
#include <utility>

#include "frontdesk/DeskContext.h"
#include "frontdesk/stays/AmountEdits.h"

class CompFrontDesk;
class QDialog;

// The operations form's reservations, a part of CompFrontDesk: reserve and the reservations
// list, the companions and the guest pickers (frontdesk/reservations/Reservations.cpp), the
// closings lists (Closings.cpp) and the availability check (Availability.cpp).
class ReservationCommands {
public:
    // "Reservar": a new reservation of the selected room from DataFirst to DataLast, or, while the
    // reservations list is open, the reservation chosen in it.
    void ReservarExecute();
    // The same with the period given (the availability check's); none: as ReservarExecute.
    void reservar(const std::optional<std::pair<QDateTime, QDateTime>>& period);
    // "Reser&vas": the reservations list (BuscRes over TDM.QryRes).
    void ReservasExecute();
    void BuscResUserButton1Click();
    // The list's row colour: not used #00EC00; cancelled #FF9B9B (used or not); else #D5FFFF.
    static QColor ResDBGridDrawDataCell(bool ativa, bool usada);
    // "+" beside a guest combo: the companions of the record of the record window `window`
    // ("EditResReg", "EditRegEntr" or "EditRegFechEntr").
    void DockHospButtonClick(const QString& window);
    // The companions window over TBAcomps filtered by `filter`, with its caption.
    void AbreBuscAcomp(const QString& filter, const QString& caption);
    void BuscAcompUserButton1Click();  // "&Inserir"
    void BuscAcompUserButton2Click();  // "&Excluir"
    // The guest picker behind the guest combos LookupComboHosp3 .. LookupComboHosp6; `typed` is
    // the combo's text, the name the billing record's combo (6) searches for.
    void LookupComboHosp4ButtonClick(const QString& combo, const QString& typed = {});
    // A key in a guest combo: any key but Esc opens the picker; true when it did.
    bool LookupComboHosp4KeyPress(const QString& combo, int key);
    // The payer name LookupComboHosp6 chose (NomeSacado of the billing record).
    QString NomeSacado;

    // The closings lists: all (0), with an amount due (1), without (2).
    void HistFechExecute();
    void PendentesExecute();
    void NoPendentesExecute();
    void AbreBuscaFechamentos(int situacao);
    // The closings list's first user button: change the closing or delete the marked ones.
    void BuscFechEntrUserButton1Click();

    // "Verificar Disponibilidade" for the selected room.
    void DisponibilidadeExecute();

protected:
    ReservationCommands() = default;
    ~ReservationCommands() = default;
    void registerReservationWindows();

private:
    CompFrontDesk& front();
};
