#pragma once

#include <QString>

// TDM.Codigo and TDM.ValorVariavel as one object: what a consumption line or a stock movement
// was when its edit began (the product and the quantity, unrounded) and which side started the
// change: the line windows or the stock window. One instance, owned by the stock rules
// (DMFinance::barEdit) and shared with the consumption rules: the line rules use it to move the
// line's automatic exit and leave the line alone while the stock side changes it; the stock
// rules take the movement's old quantity from it.
namespace qv::stock {

class BarEdit {
public:
    enum class Side { None, Line, Stock };

    void begin(Side side, const QString& product, double quantity) {
        m_side = side;
        m_product = product;
        m_quantity = quantity;
    }
    void clear() { *this = BarEdit(); }

    Side side() const { return m_side; }
    bool fromLine() const { return m_side == Side::Line; }
    bool fromStock() const { return m_side == Side::Stock; }
    // A line: BAR_CODPRODUTO as it was; a movement: its PRODUTO (ACADPROD.CODIGO).
    const QString& product() const { return m_product; }
    double quantity() const { return m_quantity; }  // the quantity as it was

    // The stock a product will have once the line being edited is saved with `quantity`: the
    // quantity the line held before goes back first when the product is the same.
    double forecast(const QString& product, double stock, double quantity) const {
        const double back = fromLine() && product == m_product ? m_quantity : 0.0;
        return stock - quantity + back;
    }

private:
    Side m_side = Side::None;
    QString m_product;
    double m_quantity = 0;
};

}  // namespace qv::stock
