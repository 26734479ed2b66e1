#pragma once

#include <functional>

#include "platform/widgets/DbEdit.h"

class QAction;
class QKeyEvent;

namespace qv::frontdesk {

// An amount edit of the check-in, check-out or reservation window (EditValor<number>), lent by
// the operations form: the total of its field, with a button that opens the lines behind it.
// Locked (read-only, grey) while the total may not be typed; it starts locked.
class AmountEdit : public qv::widgets::DbMoneyEdit {
    Q_OBJECT
public:
    explicit AmountEdit(int number, QWidget* parent = nullptr);

    int number() const { return m_number; }
    bool locked() const { return m_locked; }
    // Locks or unlocks the total; the edit takes its colour.
    void setLocked(bool locked);
    QAction* buttonAction() const { return calculatorAction(); }
    // The hint of the edit and its button, translated when the edit is shown.
    void setHint(const QString& hint) { m_hint = hint; }

    // The button (TComponentes.EditValor<number>ButtonClick).
    std::function<void()> onButton;
    // A key typed into the edit (TComponentes.EditValor128KeyPress); true when it was handled.
    std::function<bool(AmountEdit&, const QString&)> onKey;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void apply();
    int m_number;
    QString m_hint;
    bool m_locked = true;
    bool m_linkReadOnly = true;
};

}  // namespace qv::frontdesk
