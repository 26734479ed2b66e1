#pragma once

#include <QString>

#include "platform/system/Part.h"

// The operation gate and the user it serves, as the layers below the shell reach them: every
// command passes the gate before it does anything, and the rules write their audit lines with
// the logged-in user's login and name. The operations form implements it (CompShell).
namespace qv::ui {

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
