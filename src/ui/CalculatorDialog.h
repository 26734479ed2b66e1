#pragma once

#include <QDialog>

#include "platform/widgets/TypedDialog.h"

class QLineEdit;

namespace qv::ui {

// The calculator ("Calculadora"): the four operations, percent, sign and correction, typed or
// clicked; OK gives the amount shown.
class CalculatorDialog : public qv::widgets::TypedDialog {
public:
    explicit CalculatorDialog(double value, QWidget* parent = nullptr);

    double value() const;         // the amount shown
    QString displayText() const;  // as shown, with the program's decimal separator

    // The keys, as the buttons and the keyboard press them: "0".."9", ".", "+", "-", "*", "/",
    // "=", "%", "C" (clear), "<" (correct), "±" (sign).
    void press(const QString& key);

    bool acceptTyped() override;  // after the edit has ended (TypedDialog)

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void setEntry(double v);
    void applyPending();
    void refresh();
    QLineEdit* m_display;
    QString m_entry = QStringLiteral("0");  // the number being typed ("." as decimal point)
    double m_acc = 0;
    QChar m_op;           // pending operation; null for none
    bool m_fresh = true;  // the next digit starts a new number
    bool m_error = false;
};

}  // namespace qv::ui
