/*
 * Wraps a money edit so that its button runs onButton instead of the calculator, and so that typed
 * text goes first to onKey. The edit is read-only while either the owner's lock or the field
 * link's read-only flag is set. apply() recomputes that state and the colour whenever either flag
 * changes.
 */
#include "frontdesk/windows/AmountEdit.h"

#include <QAction>
#include <QKeyEvent>

#include "frontdesk/DMFrontDesk.h"
#include "ui/Translate.h"

namespace qv::frontdesk {

AmountEdit::AmountEdit(int number, QWidget* parent) : DbMoneyEdit(parent), m_number(number) {
    setObjectName(QStringLiteral("EditValor%1").arg(number));
    // The button opens the lines of the total, not the calculator.
    QAction* button = calculatorAction();
    // Without this disconnect, each press would open the calculator as well as run onButton.
    QObject::disconnect(button, &QAction::triggered, this, &DbMoneyEdit::openCalculator);
    connect(button, &QAction::triggered, this, [this] {
        if (onButton) onButton();
    });
    button->setVisible(true);
    // Kept apart from m_locked, so unlocking through setLocked never makes a read-only link
    // typeable.
    link().onReadOnly = [this](bool readOnly) {
        m_linkReadOnly = readOnly;
        apply();
    };
    apply();
}

void AmountEdit::setLocked(bool locked) {
    m_locked = locked;
    apply();
}

void AmountEdit::apply() {
    // Both flags start true, so a new edit stays read-only until setLocked(false) is called and
    // the link also allows writing.
    setReadOnly(m_locked || m_linkReadOnly);
    // The colour is applied only when a DMFrontDesk part exists.
    if (qv::hasPart<DMFrontDesk>()) qv::part<DMFrontDesk>().EditValorFontColor(this);
}

void AmountEdit::keyPressEvent(QKeyEvent* event) {
    // Keys without text, such as arrows, always reach the base class. When onKey returns true, the
    // key is swallowed.
    if (onKey && !event->text().isEmpty() && onKey(*this, event->text())) {
        event->accept();
        return;
    }
    DbMoneyEdit::keyPressEvent(event);
}

void AmountEdit::showEvent(QShowEvent* event) {
    DbMoneyEdit::showEvent(event);
    QAction* button = calculatorAction();
    button->setVisible(true);
    // Without a hint, the tooltip and the button text are left as they are.
    if (m_hint.isEmpty()) return;
    setToolTip(qv::ui::lang(m_hint));
    button->setToolTip(toolTip());
    button->setText(toolTip());
}

}  // namespace qv::frontdesk
