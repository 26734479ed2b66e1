#pragma once

#include <QString>
#include <functional>
#include <utility>

#include "platform/system/Part.h"

// The operation gate and the user it serves, as the layers below the shell reach them: every
// command passes the gate before it does anything, and the rules write their audit lines with
// the logged-in user's login and name. The operations form implements it (CompShell).
namespace qv::ui {

// An inner door passed (true) or refused (false). Held while the window behind the door runs:
// when it goes, a login made for that window only gives the desk back to the user before it.
class InnerDoor {
public:
    InnerDoor() = default;
    explicit InnerDoor(bool open, std::function<void()> done = {})
        : m_open(open), m_done(std::move(done)) {}
    InnerDoor(InnerDoor&& o) noexcept
        : m_open(std::exchange(o.m_open, false)), m_done(std::exchange(o.m_done, {})) {}
    InnerDoor& operator=(InnerDoor&&) = delete;
    InnerDoor(const InnerDoor&) = delete;
    InnerDoor& operator=(const InnerDoor&) = delete;
    ~InnerDoor() {
        if (m_done) m_done();
    }
    explicit operator bool() const { return m_open; }

private:
    bool m_open = false;
    std::function<void()> m_done;
};

class OperationGate : public qv::Part<OperationGate> {
public:
    // Logoff test: with the logoff mode "0" the user logs in again now, for this operation only
    // (the desk's user comes back when it ends). False when that login was cancelled: the
    // operation ends.
    virtual bool TestLogoff() = 0;
    // The refusal of the operation of a main-menu item (by object name): the notice "Usuário não
    // autorizado, acesso negado!" and one log line (level 2) naming the user and the item.
    virtual void UserNotAut(const QString& menuItem) = 0;
    // Whether the logged-in user holds the right of a main-menu item (by object name).
    virtual bool MenuItemEnabled(const QString& menuItem) const = 0;
    // The right of an item for a button that opens its register: without it the refusal notice.
    bool Direito(const QString& menuItem) {
        if (MenuItemEnabled(menuItem)) return true;
        UserNotAut(menuItem);
        return false;
    }
    // A door inside a window (a lookup's register button, a window's own button that opens a
    // register or an operation): it checks the desk's own user, never a login another window's
    // gate took. Open without a login when the desk's user holds the right of the item (in the
    // start-only mode: the logged-in user). Otherwise, in the every-window mode, a login for that
    // window: the right of whoever logged in (else the refusal notice and its line); the user
    // before it is back when the door goes, and after a cancelled or refused login at once. Other
    // modes: the refusal notice. The access line: a sentence given is written whenever the door
    // opens (as a gate writes it); without one, the register's own line after a login at the
    // door.
    virtual InnerDoor PortaInterna(const QString& menuItem, const QString& accessSentence = {}) = 0;
    // The logoff test, the right on the item (else the refusal notice) and the access line
    // (level 0) while user control is active. False: the operation does not run.
    virtual bool PassaGate(const QString& menuItem, const QString& accessSentence) = 0;
    // A line of the users' log, written only while user control is active.
    virtual void UserLog(const QString& text, int level) = 0;
    virtual QString UserLogin() const = 0;
    virtual QString UserName() const = 0;

protected:
    OperationGate() : Part(this) {}
    virtual ~OperationGate() = default;
};

}  // namespace qv::ui
