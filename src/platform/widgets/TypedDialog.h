#pragma once

#include <QDialog>
#include <functional>

namespace qv::widgets {

// A dialog whose every way to OK (a click, which leaves the focus in the editor, Enter, the
// button's accelerator, a shortcut) first ends the editor being typed in as Tab would
// (finishTyping), then runs what OK does (the window's checks), and only then closes accepted.
// What ending the edit told the clerk (a date refused, a rule's message) keeps the window open,
// the editor focused, nothing taken. Values read after OK are the values as typed. Closing it
// otherwise (Esc, Cancel, its X) ends the edit the same way first, then closes (or asks).
class TypedDialog : public QDialog {
    Q_OBJECT
public:
    explicit TypedDialog(QWidget* parent = nullptr, Qt::WindowFlags f = {});

    // The window's checks, run on OK after the edit has ended; false (with the message shown)
    // keeps the window open.
    void setChecks(std::function<bool()> checks) { m_checks = std::move(checks); }

    void done(int r) override;
    // Shown again: its next OK ends the edit and runs the checks again.
    void setVisible(bool visible) override;

protected:
    // What OK does once the edit has ended: by default the checks. False keeps the window open.
    // A dialog with checks or work of its own on OK overrides this, never accept().
    virtual bool acceptTyped() { return !m_checks || m_checks(); }
    // What closing with `r` needs once the edit has ended (OK: acceptTyped). False keeps the
    // window open.
    virtual bool closes(int r) { return r != QDialog::Accepted || acceptTyped(); }

private:
    std::function<bool()> m_checks;
    bool m_ended = false;  // closed through done: a later done (a host's) only closes
};

}  // namespace qv::widgets
