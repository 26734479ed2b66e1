#pragma once

#include <QDoubleSpinBox>
#include <optional>

namespace qv::widgets {

// An amount typed and shown in the program's money format (fmt::current()), whatever the
// system's locale: "150,50" is 150.50, shown "R$150,50" once the editing ends; the currency
// string and thousands separators may be typed. Two decimals, 0 to the money limit unless the
// caller sets another range. A point typed where no comma is ("250.75") and the keypad's decimal
// key are the decimal separator. What is typed is read whole by parseAmount when the edit ends
// (Tab, Enter, the focus gone, finish()); an amount it cannot take ("1,234.56", "1.250.75", a
// negative one, more cents) is refused and told naming the field, the amount held before the edit
// back whole. A paste (any door: EditorGate) is read whole the same way.
class MoneySpinBox : public QDoubleSpinBox {
    Q_OBJECT
public:
    explicit MoneySpinBox(QWidget* parent = nullptr);

    // The amount in the text as typed so far (the editing finished first).
    double amount();
    // Ends what is being typed: false, with the message shown, when it was refused.
    bool finish();
    // A whole amount put in by a paste: taken, or refused and told with the value kept.
    void pasteAmount(const QString& text);
    // Wide enough for an amount in the millions, as the amount editors of the records.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    QString textFromValue(double value) const override;
    double valueFromText(const QString& text) const override;
    QValidator::State validate(QString& text, int& pos) const override;
    void fixup(QString& text) const override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    bool focusNextPrevChild(bool next) override;

private:
    // The amount `text` stands for in this editor: read, in range, with no more cents.
    std::optional<double> takes(const QString& text) const;
    void refuse();
    bool m_editing = false;  // typed since the edit began
    double m_before = 0;     // the amount held when the edit began
};

}  // namespace qv::widgets
