/*
 * A four-operation calculator dialog. Buttons and keys both go through press, which edits the
 * typed string m_entry, the accumulator m_acc and the pending operator m_op, then refresh shows
 * the entry with the program's decimal separator. An operator applies the one already pending, so
 * evaluation runs left to right with no precedence: 2 + 3 * 4 = gives 20. Division by zero or a
 * non-finite result sets m_error, shown as "Erro", until C or a new number. OK finishes a pending
 * operation, and value returns 0 while in error.
 */
#include "ui/CalculatorDialog.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <cmath>

#include "platform/format/Format.h"
#include "ui/DialogParts.h"
#include "ui/Translate.h"

namespace qv::ui {

CalculatorDialog::CalculatorDialog(double value, QWidget* parent)
    : qv::widgets::TypedDialog(parent) {
    setObjectName(QStringLiteral("Calculadora"));
    setWindowTitle(lang("Calculadora"));
    auto* layout = new QVBoxLayout(this);
    m_display = new QLineEdit(this);
    m_display->setObjectName(QStringLiteral("Visor"));
    m_display->setReadOnly(true);
    m_display->setAlignment(Qt::AlignRight);
    m_display->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(m_display);

    struct Key {
        const char* key;
        const char* name;
        int row, col;
    };
    static const Key keys[] = {
        {"C", "BtnLimpar", 0, 0},  {"<", "BtnCorrige", 0, 1}, {"%", "BtnPercent", 0, 2},
        {"/", "BtnDividir", 0, 3}, {"7", "Btn7", 1, 0},       {"8", "Btn8", 1, 1},
        {"9", "Btn9", 1, 2},       {"*", "BtnVezes", 1, 3},   {"4", "Btn4", 2, 0},
        {"5", "Btn5", 2, 1},       {"6", "Btn6", 2, 2},       {"-", "BtnMenos", 2, 3},
        {"1", "Btn1", 3, 0},       {"2", "Btn2", 3, 1},       {"3", "Btn3", 3, 2},
        {"+", "BtnMais", 3, 3},    {"±", "BtnSinal", 4, 0},   {"0", "Btn0", 4, 1},
        {".", "BtnDecimal", 4, 2}, {"=", "BtnIgual", 4, 3},
    };
    auto* grid = new QGridLayout;
    for (const Key& k : keys) {
        const QString key = QString::fromUtf8(k.key);
        QString caption = key;
        // Only the caption changes here; the key string passed to press stays ".", "<", "*" or
        // "/".
        if (key == QLatin1String("."))
            caption = fmt::current().decimalSeparator;
        else if (key == QLatin1String("<"))
            caption = QStringLiteral("←");
        else if (key == QLatin1String("*"))
            caption = QStringLiteral("×");
        else if (key == QLatin1String("/"))
            caption = QStringLiteral("÷");
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromUtf8(k.name));
        b->setAutoDefault(false);
        // Neither the buttons nor the display take focus, so keystrokes reach keyPressEvent and
        // Enter is not taken by a focused button.
        b->setFocusPolicy(Qt::NoFocus);
        connect(b, &QPushButton::clicked, this, [this, key] { press(key); });
        grid->addWidget(b, k.row, k.col);
    }
    layout->addLayout(grid);
    auto* row = new QHBoxLayout;
    row->addStretch();
    OkCancel buttons = addOkCancel(*this, row);
    buttons.ok->setDefault(false);
    buttons.ok->setAutoDefault(false);  // Enter is "="
    layout->addLayout(row);

    // An initial value of zero or a non-finite one leaves the entry at "0".
    if (std::isfinite(value) && value != 0) setEntry(value);
    refresh();
}

double CalculatorDialog::value() const {
    return m_error ? 0 : m_entry.toDouble();
}

QString CalculatorDialog::displayText() const {
    return m_display->text();
}

void CalculatorDialog::setEntry(double v) {
    if (!std::isfinite(v)) {
        m_error = true;
        return;
    }
    // Fifteen significant digits hide binary noise: 0.1 + 0.2 is shown as "0.3".
    m_entry = QString::number(v, 'g', 15);
}

void CalculatorDialog::applyPending() {
    // With no pending operator the entry simply becomes the accumulator. Division by zero sets the
    // error and leaves m_acc as it was.
    const double b = m_entry.toDouble();
    if (m_op == QLatin1Char('+'))
        m_acc += b;
    else if (m_op == QLatin1Char('-'))
        m_acc -= b;
    else if (m_op == QLatin1Char('*'))
        m_acc *= b;
    else if (m_op == QLatin1Char('/')) {
        if (b == 0) {
            m_error = true;
            return;
        }
        m_acc /= b;
    } else {
        m_acc = b;
    }
    setEntry(m_acc);
}

void CalculatorDialog::press(const QString& key) {
    if (m_error && key != QLatin1String("C")) {
        // After an error, only a digit or "." clears it, and a fresh number starts with no pending
        // operator; every other key except C is ignored.
        if (key.size() != 1 || !(key[0].isDigit() || key == QLatin1String(".")))
            return;  // after an error only a new number or C
        m_error = false;
        m_op = QChar();
        m_acc = 0;
        m_fresh = true;
    }
    if (key.size() == 1 && key[0].isDigit()) {
        // A fresh entry or a lone "0" is replaced; "-0" becomes "-" so that the digit keeps the
        // minus sign.
        if (m_fresh || m_entry == QLatin1String("0")) m_entry.clear();
        if (m_entry == QLatin1String("-0")) m_entry = QStringLiteral("-");
        m_fresh = false;
        // Caps the entry at 15 digits, the precision setEntry keeps.
        if (m_entry.count(QRegularExpression(QStringLiteral("[0-9]"))) < 15) m_entry += key;
    } else if (key == QLatin1String(".")) {
        if (m_fresh) {
            m_entry = QStringLiteral("0");
            m_fresh = false;
        }
        if (!m_entry.contains(QLatin1Char('.'))) m_entry += QLatin1Char('.');
    } else if (key == QLatin1String("+") || key == QLatin1String("-") ||
               key == QLatin1String("*") || key == QLatin1String("/")) {
        // Pressing a second operator straight after the first only replaces it. When no operator
        // is pending, as at the start or after "=", applyPending copies the entry into the
        // accumulator.
        if (!m_fresh || m_op.isNull()) applyPending();
        m_op = key[0];
        m_fresh = true;
    } else if (key == QLatin1String("=")) {
        if (!m_op.isNull()) applyPending();
        m_op = QChar();
        m_fresh = true;
    } else if (key == QLatin1String("%")) {
        const double b = m_entry.toDouble();
        // With no operator pending this gives entry/100; otherwise it gives that percent of the
        // accumulator, so 200 + 10 % shows 20 and = then gives 220.
        setEntry(m_op.isNull() ? b / 100 : m_acc * b / 100);
        m_fresh = false;
    } else if (key == QLatin1String("C")) {
        m_entry = QStringLiteral("0");
        m_acc = 0;
        m_op = QChar();
        m_fresh = true;
        m_error = false;
    } else if (key == QLatin1String("<")) {
        // Correction works only on a number being typed; a result shown after an operator or "="
        // stays as it is.
        if (!m_fresh) {
            m_entry.chop(1);
            if (m_entry.isEmpty() || m_entry == QLatin1String("-")) m_entry = QStringLiteral("0");
        }
    } else if (key == QStringLiteral("±")) {
        // "0" never takes a minus sign.
        if (m_entry.startsWith(QLatin1Char('-')))
            m_entry.remove(0, 1);
        else if (m_entry != QLatin1String("0"))
            m_entry.prepend(QLatin1Char('-'));
    }
    refresh();
}

bool CalculatorDialog::acceptTyped() {
    if (!m_op.isNull()) press(QStringLiteral("="));  // OK finishes the pending operation
    if (m_error) return false;
    return true;
}

void CalculatorDialog::refresh() {
    if (m_error) {
        m_display->setText(lang("Erro"));
        return;
    }
    QString shown = m_entry;
    // The entry always uses '.', and the program's separator is swapped in only for display.
    shown.replace(QLatin1Char('.'), fmt::current().decimalSeparator);
    m_display->setText(shown);
}

void CalculatorDialog::keyPressEvent(QKeyEvent* event) {
    const QString t = event->text();
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Equal:
            press(QStringLiteral("="));
            return;
        case Qt::Key_Backspace:
            press(QStringLiteral("<"));
            return;
        case Qt::Key_Delete:
            press(QStringLiteral("C"));
            return;
        default:
            break;
    }
    if (t.size() == 1) {
        const QChar c = t[0];
        if (c.isDigit() || QStringLiteral("+-*/%").contains(c)) {
            press(QString(c));
            return;
        }
        // Both comma and period enter the decimal point, whatever separator the program uses.
        if (c == QLatin1Char(',') || c == QLatin1Char('.')) {
            press(QStringLiteral("."));
            return;
        }
    }
    QDialog::keyPressEvent(event);  // Esc cancels
}

}  // namespace qv::ui
