#pragma once

#include <QPair>
#include <QString>
#include <QVector>

#include "frontdesk/DeskContext.h"
#include "frontdesk/stays/StayTotals.h"

class DMFrontDesk;

// The front desk's check-in and check-out, a part of DMFrontDesk (frontdesk/checkin/
// CheckInRules.cpp): a reservation taken over by a new stay, the closing's save (TDM.TBFechEntr)
// committed by the bindings of bindClosingRules, and the totals of an abandoned closing stored
// into the open stay.
class DeskCheckInOut : public virtual DeskContext {
public:
    DeskCheckInOut(const DeskCheckInOut&) = delete;
    DeskCheckInOut& operator=(const DeskCheckInOut&) = delete;

    // Yes to the check-in's offer: the reservation's fields copied into the new stay being edited
    // (the totals engine then runs once); its companions moved and its own lines (no CODENTRADA)
    // copied, descriptions included, under the stay's provisional key: one transaction.
    void takeOverReservation(const QString& reserva);
    // The closing's save: exit date and time required and not before the entry, typed totals
    // kept as lines, the totals recomputed, the rooms holding the stay freed; the transaction
    // the after-post rule commits with the audit line and the notices.
    void TBFechEntrBeforePost();
    // After an abandoned closing that recomputed totals (`kept`): the open stay's totals stored
    // from its lines through the engine; ENT_TOTALPAGO stays. One transaction with the notices.
    // A closed stay is left alone.
    void storeKeptTotals(const QString& stay,
                         const QVector<QPair<qv::frontdesk::StayField, double>>& kept);
    // The record of the twin takes what another workstation stored into its row since it was
    // read (its own edits kept where the row did not change), then its totals follow; so that
    // the window's next save meets the row as it is.
    void adoptStoredRow(qv::frontdesk::StayTwin twin);

protected:
    DeskCheckInOut() = default;
    ~DeskCheckInOut() = default;

private:
    friend class DMFrontDesk;  // binds the rules
    void bindClosingRules();
    DMFrontDesk& desk();
    const DMFrontDesk& desk() const;
};
