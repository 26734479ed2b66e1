#pragma once

#include "frontdesk/stays/StayTotals.h"

class QDialog;

namespace qv::frontdesk {

// The windows of a stay, a closing and a reservation: each editor writes what the clerk changes
// into the record at once (a combo when chosen, an edit when left), so that the totals follow
// each change and what the window shows is what OK stores. A departure typed before the arrival,
// or an arrival typed after the departure, is refused as the field is left: told naming both
// dates as the window labels them, the field's value before the edit put back, the record as it
// was; a departure that was on the arrival day (a new record's) follows the arrival unsaid.
void commitEditsAtOnce(QDialog& window, StayTwin twin);

}  // namespace qv::frontdesk
