#pragma once

#include <QString>

#include "frontdesk/DeskContext.h"
#include "frontdesk/stays/AmountEdits.h"

class CompFrontDesk;

// The operations form's charges on a stay, a part of CompFrontDesk (frontdesk/charges/
// ChargeCommands.cpp): the commands of the selected room's calls, consumption, surcharges and
// discounts, pending items and advances, and the buttons of their windows.
class ChargeCommands {
public:
    void LigacoesExecute();
    void ConsumoExecute();
    void DescAcresExecute();
    void PendenciasExecute();
    void AdiantamentoExecute();
    // The pending items (true) or the advances of the selected room's stay, after the gate.
    void AbrePagPendAdiant(bool pending);
    // The lines of a kind in their lookup window, the line table shown under `filter` (empty:
    // the stay of the editing context, for calls and consumption) and the tables its windows
    // show held open meanwhile. The amount buttons use it too.
    void AbreLinhas(qv::frontdesk::LineKind kind, const QString& filter = {});
    // "&Relatórios" of the surcharge lines: export or filter the list.
    void BuscAcreDescUserButton2Click();

protected:
    ChargeCommands() = default;
    ~ChargeCommands() = default;
    void bindChargeButtons();

private:
    // The lines of the board's stay, then its total written through the stay's record.
    void linesOfStay(const qv::frontdesk::BoardRoom& room, qv::frontdesk::LineKind kind);

private:
    CompFrontDesk& front();
};
