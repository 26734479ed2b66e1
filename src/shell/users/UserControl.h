#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QTimer;
class QWidget;

namespace qv::db {
class Connection;
}

// The users-and-permissions component: who works at the desk, what they may open, what they
// did. Its tables (UCTabUsers, UCTabRights, UCTabRightsEX, UCTabUsersLogged, UCTabLog, UCTabMSGs,
// UCTabConfig) live in the program's database and are created by the component when missing.
// Rights are rights to the items of a menu, by object name; the component applies them onto the
// window it serves through UCAlvo. Its windows (login, password change, users and profiles,
// rights, log, messages) go through the dialog host.
namespace qv::uc {

// Passwords are kept as salted PBKDF2-HMAC-SHA256 hashes:
// "pbkdf2-sha256$<iterations>$<salt, base64>$<hash, base64>".
namespace senha {
inline constexpr int kIteracoes = 120000;
QString Hash(const QString& senha, int iteracoes = kIteracoes);
// Whether a typed password matches a stored hash (constant-time compare). False for anything
// that is not a hash of ours.
bool Confere(const QString& senha, const QString& guardada);
bool EhHash(const QString& guardada);
}  // namespace senha

// A row of UCTabUsers: a user (tipo 'U') or a profile (tipo 'P').
struct Usuario {
    qint64 id = 0;                  // UCIdUser
    QString nome;                   // UCUserName
    QString login;                  // UCLogin
    QString email;                  // UCEmail
    bool privilegiado = false;      // UCPrivileged
    QChar tipo = QLatin1Char('U');  // UCTypeRec
    qint64 perfil = 0;              // UCProfile: the profile's UCIdUser, 0 for none
    bool inativo = false;           // UCInative
    bool trocarSenha = false;  // UCPassExpired empty: the password must change at the next login
};

// A menu item whose right can be granted, as the rights editor shows it.
struct ItemMenu {
    QString nome;   // object name, the right's UCCompName
    QString texto;  // caption, without "&"
    QString pai;    // object name of the header that holds it; empty at the top of its menu
    QString menu;   // "MainMenu" or the pop-up menu's object name
};

// The window whose menu items carry the rights.
class UCAlvo {
public:
    virtual ~UCAlvo() = default;
    // Every menu item, header and pop-up item, in menu order (headers before their items).
    virtual QList<ItemMenu> ItensMenu() const = 0;
    // Grants or withdraws an item: without the right it is disabled and hidden.
    virtual void AplicaDireito(const QString& item, bool temDireito) = 0;
};

class UserControl : public QObject {
    Q_OBJECT
public:
    explicit UserControl(QObject* parent = nullptr);
    ~UserControl() override;

    // ---- settings of the component
    QString ApplicationID =
        QStringLiteral("Quarvel");  // written into the log and the logged-in users
    QString MachineName;            // this workstation, for logged-in users and failed logins
    // The database; null or a closed connection while there is none.
    std::function<qv::db::Connection*()> Conexao;
    UCAlvo* Alvo = nullptr;
    // The login the component creates when the database has no user at all (Login.InitialLogin):
    // privileged, and made to change its password at the first login.
    struct InitialLogin {
        QString User;
        QString Password;
        QString Email;
    } InitialLogin;
    // The automatic login: while Active, Execute logs this user in without the dialog. An empty
    // Password with the User of the current session logs that session in again (rights reread).
    // Execute clears Password once it has tried it: the component keeps no password.
    struct AutoLogin {
        QString User;
        QString Password;
        bool Active = false;
    } AutoLogin;

    // ---- tables
    static const QStringList& Tabelas();  // the component's own tables
    bool UCFindTable(const QString& tabela) const;
    // Creates the tables that are missing (and their indexes). Nothing without a database.
    void CriaTabelas();
    static void CriaTabelas(qv::db::Connection& conn);
    QString TableLog() const { return QStringLiteral("UCTabLog"); }
    // A value of UCTabConfig (empty when absent) and its writer (empty removes it).
    static QString LeConfig(qv::db::Connection& conn, const QString& chave);
    static void GravaConfig(qv::db::Connection& conn, const QString& chave, const QString& valor);

    // ---- login
    // Logs the current user off (if any), then logs in: through AutoLogin when active, else the
    // login dialog until a valid login or Cancel. Creates the initial login first when there is
    // no user. A login whose password must change asks for the new one; cancelling that
    // cancels the login. False on Cancel (no user is logged in then).
    bool Execute();
    // Logs the current user off (OnLogoff, UCTabUsersLogged row removed, messages stopped).
    void Logoff();
    // The desk's user back after someone else's login held the desk for one operation: the
    // current user logged off, then that user logged in without a dialog or a password. False
    // (nobody logged in) when it is no longer an active user.
    bool Retoma(qint64 id);
    bool Logado() const { return m_atual.has_value(); }
    std::optional<Usuario> CurrentUser() const { return m_atual; }
    qint64 UserID() const;
    QString UserLogin() const;
    QString UserName() const;
    QString UserEmail() const;
    bool UserPrivileged() const;

    // ---- users and profiles (UCTabUsers)
    QList<Usuario> Usuarios(bool perfis = false) const;  // users or profiles, by name
    std::optional<Usuario> BuscaUsuario(qint64 id) const;
    std::optional<Usuario> BuscaLogin(const QString& login) const;  // case-insensitive
    // Inserts (id 0: the next id) or updates a user or profile; returns its id. A new user's
    // password is set with DefineSenha. Throws std::invalid_argument with the message to show
    // for an empty name, an empty or repeated login.
    qint64 GravaUsuario(const Usuario& u);
    // Deletes a user or profile with its rights; users of a deleted profile lose the profile.
    // The current user and the initial login cannot be deleted (false).
    bool ExcluiUsuario(qint64 id);
    void DefineSenha(qint64 id, const QString& senha, bool trocarNoProximoLogin);
    // The initial login's id (the first user the component created), 0 when none.
    qint64 IdLoginInicial() const;

    // ---- rights (UCTabRights, module ApplicationID)
    void AddRight(qint64 idUser, const QString& item, bool valor);
    QSet<QString> Direitos(qint64 idUser) const;          // the user's or profile's own rows
    QSet<QString> DireitosEfetivos(qint64 idUser) const;  // own rights plus the profile's
    bool SemDireitos() const;                             // UCTabRights has no row at all
    // Applies the current user's effective rights onto Alvo, then OnApplyRightsMenuIt.
    void AplicaDireitos();

    // ---- log (UCTabLog: DATA yyyyMMddhhmmss, the current user's id, 0 with no user)
    void Log(const QString& msg, int nivel);
    // The line (level 1) saying whose rights (own, profile or privileged) changed and who
    // changed them.
    void LogDireitosAlterados(const Usuario& de);

    // ---- windows
    // Password change of the current user: the current password, the new one twice.
    bool ChangePassword();
    void ShowUserRegister();         // users and profiles, with their rights and passwords
    bool ShowRights(qint64 idUser);  // the rights editor of one user or profile
    void ShowLogViewer();
    void ShowMessages();  // the messages window

    // ---- messages between users (UCTabMSGs, dates yyyyMMddhhmm)
    // The check runs every 60000 ms while active (and a user is logged in).
    QTimer* MessageTimer() const { return m_timerMsg; }
    bool MessagesActive() const;
    void SetMessagesActive(bool ativo);
    bool EnviaMensagem(qint64 para, const QString& assunto, const QString& texto);
    // New messages to the current user: shown in the messages window (opened when closed)
    // with a notice; returns how many arrived.
    int CheckMessages();

    // ---- events
    std::function<void()> OnLogin;  // a login starts
    std::function<void(qint64 id, bool privilegiado, const QString& email, const QString& nome,
                       const QString& login)>
        OnLoginSucess;
    std::function<void(const QString& login)>
        OnLoginError;  // the typed password is never passed on
    std::function<void(qint64 id)> OnLogoff;
    std::function<void()> OnApplyRightsMenuIt;
    // The user-administration notices (mail): an account added or changed in the register, a
    // password set by an administrator or changed by its user. No password is passed on.
    enum class Aviso { AdicionaUsuario, AlteraUsuario, SenhaForcada, SenhaTrocada };
    std::function<void(Aviso aviso, const Usuario& usuario)> MailUserControl;
    // The forgotten password of the login typed (the login dialog's link, offered while this is
    // set and the program's mail account is; EsqueceuSenhaTexto is its caption).
    std::function<void(const Usuario& usuario)> MailEsqueceuSenha;
    QString EsqueceuSenhaTexto;
    // A password forced by an administrator and made by the program: a temporary one mailed to
    // the user, then stored to be changed at the next login; false, with nothing changed, when
    // the mail did not go. Offered while set, the mail account is, and the user has an address.
    std::function<bool(const Usuario& usuario)> MailSenhaForcada;
    // The link's action: the user of that login, when it has an address, gets a new password.
    void EsqueciSenha(const QString& login);
    void Avisa(Aviso aviso, qint64 idUser) const;

private:
    friend class JanelaMensagens;
    qv::db::Connection* conn() const;
    // The open connection with the component's tables in it; null without a database.
    qv::db::Connection* pronta() const;
    qv::db::Connection& exige() const;  // as pronta(), throws without a database
    bool entra(const Usuario& u);
    void criaLoginInicial();
    bool temUsuario() const;
    std::optional<Usuario> loginAutomatico(const std::optional<Usuario>& anterior);
    QString hashDe(qint64 id) const;
    // The password change dialog until a valid new password or Cancel; forcada: at the login,
    // without the current password.
    bool trocaSenha(const Usuario& u, bool forcada);
    void mensagem(const QString& texto) const;
    void ajustaTimerMsg();
    void verificaMensagens();        // the timer's check, errors kept out of the event loop
    void abreMensagens(bool ativa);  // the messages window, opened or refreshed
    std::optional<Usuario> m_atual;
    QString m_idLogon;
    QTimer* m_timerMsg = nullptr;
    bool m_msgAtivo = false;
    QPointer<QWidget> m_janelaMsg;
    QSet<qint64> m_avisadas;  // messages already announced in this session
};

// The component's messages through the dialog host: a notice with OK (object name "UCAviso";
// an error has its own caption and icon) and a Yes/No question, true on Yes.
void AvisoUC(const QString& texto, bool erro = false);
bool ConfirmaUC(const QString& texto, const QString& objectName = QStringLiteral("UCConfirma"),
                bool simPadrao = false);

}  // namespace qv::uc
