#pragma once

#include <QString>

namespace qv::uc {
class UserControl;
}

// Members of the operations form for users and rights: the logoff mode, the login at start, the
// login events of the users component, the grant of rights and the migration of older users.
class CompUsers {
public:
    CompUsers() = default;
    virtual ~CompUsers() = default;

    // The main window's users component; null while there is no main window.
    qv::uc::UserControl* UserControl() const;

    // The logoff mode (Config/IncPass): "0" log in at every operation, "1" at start only, empty
    // off. A database whose user control is on keeps the mode in its own table; the setting is
    // its mirror, so a local settings file cannot switch the login off for that database.
    QString ModoLogoff() const;
    void GravaModoLogoff(const QString& modo);
    // At the open of a database: the setting takes the database's mode, or a database without
    // one takes the setting's.
    void SincronizaModoLogoff();

    // Actions.
    void EfetLogoffExecute();      // log off and log in again (the login dialog)
    void ConfigLogoffExecute();    // choose the logoff mode
    void CorreioUserExecute();     // the messages between users
    void MenuIncPermissExecute();  // the rights of the logged-in user, applied at once
    // Each passes the gate of its own menu item (CadUsers, TrocSenha, LogUsuarios,
    // CorreioUsuarios, ConfiguracaoLogoff) first, like every other operation.
    void CadUsersExecute();     // the users and profiles register
    void TrocSenhaExecute();    // the password change
    void LogUsuariosExecute();  // the users' log viewer

    // The login at start (run by the start-up configuration): CtrlUserActive cleared; with the
    // login mode on, the login dialog (Cancel ends the program) and, while Config/IncPermiss is
    // at most "54", the grant of rights; then the rights onto the buttons.
    void LoginNaAbertura();
    void LoginAutomatico(const QString& Usuario, const QString& Senha);
    // The desk's user (0: nobody) logged in again after a login at the gate held the desk for
    // one operation; a user no longer active leaves nobody logged in.
    void RetomaUsuarioDaMesa(qint64 id);
    // Brings the users, profiles, rights, log and messages of an older users component over, in
    // one transaction: on a failure nothing is brought over, the user is told and the answer is
    // false.
    bool UpdateControlUsers();

    // Events of the users component.
    void UserControlLogin();
    void UserControlLoginSucess(qint64 id, bool privilegiado, const QString& email,
                                const QString& nome, const QString& login);
    void UserControlLoginError(const QString& login);
    void UserControlLogoff(qint64 id);
    void UserControlApplyRightsMenuIt();

    // (The administrator's e-mail as last typed is TComponentes::ImputDlgEmail, CompErrors.)

    // Whether the login at start was cancelled (the program ends).
    bool LoginCancelado = false;

private:
    qv::uc::UserControl* UsuarioComDireito(const QString& item, const QString& acesso);
    bool m_reloginAutomatico = false;  // inside LoginAutomatico
};
