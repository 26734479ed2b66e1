#pragma once

#include <QPair>
#include <QString>
#include <QVector>
#include <functional>
#include <optional>
#include <stdexcept>

#include "finance/stock/BarEdit.h"
#include "frontdesk/DeskContext.h"
#include "frontdesk/charges/DeskCharges.h"
#include "frontdesk/checkin/DeskCheckInOut.h"
#include "frontdesk/reservations/DeskReservations.h"
#include "frontdesk/stays/AmountEdits.h"
#include "frontdesk/stays/DeskStays.h"
#include "frontdesk/stays/Instant.h"
#include "frontdesk/stays/StayLedger.h"
#include "frontdesk/stays/StayTotals.h"
#include "platform/system/Part.h"

// The data module's front desk: the members of the data module that belong to the front desk,
// one part per subject, each with its own header and sources:
// - DeskContext (DeskContext.h): the record being edited, its dataset, the board's room;
// - DeskStays (stays/DeskStays.h): the totals, the open stay's rules, room state, keys, sums;
// - DeskCharges (charges/DeskCharges.h): calls, consumption with its stock exits, surcharges,
//   discounts, pending items and advances;
// - DeskReservations (reservations/DeskReservations.h): the reservation and its companions;
// - DeskCheckInOut (checkin/DeskCheckInOut.h): a reservation taken over, the closing's save.
// Each part binds its rules, and the commits that end them, to the data module's datasets.
class DMFrontDesk : public qv::Part<DMFrontDesk>,
                    public virtual DeskContext,
                    public DeskStays,
                    public DeskCharges,
                    public DeskReservations,
                    public DeskCheckInOut {
public:
    DMFrontDesk();
    virtual ~DMFrontDesk();
    DMFrontDesk(const DMFrontDesk&) = delete;
    DMFrontDesk& operator=(const DMFrontDesk&) = delete;

    // Binds the front desk's rules and field handlers to the data module's datasets. Run once,
    // from the data module's constructor.
    void BindFrontDeskRules();
};
