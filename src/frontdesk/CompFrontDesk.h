#pragma once

#include <QColor>
#include <QDateTime>
#include <QPointer>
#include <QString>
#include <functional>
#include <map>
#include <optional>
#include <utility>

#include "frontdesk/DMFrontDesk.h"
#include "frontdesk/DeskFrame.h"
#include "frontdesk/charges/ChargeCommands.h"
#include "frontdesk/checkin/CheckInCommands.h"
#include "frontdesk/reservations/ReservationCommands.h"
#include "platform/system/Part.h"

// The operations form's front desk: the members of the operations form that belong to the front
// desk, one part per subject, each with its own header and sources:
// - DeskFrame (DeskFrame.h): the command frame, cancellation, cleaning, pickers, amount edits;
// - ChargeCommands (charges/ChargeCommands.h): the commands of a stay's lines;
// - ReservationCommands (reservations/ReservationCommands.h): reserve, the reservations and
//   closings lists, companions, guest pickers, availability;
// - CheckInCommands (checkin/CheckInCommands.h): check-in, occupation, check-out.
class CompFrontDesk : public qv::Part<CompFrontDesk>,
                      public DeskFrame,
                      public ChargeCommands,
                      public ReservationCommands,
                      public CheckInCommands {
public:
    CompFrontDesk();
    virtual ~CompFrontDesk();
    CompFrontDesk(const CompFrontDesk&) = delete;
    CompFrontDesk& operator=(const CompFrontDesk&) = delete;
};
