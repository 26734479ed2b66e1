#pragma once

#include <QString>
#include <functional>

#include "ui/OperationGate.h"

// Members of the operations form that belong to start-up, the main window and the room board.
class CompShell : public qv::ui::OperationGate {
public:
    CompShell() = default;
    virtual ~CompShell() = default;

    // ---- the operation gate, used by every command before it does anything
    // Logoff test: with the logoff mode "0" the user logs in again now (EfetLogoffHook). False
    // when that login was cancelled: the operation ends.
    bool TestLogoff() override;
    // The refusal notice "Usuário não autorizado, acesso negado!".
    void UserNotAut() override;
    // Whether the logged-in user holds the right of a main-menu item (by object name). Until the
    // main window installs MenuItemEnabledHook, every item counts as enabled.
    bool MenuItemEnabled(const QString& menuItem) const override;
    // Steps 2 to 4 of the gate: logoff test (a cancelled login ends the operation: false), right
    // on the item (else the refusal notice and false), access line (level 0) while user control is
    // active. The sentence is the untranslated fixed text; the login and name are appended as "
    // nome: ".
    bool PassaGate(const QString& menuItem, const QString& accessSentence) override;
    // A line of the users' log (THOTELJanelaMenuPrincipal.UserControl.Log). Written only while a
    // users component is installed (UserLogHook) and user control is active.
    void UserLog(const QString& text, int level) override;

    std::function<void()> EfetLogoffHook;
    std::function<bool(const QString&)> MenuItemEnabledHook;
    std::function<void(const QString&, int)> UserLogHook;
    // The logged-in user's login and name, for access and audit lines.
    std::function<QString()> UserLoginHook;
    std::function<QString()> UserNameHook;
    QString UserLogin() const override { return UserLoginHook ? UserLoginHook() : QString(); }
    QString UserName() const override { return UserNameHook ? UserNameHook() : QString(); }
};
