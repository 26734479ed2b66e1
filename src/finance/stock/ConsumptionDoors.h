#pragma once

#include <QString>

#include "platform/system/Part.h"

// What the stock side asks of the front desk, which sits above it: the consumption line an
// automatic exit belongs to, and the totals of a stay whose lines changed. The front desk's
// charge rules implement both and install them with the data module; the stock side has no
// other way to do either.
namespace qv::finance {

// The consumption rules (DeskCharges::OperBar, reached through qv::stock::lineFollowsExit): the
// line whose BAR_CONTROLE is an automatic exit's follows
// that exit when the stock window changes or deletes it: deleted, or given the exit's quantity
// (unrounded) with its value, and its stay's consumption total stored again. Runs inside the
// caller's transaction and raises on failure.
class ConsumptionLink : public qv::Part<ConsumptionLink> {
public:
    virtual void OperBar(qint64 barControle, double quantidade, bool excluir) = 0;

protected:
    ConsumptionLink() : Part(this) {}
    virtual ~ConsumptionLink() = default;
};

// The stay's totals (DeskCharges::StoreBarTotal): an open stay's totals stored again from its
// lines through the totals engine, inside the caller's transaction; a closed stay keeps its
// billed totals. The products' rules call it for the stays whose lines a deleted product took.
class StayBarTotal : public qv::Part<StayBarTotal> {
public:
    virtual void StoreBarTotal(const QString& stay) = 0;

protected:
    StayBarTotal() : Part(this) {}
    virtual ~StayBarTotal() = default;
};

}  // namespace qv::finance
