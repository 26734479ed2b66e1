#pragma once

#include <QString>
#include <QStringList>

// The sale-price calculator of the product register (ACADPROD): costs, taxes, commission and
// margin as percentages of the cost price, with the values they give, the acquisition cost, the
// sale cost, the gross percentage and the sale price. Pure: the record rules read the row into a
// PriceSheet, recalculate and write back what changed.
namespace qv::products {

struct PriceSheet {
    double PRECO_CUST = 0;  // PC, the current cost price
    double PERC_JAQUIS = 0, VLR_J_AQUIS = 0;
    double PERC_IPI = 0, VLR_IPI = 0;
    double PERC_FRETE = 0, VLR_FRETE = 0;
    double PERC_CICM = 0, VLRCRE_ICMS = 0;
    double CUSTOAQUIS = 0;
    double PERC_ICM = 0, VLR_ICMS = 0;
    double PERC_IMP = 0, VLR_IMPOSTO = 0;
    double PERCCOMISS = 0, VLR_COMISS = 0;
    double CUSTOVENDA = 0, VLRCUSTAQU = 0;
    double PERCLLIQUI = 0, VLR_L_LIQ = 0;
    double PERCLBRUTO = 0;
    double PRECO_VEND = 0;

    bool operator==(const PriceSheet&) const = default;
};

// The inputs whose change runs the calculator (a typed sale price runs nothing).
enum class PriceInput {
    PERC_JAQUIS,
    PERC_IPI,
    PERC_FRETE,
    PERC_CICM,
    PERC_ICM,
    PERC_IMP,
    PERCCOMISS,
    PERCLLIQUI,
    PRECO_CUST
};

// The columns of the sheet, in its order, and the computed ones among them.
const QStringList& priceColumns();
const QStringList& computedPriceColumns();
double& priceValue(PriceSheet& s, const QString& column);  // column must be one of them

// TDM.CalcCustAquis: the acquisition cost on the cost price and its interest (PC + J).
void calcCustAquis(PriceSheet& s);
// TDM.CalcCustVend: the acquisition cost, the sale cost (taxes and commission) and the gross
// percentage.
void calcCustVend(PriceSheet& s);
// TDM.CalcPrecVend: the gross percentage of the sale price over PC + J (0 when that is 0).
void calcPrecVend(PriceSheet& s);

// The sheet after one input changed. Each percentage sets its value on the cost price, then:
// the purchase percentages recompute the acquisition cost, the sale percentages the sale cost,
// the margin the sale cost and then the sale price (cost + sale cost + profit) and its gross
// percentage; a new cost price recomputes every value from its percentage, then the costs and the
// gross percentage.
PriceSheet recalculate(PriceSheet s, PriceInput changed);

}  // namespace qv::products
