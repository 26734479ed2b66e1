#pragma once

#include <QString>

#include "platform/system/Part.h"

namespace qv::db {
class Transaction;
}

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

namespace qv::notices {

// The end of a user action's transaction: its audit line (when given and a user is logged in),
// the notices to the other workstations, then the commit. One commit carries the three; a
// commit failure reaches the caller.
void commitAction(qv::db::Transaction& t, const QString& auditText = QString());

}  // namespace qv::notices
