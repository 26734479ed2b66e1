/*
 * Keeps the component's users, profiles, rights, logons, log and internal messages in an SQLite
 * database reached through the Conexao callback. Database access goes through conn, pronta or
 * exige: pronta first makes any missing table or index, and exige throws when no database is open.
 * Execute signs a user in through automatic login, the login dialog and a forced password change
 * if needed. entra then records the logon in UCTabUsersLogged, applies the rights to Alvo and
 * starts the message timer, and Logoff undoes those steps. Passwords are stored as senha::Hash
 * texts, and notices about a user go out through the MailUserControl callback.
 */
#include "shell/users/UserControl.h"
#include "platform/widgets/WindowFit.h"

#include <QHostInfo>
#include <QTimer>
#include <QUuid>
#include <QWidget>
#include <stdexcept>

#include "data/Numbering.h"
#include "data/schema/Schema.h"
#include "platform/db/Connection.h"
#include "platform/dialogs/DialogHost.h"
#include "platform/system/Clock.h"
#include "shell/users/LoginDialogs.h"
#include "shell/users/Mensagens.h"
#include "ui/Mailer.h"
#include "ui/Translate.h"

using qv::ui::lang;

namespace qv::uc {
namespace {

using qv::db::Connection;
using qv::db::Statement;
using qv::db::Transaction;

// Schema made in one script. Every statement uses IF NOT EXISTS, so the script can run again on a
// database that already has some of these objects.
const char* const kTabelas = R"sql(
CREATE TABLE IF NOT EXISTS UCTabUsers (
  UCIdUser INTEGER NOT NULL UNIQUE,
  UCUserName VARCHAR(30),
  UCLogin VARCHAR(30),
  UCPassword VARCHAR(250),
  UCEmail VARCHAR(150),
  UCPrivileged INTEGER,
  UCTypeRec CHAR(1),
  UCProfile INTEGER,
  UCKey VARCHAR(250),
  UCPassExpired CHAR(10),
  UCUserExpired INTEGER,
  UCUserDaysSun INTEGER,
  UCInative INTEGER,
  UCImage BLOB
);
CREATE TABLE IF NOT EXISTS UCTabRights (
  UCIdUser INTEGER,
  UCModule VARCHAR(50),
  UCCompName VARCHAR(50),
  UCFormName VARCHAR(50),
  UCKey VARCHAR(250)
);
CREATE INDEX IF NOT EXISTS IdxUCTabRightsUser ON UCTabRights (UCIdUser, UCModule);
CREATE TABLE IF NOT EXISTS UCTabRightsEX (
  UCIdUser INTEGER,
  UCModule VARCHAR(50),
  UCCompName VARCHAR(50),
  UCFormName VARCHAR(50),
  UCKey VARCHAR(250)
);
CREATE TABLE IF NOT EXISTS UCTabUsersLogged (
  UCIdLogon CHAR(38),
  UCIdUser INTEGER,
  UCApplicationId VARCHAR(50),
  UCMachineName VARCHAR(50),
  UCData VARCHAR(14)
);
CREATE TABLE IF NOT EXISTS UCTabLog (
  APPLICATIONID VARCHAR(250),
  IDUSER INTEGER,
  MSG VARCHAR(250),
  DATA VARCHAR(14),
  NIVEL INTEGER
);
CREATE INDEX IF NOT EXISTS IdxUCTabLogUserData ON UCTabLog (IDUSER, DATA);
CREATE TABLE IF NOT EXISTS UCTabMSGs (
  IdMsg INTEGER,
  UsrFrom INTEGER,
  UsrTo INTEGER,
  Subject VARCHAR(50),
  Msg VARCHAR(255),
  DtSend VARCHAR(12),
  DtReceive VARCHAR(12)
);
CREATE TABLE IF NOT EXISTS UCTabConfig (
  UCChave VARCHAR(50) PRIMARY KEY,
  UCValor VARCHAR(250)
)
)sql";

// The numbering's probes of the users' and messages' numbers (qv::numbering): the next number
// of each, and the users named by messages. The log and the rights have theirs above.
QList<quarvel::schema::IndexDef> indicesNumeracao() {
    using quarvel::schema::numericCodeIndex;
    // Plain index on one UCTabMSGs column, named after its first argument.
    const auto simples = [](const char* nome, const char* coluna) {
        const QString n = QString::fromLatin1(nome), c = QString::fromLatin1(coluna);
        return quarvel::schema::IndexDef{
            n,
            QStringLiteral("UCTabMSGs"),
            {c},
            QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON UCTabMSGs (%2)").arg(n, c),
            {}};
    };
    // Adds the numbering probes for users and messages, plus indexes on the sender and recipient
    // columns that the inbox queries join and filter by.
    return {numericCodeIndex(QStringLiteral("IdxUCTabUsersNumero"), QStringLiteral("UCTabUsers"),
                             QStringLiteral("UCIdUser")),
            numericCodeIndex(QStringLiteral("IdxUCTabMSGsNumero"), QStringLiteral("UCTabMSGs"),
                             QStringLiteral("IdMsg")),
            simples("IdxUCTabMSGsDe", "UsrFrom"), simples("IdxUCTabMSGsPara", "UsrTo")};
}

// Tables and indexes CriaTabelas makes, as sqlite_master names them.
const QStringList& objetos() {
    // Built once: the seven table names, the two indexes of the script and the four from
    // indicesNumeracao, 13 names in all.
    static const QStringList o = [] {
        QStringList nomes =
            UserControl::Tabelas() + QStringList{QStringLiteral("IdxUCTabRightsUser"),
                                                 QStringLiteral("IdxUCTabLogUserData")};
        for (const quarvel::schema::IndexDef& d : indicesNumeracao()) nomes << d.name;
        return nomes;
    }();
    return o;
}

// True when sqlite_master lists at least as many of these names as there are, compared without
// case. Example: a database that lacks only IdxUCTabMSGsDe counts 12 of 13, so the schema script
// runs again.
bool completo(Connection& c) {
    QStringList marcas;
    for (int i = 0; i < objetos().size(); ++i) marcas << QStringLiteral("?");
    QVariantList nomes;
    for (const QString& n : objetos()) nomes << n;
    const QString sql = QStringLiteral(
                            "SELECT count(*) FROM sqlite_master WHERE type IN ('table', 'index') "
                            "AND name COLLATE NOCASE IN (%1)")
                            .arg(marcas.join(QLatin1Char(',')));
    return c.scalar(sql, nomes).toLongLong() >= objetos().size();
}

void garante(Connection& c) {
    // Runs on every pronta call and every config read or write, so a database opened later, or an
    // older file, gets the full schema on first use.
    if (!completo(c)) UserControl::CriaTabelas(c);
}

// The columns in the order leUsuario reads them by position; change both together.
const QString kCampos = QStringLiteral(
    "UCIdUser, UCUserName, UCLogin, UCEmail, UCPrivileged, UCTypeRec, UCProfile, UCInative, "
    "UCPassExpired");
// Users are every row that is not a profile (older rows may carry no type).
const QString kEhUsuario = QStringLiteral("COALESCE(UCTypeRec, 'U') <> 'P'");

// An empty type becomes 'U'; otherwise the first letter is taken in upper case. trocarSenha is
// true when UCPassExpired is empty or NULL, which is how a password to be changed at the next
// login is stored.
Usuario leUsuario(const Statement& st) {
    Usuario u;
    u.id = st.value(0).toLongLong();
    u.nome = st.value(1).toString();
    u.login = st.value(2).toString();
    u.email = st.value(3).toString();
    u.privilegiado = st.value(4).toLongLong() != 0;
    const QString tipo = st.value(5).toString().trimmed();
    u.tipo = tipo.isEmpty() ? QLatin1Char('U') : tipo.at(0).toUpper();
    u.perfil = st.value(6).toLongLong();
    u.inativo = st.value(7).toLongLong() != 0;
    u.trocarSenha = st.value(8).toString().trimmed().isEmpty();
    return u;
}

// Reads only the first matching row. onde is pasted into the SQL and must hold one placeholder for
// each value in params.
std::optional<Usuario> umUsuario(Connection& c, const QString& onde, const QVariantList& params) {
    Statement st(c, QStringLiteral("SELECT %1 FROM UCTabUsers WHERE %2").arg(kCampos, onde));
    st.bindAll(params);
    if (!st.step()) return std::nullopt;
    return leUsuario(st);
}

// Day stamp written to UCPassExpired when a password is stored as final.
QString hoje() {
    return qv::sys::Clock::today().toString(QStringLiteral("dd/MM/yyyy"));
}

// Null for an empty text, as the tables keep "no value".
QVariant texto(const QString& s, int largura) {
    // Trims before cutting to largura: "  abcd " with 3 gives "abc", and all spaces gives NULL.
    const QString t = s.trimmed().left(largura);
    return t.isEmpty() ? QVariant() : QVariant(t);
}

// Overwrites a password held in a local string before it is released.
void apaga(QString& s) {
    s.fill(QLatin1Char(' '));
    s.clear();
}

}  // namespace

// ---------------------------------------------------------------- life

UserControl::UserControl(QObject* parent) : QObject(parent) {
    // The new-message check runs once a minute, but only while ajustaTimerMsg keeps the timer
    // started.
    m_timerMsg = new QTimer(this);
    m_timerMsg->setObjectName(QStringLiteral("UCTimerMensagens"));
    m_timerMsg->setInterval(60000);
    connect(m_timerMsg, &QTimer::timeout, this, &UserControl::verificaMensagens);
}

// Stops the timer, closes the inbox, and removes this session's logon row when someone is still
// logged in.
UserControl::~UserControl() {
    m_timerMsg->stop();
    delete m_janelaMsg.data();
    if (m_atual && !m_idLogon.isEmpty()) {
        try {
            if (Connection* c = conn())
                c->exec(QStringLiteral("DELETE FROM UCTabUsersLogged WHERE UCIdLogon = ?"),
                        {m_idLogon});
        } catch (...) {
            // the database may already be gone
        }
    }
}

// Information box, or error box when erro is set, with one OK button that both Enter and Escape
// give.
void AvisoUC(const QString& texto, bool erro) {
    qv::dlg::MessageRequest r;
    r.objectName = QStringLiteral("UCAviso");
    r.caption = erro ? lang("Problema encontrado!") : lang("Atenção");
    r.text = texto;
    r.icon = erro ? qv::dlg::Icon::Error : qv::dlg::Icon::Information;
    r.buttons = {{qv::dlg::Ok, lang("&OK")}};
    r.defaultResult = qv::dlg::Ok;
    r.escapeResult = qv::dlg::Ok;
    qv::dlg::host().message(r);
}

// Yes/No box. Escape always answers No; Enter answers Yes only when simPadrao is set.
bool ConfirmaUC(const QString& texto, const QString& objectName, bool simPadrao) {
    qv::dlg::MessageRequest r;
    r.objectName = objectName;
    r.caption = lang("Confirme");
    r.text = texto;
    r.icon = qv::dlg::Icon::Question;
    r.buttons = {{qv::dlg::Yes, lang("&Sim")}, {qv::dlg::No, lang("&Não")}};
    r.defaultResult = simPadrao ? qv::dlg::Yes : qv::dlg::No;
    r.escapeResult = qv::dlg::No;
    return qv::dlg::host().message(r) == qv::dlg::Yes;
}

void UserControl::mensagem(const QString& texto) const {
    AvisoUC(texto);
}

// ---------------------------------------------------------------- tables

const QStringList& UserControl::Tabelas() {
    static const QStringList t = {
        QStringLiteral("UCTabUsers"),    QStringLiteral("UCTabRights"),
        QStringLiteral("UCTabRightsEX"), QStringLiteral("UCTabUsersLogged"),
        QStringLiteral("UCTabLog"),      QStringLiteral("UCTabMSGs"),
        QStringLiteral("UCTabConfig")};
    return t;
}

// Returns null when no Conexao callback is set, when it returns null or when the connection is
// closed. It never creates tables.
Connection* UserControl::conn() const {
    Connection* c = Conexao ? Conexao() : nullptr;
    return c && c->isOpen() ? c : nullptr;
}

Connection* UserControl::pronta() const {
    Connection* c = conn();
    if (c) garante(*c);
    return c;
}

// Throws std::runtime_error with the translated text when no database is open. It is used where
// the caller cannot go on without a database.
Connection& UserControl::exige() const {
    Connection* c = pronta();
    if (!c) throw std::runtime_error(lang("Não há banco de dados aberto!").toStdString());
    return *c;
}

// Checks only whether the table exists, without creating anything.
bool UserControl::UCFindTable(const QString& tabela) const {
    Connection* c = conn();
    return c && c->tableExists(tabela);
}

void UserControl::CriaTabelas() {
    if (Connection* c = conn()) CriaTabelas(*c);
}

// Runs the script and then the numbering indexes inside one transaction, committed at the end.
void UserControl::CriaTabelas(Connection& conn) {
    Transaction t(conn);
    conn.execScript(QString::fromLatin1(kTabelas));
    for (const quarvel::schema::IndexDef& d : indicesNumeracao()) conn.exec(d.sql);
    t.commit();
}

// A missing key gives an empty string.
QString UserControl::LeConfig(Connection& conn, const QString& chave) {
    garante(conn);
    return conn.scalar(QStringLiteral("SELECT UCValor FROM UCTabConfig WHERE UCChave = ?"), {chave})
        .toString();
}

// An empty value deletes the key. Any other value is cut to 250 characters, the width of UCValor,
// and replaces what was stored.
void UserControl::GravaConfig(Connection& conn, const QString& chave, const QString& valor) {
    garante(conn);
    if (valor.isEmpty())
        conn.exec(QStringLiteral("DELETE FROM UCTabConfig WHERE UCChave = ?"), {chave});
    else
        conn.exec(
            QStringLiteral("INSERT OR REPLACE INTO UCTabConfig (UCChave, UCValor) VALUES (?, ?)"),
            {chave, valor.left(250)});
}

// ---------------------------------------------------------------- current user

qint64 UserControl::UserID() const {
    // Each of these gives 0, an empty text or false when no one is logged in.
    return m_atual ? m_atual->id : 0;
}
QString UserControl::UserLogin() const {
    return m_atual ? m_atual->login : QString();
}
QString UserControl::UserName() const {
    return m_atual ? m_atual->nome : QString();
}
QString UserControl::UserEmail() const {
    return m_atual ? m_atual->email : QString();
}
bool UserControl::UserPrivileged() const {
    return m_atual && m_atual->privilegiado;
}

// ---------------------------------------------------------------- login

bool UserControl::temUsuario() const {
    // Counts users only, not profiles; it throws through exige when no database is open.
    return exige()
               .scalar(QStringLiteral("SELECT count(*) FROM UCTabUsers WHERE ") + kEhUsuario)
               .toLongLong() > 0;
}

// Makes the first user from InitialLogin, and only when both its login and password are set. The
// user count is checked again inside the transaction before anything is inserted.
void UserControl::criaLoginInicial() {
    const QString login = InitialLogin.User.trimmed().left(30);
    if (login.isEmpty() || InitialLogin.Password.isEmpty()) return;
    Connection& c = exige();
    Transaction t(c);
    if (c.scalar(QStringLiteral("SELECT count(*) FROM UCTabUsers WHERE ") + kEhUsuario)
            .toLongLong() > 0)
        return;  // another workstation was first
    // On a file of the older users component the initial login is its administrator, number 1:
    // the move of the older users leaves that row and its rights behind for this one.
    const bool administradorAntigo =
        c.tableExists(QStringLiteral("UCUSERS")) &&
        c.scalar(QStringLiteral("SELECT 1 FROM UCTabUsers WHERE UCIdUser = 1")).isNull();
    // When the older administrator applies, the id stays 1 and is passed to numbering::keep;
    // otherwise numbering::take supplies it.
    qint64 id = 1;
    if (administradorAntigo)
        qv::numbering::keep(c, QStringLiteral("UCTabUsers"), QStringLiteral("UCIdUser"), id);
    else
        id = qv::numbering::take(c, QStringLiteral("UCTabUsers"), QStringLiteral("UCIdUser"));
    // The first user is privileged and has no profile. Its UCPassExpired is NULL, so leUsuario
    // flags its password to be changed at the first login.
    c.exec(QStringLiteral(
               "INSERT INTO UCTabUsers (UCIdUser, UCUserName, UCLogin, UCPassword, UCEmail, "
               "UCPrivileged, UCTypeRec, UCProfile, UCPassExpired, UCUserExpired, UCUserDaysSun, "
               "UCInative) VALUES (?, ?, ?, ?, ?, 1, 'U', 0, NULL, 0, 30, 0)"),
           {id, login, login, senha::Hash(InitialLogin.Password), texto(InitialLogin.Email, 150)});
    // The id is recorded so that IdLoginInicial, and through it ExcluiUsuario, can protect this
    // user.
    GravaConfig(c, QStringLiteral("IdLoginInicial"), QString::number(id));
    t.commit();
}

QString UserControl::hashDe(qint64 id) const {
    return exige()
        .scalar(QStringLiteral("SELECT UCPassword FROM UCTabUsers WHERE UCIdUser = ?"), {id})
        .toString();
}

// There are two cases. With no password, it only re-enters the previous session's user when
// AutoLogin.User names the same login, and it rereads that row. With a password, it checks the
// stored hash. In both cases an unmatched or inactive user is reported through OnLoginError and
// gives nothing.
std::optional<Usuario> UserControl::loginAutomatico(const std::optional<Usuario>& anterior) {
    const QString login = AutoLogin.User.trimmed();
    QString senha = AutoLogin.Password;
    AutoLogin.Password.clear();  // used once; the component keeps no password
    std::optional<Usuario> u;
    if (senha.isEmpty()) {
        // The session logs in again, its rights reread.
        if (anterior && !login.isEmpty() &&
            anterior->login.compare(login, Qt::CaseInsensitive) == 0)
            u = BuscaUsuario(anterior->id);
    } else {
        u = BuscaLogin(login);
        if (u && !senha::Confere(senha, hashDe(u->id))) u.reset();
    }
    apaga(senha);
    if (u && !u->inativo) return u;
    if (OnLoginError) OnLoginError(login);
    return std::nullopt;
}

// Logs off first, keeping the previous user only for the automatic re-login. A failed automatic
// login falls back to the dialog with the login filled in. The dialog loops until a valid active
// user signs in or the dialog is cancelled. Cancelling a forced password change also ends the
// login with false.
bool UserControl::Execute() {
    const std::optional<Usuario> anterior = m_atual;
    Logoff();
    if (!pronta()) {
        mensagem(lang("Não há banco de dados aberto!"));
        return false;
    }
    if (OnLogin) OnLogin();
    if (!temUsuario()) {
        criaLoginInicial();
        if (!temUsuario()) {
            mensagem(lang("Não há nenhum usuário cadastrado!"));
            return false;
        }
    }

    QString login;
    if (AutoLogin.Active) {
        if (std::optional<Usuario> u = loginAutomatico(anterior)) {
            if (u->trocarSenha && !trocaSenha(*u, true)) return false;
            return entra(*u);
        }
        login = AutoLogin.User.trimmed();
    }

    LoginDialog dlg;
    // The forgotten-password link is offered only when the mail callback is bound and a mail
    // account is set.
    if (MailEsqueceuSenha && qv::ui::mailAccountSet())
        dlg.setEsqueci(lang(EsqueceuSenhaTexto), [this, &dlg] { EsqueciSenha(dlg.login()); });
    for (;;) {
        dlg.setLogin(login);
        dlg.limpaSenha();
        if (qv::dlg::host().exec(dlg) != QDialog::Accepted) return false;
        login = dlg.login();
        // An empty login is not looked up, so it fails with the same message as a wrong password.
        std::optional<Usuario> u = login.isEmpty() ? std::nullopt : BuscaLogin(login);
        QString senha = dlg.senha();
        dlg.limpaSenha();
        // The typed password is wiped from the dialog and from the local copy before the result is
        // acted on.
        const bool confere = u && senha::Confere(senha, hashDe(u->id));
        apaga(senha);
        if (!confere) {
            mensagem(lang("Usuário ou Senha inválidos!"));
            if (OnLoginError) OnLoginError(login);
            continue;
        }
        if (u->inativo) {
            mensagem(lang("Este usuário está inativo! Procure o administrador do sistema."));
            if (OnLoginError) OnLoginError(login);
            continue;
        }
        if (u->trocarSenha && !trocaSenha(*u, true)) return false;
        return entra(*u);
    }
}

// Does nothing for an empty, unknown or inactive login, or one without an address. The mail
// callback reports its own result.
void UserControl::EsqueciSenha(const QString& login) {
    if (!MailEsqueceuSenha || login.trimmed().isEmpty()) return;
    const std::optional<Usuario> u = BuscaLogin(login.trimmed());
    if (!u || u->inativo || u->email.trimmed().isEmpty()) return;
    MailEsqueceuSenha(*u);
}

bool UserControl::entra(const Usuario& u) {
    Connection& c = exige();
    // A fresh braced UUID identifies this logon row; Logoff and the destructor delete the row by
    // it.
    const QString idLogon = QUuid::createUuid().toString(QUuid::WithBraces);
    const QString maquina = MachineName.isEmpty() ? QHostInfo::localHostName() : MachineName;
    c.exec(QStringLiteral(
               "INSERT INTO UCTabUsersLogged (UCIdLogon, UCIdUser, UCApplicationId, UCMachineName, "
               "UCData) VALUES (?, ?, ?, ?, ?)"),
           {idLogon, u.id, ApplicationID.left(50), maquina.left(50),
            qv::sys::Clock::now().toString(QStringLiteral("yyyyMMddhhmmss"))});
    m_idLogon = idLogon;
    m_atual = u;
    // Any required password change happened before entra, so the cached flag is cleared without
    // rereading the row.
    m_atual->trocarSenha = false;
    // A new session starts, so the messages already announced to the previous user are forgotten.
    m_avisadas.clear();
    AplicaDireitos();
    if (OnLoginSucess) OnLoginSucess(u.id, u.privilegiado, u.email, u.nome, u.login);
    ajustaTimerMsg();
    return true;
}

// Re-enters a user by id without a password. It refuses profiles, inactive users and ids that are
// not found.
bool UserControl::Retoma(qint64 id) {
    Logoff();
    if (!pronta()) return false;
    const std::optional<Usuario> u = BuscaUsuario(id);
    if (!u || u->tipo != QLatin1Char('U') || u->inativo) return false;
    if (OnLogin) OnLogin();
    return entra(*u);
}

// Order: OnLogoff still receives the leaving id, then state and timer are cleared and the inbox
// closed, and last the logon row is removed. Nothing happens when no one is logged in.
void UserControl::Logoff() {
    if (!m_atual) return;
    const qint64 id = m_atual->id;
    if (OnLogoff) OnLogoff(id);
    const QString idLogon = m_idLogon;
    m_atual.reset();
    m_idLogon.clear();
    m_avisadas.clear();
    ajustaTimerMsg();
    delete m_janelaMsg.data();  // the inbox belongs to the user who leaves
    if (Connection* c = pronta())
        c->exec(QStringLiteral("DELETE FROM UCTabUsersLogged WHERE UCIdLogon = ?"), {idLogon});
}

// ---------------------------------------------------------------- passwords

bool UserControl::trocaSenha(const Usuario& u, bool forcada) {
    const QString aviso =
        forcada ? lang("Sua senha precisa ser trocada antes de continuar.") : QString();
    // The current password is asked for only when the change is voluntary.
    TrocaSenhaDialog dlg(!forcada, aviso);
    for (;;) {
        if (qv::dlg::host().exec(dlg) != QDialog::Accepted) return false;
        QString atual = dlg.atual(), nova = dlg.nova(), confirma = dlg.confirma();
        dlg.limpa();
        // The stored hash is reread on every attempt.
        const QString guardada = hashDe(u.id);
        QString erro;
        // Checks run in order: the current password (voluntary change only), a non-blank new one,
        // the confirmation, and a new password that differs from the stored one.
        if (!forcada && !senha::Confere(atual, guardada))
            erro = lang("A senha atual não confere!");
        else if (nova.trimmed().isEmpty())
            erro = lang("Informe a nova senha!");
        else if (nova != confirma)
            erro = lang("A confirmação não confere com a nova senha!");
        else if (senha::Confere(nova, guardada))
            erro = lang("A nova senha deve ser diferente da atual!");
        // The new password is stored as final, with UCPassExpired set to today, before the three
        // copies are wiped.
        if (erro.isEmpty()) DefineSenha(u.id, nova, false);
        apaga(atual);
        apaga(nova);
        apaga(confirma);
        if (erro.isEmpty()) {
            // Avisa rereads the user and passes the SenhaTrocada notice to the mail callback when
            // one is bound.
            Avisa(Aviso::SenhaTrocada, u.id);
            return true;
        }
        mensagem(erro);
    }
}

bool UserControl::ChangePassword() {
    if (!m_atual) {
        mensagem(lang("Nenhum usuário conectado!"));
        return false;
    }
    if (!trocaSenha(*m_atual, false)) return false;
    mensagem(lang("Senha alterada com sucesso!"));
    return true;
}

// Only user rows can change: a profile id or an id that is not found updates nothing and throws.
// With trocarNoProximoLogin set, UCPassExpired is stored as NULL, which leUsuario reads as a
// password to change.
void UserControl::DefineSenha(qint64 id, const QString& senha, bool trocarNoProximoLogin) {
    if (senha.trimmed().isEmpty())
        throw std::invalid_argument(lang("Informe a senha!").toStdString());
    Connection& c = exige();
    const int n = c.exec(
        QStringLiteral(
            "UPDATE UCTabUsers SET UCPassword = ?, UCPassExpired = ? WHERE UCIdUser = ? AND ") +
            kEhUsuario,
        {senha::Hash(senha), trocarNoProximoLogin ? QVariant() : QVariant(hoje()), id});
    if (n == 0) throw std::invalid_argument(lang("Usuário não encontrado!").toStdString());
}

// ---------------------------------------------------------------- users and profiles

QList<Usuario> UserControl::Usuarios(bool perfis) const {
    QList<Usuario> out;
    Connection* c = pronta();
    if (!c) return out;
    // Profiles are the rows typed 'P', and users are the rest. Both lists are ordered by name,
    // then by id.
    Statement st(
        *c, QStringLiteral(
                "SELECT %1 FROM UCTabUsers WHERE %2 ORDER BY UCUserName COLLATE UNOCASE, UCIdUser")
                .arg(kCampos, perfis ? QStringLiteral("UCTypeRec = 'P'") : kEhUsuario));
    while (st.step()) out << leUsuario(st);
    return out;
}

std::optional<Usuario> UserControl::BuscaUsuario(qint64 id) const {
    Connection* c = pronta();
    if (!c) return std::nullopt;
    return umUsuario(*c, QStringLiteral("UCIdUser = ?"), {id});
}

std::optional<Usuario> UserControl::BuscaLogin(const QString& login) const {
    Connection* c = pronta();
    if (!c || login.trimmed().isEmpty()) return std::nullopt;
    // After trimming, the login is compared without case, and only against users.
    return umUsuario(*c, QStringLiteral("UUPPER(UCLogin) = UUPPER(?) AND ") + kEhUsuario,
                     {login.trimmed()});
}

// Saves a user or profile in one transaction and returns its id. Before any write it checks the
// name, the login, that the login is unique among other users, that the profile exists, and that a
// row does not switch between user and profile. A profile row keeps no login, e-mail, privilege,
// profile or inactive flag.
qint64 UserControl::GravaUsuario(const Usuario& u) {
    const bool perfil = u.tipo.toUpper() == QLatin1Char('P');
    const QString nome = u.nome.trimmed().left(30);
    const QString login = perfil ? QString() : u.login.trimmed().left(30);
    if (nome.isEmpty()) throw std::invalid_argument(lang("Informe o nome!").toStdString());
    if (!perfil && login.isEmpty())
        throw std::invalid_argument(lang("Informe o login!").toStdString());

    Connection& c = exige();
    Transaction t(c);
    if (!perfil &&
        c.scalar(QStringLiteral("SELECT count(*) FROM UCTabUsers WHERE UUPPER(UCLogin) = UUPPER(?) "
                                "AND UCIdUser <> ? AND ") +
                     kEhUsuario,
                 {login, u.id})
                .toLongLong() > 0)
        throw std::invalid_argument(lang("Este login já está cadastrado!").toStdString());
    if (!perfil && u.perfil != 0 &&
        c.scalar(QStringLiteral(
                     "SELECT count(*) FROM UCTabUsers WHERE UCIdUser = ? AND UCTypeRec = 'P'"),
                 {u.perfil})
                .toLongLong() == 0)
        throw std::invalid_argument(lang("O perfil escolhido não existe!").toStdString());

    const std::optional<Usuario> antes =
        u.id != 0 ? umUsuario(c, QStringLiteral("UCIdUser = ?"), {u.id}) : std::nullopt;
    if (antes && (antes->tipo == QLatin1Char('P')) != perfil)
        throw std::invalid_argument(
            lang("Um usuário não pode virar perfil, nem um perfil virar usuário!").toStdString());
    const QVariantList valores = {nome,
                                  perfil ? QVariant() : QVariant(login),
                                  perfil ? QVariant() : texto(u.email, 150),
                                  (!perfil && u.privilegiado) ? 1 : 0,
                                  perfil ? QStringLiteral("P") : QStringLiteral("U"),
                                  perfil ? 0 : u.perfil,
                                  (!perfil && u.inativo) ? 1 : 0};
    qint64 id = u.id;
    if (antes) {
        c.exec(
            QStringLiteral(
                "UPDATE UCTabUsers SET UCUserName = ?, UCLogin = ?, UCEmail = ?, UCPrivileged = ?, "
                "UCTypeRec = ?, UCProfile = ?, UCInative = ? WHERE UCIdUser = ?"),
            valores + QVariantList{id});
        // UCPassExpired is written only when the flag differs from the stored one, so saving a
        // user keeps its existing date.
        if (!perfil && u.trocarSenha != antes->trocarSenha)
            c.exec(QStringLiteral("UPDATE UCTabUsers SET UCPassExpired = ? WHERE UCIdUser = ?"),
                   {u.trocarSenha ? QVariant() : QVariant(hoje()), id});
    } else {
        // A user deleted meanwhile is not made again under its number.
        if (id != 0)
            throw std::invalid_argument(lang("O registro que você está tentando editar já foi "
                                             "excluído por outro usuário na rede!")
                                            .toStdString());
        // Only a new row (id 0) gets a number here, inside the same transaction as the insert.
        id = qv::numbering::take(c, QStringLiteral("UCTabUsers"), QStringLiteral("UCIdUser"));
        c.exec(
            QStringLiteral(
                "INSERT INTO UCTabUsers (UCUserName, UCLogin, UCEmail, UCPrivileged, UCTypeRec, "
                "UCProfile, UCInative, UCIdUser, UCPassExpired, UCUserExpired, UCUserDaysSun) "
                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 30)"),
            valores + QVariantList{id, (perfil || u.trocarSenha) ? QVariant() : QVariant(hoje())});
    }
    t.commit();
    // Editing the logged user refreshes the cached copy, so UserName and the other getters see the
    // change.
    if (m_atual && m_atual->id == id) m_atual = BuscaUsuario(id);
    return id;
}

// Refuses 0, the logged user and the initial login, and returns false when no row has the id.
// Otherwise it removes the row's rights, leaves the users that named it as profile without one,
// and then deletes the row.
bool UserControl::ExcluiUsuario(qint64 id) {
    if (id == 0 || (m_atual && m_atual->id == id) || id == IdLoginInicial()) return false;
    Connection& c = exige();
    Transaction t(c);
    if (c.scalar(QStringLiteral("SELECT count(*) FROM UCTabUsers WHERE UCIdUser = ?"), {id})
            .toLongLong() == 0)
        return false;
    c.exec(QStringLiteral("DELETE FROM UCTabRights WHERE UCIdUser = ?"), {id});
    c.exec(QStringLiteral("DELETE FROM UCTabRightsEX WHERE UCIdUser = ?"), {id});
    c.exec(QStringLiteral("UPDATE UCTabUsers SET UCProfile = 0 WHERE UCProfile = ?"), {id});
    c.exec(QStringLiteral("DELETE FROM UCTabUsers WHERE UCIdUser = ?"), {id});
    t.commit();
    return true;
}

qint64 UserControl::IdLoginInicial() const {
    Connection* c = pronta();
    if (!c) return 0;
    const qint64 gravado = LeConfig(*c, QStringLiteral("IdLoginInicial")).toLongLong();
    // Without a stored value, id 1 is assumed.
    const qint64 id = gravado != 0 ? gravado : 1;  // older databases: the administrator is user 1
    // Returns 0 when that id is not a user row.
    return umUsuario(*c, QStringLiteral("UCIdUser = ? AND ") + kEhUsuario, {id}) ? id : 0;
}

// ---------------------------------------------------------------- rights

void UserControl::AddRight(qint64 idUser, const QString& item, bool valor) {
    // Granting inserts only when the same user, ApplicationID and item row is absent; the numbered
    // parameters ?1 to ?3 reuse the three values. Revoking deletes every such row.
    Connection& c = exige();
    if (valor)
        c.exec(
            QStringLiteral(
                "INSERT INTO UCTabRights (UCIdUser, UCModule, UCCompName) SELECT ?1, ?2, ?3 "
                "WHERE NOT EXISTS (SELECT 1 FROM UCTabRights WHERE UCIdUser = ?1 AND UCModule = ?2 "
                "AND UCCompName = ?3)"),
            {idUser, ApplicationID, item});
    else
        c.exec(
            QStringLiteral(
                "DELETE FROM UCTabRights WHERE UCIdUser = ? AND UCModule = ? AND UCCompName = ?"),
            {idUser, ApplicationID, item});
}

QSet<QString> UserControl::Direitos(qint64 idUser) const {
    QSet<QString> out;
    Connection* c = pronta();
    if (!c) return out;
    Statement st(*c, QStringLiteral(
                         "SELECT UCCompName FROM UCTabRights WHERE UCIdUser = ? AND UCModule = ?"));
    st.bindAll({idUser, ApplicationID});
    while (st.step()) out.insert(st.value(0).toString());
    return out;
}

// Gives a user's own rights plus those of its profile. A profile, or a user that names itself as
// profile, gets only its own rights.
QSet<QString> UserControl::DireitosEfetivos(qint64 idUser) const {
    QSet<QString> out = Direitos(idUser);
    const std::optional<Usuario> u = BuscaUsuario(idUser);
    if (u && u->tipo != QLatin1Char('P') && u->perfil != 0 && u->perfil != idUser)
        out.unite(Direitos(u->perfil));
    return out;
}

// True when there is no database, or when no right exists for any user or application.
bool UserControl::SemDireitos() const {
    Connection* c = pronta();
    return !c || c->scalar(QStringLiteral("SELECT count(*) FROM UCTabRights")).toLongLong() == 0;
}

// Turns each menu item of Alvo on or off by whether its name is among the effective rights.
// Nothing happens without a target or a logged user.
void UserControl::AplicaDireitos() {
    if (!Alvo || !m_atual) return;
    const QSet<QString> direitos = DireitosEfetivos(m_atual->id);
    for (const ItemMenu& item : Alvo->ItensMenu())
        Alvo->AplicaDireito(item.nome, direitos.contains(item.nome));
    if (OnApplyRightsMenuIt) OnApplyRightsMenuIt();
}

// ---------------------------------------------------------------- log

void UserControl::Log(const QString& msg, int nivel) {
    Connection* c = pronta();
    if (!c) return;
    // Records user 0 when no one is logged in; texts are cut to 250 characters.
    c->exec(QStringLiteral("INSERT INTO UCTabLog (APPLICATIONID, IDUSER, MSG, DATA, NIVEL) VALUES "
                           "(?, ?, ?, ?, ?)"),
            {ApplicationID.left(250), UserID(), msg.left(250),
             qv::sys::Clock::now().toString(QStringLiteral("yyyyMMddhhmmss")), nivel});
}

void UserControl::LogDireitosAlterados(const Usuario& de) {
    // Names the changed row by its login, or by its name when it has none, as with a profile.
    const QString quem = de.login.isEmpty() ? de.nome : de.login;
    Log(lang("Direitos alterados de: ") + QLatin1Char('"') + quem + QLatin1Char('"') +
            lang(" pelo usuário: ") + UserLogin() + lang(" nome: ") + UserName(),
        1);
}

// ---------------------------------------------------------------- messages

bool UserControl::MessagesActive() const {
    return m_msgAtivo;
}

void UserControl::SetMessagesActive(bool ativo) {
    m_msgAtivo = ativo;
    ajustaTimerMsg();
}

// The timer runs only while messages are enabled and someone is logged in. A timer that is already
// running is not restarted, so its interval keeps going.
void UserControl::ajustaTimerMsg() {
    if (m_msgAtivo && m_atual) {
        if (!m_timerMsg->isActive()) m_timerMsg->start();
    } else {
        m_timerMsg->stop();
    }
}

// Runs from the timer, so exceptions are logged here instead of propagated.
void UserControl::verificaMensagens() {
    try {
        CheckMessages();
    } catch (const std::exception& e) {
        // a database that went away is noticed by whatever uses it next
        qWarning("UserControl: message check failed: %s", e.what());
    }
}

// Refuses without a database, a logged user or text, and for a missing or profile recipient. The
// id is taken in the same transaction as the insert, and subject and text are cut to their column
// widths.
bool UserControl::EnviaMensagem(qint64 para, const QString& assunto, const QString& texto) {
    Connection* c = pronta();
    if (!c || !m_atual || texto.trimmed().isEmpty()) return false;
    const std::optional<Usuario> destino = BuscaUsuario(para);
    if (!destino || destino->tipo == QLatin1Char('P')) return false;
    Transaction t(*c);
    const qint64 id = qv::numbering::take(*c, QStringLiteral("UCTabMSGs"), QStringLiteral("IdMsg"));
    c->exec(QStringLiteral(
                "INSERT INTO UCTabMSGs (IdMsg, UsrFrom, UsrTo, Subject, Msg, DtSend, DtReceive) "
                "VALUES (?, ?, ?, ?, ?, ?, NULL)"),
            {id, m_atual->id, para, assunto.trimmed().left(50), texto.left(255),
             qv::sys::Clock::now().toString(QStringLiteral("yyyyMMddhhmm"))});
    t.commit();
    return true;
}

// Announces each unread message once per session: m_avisadas holds the ids already shown and is
// cleared only by Logoff or a new login. When any message is new, a notice lists one line per
// message, and the inbox is refreshed or opened without taking focus. Returns how many were new.
int UserControl::CheckMessages() {
    Connection* c = pronta();
    if (!c || !m_atual) return 0;
    Statement st(*c, QStringLiteral(
                         "SELECT m.IdMsg, COALESCE(u.UCUserName, ''), COALESCE(m.Subject, '') "
                         "FROM UCTabMSGs m LEFT JOIN UCTabUsers u ON u.UCIdUser = m.UsrFrom "
                         "WHERE m.UsrTo = ? AND COALESCE(m.DtReceive, '') = '' ORDER BY m.IdMsg"));
    st.bindAll({m_atual->id});
    QStringList linhas;
    while (st.step()) {
        const qint64 id = st.value(0).toLongLong();
        if (m_avisadas.contains(id)) continue;
        m_avisadas.insert(id);
        linhas << lang("De: ") + st.value(1).toString() + QStringLiteral(" - ") +
                      lang("Assunto: ") + st.value(2).toString();
    }
    if (linhas.isEmpty()) return 0;
    qv::dlg::host().notice(linhas.size() == 1 ? lang("Nova mensagem") : lang("Novas mensagens"),
                           linhas.join(QLatin1Char('\n')));
    abreMensagens(false);
    return static_cast<int>(linhas.size());
}

void UserControl::ShowMessages() {
    if (!m_atual) {
        mensagem(lang("Nenhum usuário conectado!"));
        return;
    }
    abreMensagens(true);
}

// Reuses the open window and rereads its list; otherwise it makes a new window and places it whole
// on the screen. The window is activated only on request, so a timer check does not take focus.
void UserControl::abreMensagens(bool ativa) {
    auto* janela = qobject_cast<JanelaMensagens*>(m_janelaMsg.data());
    if (janela) {
        janela->Atualiza();
    } else {
        janela = new JanelaMensagens(*this);
        m_janelaMsg = janela;
        qv::widgets::placeWindow(janela);  // whole on the screen, title bar included
    }
    janela->show();
    janela->raise();
    if (ativa) janela->activateWindow();
}

// Rereads the user so the mail gets current data. Nothing is sent without a bound callback or an
// existing row.
void UserControl::Avisa(Aviso aviso, qint64 idUser) const {
    if (!MailUserControl) return;
    if (const std::optional<Usuario> u = BuscaUsuario(idUser)) MailUserControl(aviso, *u);
}

}  // namespace qv::uc
