#include "platform/widgets/TypedDialog.h"

#include <QDialogButtonBox>
#include <QPushButton>

#include "platform/widgets/DateTyping.h"

namespace qv::widgets {

namespace {

// A date or time typed into an editor of `window` that has not the focus (a window not shown)
// and waiting for its end: ended too. False when one was refused.
bool endWaitingDates(QWidget* window) {
    for (QWidget* w : window->findChildren<QWidget*>()) {
        DateTyping* typing = typingOf(w);
        if (typing && typing->typing() && !typing->finish()) {
            w->setFocus(Qt::OtherFocusReason);
            return false;
        }
    }
    return true;
}

}  // namespace

TypedDialog::TypedDialog(QWidget* parent, Qt::WindowFlags f) : QDialog(parent, f) {}

void TypedDialog::done(int r) {
    if (!m_ended) {
        // Closed any way (OK, Esc, the window's X): what is being typed ends first, its checks
        // run, and what they told keeps the window open.
        if (!finishTyping(this) || !endWaitingDates(this)) return;
        if (!closes(r)) return;
        m_ended = true;
    }
    QDialog::done(r);
}

void TypedDialog::setVisible(bool visible) {
    if (visible) m_ended = false;
    QDialog::setVisible(visible);
    if (!visible) return;
    // A click on OK leaves the focus in the editor, so that OK ends it as every other way does
    // (taking the focus would end it first, and a refusal told then would not stop the click).
    for (QPushButton* b : findChildren<QPushButton*>()) {
        const auto* box = qobject_cast<QDialogButtonBox*>(b->parentWidget());
        const bool ok =
            b->isDefault() || (box && (box->buttonRole(b) == QDialogButtonBox::AcceptRole ||
                                       box->buttonRole(b) == QDialogButtonBox::YesRole));
        if (ok && (b->focusPolicy() & Qt::ClickFocus)) b->setFocusPolicy(Qt::TabFocus);
    }
}

}  // namespace qv::widgets
