#pragma once

#include "platform/system/Part.h"

// Members of the data module: the workstation notices.
class DMNetwork : public qv::Part<DMNetwork> {
public:
    DMNetwork() : Part(this) {}
    // Stops and joins the poll before the connection goes.
    virtual ~DMNetwork();

    // RedeAvisaEstacoes inside the pending transaction of IBD, then its commit (a commit failure
    // reaches the caller): the change and its notices are one commit.
    void RedeGravaDados();
    // With a change to announce: when another workstation is counted, leaves a change notice
    // (this station's ID) for every other workstation, inside the open transaction (a savepoint)
    // or in one of its own. Failures are logged.
    void RedeAvisaEstacoes();
    // After a change notice ("Atualiza a Rede"): refreshes every open dataset that may be
    // refreshed and is not being edited, then tells the main window that the room board is out
    // of date (or, with a dialog open, that the refresh action should be offered).
    void RedeAtualizaDados();
};
