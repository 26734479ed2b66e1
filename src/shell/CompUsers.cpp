#include "shell/CompUsers.h"

#include <QAction>
#include <QDateTime>
#include <QGuiApplication>

#include "platform/db/Connection.h"
#include "platform/system/Clock.h"
#include "shell/Principal.h"
#include "shell/TComponentes.h"
#include "shell/TDM.h"
#include "shell/users/UserControl.h"
#include "ui/Traduz.h"
#include "ui/Translate.h"

using qv::ui::lang;

namespace {

const QString kIncPass = QStringLiteral("IncPass");

QString titulo() {
    return lang(QGuiApplication::applicationDisplayName());
}

QString tituloEntreAspas() {
    return QLatin1Char('\'') + titulo() + QLatin1Char('\'');
}

bool modoAtivo(const QString& modo) {
    return modo == QLatin1String("0") || modo == QLatin1String("1");
}

qv::db::Connection* conexao() {
    if (!hasDM() || !DM().IBD.connected()) return nullptr;
    return &DM().IBD.connection();
}

// The login line's fixed start, in every language of the dictionary: the search for the last
// login must not depend on the language the line was written in.
QStringList inicioLinhaLogin() {
    // The phrase as registered, with its trailing blank; the search compares without it.
    const QString pt = QStringLiteral("Conectou-se para utilizar o programa ");
    TComponentes& c = Componentes();
    QStringList inicios{pt.trimmed()};
    for (int i = 0; i < qv::ui::kLangLists; ++i) {
        const QString t = c.ListLang.translate(pt, c.Langpt, i).trimmed();
        if (!t.isEmpty() && !inicios.contains(t)) inicios << t;
    }
    return inicios;
}

// The moment of the user's last login line, or an invalid moment when there is none.
QDateTime ultimoLogin(qv::db::Connection& conn, qint64 id, const QString& tabelaLog) {
    const QStringList inicios = inicioLinhaLogin();
    QStringList condicoes;
    QVariantList valores{id};
    for (const QString& inicio : inicios) {
        condicoes << QStringLiteral("substr(MSG, 1, length(?)) = ?");
        valores << inicio << inicio;
    }
    // The table name is the component's own constant.
    const QString sql = QStringLiteral("SELECT MAX(DATA) FROM ") + tabelaLog +
                        QStringLiteral(" WHERE IDUSER = ? AND (") +
                        condicoes.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    const QString data = conn.scalar(sql, valores).toString();
    return QDateTime::fromString(data, QStringLiteral("yyyyMMddHHmmss"));
}

}  // namespace

qv::uc::UserControl* CompUsers::UserControl() const {
    THOTELJanelaMenuPrincipal* w = MenuPrincipal();
    return w ? w->UserControl : nullptr;
}

// ---------------------------------------------------------------- the logoff mode

QString CompUsers::ModoLogoff() const {
    if (qv::db::Connection* conn = conexao()) {
        try {
            if (conn->tableExists(QStringLiteral("UCTabConfig"))) {
                const QString modo = qv::uc::UserControl::LeConfig(*conn, kIncPass);
                if (modoAtivo(modo)) return modo;
            }
        } catch (const std::exception&) {
            // An unreadable table leaves the local setting in charge.
        }
    }
    return Componentes().RegIniCtrl.readString(QStringLiteral("Config"), kIncPass);
}

void CompUsers::GravaModoLogoff(const QString& modo) {
    TComponentes& c = Componentes();
    c.RegIniCtrl.writeString(QStringLiteral("Config"), kIncPass, modo);
    if (qv::db::Connection* conn = conexao()) {
        qv::uc::UserControl::CriaTabelas(*conn);
        qv::uc::UserControl::GravaConfig(*conn, kIncPass, modoAtivo(modo) ? modo : QString());
    }
}

void CompUsers::SincronizaModoLogoff() {
    qv::db::Connection* conn = conexao();
    if (!conn) return;
    TComponentes& c = Componentes();
    const QString local = c.RegIniCtrl.readString(QStringLiteral("Config"), kIncPass);
    qv::uc::UserControl::CriaTabelas(*conn);
    const QString banco = qv::uc::UserControl::LeConfig(*conn, kIncPass);
    if (modoAtivo(banco)) {
        if (local != banco) c.RegIniCtrl.writeString(QStringLiteral("Config"), kIncPass, banco);
    } else if (modoAtivo(local)) {
        qv::uc::UserControl::GravaConfig(*conn, kIncPass, local);
    }
}

// ---------------------------------------------------------------- actions

void CompUsers::EfetLogoffExecute() {
    qv::uc::UserControl* uc = UserControl();
    if (!uc) return;
    TComponentes& c = Componentes();
    // Outside the gate whoever logs in now is the desk's own user.
    if (!c.EmLoginDoPortao()) c.DescartaRetornoDaMesa();
    if (THOTELJanelaMenuPrincipal* w = MenuPrincipal()) w->MostraPaginaQuartos();
    uc->SetMessagesActive(false);
    if (uc->Execute()) return;
    // Nobody is logged in now: every right is withdrawn but the way to log in again.
    if (THOTELJanelaMenuPrincipal* w = MenuPrincipal()) w->SemUsuario();
}

void CompUsers::ConfigLogoffExecute() {
    TComponentes& c = Componentes();
    if (!c.PassaGate(QStringLiteral("ConfiguracaoLogoff"),
                     QStringLiteral("Acessou o ítem \"Configuração de Logoff\" no menu "
                                    "\"Segurança\" o usuário: ")))
        return;
    if (!c.GroupBoxDialog({.key = QStringLiteral("LogoffOPC"), .slot = 1, .initialIndex = -1}))
        return;
    const int escolha = c.GBDItem1;
    if (escolha == 0 || escolha == 1) {
        bool temAdministrador = false;
        if (qv::db::Connection* conn = conexao())
            if (conn->tableExists(QStringLiteral("UCTabUsers")) &&
                DM().ProcessaSQL(
                    DM().Qry0, QStringLiteral("SELECT UCEmail FROM UCTabUsers WHERE UCIdUser = 1"),
                    false)) {
                temAdministrador = !DM().Qry0.isEmpty();
                DM().Qry0.close();
            }
        if (!temAdministrador) {
            if (MessageDlgTraduz(
                    lang(QStringLiteral(
                        "Para ativar o controle de usuários, é necessário que forneça o "
                        "e-mail do administrador do sistema! Você deseja digitar este "
                        "e-mail agora?")),
                    mtConfirmation, mbYesNo) != mrYes)
                return;
            while (c.ConfigText(QStringLiteral("Email")).isEmpty()) {
                QString email = c.ImputDlgEmail;
                if (!c.InputEdit(
                        {.caption = lang(QStringLiteral("Atenção Administrador do Sistema")),
                         .prompt = lang(QStringLiteral("Digite o seu endereço de E-Mail"))},
                        email))
                    return;
                c.ImputDlgEmail = email;
                if (QString(email).remove(QLatin1Char(' ')).trimmed().isEmpty())
                    MessageDlgTraduz(lang(QStringLiteral("O email não foi digitado!")),
                                     mtInformation, mbOKOnly);
                else
                    c.WriteSetting(QStringLiteral("Config"), QStringLiteral("Email"), email);
            }
        }
    }
    const QString antes = ModoLogoff();
    const QString modo = escolha == 0   ? QStringLiteral("0")
                         : escolha == 1 ? QStringLiteral("1")
                                        : QString();
    GravaModoLogoff(modo);
    // Who changed the mode, and to what.
    qv::uc::UserControl* uc = UserControl();
    if (uc && modo != antes) {
        const char* opcao = escolha == 0   ? "Logoff em Todas as Janelas"
                            : escolha == 1 ? "Logoff Somente na Abertura"
                                           : "Desativar Logoff";
        uc->Log(lang(QStringLiteral("Modo de logoff alterado para: ")) + QLatin1Char('"') +
                    lang(QString::fromUtf8(opcao)) + QLatin1Char('"') +
                    lang(QStringLiteral(" pelo usuário: ")) + uc->UserLogin() +
                    lang(QStringLiteral(" nome: ")) + uc->UserName() +
                    lang(QStringLiteral(" estação: ")) + QLatin1Char('"') + c.MaquinaID +
                    QLatin1Char('"'),
                1);
    }
    MessageDlgTraduz(lang(QStringLiteral("Esta alteração estará ativada quando o ")) +
                         tituloEntreAspas() + lang(QStringLiteral(" for reaberto!")),
                     mtInformation, mbOKOnly);
}

void CompUsers::CorreioUserExecute() {
    if (qv::uc::UserControl* uc = UsuarioComDireito(
            QStringLiteral("CorreioUsuarios"),
            QStringLiteral(
                "Acessou o ítem \"Correio de Usuários\" no menu \"Segurança\" o usuário: ")))
        uc->ShowMessages();
}

// The users component once the operation passed the gate (in the every-window mode the login
// is asked there) and a user is logged in; else null, the refusal told and logged.
qv::uc::UserControl* CompUsers::UsuarioComDireito(const QString& item, const QString& acesso) {
    qv::uc::UserControl* uc = UserControl();
    if (!uc) return nullptr;
    TComponentes& c = Componentes();
    if (!c.PassaGate(item, acesso)) return nullptr;
    if (!uc->Logado()) {
        c.UserNotAut(item);
        return nullptr;
    }
    return uc;
}

void CompUsers::CadUsersExecute() {
    if (qv::uc::UserControl* uc = UsuarioComDireito(
            QStringLiteral("CadUsers"),
            QStringLiteral(
                "Acessou o ítem \"Cadastro de Usuários\" no menu \"Segurança\" o usuário: ")))
        uc->ShowUserRegister();
}

void CompUsers::TrocSenhaExecute() {
    if (qv::uc::UserControl* uc = UsuarioComDireito(
            QStringLiteral("TrocSenha"),
            QStringLiteral("Acessou o ítem \"Trocar Senha\" no menu \"Segurança\" o usuário: ")))
        uc->ChangePassword();
}

void CompUsers::LogUsuariosExecute() {
    if (qv::uc::UserControl* uc = UsuarioComDireito(
            QStringLiteral("LogUsuarios"),
            QStringLiteral("Acessou o ítem \"Log de Usuários\" no menu \"Segurança\" o usuário: ")))
        uc->ShowLogViewer();
}

void CompUsers::RetomaUsuarioDaMesa(qint64 id) {
    qv::uc::UserControl* uc = UserControl();
    if (!uc || uc->UserID() == id) return;
    uc->SetMessagesActive(false);
    m_reloginAutomatico = true;
    struct Fim {
        bool& flag;
        ~Fim() { flag = false; }
    } fim{m_reloginAutomatico};
    if (id != 0 && uc->Retoma(id)) {
        uc->SetMessagesActive(true);
        return;
    }
    uc->Logoff();
    if (THOTELJanelaMenuPrincipal* w = MenuPrincipal()) w->SemUsuario();
}

void CompUsers::MenuIncPermissExecute() {
    qv::uc::UserControl* uc = UserControl();
    if (!uc || !uc->Logado() || !uc->Alvo) return;
    // Every right goes only to the initial administrator, or to whoever logs in to a database
    // where nobody holds any right yet; the others keep the rights given to them.
    const qint64 id = uc->UserID();
    if (id == uc->IdLoginInicial() || uc->SemDireitos()) {
        qv::db::Connection* conn = conexao();
        if (!conn) return;
        const QSet<QString> tem = uc->Direitos(id);
        qv::db::Transaction t(*conn);
        for (const qv::uc::ItemMenu& item : uc->Alvo->ItensMenu())
            if (!tem.contains(item.nome)) uc->AddRight(id, item.nome, true);
        t.commit();
    }
    LoginAutomatico(uc->UserLogin(), QString());
    // The report data dictionary is built again with the rights.
    if (hasDM()) DM().RBIncPermissExecute();
    TComponentes& c = Componentes();
    if (c.ConfigText(QStringLiteral("IncPermiss")) != QLatin1String("55"))
        c.WriteSetting(QStringLiteral("Config"), QStringLiteral("IncPermiss"),
                       QStringLiteral("55"));
}

void CompUsers::LoginAutomatico(const QString& Usuario, const QString& Senha) {
    qv::uc::UserControl* uc = UserControl();
    if (!uc) return;
    uc->SetMessagesActive(false);
    uc->AutoLogin.User = Usuario;
    uc->AutoLogin.Password = Senha;
    uc->AutoLogin.Active = true;
    m_reloginAutomatico = true;
    struct Fim {
        qv::uc::UserControl* uc;
        bool& flag;
        ~Fim() {
            uc->AutoLogin.Active = false;
            uc->AutoLogin.Password.clear();
            flag = false;
        }
    } fim{uc, m_reloginAutomatico};
    uc->Execute();
    uc->SetMessagesActive(true);
}

void CompUsers::LoginNaAbertura() {
    TComponentes& c = Componentes();
    LoginCancelado = false;
    if (hasDM()) DM().CtrlUserActive = false;
    SincronizaModoLogoff();
    qv::uc::UserControl* uc = UserControl();
    if (uc && modoAtivo(ModoLogoff())) {
        uc->MachineName = c.MaquinaID;
        const QString email = c.ConfigText(QStringLiteral("Email"));
        if (!email.isEmpty()) {
            uc->InitialLogin.Email = email;
            c.WriteSetting(QStringLiteral("Config"), QStringLiteral("Email"), QString());
        }
        EfetLogoffExecute();
        if (!uc->Logado()) {
            // Cancel in the login at start ends the program.
            LoginCancelado = true;
            c.TerminaAplicacao();
            return;
        }
        const QString incPermiss = c.ConfigText(QStringLiteral("IncPermiss"));
        if (incPermiss.isEmpty() || incPermiss <= QLatin1String("54")) MenuIncPermissExecute();
    }
    if (THOTELJanelaMenuPrincipal* w = MenuPrincipal()) w->MenuButVisiv();
}

bool CompUsers::UpdateControlUsers() {
    qv::uc::UserControl* uc = UserControl();
    qv::db::Connection* conn = conexao();
    if (!uc || !conn) return false;
    const QString inicial = uc->InitialLogin.User;
    const QString hoje = qv::sys::Clock::today().toString(QStringLiteral("dd/MM/yyyy"));
    try {
        // Every table comes over, or none does.
        qv::db::Transaction migracao(*conn);
        if (conn->tableExists(QStringLiteral("UCUSERS"))) {
            // A row whose id is taken already is skipped, not the whole copy; a profile has no
            // login.
            conn->exec(
                QStringLiteral(
                    "INSERT OR IGNORE INTO UCTabUsers (UCIdUser, UCUserName, UCLogin, UCPassword, "
                    "UCPassExpired, UCUserExpired, UCUserDaysSun, UCEmail, UCPrivileged, "
                    "UCTypeRec, "
                    "UCProfile, UCInative) SELECT IDUSER, NOME, LOGIN, SENHA, ? AS PassExpired, 0 "
                    "AS "
                    "UserExpired, 30 AS UserDaysSun, EMAIL, PRIVILEGIADO, TIPO, PERFIL, 0 AS "
                    "Inative "
                    "FROM UCUSERS WHERE (LOGIN IS NULL OR LOGIN <> ?) AND TIPO <> 'P'"),
                {hoje, inicial});
            conn->exec(
                QStringLiteral(
                    "INSERT OR IGNORE INTO UCTabUsers (UCIdUser, UCUserName, UCTypeRec) SELECT "
                    "IDUSER, "
                    "NOME, TIPO FROM UCUSERS WHERE (LOGIN IS NULL OR LOGIN <> ?) AND TIPO = 'P'"),
                {inicial});
            // The older passwords never stay readable: each becomes a hash of itself, to be
            // changed at the next login.
            const QList<qv::uc::Usuario> usuarios = uc->Usuarios(false);
            for (const qv::uc::Usuario& u : usuarios) {
                const QString guardada =
                    conn->scalar(
                            QStringLiteral("SELECT UCPassword FROM UCTabUsers WHERE UCIdUser = ?"),
                            {u.id})
                        .toString();
                if (!guardada.isEmpty() && !qv::uc::senha::EhHash(guardada))
                    uc->DefineSenha(u.id, guardada, true);
            }
        }
        if (conn->tableExists(QStringLiteral("UCLOG")))
            conn->exec(QStringLiteral("INSERT INTO UCTabLog (APPLICATIONID, IDUSER, MSG, DATA, "
                                      "NIVEL) SELECT ? AS APP, "
                                      "IDUSER, MSG, DATA, NIVEL FROM UCLOG"),
                       {uc->ApplicationID});
        if (conn->tableExists(QStringLiteral("UCMSG")))
            conn->exec(QStringLiteral(
                "INSERT INTO UCTabMSGs (IdMsg, UsrFrom, UsrTo, Subject, Msg, DtSend, DtReceive) "
                "SELECT IDMSG, USRFROM, USRTO, SUBJECT, MSG, DTSEND, DTRECEIVE FROM UCMSG"));
        if (conn->tableExists(QStringLiteral("UCPERMS")))
            conn->exec(QStringLiteral(
                "INSERT INTO UCTabRights (UCIdUser, UCModule, UCCompName) SELECT IDUSER, MODULO, "
                "OBJNAME FROM UCPERMS WHERE IDUSER <> 1"));
        if (conn->tableExists(QStringLiteral("UCPERMSEX")))
            conn->exec(QStringLiteral(
                "INSERT INTO UCTabRightsEX (UCIdUser, UCModule, UCCompName, UCFormName) SELECT "
                "IDUSER, MODULO, OBJNAME, FORMNAME FROM UCPERMSEX"));
        migracao.commit();
        return true;
    } catch (const std::exception& e) {
        qWarning("UpdateControlUsers: the older users were not brought over: %s", e.what());
        Componentes().ApplicationEventsException(nullptr, e);
        return false;
    }
}

// ---------------------------------------------------------------- events of the users component

void CompUsers::UserControlLogin() {
    if (qv::uc::UserControl* uc = UserControl()) uc->SetMessagesActive(false);
}

void CompUsers::UserControlLoginSucess(qint64 id, bool /*privilegiado*/, const QString& email,
                                       const QString& nome, const QString& login) {
    qv::uc::UserControl* uc = UserControl();
    if (!uc) return;
    TComponentes& c = Componentes();
    TDM& dm = DM();
    dm.CtrlUserActive = true;
    uc->SetMessagesActive(true);

    const QString linha = lang(QStringLiteral("Conectou-se para utilizar o programa ")) +
                          tituloEntreAspas() + lang(QStringLiteral(" o usuário de número: ")) +
                          QString::number(id) + lang(QStringLiteral(" apelido: ")) + login +
                          lang(QStringLiteral(" nome: ")) + nome +
                          lang(QStringLiteral(" e-mail: ")) + email;
    bool escrita = false;
    // At the login at start only (the room board is not built yet), and never for the automatic
    // login that applies new rights.
    if (!dm.MQryTBRecep.active() && !m_reloginAutomatico)
        if (qv::db::Connection* conn = conexao()) {
            const QDateTime ultimo = ultimoLogin(*conn, id, uc->TableLog());
            if (ultimo.isValid()) {
                MessageDlgTraduz(lang(QStringLiteral("Seu último login foi em ")) +
                                     ultimo.toString(c.DataFormato) + QLatin1Char(' ') +
                                     ultimo.toString(QStringLiteral("HH:mm")),
                                 mtInformation, mbOKOnly);
            } else {
                if (id == uc->IdLoginInicial()) UpdateControlUsers();
                uc->Log(linha, 0);
                escrita = true;
                MenuIncPermissExecute();
                MessageDlgTraduz(
                    lang(QStringLiteral("Bem vindo!")) + QLatin1Char('\n') +
                        lang(QStringLiteral("Este é seu primeiro login no programa ")) +
                        tituloEntreAspas() + QLatin1Char('.'),
                    mtInformation, mbOKOnly);
            }
        }
    if (!escrita) uc->Log(linha, 0);
    if (THOTELJanelaMenuPrincipal* w = MenuPrincipal()) w->MostraItensUsuario();
}

void CompUsers::UserControlLoginError(const QString& login) {
    qv::uc::UserControl* uc = UserControl();
    if (!uc) return;
    // The typed password is never written: the login and the workstation are.
    uc->Log(lang(QStringLiteral("Erro de login do usuário: ")) + QLatin1Char('"') + login +
                QLatin1Char('"') + lang(QStringLiteral(" estação: ")) + QLatin1Char('"') +
                Componentes().MaquinaID + QLatin1Char('"'),
            2);
}

void CompUsers::UserControlLogoff(qint64 id) {
    qv::uc::UserControl* uc = UserControl();
    if (!uc) return;
    uc->Log(lang(QStringLiteral("Desconectou-se da utilização do programa ")) + tituloEntreAspas() +
                lang(QStringLiteral(" o usuário de número: ")) + QString::number(id),
            0);
    if (hasDM()) DM().CtrlUserActive = false;
    uc->SetMessagesActive(false);
}

void CompUsers::UserControlApplyRightsMenuIt() {
    if (THOTELJanelaMenuPrincipal* w = MenuPrincipal()) w->MenuButVisiv();
}
