#include "platform/widgets/MoneySpinBox.h"

#include <QClipboard>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <algorithm>

#include "platform/db/Field.h"
#include "platform/dialogs/DialogHost.h"
#include "platform/format/Format.h"
#include "platform/widgets/DateTyping.h"
#include "platform/widgets/DbEdit.h"
#include "platform/widgets/WidgetTexts.h"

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
    return fmt::formatMoney(value);
}

double MoneySpinBox::valueFromText(const QString& text) const {
    return parseAmount(text).value_or(value());
}

QValidator::State MoneySpinBox::validate(QString& text, int&) const {
    const fmt::FormatSettings& s = fmt::current();
    QString rest = text;
    rest.remove(s.currencyString);
    if (const QString symbol = fmt::moneySymbol(s); !symbol.isEmpty()) rest.remove(symbol);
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

void MoneySpinBox::keyPressEvent(QKeyEvent* e) {
    const fmt::FormatSettings& s = fmt::current();
    if (!isReadOnly() && e->matches(QKeySequence::Paste)) {
        // A pasted amount is read whole: one the editor cannot take (a negative one, one it
        // cannot read) is refused, told, the value as it was.
        const QString pasted = QGuiApplication::clipboard()->text().trimmed();
        const std::optional<double> v = parseAmount(pasted);
        if (!v || *v < minimum() || *v > maximum() || fmt::roundTo(*v, decimals()) != *v) {
            noteEditTold();
            dlg::MessageRequest req;
            req.objectName = QStringLiteral("AmountRefused");
            req.caption = window() ? window()->windowTitle() : QString();
            const QString label = shownLabel(this);
            const QString reason =
                translated(QStringLiteral("Este não é um valor válido para ser preenchido neste "
                                          "campo!"));
            req.text = label.isEmpty() ? reason : label + QStringLiteral(": ") + reason;
            req.icon = dlg::Icon::Warning;
            req.buttons = {{dlg::Ok, QStringLiteral("OK")}};
            req.defaultResult = dlg::Ok;
            req.escapeResult = dlg::Ok;
            dlg::host().message(req);
            return;
        }
    }
    // The keypad's decimal key types the program's decimal separator, whatever the layout.
    const QString text = e->text();
    if (!isReadOnly() && (e->modifiers() & Qt::KeypadModifier) &&
        (text == QStringLiteral(".") || text == QStringLiteral(",") || e->key() == Qt::Key_Period ||
         e->key() == Qt::Key_Comma)) {
        QKeyEvent own(e->type(), e->key(), e->modifiers() & ~Qt::KeypadModifier,
                      QString(s.decimalSeparator), e->isAutoRepeat(), ushort(e->count()));
        QDoubleSpinBox::keyPressEvent(&own);
        e->setAccepted(own.isAccepted());
        return;
    }
    QDoubleSpinBox::keyPressEvent(e);
}

void MoneySpinBox::fixup(QString& text) const {
    text = textFromValue(value());
}

}  // namespace qv::widgets
