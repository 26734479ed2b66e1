#pragma once

#include <QString>

#include "platform/system/Part.h"

// What a billing delete asks of the front desk, which sits above it: an open stay's or a
// reservation's totals stored again from its lines once a record's advance lines left it, inside
// the caller's transaction.
// The front desk's charge rules implement it and install it with the data module.
namespace qv::billing {

class StayAdvances : public qv::Part<StayAdvances> {
public:
    virtual void StoreAdvanceTotals(const QString& stay) = 0;
    // A reservation's stored figures from its own lines, once a record's advance lines left it.
    virtual void StoreReservationTotals(const QString& reservation) = 0;

protected:
    StayAdvances() : Part(this) {}
    virtual ~StayAdvances() = default;
};

}  // namespace qv::billing
