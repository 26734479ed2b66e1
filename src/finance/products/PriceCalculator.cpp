#include "finance/products/PriceCalculator.h"

#include <cmath>

#include "data/DMData.h"

namespace qv::products {

namespace {

struct Column {
    const char* name;
    double PriceSheet::*member;
    bool computed;
};

const Column kColumns[] = {
    {"PRECO_CUST", &PriceSheet::PRECO_CUST, false},
    {"PERC_JAQUIS", &PriceSheet::PERC_JAQUIS, false},
    {"VLR_J_AQUIS", &PriceSheet::VLR_J_AQUIS, true},
    {"PERC_IPI", &PriceSheet::PERC_IPI, false},
    {"VLR_IPI", &PriceSheet::VLR_IPI, true},
    {"PERC_FRETE", &PriceSheet::PERC_FRETE, false},
    {"VLR_FRETE", &PriceSheet::VLR_FRETE, true},
    {"PERC_CICM", &PriceSheet::PERC_CICM, false},
    {"VLRCRE_ICMS", &PriceSheet::VLRCRE_ICMS, true},
    {"CUSTOAQUIS", &PriceSheet::CUSTOAQUIS, true},
    {"PERC_ICM", &PriceSheet::PERC_ICM, false},
    {"VLR_ICMS", &PriceSheet::VLR_ICMS, true},
    {"PERC_IMP", &PriceSheet::PERC_IMP, false},
    {"VLR_IMPOSTO", &PriceSheet::VLR_IMPOSTO, true},
    {"PERCCOMISS", &PriceSheet::PERCCOMISS, false},
    {"VLR_COMISS", &PriceSheet::VLR_COMISS, true},
    {"CUSTOVENDA", &PriceSheet::CUSTOVENDA, true},
    {"VLRCUSTAQU", &PriceSheet::VLRCUSTAQU, true},
    {"PERCLLIQUI", &PriceSheet::PERCLLIQUI, false},
    {"VLR_L_LIQ", &PriceSheet::VLR_L_LIQ, true},
    {"PERCLBRUTO", &PriceSheet::PERCLBRUTO, true},
    {"PRECO_VEND", &PriceSheet::PRECO_VEND, true},
};

// A percentage of the cost price alone.
double onCost(const PriceSheet& s, double percent) {
    return percent * s.PRECO_CUST / 100.0;
}

}  // namespace

const QStringList& priceColumns() {
    static const QStringList l = [] {
        QStringList out;
        for (const Column& c : kColumns) out << QString::fromLatin1(c.name);
        return out;
    }();
    return l;
}

const QStringList& computedPriceColumns() {
    static const QStringList l = [] {
        QStringList out;
        for (const Column& c : kColumns)
            if (c.computed) out << QString::fromLatin1(c.name);
        return out;
    }();
    return l;
}

double& priceValue(PriceSheet& s, const QString& column) {
    for (const Column& c : kColumns)
        if (column.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0) return s.*c.member;
    Q_ASSERT_X(false, "priceValue", "not a column of the price sheet");
    return s.PRECO_CUST;
}

void calcCustAquis(PriceSheet& s) {
    const double base = s.PRECO_CUST + s.VLR_J_AQUIS;
    s.CUSTOAQUIS =
        base + base * s.PERC_IPI / 100.0 + base * s.PERC_FRETE / 100.0 - base * s.PERC_CICM / 100.0;
}

void calcPrecVend(PriceSheet& s) {
    const double base = s.PRECO_CUST + s.VLR_J_AQUIS;
    double gross = DMData::RetPercentual(base, s.PRECO_VEND);
    if (!std::isfinite(gross)) {
        // A sale price that gives no percentage falls back to the cost.
        s.PRECO_VEND = base;
        gross = DMData::RetPercentual(base, s.PRECO_VEND);
    }
    s.PERCLBRUTO = std::isfinite(gross) ? gross : 0.0;
}

void calcCustVend(PriceSheet& s) {
    calcCustAquis(s);
    s.CUSTOVENDA = s.PERC_IMP + s.PERC_ICM + s.PERCCOMISS;
    s.VLRCUSTAQU = s.CUSTOVENDA * s.PRECO_CUST / 100.0;
    if (!std::isfinite(s.CUSTOVENDA) || !std::isfinite(s.VLRCUSTAQU)) s.CUSTOVENDA = 0;
    calcPrecVend(s);
}

PriceSheet recalculate(PriceSheet s, PriceInput changed) {
    // Each percentage, the value it sets on the cost price and what it recomputes then.
    enum class Then { Acquisition, Sale, Margin };
    struct Input {
        PriceInput input;
        double PriceSheet::*percent;
        double PriceSheet::*value;
        Then then;
    };
    static const Input inputs[] = {
        {PriceInput::PERC_JAQUIS, &PriceSheet::PERC_JAQUIS, &PriceSheet::VLR_J_AQUIS,
         Then::Acquisition},
        {PriceInput::PERC_IPI, &PriceSheet::PERC_IPI, &PriceSheet::VLR_IPI, Then::Acquisition},
        {PriceInput::PERC_FRETE, &PriceSheet::PERC_FRETE, &PriceSheet::VLR_FRETE,
         Then::Acquisition},
        {PriceInput::PERC_CICM, &PriceSheet::PERC_CICM, &PriceSheet::VLRCRE_ICMS,
         Then::Acquisition},
        {PriceInput::PERC_ICM, &PriceSheet::PERC_ICM, &PriceSheet::VLR_ICMS, Then::Sale},
        {PriceInput::PERC_IMP, &PriceSheet::PERC_IMP, &PriceSheet::VLR_IMPOSTO, Then::Sale},
        {PriceInput::PERCCOMISS, &PriceSheet::PERCCOMISS, &PriceSheet::VLR_COMISS, Then::Sale},
        {PriceInput::PERCLLIQUI, &PriceSheet::PERCLLIQUI, &PriceSheet::VLR_L_LIQ, Then::Margin},
    };
    if (changed == PriceInput::PRECO_CUST) {
        // Every value from its percentage, then the costs.
        for (const Input& i : inputs) s.*i.value = onCost(s, s.*i.percent);
        calcCustVend(s);
        return s;
    }
    for (const Input& i : inputs) {
        if (i.input != changed) continue;
        s.*i.value = onCost(s, s.*i.percent);
        if (i.then == Then::Acquisition) {
            calcCustAquis(s);
        } else {
            calcCustVend(s);
            if (i.then == Then::Margin) {
                s.PRECO_VEND = s.CUSTOAQUIS + s.VLRCUSTAQU + s.VLR_L_LIQ;
                // The gross percentage of the price just written, not of the one before it.
                calcPrecVend(s);
            }
        }
    }
    return s;
}

}  // namespace qv::products
