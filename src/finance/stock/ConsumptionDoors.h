#pragma once

#include <QString>

#include "platform/system/Part.h"

// What the stock side asks of the front desk, which sits above it: the consumption line an
// automatic exit belongs to, and the consumption total of a stay. Each door is installed by the
// front-desk part that implements it; until then the stock side does the work itself
// (qv::stock::followLine, qv::stock::storeBarTotal).
namespace qv::finance {

// The consumption rules (TDM.OperBar): the line whose BAR_CONTROLE is an automatic exit's follows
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

// The stay rules and totals: an open stay's totals stored again from its lines through the
// totals engine, inside the caller's transaction; a closed stay keeps its billed totals.
class StayBarTotal : public qv::Part<StayBarTotal> {
public:
    virtual void StoreBarTotal(const QString& stay) = 0;

protected:
    StayBarTotal() : Part(this) {}
    virtual ~StayBarTotal() = default;
};

}  // namespace qv::finance
