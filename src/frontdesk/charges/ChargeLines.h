#pragma once

#include "finance/stock/BarEdit.h"
#include "finance/stock/StockLedger.h"
#include "frontdesk/stays/AmountEdits.h"

namespace qv::db {
class Connection;
}

// What a save of a call or consumption line writes besides the line, on any connection, inside
// the caller's transaction (so that two workstations never share a number).
namespace qv::frontdesk::charges {

// The number of a new call (LIG_CONTROLE) or consumption line (BAR_CONTROLE), taken in the
// caller's transaction: one above every number the table gave out and every line number a stock
// exit still holds, never given again.
qint64 nextNumber(qv::db::Connection& c, LineKind kind);

// The automatic exit follows a consumption line just written: a new line gets its exit; a
// changed one moves its exit, and a line given another product loses its exit (the stock comes
// back) and gets a new one. `before` is the line when its edit began.
// (The other direction, a line following its exit changed in the stock window, is
// qv::stock::lineFollowsExit.)
void exitFollowsLine(qv::db::Connection& c, const qv::stock::ConsumptionExit& line,
                     const qv::stock::BarEdit& before, bool inserted);

}  // namespace qv::frontdesk::charges
