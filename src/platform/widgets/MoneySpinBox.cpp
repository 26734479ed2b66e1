#include "platform/widgets/MoneySpinBox.h"

#include <QClipboard>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <algorithm>

#include "platform/db/Field.h"
#include "platform/format/Format.h"
#include "platform/widgets/DateTyping.h"
#include "platform/widgets/DbEdit.h"
#include "platform/widgets/EditorGate.h"
#include "platform/widgets/WidgetTexts.h"

namespace qv::widgets {

MoneySpinBox::MoneySpinBox(QWidget* parent) : QDoubleSpinBox(parent) {
    setLayoutDirection(Qt::LeftToRight);
    setDecimals(2);
    setRange(0, db::kMoneyLimit);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setButtonSymbols(QAbstractSpinBox::NoButtons);  // an amount is typed; the arrow keys step it
    setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
    enrolEditor(this, "MoneySpinBox");
}

double MoneySpinBox::amount() {
    if (finish()) interpretText();
    return value();
}

std::optional<double> MoneySpinBox::takes(const QString& text) const {
    const std::optional<double> v = parseAmount(text);
    if (!v || *v < minimum() || *v > maximum() || fmt::roundTo(*v, decimals()) != *v)
        return std::nullopt;
    return v;
}

void MoneySpinBox::refuse() {
    tellRefused(
        this, QStringLiteral("AmountRefused"), shownLabel(this),
        translated(QStringLiteral("Este não é um valor válido para ser preenchido neste campo!")));
}

bool MoneySpinBox::finish() {
    if (!m_editing) return true;
    m_editing = false;
    if (const std::optional<double> v = takes(text())) {
        setValue(*v);
        return true;
    }
    // Refused: the amount held before the edit, whole; Qt's own correction never runs.
    setValue(m_before);
    lineEdit()->setText(textFromValue(m_before));
    refuse();
    return false;
}

void MoneySpinBox::pasteAmount(const QString& text) {
    if (isReadOnly()) return;
    const std::optional<double> v = takes(text.trimmed());
    if (!v) {
        // A text that is no amount this editor takes is not half-taken: what was shown stays.
        refuse();
        return;
    }
    m_editing = false;
    setValue(*v);
    selectAll();
}

void MoneySpinBox::focusOutEvent(QFocusEvent* e) {
    finish();
    QDoubleSpinBox::focusOutEvent(e);
}

bool MoneySpinBox::focusNextPrevChild(bool next) {
    if (!finish()) return true;  // refused: the focus stays
    return QDoubleSpinBox::focusNextPrevChild(next);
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
    // While it is typed any text stands (nothing typed is dropped, Qt never corrects it); the
    // whole text is read when the edit ends.
    return takes(text) ? QValidator::Acceptable : QValidator::Intermediate;
}

void MoneySpinBox::keyPressEvent(QKeyEvent* e) {
    const fmt::FormatSettings& s = fmt::current();
    if (!isReadOnly() && e->matches(QKeySequence::Paste)) {
        pasteAmount(QGuiApplication::clipboard()->text());
        return;
    }
    if (!isReadOnly() && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !finish())
        return;  // refused: told, the amount as it was
    const bool edits =
        !e->text().isEmpty() || e->key() == Qt::Key_Backspace || e->key() == Qt::Key_Delete;
    if (!isReadOnly() && edits && !m_editing &&
        !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        m_editing = true;
        m_before = value();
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
