#pragma once

#include <QString>

// What a consumption line was when its edit began (the product and the quantity, unrounded) and
// which side started the change: the line windows or the stock window. The line rules use it to
// move the line's automatic exit, the stock side's door to tell them the line follows an exit.
namespace qv::frontdesk {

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
    bool fromStock() const { return m_side == Side::Stock; }
    const QString& product() const { return m_product; }  // BAR_CODPRODUTO as it was
    double quantity() const { return m_quantity; }        // BAR_QUANTIDADE as it was

    // The stock a product will have once the line is saved with `quantity`: the quantity the
    // line held before goes back first when the product is the same.
    double forecast(const QString& product, double stock, double quantity) const {
        const double back = m_side != Side::None && product == m_product ? m_quantity : 0.0;
        return stock - quantity + back;
    }

private:
    Side m_side = Side::None;
    QString m_product;
    double m_quantity = 0;
};

}  // namespace qv::frontdesk
