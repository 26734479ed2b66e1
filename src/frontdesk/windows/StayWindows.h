#pragma once

#include "frontdesk/stays/StayTotals.h"

class QDialog;

namespace qv::frontdesk {

// The windows of a stay, a closing and a reservation: each editor writes what the clerk changes
// into the record at once (a combo when chosen, an edit when left), so that the totals follow
// each change and what the window shows is what OK stores. A departure the totals put on the
// arrival day (typed before it, or left before an arrival typed after it) is told then, naming
// both dates as the window labels them, while the clerk can still correct them; a departure that
// was on the arrival day (a new record's) follows the arrival without a word.
void commitEditsAtOnce(QDialog& window, StayTwin twin);

}  // namespace qv::frontdesk
