#pragma once

#include <QDoubleSpinBox>

namespace qv::widgets {

// An amount typed and shown in the program's money format (fmt::current()), whatever the
// system's locale: "150,50" is 150.50, shown "R$150,50" once the editing ends; the currency
// string and thousands separators may be typed. Two decimals, 0 to the money limit unless the
// caller sets another range. A point typed where no comma is ("250.75") and the keypad's decimal
// key are the decimal separator; a pasted amount the editor cannot take is refused and told.
class MoneySpinBox : public QDoubleSpinBox {
    Q_OBJECT
public:
    explicit MoneySpinBox(QWidget* parent = nullptr);

    // The amount in the text as typed so far (the editing finished first).
    double amount();
    // Wide enough for an amount in the millions, as the amount editors of the records.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    QString textFromValue(double value) const override;
    double valueFromText(const QString& text) const override;
    QValidator::State validate(QString& text, int& pos) const override;
    void fixup(QString& text) const override;
    void keyPressEvent(QKeyEvent* e) override;
};

}  // namespace qv::widgets
