#include "platform/widgets/MoneySpinBox.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <algorithm>

#include "platform/db/Field.h"
#include "platform/format/Format.h"
#include "platform/widgets/DbEdit.h"

namespace qv::widgets {

MoneySpinBox::MoneySpinBox(QWidget* parent) : QDoubleSpinBox(parent) {
    setLayoutDirection(Qt::LeftToRight);
    setDecimals(2);
    setRange(0, db::kMoneyLimit);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setButtonSymbols(QAbstractSpinBox::NoButtons);  // an amount is typed; the arrow keys step it
    setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
}

double MoneySpinBox::amount() {
    interpretText();
    return value();
}

namespace {
// The width the widest amount asks for beyond an amount in the millions.
int beyondMillions(const MoneySpinBox& e, const QString& widest) {
    const QFontMetrics fm = e.fontMetrics();
    return std::max(
        0, fm.horizontalAdvance(widest) - fm.horizontalAdvance(fmt::formatCurrency(-9999999.99)));
}
}  // namespace

QSize MoneySpinBox::sizeHint() const {
    QSize h = QDoubleSpinBox::sizeHint();
    h.setWidth(h.width() - beyondMillions(*this, textFromValue(maximum())));
    return h;
}

QSize MoneySpinBox::minimumSizeHint() const {
    QSize h = QDoubleSpinBox::minimumSizeHint();
    h.setWidth(std::min(h.width(), sizeHint().width()));
    return h;
}

QString MoneySpinBox::textFromValue(double value) const {
    return fmt::formatCurrency(value);
}

double MoneySpinBox::valueFromText(const QString& text) const {
    return parseAmount(text).value_or(value());
}

QValidator::State MoneySpinBox::validate(QString& text, int&) const {
    const fmt::FormatSettings& s = fmt::current();
    QString rest = text;
    rest.remove(s.currencyString);
    for (const QChar c : rest)
        if (!c.isDigit() && c != s.decimalSeparator && c != s.thousandSeparator &&
            c != QLatin1Char(' ') && c != QChar(0x00A0) &&
            !(c == QLatin1Char('-') && minimum() < 0))
            return QValidator::Invalid;
    const std::optional<double> v = parseAmount(text);
    if (!v) return QValidator::Intermediate;
    if (fmt::roundTo(*v, decimals()) != *v)
        return QValidator::Invalid;  // more decimals than the editor keeps
    return *v >= minimum() && *v <= maximum() ? QValidator::Acceptable : QValidator::Intermediate;
}

void MoneySpinBox::fixup(QString& text) const {
    text = textFromValue(value());
}

}  // namespace qv::widgets
