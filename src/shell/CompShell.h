#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "ui/OperationGate.h"

// Members of the operations form that belong to start-up, the main window and the room board.
class CompShell : public qv::ui::OperationGate {
public:
    CompShell() = default;
    virtual ~CompShell();

    // ---- the operation gate, used by every command before it does anything
    // Logoff test: with the logoff mode "0" the user logs in again now (EfetLogoffHook). False
    // when that login was cancelled: the operation ends, and nobody holds the desk. A login there
    // holds the desk for that operation only: once the event loop the operation started from
    // waits again, the desk's user before it (DeskUserHook, 0 for nobody) is logged in again
    // (RestoreDeskUserHook).
    bool TestLogoff() override;
    // The end of the operation a login at the gate authorised: the desk's user back. Run by the
    // event loop; nothing while no such login is pending.
    void FimDaOperacao();
    // The end of the inner operations whose gate logins were made at event loop `nivel` or deeper
    // (a gate passed from inside the windows of an operation a login at its gate authorised):
    // the user of the operation around each back. Run by the event loop, and at once after a
    // cancelled or refused login there.
    void RetomaOperacaoExterna(int nivel);
    // Whether the desk's user is to come back when the running operation ends.
    bool RetornoDaMesaPendente() const { return m_retorno.pendente; }
    // A login outside the gate (Log Off, the login at start) makes its user the desk's own.
    void DescartaRetornoDaMesa();
    // Whether the login running now is the gate's (TestLogoff's).
    bool EmLoginDoPortao() const { return m_emLoginDoPortao; }
    // The refusal notice "Usuário não autorizado, acesso negado!" and, while user control is
    // active, the line (level 2) "Acesso negado ao ítem" with the item's caption
    // (MenuItemTextHook, else its name), the user's login and name.
    void UserNotAut(const QString& menuItem) override;
    // Whether the logged-in user holds the right of a main-menu item (by object name). Until the
    // main window installs MenuItemEnabledHook, every item counts as enabled.
    bool MenuItemEnabled(const QString& menuItem) const override;
    // Steps 2 to 4 of the gate: logoff test (a cancelled login ends the operation: false), right
    // on the item (else the refusal notice and false), access line (level 0) while user control is
    // active. The sentence is the untranslated fixed text; the login and name are appended as "
    // nome: ".
    bool PassaGate(const QString& menuItem, const QString& accessSentence) override;
    // A door inside a window: the desk's user (the one before the gate logins of the operations
    // still running) holding the right passes without a login; otherwise, in the every-window
    // mode, a login for that window only (see qv::ui::OperationGate::PortaInterna).
    qv::ui::InnerDoor PortaInterna(const QString& menuItem,
                                   const QString& accessSentence = {}) override;
    // The desk's own user now: 0 for nobody.
    qint64 UsuarioDaMesa() const;
    // A line of the users' log (THOTELJanelaMenuPrincipal.UserControl.Log). Written only while a
    // users component is installed (UserLogHook) and user control is active; the captions it
    // quotes are written without their accelerators (LogText).
    void UserLog(const QString& text, int level) override;
    // A log line as written: every caption between double quotes without its accelerator
    // ("Co&brança Bancária" reads "Cobrança Bancária"); the text outside them as it is.
    static QString LogText(const QString& text);

    std::function<void()> EfetLogoffHook;
    // The desk's user (its id, 0 for nobody) and its return after a login at the gate; tests
    // wait on DeskUserRestoredHook.
    std::function<qint64()> DeskUserHook;
    std::function<void(qint64)> RestoreDeskUserHook;
    std::function<void()> DeskUserRestoredHook;
    // A main-menu item's caption as shown, for the refusal line.
    std::function<QString(const QString&)> MenuItemTextHook;
    std::function<bool(const QString&)> MenuItemEnabledHook;
    // Whether a user (by id; 0 for nobody) holds the right of a main-menu item, whoever is logged
    // in now.
    std::function<bool(qint64, const QString&)> UserHasRightHook;
    std::function<void(const QString&, int)> UserLogHook;
    // The logged-in user's login and name, for access and audit lines.
    std::function<QString()> UserLoginHook;
    std::function<QString()> UserNameHook;
    QString UserLogin() const override { return UserLoginHook ? UserLoginHook() : QString(); }
    QString UserName() const override { return UserNameHook ? UserNameHook() : QString(); }

private:
    void armaRetorno();
    struct Retorno {
        bool pendente = false;
        qint64 usuario = 0;  // the desk's user to log in again, 0 for nobody
        int nivel = 0;       // the event loop level the first such operation started from
        std::unique_ptr<QObject> vigia;  // the watch on the event loop while pending
    } m_retorno;
    struct Interna {
        qint64 usuario;  // the user of the operation around it
        int nivel;       // the event loop level its gate was passed from
    };
    std::vector<Interna> m_internas;
    bool m_emLoginDoPortao = false;
    // The items whose windows run on a login made at their door, innermost last.
    QStringList m_portasComLogin;
};
