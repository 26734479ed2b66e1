// The program with user control: the login at start, the gate of every command, the rights of
// a restricted user, the logoff mode kept by the database.
#include <QAbstractEventDispatcher>
#include <QCheckBox>
#include <QDialog>
#include <QDirIterator>
#include <QEventLoop>
#include <QLineEdit>
#include <QTimer>
#include <deque>
#include <functional>

#include "../mainwindow/MainWindowFixture.h"
#include "data/module/DmFixture.h"
#include "frontdesk/CompFrontDesk.h"
#include "platform/db/Connection.h"
#include "platform/db/OpenScope.h"
#include "platform/system/Clock.h"
#include "platform/system/Paths.h"
#include "shell/users/CadastroUsuarios.h"
#include "shell/users/UserControl.h"
#include "shell/users/VisualizaLog.h"
#include "windows/records/CompRecords.h"
#include "windows/records/RecordSpecs.h"
#include "windows/registers/CompRegisters.h"

namespace {

using mwtest::setting;

QString u8(const char* s) {
    return QString::fromUtf8(s);
}

const QString kCheckIn = u8("Acessou o botão \"Check In\" na \"Recepção\" o usuário: ");

class UsersGate : public mwtest::MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        qvtest::dialogs().allowUnanswered(true);
        // The login dialog takes the next pair queued; with none left it is cancelled.
        qvtest::dialogs().onExec(QStringLiteral("UCLoginDialog"), [this](QDialog& d) {
            ++loginsMostrados;
            if (logins.empty()) return int(QDialog::Rejected);
            const auto [login, senha] = logins.front();
            logins.pop_front();
            d.findChild<QLineEdit*>(QStringLiteral("EditLogin"))->setText(login);
            d.findChild<QLineEdit*>(QStringLiteral("EditSenha"))->setText(senha);
            return int(QDialog::Accepted);
        });
        qvtest::dialogs().onExec(QStringLiteral("UCTrocaSenhaDialog"), [this](QDialog& d) {
            ++trocasSenha;
            if (auto* atual = d.findChild<QLineEdit*>(QStringLiteral("EditSenhaAtual")))
                atual->setText(senhaAtual);
            d.findChild<QLineEdit*>(QStringLiteral("EditNovaSenha"))->setText(novaSenha);
            d.findChild<QLineEdit*>(QStringLiteral("EditConfirma"))->setText(novaSenha);
            return int(QDialog::Accepted);
        });
        c().TerminaAplicacaoHook = [this] { ++terminado; };
    }

    static TComponentes& c() { return Componentes(); }
    qv::db::Connection& conn() { return DM().IBD.connection(); }
    qv::uc::UserControl& uc() { return *w->UserControl; }

    void entra(const QString& login, const QString& senha) { logins.emplace_back(login, senha); }

    // Restarts the program on the same database and settings.
    void reinicia() {
        inicia();
        c().TerminaAplicacaoHook = [this] { ++terminado; };
    }

    // The administrator's first start: the initial login, its new password, every right.
    void primeiroInicioAdministrador() {
        setting(QStringLiteral("IncPass"), QStringLiteral("1"));
        entra(QStringLiteral("gestor"), QStringLiteral("gestor"));
        senhaAtual = QStringLiteral("gestor");
        novaSenha = QStringLiteral("Adm!n2026");
        mostra();
        ASSERT_TRUE(uc().Logado());
    }

    // A profile "Recepção" with the rights given and a user "ana" in it.
    qint64 criaRecepcionista(const QStringList& direitos) {
        qv::uc::Usuario perfil;
        perfil.nome = u8("Recepção");
        perfil.tipo = QLatin1Char('P');
        idPerfil = uc().GravaUsuario(perfil);
        for (const QString& d : direitos) uc().AddRight(idPerfil, d, true);
        qv::uc::Usuario ana;
        ana.nome = QStringLiteral("Ana Lima");
        ana.login = QStringLiteral("ana");
        ana.perfil = idPerfil;
        const qint64 id = uc().GravaUsuario(ana);
        uc().DefineSenha(id, QStringLiteral("ana-2026"), false);
        return id;
    }

    int linhasLog() {
        return conn().scalar(QStringLiteral("SELECT COUNT(*) FROM UCTabLog")).toInt();
    }
    QString ultimaLinha(int* nivel = nullptr) {
        qv::db::Statement st(
            conn(), QStringLiteral("SELECT MSG, NIVEL FROM UCTabLog ORDER BY rowid DESC LIMIT 1"));
        if (!st.step()) return {};
        if (nivel) *nivel = st.value(1).toInt();
        return st.value(0).toString();
    }
    bool mostrada(const QString& texto) const {
        for (const QString& m : qvtest::dialogs().messagesShown())
            if (m.contains(texto)) return true;
        return false;
    }

    // Runs `f` as an operation started from the program's event loop and returns once it has
    // ended: after the desk's user came back, when a login at the gate held the desk.
    void naOperacao(const std::function<void()>& f) {
        QEventLoop loop;
        c().DeskUserRestoredHook = [&loop] { loop.quit(); };
        QTimer::singleShot(0, &loop, [&] {
            f();
            if (!c().RetornoDaMesaPendente()) loop.quit();
        });
        loop.exec();
        c().DeskUserRestoredHook = {};
    }

    // What the users' windows and the front desk write, read back from the file.
    QString retrato() {
        QStringList partes;
        for (const char* sql :
             {"SELECT group_concat(r, '|') FROM (SELECT quote(UCIdUser) || quote(UCUserName) || "
              "quote(UCLogin) || quote(UCPassword) || quote(UCPassExpired) || quote(UCEmail) || "
              "quote(UCPrivileged) || quote(UCTypeRec) || quote(UCProfile) || quote(UCInative) AS "
              "r FROM UCTabUsers ORDER BY UCIdUser)",
              "SELECT group_concat(r, '|') FROM (SELECT quote(UCIdUser) || quote(UCModule) || "
              "quote(UCCompName) AS r FROM UCTabRights ORDER BY 1)",
              "SELECT group_concat(r, '|') FROM (SELECT quote(UCChave) || quote(UCValor) AS r "
              "FROM UCTabConfig ORDER BY 1)",
              "SELECT COUNT(*) FROM ENTRAHOSPEDE", "SELECT COUNT(*) FROM RESERVAS",
              "SELECT COUNT(*) FROM UCTabMSGs"})
            partes << conn().scalar(QString::fromUtf8(sql)).toString();
        partes << c().RegIniCtrl.readString(QStringLiteral("Config"), QStringLiteral("IncPass"));
        return partes.join(QLatin1Char('\n'));
    }

    std::deque<std::pair<QString, QString>> logins;
    QString senhaAtual, novaSenha;
    int loginsMostrados = 0, trocasSenha = 0, terminado = 0;
    qint64 idPerfil = 0;
};

TEST_F(UsersGate, WithUserControlOffNoLoginIsAskedAndNoLineIsWritten) {
    mostra();
    EXPECT_EQ(loginsMostrados, 0);
    EXPECT_FALSE(DM().CtrlUserActive);
    EXPECT_TRUE(c().PassaGate(QStringLiteral("MCheckIn"), kCheckIn));
    EXPECT_TRUE(c().PassaGate(QStringLiteral("Idioma"),
                              u8("Acessou o ítem \"Idioma\" no menu \"Utilitários\" o usuário: ")));
    EXPECT_EQ(loginsMostrados, 0);
    EXPECT_FALSE(conn().tableExists(QStringLiteral("UCTabLog")) && linhasLog() > 0);
    EXPECT_FALSE(item("CadUsers")->isVisible());
}

TEST_F(UsersGate, TheInitialAdministratorChangesItsPasswordAndGetsEveryRight) {
    primeiroInicioAdministrador();
    EXPECT_EQ(trocasSenha, 1);
    EXPECT_EQ(uc().UserLogin(), QStringLiteral("gestor"));
    EXPECT_TRUE(DM().CtrlUserActive);
    EXPECT_TRUE(mostrada(u8("Bem vindo!")));
    EXPECT_EQ(c().ConfigText(QStringLiteral("IncPermiss")), QStringLiteral("55"));
    // The report data dictionary is built with the rights.
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM RB_TABLE")).toInt(), 10);
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM RB_JOIN")).toInt(), 7);
    // Every item is the administrator's; the administration items are shown.
    for (const qv::uc::ItemMenu& i : w->ItensMenu())
        EXPECT_TRUE(w->Direito(i.nome)) << qPrintable(i.nome);
    EXPECT_TRUE(item("CadUsers")->isVisible());
    EXPECT_TRUE(item("EfetLogoff")->isVisible());
    // The stored password is neither of the typed ones.
    const QString guardada =
        conn()
            .scalar(QStringLiteral("SELECT UCPassword FROM UCTabUsers WHERE UCLogin = 'gestor'"))
            .toString();
    EXPECT_TRUE(qv::uc::senha::Confere(novaSenha, guardada));
    EXPECT_FALSE(guardada.contains(novaSenha));
    EXPECT_FALSE(guardada.contains(QStringLiteral("gestor")));
}

TEST_F(UsersGate, ARestrictedUserSeesOnlyItsRightsAndIsToldItsLastLogin) {
    primeiroInicioAdministrador();
    const QStringList direitos = {QStringLiteral("Cadastros"), QStringLiteral("Hospede1"),
                                  QStringLiteral("Seguranca"), QStringLiteral("TrocSenha"),
                                  QStringLiteral("EfetLogoff")};
    criaRecepcionista(direitos);

    qv::sys::Clock::setFixed(QDateTime(QDate(2026, 12, 10), QTime(8, 30, 0)));
    entra(QStringLiteral("ana"), QStringLiteral("ana-2026"));
    reinicia();
    qvtest::dialogs().clearShown();
    mostra();
    ASSERT_EQ(uc().UserLogin(), QStringLiteral("ana"));
    EXPECT_TRUE(mostrada(u8("Bem vindo!")));
    // Her first login gives her the profile's rights, not every right.
    EXPECT_TRUE(uc().Direitos(uc().UserID()).isEmpty());
    EXPECT_TRUE(w->Direito(QStringLiteral("Hospede1")));
    EXPECT_TRUE(item("Hospede1")->isVisible());
    for (const char* nome : {"Apartamento1", "MCheckIn", "CadUsers", "ConfiguracaoLogoff"}) {
        EXPECT_FALSE(w->Direito(QLatin1String(nome))) << nome;
        EXPECT_FALSE(item(nome)->isEnabled()) << nome;
    }
    EXPECT_FALSE(item("Apartamento1")->isVisible());
    EXPECT_FALSE(controle("BitBtn2")->isEnabled());
    EXPECT_FALSE(controle("BitBtn6")->isEnabled());
    EXPECT_EQ(c().ConfigText(QStringLiteral("IncPermiss")), QStringLiteral("55"));

    // The next start tells her when she last logged in; a restore's re-grant ("54") gives her
    // nothing more.
    setting(QStringLiteral("IncPermiss"), QStringLiteral("54"));
    qv::sys::Clock::setFixed(QDateTime(QDate(2026, 12, 11), QTime(9, 0, 0)));
    entra(QStringLiteral("ana"), QStringLiteral("ana-2026"));
    reinicia();
    qvtest::dialogs().clearShown();
    mostra();
    EXPECT_TRUE(mostrada(u8("Seu último login foi em 10/12/2026 08:30")))
        << qPrintable(qvtest::dialogs().messagesShown().join(QLatin1Char('|')));
    EXPECT_FALSE(mostrada(u8("Bem vindo!")));
    EXPECT_TRUE(uc().Direitos(uc().UserID()).isEmpty());
    EXPECT_EQ(c().ConfigText(QStringLiteral("IncPermiss")), QStringLiteral("55"));
}

TEST_F(UsersGate, TheUserAdministrationItemsFollowTheRightsAndTheirHandlersCheckThemToo) {
    primeiroInicioAdministrador();
    criaRecepcionista({QStringLiteral("Cadastros"), QStringLiteral("Seguranca"),
                       QStringLiteral("TrocSenha"), QStringLiteral("EfetLogoff")});
    entra(QStringLiteral("ana"), QStringLiteral("ana-2026"));
    reinicia();
    mostra();
    ASSERT_EQ(uc().UserLogin(), QStringLiteral("ana"));
    senhaAtual = QStringLiteral("ana-2026");
    novaSenha = QStringLiteral("ana-2027");

    struct Caso {
        const char* item;
        bool direito;
        void (CompUsers::*handler)();
    } casos[] = {
        {"CadUsers", false, &CompUsers::CadUsersExecute},
        {"LogUsuarios", false, &CompUsers::LogUsuariosExecute},
        {"CorreioUsuarios", false, &CompUsers::CorreioUserExecute},
        {"TrocSenha", true, &CompUsers::TrocSenhaExecute},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.item);
        EXPECT_EQ(item(caso.item)->isVisible(), caso.direito);
        EXPECT_EQ(item(caso.item)->isEnabled(), caso.direito);
        qvtest::dialogs().clearShown();
        (c().*caso.handler)();
        EXPECT_EQ(qvtest::dialogs().shownOfKind(QStringLiteral("window")).size(),
                  caso.direito ? 1u : 0u);
        EXPECT_EQ(mostrada(u8("Usuário não autorizado, acesso negado!")), !caso.direito);
    }
    EXPECT_EQ(trocasSenha, 2) << "the password change at the first login, then the handler's";

    // Granted later, the item shows again.
    uc().AddRight(idPerfil, QStringLiteral("LogUsuarios"), true);
    uc().AplicaDireitos();
    EXPECT_TRUE(item("LogUsuarios")->isVisible());
    EXPECT_TRUE(item("LogUsuarios")->isEnabled());
}

TEST_F(UsersGate, ARefusedInactiveAccountIsLogged) {
    primeiroInicioAdministrador();
    const qint64 ana = criaRecepcionista({QStringLiteral("Hospede1")});
    auto conta = *uc().BuscaUsuario(ana);
    conta.inativo = true;
    uc().GravaUsuario(conta);
    entra(QStringLiteral("ana"), QStringLiteral("ana-2026"));
    entra(QStringLiteral("gestor"), novaSenha);
    c().EfetLogoffExecute();
    ASSERT_EQ(uc().UserLogin(), QStringLiteral("gestor"));
    EXPECT_TRUE(mostrada(u8("Este usuário está inativo!")));
    EXPECT_EQ(conn()
                  .scalar(QStringLiteral("SELECT group_concat(MSG) FROM UCTabLog WHERE NIVEL = 2"))
                  .toString(),
              u8("Erro de login do usuário: \"ana\" estação: \"") + c().MaquinaID + "\"");
}

TEST_F(UsersGate, DeletingLogLinesLeavesALineSayingWhoDeletedHowMany) {
    primeiroInicioAdministrador();
    int excluidas = -1;
    qvtest::dialogs().onExec(QStringLiteral("UCLogViewer"), [this, &excluidas](QDialog& d) {
        auto& janela = static_cast<qv::uc::VisualizaLog&>(d);
        const int linhas = janela.Linhas();
        // Every line is shown, the gate's access line to the viewer among them.
        EXPECT_EQ(linhas, linhasLog());
        qvtest::dialogs().answerMessage(QStringLiteral("UCConfirma"), mrYes);
        excluidas = janela.Excluir();
        EXPECT_EQ(excluidas, linhas);
        return int(QDialog::Rejected);
    });
    ASSERT_GT(linhasLog(), 1);
    c().LogUsuariosExecute();
    int nivel = -1;
    EXPECT_EQ(ultimaLinha(&nivel), u8("Linhas excluídas do log: ") + QString::number(excluidas) +
                                       u8(" pelo usuário: gestor nome: ") + uc().UserName());
    EXPECT_EQ(nivel, 1);
    EXPECT_EQ(linhasLog(), 1) << "the lines shown went, the line about them stays";
}

TEST_F(UsersGate, TheLastLoginIsFoundWhateverLanguageItsLineWasWrittenIn) {
    primeiroInicioAdministrador();
    const qint64 ana = criaRecepcionista({QStringLiteral("Cadastros"), QStringLiteral("Hospede1")});
    conn().exec(
        QStringLiteral("INSERT INTO UCTabLog (APPLICATIONID, IDUSER, MSG, DATA, NIVEL) VALUES (?, "
                       "?, ?, ?, 0)"),
        {uc().ApplicationID, ana,
         QStringLiteral("Connected to use the program 'Quarvel' the user number: %1 nickname: ana")
             .arg(ana),
         QStringLiteral("20261201071500")});
    entra(QStringLiteral("ana"), QStringLiteral("ana-2026"));
    reinicia();
    qvtest::dialogs().clearShown();
    mostra();
    ASSERT_EQ(uc().UserLogin(), QStringLiteral("ana"));
    EXPECT_TRUE(mostrada(u8("Seu último login foi em 01/12/2026 07:15")))
        << qPrintable(qvtest::dialogs().messagesShown().join(QLatin1Char('|')));
    EXPECT_FALSE(mostrada(u8("Bem vindo!")));
}

TEST_F(UsersGate, TheFirstLoginOfTheAdministratorBringsTheOlderUsersOver) {
    // Tables of the older users component, as an older file carries them.
    const QString hoje = qv::sys::Clock::today().toString(QStringLiteral("dd/MM/yyyy"));
    conn().execScript(QStringLiteral(
        "INSERT INTO UCUSERS VALUES (1, 'Admin antigo', 'admin', 'adm', NULL, 1, 'U', 0);"
        "INSERT INTO UCUSERS VALUES (2, 'Bruno', 'bruno', 'abc123', 'bruno@hotel.example', 0, 'U', "
        "3);"
        "INSERT INTO UCUSERS VALUES (3, 'Governança', NULL, NULL, NULL, 0, 'P', 0);"
        "INSERT INTO UCUSERS VALUES (4, 'Gestor antigo', 'gestor', 'x', NULL, 1, 'U', 0);"
        "INSERT INTO UCLOG VALUES (2, 'linha antiga', '20190101120000', 0);"
        "INSERT INTO UCMSG VALUES (1, 2, 1, 'Oi', 'Mensagem antiga', '201901011200', '');"
        "INSERT INTO UCPERMS VALUES (1, 'Quarvel', 'Hospede1');"
        "INSERT INTO UCPERMS VALUES (3, 'Quarvel', 'MLimpeza');"
        "INSERT INTO UCPERMSEX VALUES (3, 'Quarvel', 'BtnX', 'TForm1');"));
    primeiroInicioAdministrador();

    // Bruno and the profile come over; the older administrator's id is the new one's, and a
    // login named like the initial login is left behind.
    const auto bruno = uc().BuscaLogin(QStringLiteral("bruno"));
    ASSERT_TRUE(bruno);
    EXPECT_EQ(bruno->id, 2);
    EXPECT_EQ(bruno->perfil, 3);
    EXPECT_EQ(uc().BuscaUsuario(3)->tipo, QLatin1Char('P'));
    EXPECT_EQ(uc().BuscaUsuario(1)->login, QStringLiteral("gestor"));
    EXPECT_FALSE(uc().BuscaUsuario(4));
    // His old password still lets him in once, as a hash, and must be changed.
    const QString guardada =
        conn()
            .scalar(QStringLiteral("SELECT UCPassword FROM UCTabUsers WHERE UCIdUser = 2"))
            .toString();
    EXPECT_TRUE(qv::uc::senha::Confere(QStringLiteral("abc123"), guardada));
    EXPECT_TRUE(bruno->trocarSenha);
    EXPECT_NE(conn()
                  .scalar(QStringLiteral("SELECT UCPassExpired FROM UCTabUsers WHERE UCIdUser = 3"))
                  .toString(),
              hoje);

    EXPECT_EQ(
        conn()
            .scalar(QStringLiteral("SELECT APPLICATIONID FROM UCTabLog WHERE MSG = 'linha antiga'"))
            .toString(),
        uc().ApplicationID);
    EXPECT_EQ(
        conn().scalar(QStringLiteral("SELECT Msg FROM UCTabMSGs WHERE UsrFrom = 2")).toString(),
        QStringLiteral("Mensagem antiga"));
    EXPECT_EQ(conn()
                  .scalar(QStringLiteral(
                      "SELECT group_concat(UCIdUser || UCCompName) FROM UCTabRights WHERE "
                      "UCIdUser <> 1"))
                  .toString(),
              QStringLiteral("3MLimpeza"));
    EXPECT_EQ(conn()
                  .scalar(QStringLiteral("SELECT UCFormName FROM UCTabRightsEX WHERE UCIdUser = 3"))
                  .toString(),
              QStringLiteral("TForm1"));
}

// A table of the older component that cannot be read takes the whole move back: no user, line or
// message comes over, the administrator is told, and the login goes on.
TEST_F(UsersGate, AMoveOfTheOlderUsersThatFailsBringsNothingOver) {
    conn().execScript(QStringLiteral(
        "INSERT INTO UCUSERS VALUES (2, 'Bruno', 'bruno', 'abc123', NULL, 0, 'U', 0);"
        "INSERT INTO UCLOG VALUES (2, 'linha antiga', '20190101120000', 0);"
        "INSERT INTO UCMSG VALUES (1, 2, 1, 'Oi', 'Mensagem antiga', '201901011200', '');"
        "DROP TABLE UCPERMSEX; CREATE TABLE UCPERMSEX (IDUSER INTEGER);"));
    primeiroInicioAdministrador();

    EXPECT_FALSE(uc().BuscaLogin(QStringLiteral("bruno")));
    EXPECT_EQ(
        conn()
            .scalar(QStringLiteral("SELECT COUNT(*) FROM UCTabLog WHERE MSG = 'linha antiga'"))
            .toInt(),
        0);
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM UCTabMSGs")).toInt(), 0);
    EXPECT_TRUE(mostrada(u8("Foi encontrado o erro ")));
    EXPECT_FALSE(conn().inTransaction());
    EXPECT_EQ(uc().UserLogin(), QStringLiteral("gestor"));
}

TEST_F(UsersGate, AtEveryOperationTheGateAsksForALoginAndChecksTheRight) {
    primeiroInicioAdministrador();
    criaRecepcionista({QStringLiteral("Cadastros"), QStringLiteral("Hospede1")});
    setting(QStringLiteral("IncPass"), QStringLiteral("0"));
    c().GravaModoLogoff(QStringLiteral("0"));

    // Ana logs in at the operation and has no right on the check-in.
    entra(QStringLiteral("ana"), QStringLiteral("ana-2026"));
    const int antes = linhasLog();
    qvtest::dialogs().clearShown();
    EXPECT_FALSE(c().PassaGate(QStringLiteral("MCheckIn"), kCheckIn));
    EXPECT_EQ(uc().UserLogin(), QStringLiteral("ana"));
    EXPECT_EQ(qvtest::dialogs().messagesShown().last(),
              u8("Usuário não autorizado, acesso negado!"));
    // The logoff and login lines and the refusal's were written, no access line.
    EXPECT_EQ(linhasLog(), antes + 3);
    EXPECT_TRUE(ultimaLinha().startsWith(u8("Acesso negado ao ítem ")));

    // With the right given to her profile, the next operation passes and writes the access line.
    uc().AddRight(idPerfil, QStringLiteral("MCheckIn"), true);
    entra(QStringLiteral("ana"), QStringLiteral("ana-2026"));
    EXPECT_TRUE(c().PassaGate(QStringLiteral("MCheckIn"), kCheckIn));
    int nivel = -1;
    EXPECT_EQ(ultimaLinha(&nivel), kCheckIn + QStringLiteral("ana nome: Ana Lima"));
    EXPECT_EQ(nivel, 0);

    // Cancelling the login ends the operation silently and leaves nobody logged in.
    qvtest::dialogs().clearShown();
    EXPECT_FALSE(
        c().PassaGate(QStringLiteral("Hospede1"),
                      u8("Acessou o ítem \"Hóspedes\" no menu \"Cadastros\" o usuário: ")));
    EXPECT_TRUE(qvtest::dialogs().messagesShown().isEmpty());
    EXPECT_FALSE(uc().Logado());
    EXPECT_FALSE(DM().CtrlUserActive);
    EXPECT_FALSE(w->Direito(QStringLiteral("Hospede1")));
    EXPECT_TRUE(item("EfetLogoff")->isEnabled());
}

// In the every-window mode a manager's login at a clerk's desk authorises that one operation:
// once it ends the clerk is the desk's user again, and each users' window and front-desk
// operation asks for a login once more, refuses the clerk's own and writes nothing.
TEST_F(UsersGate, AManagersLoginAtTheGateHoldsTheDeskForThatOperationOnly) {
    primeiroInicioAdministrador();
    const QString senhaGestor = novaSenha;
    criaRecepcionista({QStringLiteral("Cadastros"), QStringLiteral("Hospede1")});
    setting(QStringLiteral("IncPass"), QStringLiteral("0"));
    c().GravaModoLogoff(QStringLiteral("0"));
    // Ana logs in at her desk.
    entra(QStringLiteral("ana"), QStringLiteral("ana-2026"));
    c().EfetLogoffExecute();
    ASSERT_EQ(uc().UserLogin(), QStringLiteral("ana"));

    // Whatever would write, were the window opened.
    qvtest::dialogs().onExec(QStringLiteral("UCLogViewer"), [](QDialog& d) {
        qvtest::dialogs().answerMessage(QStringLiteral("UCConfirma"), mrYes);
        static_cast<qv::uc::VisualizaLog&>(d).Excluir();
        return int(QDialog::Rejected);
    });
    senhaAtual = QStringLiteral("ana-2026");
    novaSenha = QStringLiteral("ana-tomada");

    struct Caso {
        const char* item;
        std::function<void()> tenta;
    } casos[] = {
        {"CadUsers", [] { c().CadUsersExecute(); }},
        {"ConfiguracaoLogoff",
         [] {
             qvtest::dialogs().answerChoice(2);
             c().ConfigLogoffExecute();
         }},
        {"LogUsuarios", [] { c().LogUsuariosExecute(); }},
        {"TrocSenha", [] { c().TrocSenhaExecute(); }},
        {"MCheckIn", [] { c().EntradaExecute(); }},
        {"MReservar", [] { c().ReservarExecute(); }},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.item);
        // The manager authorises a check-out at Ana's desk; it is given up.
        naOperacao([&] {
            entra(QStringLiteral("gestor"), senhaGestor);
            EXPECT_TRUE(
                c().PassaGate(QStringLiteral("MCheckOut"),
                              u8("Acessou o botão \"Fechamento\" na \"Recepção\" o usuário: ")));
            EXPECT_EQ(uc().UserLogin(), QStringLiteral("gestor"));
        });
        EXPECT_EQ(uc().UserLogin(), QStringLiteral("ana"));
        EXPECT_FALSE(w->Direito(QLatin1String(caso.item)));

        const QString antes = retrato();
        const qint64 ultimaAntes =
            conn().scalar(QStringLiteral("SELECT MAX(rowid) FROM UCTabLog")).toLongLong();
        const auto linhasAte = [&] {
            return conn()
                .scalar(QStringLiteral("SELECT COUNT(*) FROM UCTabLog WHERE rowid <= ?"),
                        {ultimaAntes})
                .toLongLong();
        };
        const qint64 antigas = linhasAte();
        const int mostrados = loginsMostrados;
        qvtest::dialogs().clearShown();
        entra(QStringLiteral("ana"), QStringLiteral("ana-2026"));
        naOperacao(caso.tenta);
        EXPECT_EQ(loginsMostrados, mostrados + 1) << "the gate asks again";
        EXPECT_TRUE(mostrada(u8("Usuário não autorizado, acesso negado!")));
        // Nothing but the login and the refusal was shown: no window, no choice.
        for (const qv::dlg::Shown& m : qvtest::dialogs().shown())
            EXPECT_TRUE(m.objectName == QStringLiteral("UCLoginDialog") || m.kind == "message")
                << qPrintable(m.kind + QLatin1Char(' ') + m.objectName);
        EXPECT_EQ(uc().UserLogin(), QStringLiteral("ana"));
        EXPECT_EQ(retrato(), antes);
        EXPECT_EQ(linhasAte(), antigas) << "no line of the log deleted";
        EXPECT_TRUE(ultimaLinha().startsWith(u8("Acesso negado ao ítem \"")))
            << qPrintable(ultimaLinha());
        qvtest::dialogs().dropAnswers();
    }
    EXPECT_EQ(trocasSenha, 1) << "only the administrator's at his first login";
}

// A gate passed from inside the windows of a manager's operation (a window's button that runs an
// operation with a gate of its own) holds for that inner operation only: refused or cancelled,
// the operation's user is back at once; passed, he is back when the inner operation ends (its
// window's event loop waits again), and the desk's user when the operation ends.
TEST_F(UsersGate, AGatePassedInsideAManagersOperationHoldsForThatInnerOperationOnly) {
    primeiroInicioAdministrador();
    const QString senhaGestor = novaSenha;
    criaRecepcionista({QStringLiteral("Cadastros"), QStringLiteral("Hospede1")});
    setting(QStringLiteral("IncPass"), QStringLiteral("0"));
    c().GravaModoLogoff(QStringLiteral("0"));
    entra(QStringLiteral("ana"), QStringLiteral("ana-2026"));
    c().EfetLogoffExecute();
    const QString hospedes = u8("Acessou o ítem \"Hóspedes\" no menu \"Cadastros\" o usuário: ");

    QStringList vistos;
    naOperacao([&] {
        entra(QStringLiteral("gestor"), senhaGestor);
        ASSERT_TRUE(c().PassaGate(QStringLiteral("MCheckIn"), kCheckIn));
        // The operation's window, with an event loop of its own.
        QEventLoop janela;
        QTimer::singleShot(0, &janela, [&] {
            entra(QStringLiteral("ana"), QStringLiteral("ana-2026"));
            EXPECT_FALSE(
                c().PassaGate(QStringLiteral("MReservar"),
                              u8("Acessou o botão \"Reservar\" na \"Recepção\" o usuário: ")));
            vistos << uc().UserLogin();
            EXPECT_FALSE(c().PassaGate(QStringLiteral("Hospede1"), hospedes));  // cancelled
            vistos << uc().UserLogin();
            entra(QStringLiteral("ana"), QStringLiteral("ana-2026"));
            EXPECT_TRUE(c().PassaGate(QStringLiteral("Hospede1"), hospedes));
            vistos << uc().UserLogin();
            QObject::connect(
                QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                &janela,
                [&] {
                    vistos << uc().UserLogin();
                    janela.quit();
                },
                Qt::SingleShotConnection);
        });
        janela.exec();
        vistos << uc().UserLogin();
    });
    EXPECT_EQ(vistos,
              (QStringList{u8("gestor"), u8("gestor"), u8("ana"), u8("gestor"), u8("gestor")}));
    EXPECT_EQ(uc().UserLogin(), QStringLiteral("ana"));
}

// A refused operation writes one line: who, what (the item as the menu shows it), at what
// moment; never a password.
TEST_F(UsersGate, ARefusedOperationWritesOneLineNamingUserAndItem) {
    primeiroInicioAdministrador();
    criaRecepcionista({QStringLiteral("Cadastros"), QStringLiteral("Hospede1")});
    entra(QStringLiteral("ana"), QStringLiteral("ana-2026"));
    c().EfetLogoffExecute();
    ASSERT_EQ(uc().UserLogin(), QStringLiteral("ana"));
    qv::sys::Clock::setFixed(QDateTime(QDate(2026, 12, 12), QTime(15, 40, 0)));

    struct Caso {
        const char* item;
        std::function<void()> tenta;
    } casos[] = {
        {"CadUsers", [] { c().CadUsersExecute(); }},
        {"ConfiguracaoLogoff", [] { c().ConfigLogoffExecute(); }},
        {"MCheckIn", [] { c().PassaGate(QStringLiteral("MCheckIn"), kCheckIn); }},
        {"Apartamento1", [] { c().Direito(QStringLiteral("Apartamento1")); }},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.item);
        const int antes = linhasLog();
        caso.tenta();
        ASSERT_EQ(linhasLog(), antes + 1);
        qv::db::Statement st(conn(), QStringLiteral("SELECT MSG, NIVEL, DATA, IDUSER FROM UCTabLog "
                                                    "ORDER BY rowid DESC LIMIT 1"));
        ASSERT_TRUE(st.step());
        const QString legenda = item(caso.item)->text().remove(QLatin1Char('&'));
        EXPECT_EQ(st.value(0).toString(), u8("Acesso negado ao ítem \"") + legenda +
                                              u8("\" o usuário: ana nome: Ana Lima"));
        EXPECT_FALSE(st.value(0).toString().contains(QStringLiteral("ana-2026")));
        EXPECT_EQ(st.value(1).toInt(), 2);
        EXPECT_EQ(st.value(2).toString(), QStringLiteral("20261212154000"));
        EXPECT_EQ(st.value(3).toLongLong(), uc().UserID());
    }
}

// A change of rights or of the logoff mode is logged with who made it.
TEST_F(UsersGate, ChangesOfRightsAndOfTheLogoffModeSayWhoMadeThem) {
    primeiroInicioAdministrador();
    const qint64 ana = criaRecepcionista({QStringLiteral("Hospede1")});
    auto conta = *uc().BuscaUsuario(ana);
    qvtest::dialogs().onExec(QStringLiteral("UCUsuarioDialog"), [](QDialog& d) {
        d.findChild<QCheckBox*>(QStringLiteral("CheckPrivilegiado"))->setChecked(true);
        d.accept();
        return d.result();
    });
    qv::uc::UsuarioDialog dlg(uc(), conta);
    ASSERT_EQ(qv::dlg::host().exec(dlg), int(QDialog::Accepted));
    EXPECT_TRUE(uc().BuscaUsuario(ana)->privilegiado);
    int nivel = -1;
    EXPECT_EQ(ultimaLinha(&nivel),
              u8("Direitos alterados de: \"ana\" pelo usuário: gestor nome: ") + uc().UserName());
    EXPECT_EQ(nivel, 1);

    qvtest::dialogs().answerChoice(0);
    qvtest::dialogs().answerMessage(mrOk);
    c().ConfigLogoffExecute();
    EXPECT_EQ(c().ModoLogoff(), QStringLiteral("0"));
    EXPECT_EQ(ultimaLinha(&nivel),
              u8("Modo de logoff alterado para: \"Logoff em Todas as Janelas\" pelo usuário: "
                 "gestor nome: ") +
                  uc().UserName() + u8(" estação: \"") + c().MaquinaID + u8("\""));
    EXPECT_EQ(nivel, 1);
}

// Exit and Log Off stay reachable for a profile without any right.
TEST_F(UsersGate, ExitAndLogOffStayReachableWhateverTheProfile) {
    primeiroInicioAdministrador();
    criaRecepcionista({});
    entra(QStringLiteral("ana"), QStringLiteral("ana-2026"));
    c().EfetLogoffExecute();
    ASSERT_EQ(uc().UserLogin(), QStringLiteral("ana"));
    for (const char* nome : {"Cadastros", "Sair1", "Seguranca", "EfetLogoff"}) {
        EXPECT_TRUE(w->Direito(QLatin1String(nome))) << nome;
        EXPECT_TRUE(item(nome)->isEnabled()) << nome;
    }
    EXPECT_TRUE(controle("BitBtn12")->isEnabled());
    EXPECT_FALSE(item("Hospede1")->isEnabled());
}

TEST_F(UsersGate, AFailedLoginWritesThePasswordNowhere) {
    primeiroInicioAdministrador();
    const QString segredo = QStringLiteral("Zq7-segredo-4821");
    entra(QStringLiteral("gestor"), segredo);
    entra(QStringLiteral("gestor"), novaSenha);
    c().EfetLogoffExecute();
    ASSERT_TRUE(uc().Logado());
    EXPECT_TRUE(mostrada(u8("Usuário ou Senha inválidos!")));
    // The error line names the login and the workstation.
    EXPECT_EQ(conn()
                  .scalar(QStringLiteral("SELECT group_concat(MSG) FROM UCTabLog WHERE NIVEL = 2"))
                  .toString(),
              u8("Erro de login do usuário: \"gestor\" estação: \"") + c().MaquinaID + "\"");
    EXPECT_EQ(conn()
                  .scalar(QStringLiteral("SELECT COUNT(*) FROM UCTabLog WHERE MSG LIKE ?"),
                          {u8("%segredo%")})
                  .toInt(),
              0);
    EXPECT_EQ(conn()
                  .scalar(QStringLiteral("SELECT COUNT(*) FROM UCTabUsers WHERE UCPassword LIKE ?"),
                          {QLatin1Char('%') + novaSenha + QLatin1Char('%')})
                  .toInt(),
              0);
    s.reset();  // the database and the settings are flushed and closed
    const QByteArray agulha = segredo.toUtf8();
    QStringList arquivos{qv::sys::Paths::settingsFile()};
    for (QDirIterator it(qvtest::dataDir(), QDir::Files | QDir::Hidden,
                         QDirIterator::Subdirectories);
         it.hasNext();)
        arquivos << it.next();
    for (const QString& arquivo : arquivos) {
        QFile f(arquivo);
        if (!f.open(QIODevice::ReadOnly)) continue;
        EXPECT_FALSE(f.readAll().contains(agulha)) << qPrintable(arquivo);
    }
}

TEST_F(UsersGate, TheDatabaseKeepsUserControlOnWhateverTheLocalSettingsSay) {
    primeiroInicioAdministrador();
    // Someone clears the local mode: the database still asks for the login.
    setting(QStringLiteral("IncPass"), QString());
    entra(QStringLiteral("gestor"), novaSenha);
    reinicia();
    mostra();
    EXPECT_EQ(loginsMostrados, 2);
    EXPECT_TRUE(uc().Logado());
    EXPECT_EQ(c().RegIniCtrl.readString(QStringLiteral("Config"), QStringLiteral("IncPass")),
              QStringLiteral("1"));

    // Switching it off from the program turns it off for the database too.
    qvtest::dialogs().answerChoice(2);
    qvtest::dialogs().answerMessage(mrOk);
    c().ConfigLogoffExecute();
    EXPECT_TRUE(c().ModoLogoff().isEmpty());
    reinicia();
    mostra();
    EXPECT_EQ(loginsMostrados, 2);
    EXPECT_FALSE(uc().Logado());
}

TEST_F(UsersGate, CancellingTheLoginAtStartEndsTheProgram) {
    setting(QStringLiteral("IncPass"), QStringLiteral("1"));
    mostra();
    EXPECT_EQ(loginsMostrados, 1);
    EXPECT_TRUE(c().LoginCancelado);
    EXPECT_EQ(terminado, 1);
    EXPECT_FALSE(DM().CtrlUserActive);
}

TEST_F(UsersGate, SwitchingUserControlOnAsksForTheAdministratorsEmailFirst) {
    mostra();
    // No to the question: nothing changes.
    qvtest::dialogs().answerChoice(0);
    qvtest::dialogs().answerMessage(mrNo);
    c().ConfigLogoffExecute();
    EXPECT_TRUE(c().ModoLogoff().isEmpty());

    // Yes, a blank address, then a real one.
    qvtest::dialogs().answerChoice(1);
    qvtest::dialogs().answerMessage(mrYes);
    qvtest::dialogs().answerInput(QStringLiteral("   "));
    qvtest::dialogs().answerInput(QStringLiteral("gerencia@hotel.example"));
    qvtest::dialogs().clearShown();
    c().ConfigLogoffExecute();
    EXPECT_TRUE(mostrada(u8("O email não foi digitado!")));
    EXPECT_TRUE(mostrada(u8(" for reaberto!")));
    EXPECT_EQ(c().ModoLogoff(), QStringLiteral("1"));
    EXPECT_EQ(qv::uc::UserControl::LeConfig(conn(), QStringLiteral("IncPass")),
              QStringLiteral("1"));

    // At the next start the address goes to the initial login and the setting is cleared.
    entra(QStringLiteral("gestor"), QStringLiteral("gestor"));
    senhaAtual = QStringLiteral("gestor");
    novaSenha = QStringLiteral("Outra#Senha1");
    reinicia();
    mostra();
    ASSERT_TRUE(uc().Logado());
    EXPECT_EQ(uc().UserEmail(), QStringLiteral("gerencia@hotel.example"));
    EXPECT_TRUE(c().ConfigText(QStringLiteral("Email")).isEmpty());
}

}  // namespace

// ------------------------------------------------------------------------------------------
// doors inside a window

namespace {

// A register button inside a window: what it opens, the right it asks and how it is pressed.
struct PortaInterna {
    const char* cadastro;
    const char* item;
    const char* janela;                 // the window it opens
    const char* escolha = nullptr;      // the choice asked first (its first option)
    const char* botao = nullptr;        // the lookup or combo whose "Cadastro" is pressed
    std::function<void()> aperta = {};  // else pressed so
};

void aperta(const PortaInterna& p) {
    if (p.aperta) return p.aperta();
    CompRecords& r = qv::part<CompRecords>();
    if (const qv::records::LookupSpec* s = r.LookupSpecOf(u8(p.botao))) return s->user1.onClick();
    const qv::records::LookupComboSpec* s = r.LookupComboSpecOf(u8(p.botao));
    ASSERT_TRUE(s && s->user1.onClick) << p.botao;
    s->user1.onClick();
}

// Every lookup's register button reachable from a stay's window, and the guest search's.
const std::vector<PortaInterna>& portas() {
    static const std::vector<PortaInterna> l = {
        {"hóspedes", "Hospede1", "EditRegHosp", "TypeCadPeople", nullptr,
         [] { qv::part<CompRegisters>().BuscHospUserButton1Click(); }},
        {"clientes", "Hospede1", "EditRegCli", "TypeCadPeople", "BuscCli"},
        {"clientes (combo)", "Hospede1", "EditRegCli", "TypeCadPeople", "LookupComboCli1"},
        {"pacotes de preços", "PacotesPrecos", "EditRegPacote", nullptr, "BuscPacote"},
        {"quartos", "Apartamento1", "EditApartReg", nullptr, "BuscApart"},
        {"quartos (combo)", "Apartamento1", "EditApartReg", nullptr, "LookupComboApart1"},
        {"categorias", "Categoria1", "EditCategReg", nullptr, "LookupComboCateg1"},
        {"produtos", "Manuteno1", "EditRegProd", "CadProdOPC", "BuscProd"},
        {"mercadorias", "Manuteno1", "EditMercReg", nullptr, "LookupComboProd3"},
        {"formas de pagamento", "N5FormadePagamento1", "EditFormPagtoReg", "CadFormPagtoOPC",
         "BuscFormPagto"},
        {"prazos de pagamento", "N5FormadePagamento1", "EditPrazoReg", nullptr, "BuscPrazo"},
        {"tipos de atividades", "cTiposdeAtividades1", "EditTipAtivReg", nullptr,
         "LookupComboTipAtiv1"},
        {"vendedores", "N5Vendedores1", "EditRegVended", nullptr, "LookupComboVendedPref1"},
        {"praças", "N2PraasdeClientes1", "EditPracaReg", nullptr, "LookupComboPraca1"},
        {"bancos", "N8Bancos1", "EditBancosReg", nullptr, "LookupComboBanco1"},
        {"grupos de produtos", "N1GruposdeProdutos1", "EditGrpProdReg", nullptr,
         "LookupComboGrpProd1"},
        {"fornecedores", "N3Fornecedores1", "EditRegFornec", nullptr, "LookupComboFornec1"},
        {"centros de custo", "dCentrosdeCusto1", "EditCtrCustReg", nullptr, "LookupComboCtrCust1"},
        {"situações tributárias", "N4SituaoTributria1", "EditSitTribReg", nullptr, "BuscSitTrib"},
        {"unidades de medida", "UnidadesMedida", "EditRegUnidMed", nullptr, "BuscUnidMed"},
    };
    return l;
}

class PortasInternas : public UsersGate {
protected:
    void SetUp() override {
        UsersGate::SetUp();
        primeiroInicioAdministrador();
        senhaGestor = novaSenha;
        // A free room 101 of a category with a package, a guest, a payment method.
        for (const char* sql :
             {"INSERT INTO CATEGORIA (CAT_CODCATEGORIA, CAT_CATEGORIA) VALUES ('000001', 'Luxo')",
              "INSERT INTO APARTAMENTO (APA_CODAPARTAMENTO, APA_APARTAMENTO, APA_CODCATEGORIA, "
              "APA_SITUACAO) VALUES ('000001', '101', '000001', 'LIVRE')",
              "INSERT INTO HOSPEDE (HOS_CODHOSPEDE, HOS_HOSPEDE, HOS_SALARIO) VALUES ('000001', "
              "'Carla', 0)",
              "INSERT INTO ACADFPGT (CODIGO, NOME) VALUES ('000001', 'Dinheiro')",
              "INSERT INTO PACOTES (PCT_CODCATEGORIA, PCT_NOME, PCT_VALORDIARIA1, PCT_ATEPESSOAS, "
              "PCT_VALORDIARIA2, PCT_HORADIARIA, PCT_VALOREXTRA, PCT_COBRVLREXTRA) VALUES "
              "('000001', 'Família', 100, 2, 140, '12:00:00', 20, 2)"})
            conn().exec(u8(sql));
        // Every window behind a door: who was logged in while it ran.
        qvtest::dialogs().onEveryExec([this](QDialog& d) {
            abertas << d.objectName() + QLatin1Char(':') + uc().UserLogin();
            return int(QDialog::Rejected);
        });
    }

    void modoCadaJanela() {
        setting(QStringLiteral("IncPass"), QStringLiteral("0"));
        c().GravaModoLogoff(QStringLiteral("0"));
    }
    void anaNaMesa() {
        entra(QStringLiteral("ana"), QStringLiteral("ana-2026"));
        c().EfetLogoffExecute();
        ASSERT_EQ(uc().UserLogin(), QStringLiteral("ana"));
    }

    // The manager's login at the gate of a check-in in room 101; `dentro` runs in its window.
    void checkInDoGestor(const std::function<void()>& dentro) {
        qvtest::dialogs().onExec(QStringLiteral("EditRegEntr"), [&](QDialog&) {
            EXPECT_EQ(uc().UserLogin(), QStringLiteral("gestor"));
            dentro();
            return int(QDialog::Rejected);
        });
        naOperacao([&] {
            entra(QStringLiteral("gestor"), senhaGestor);
            DM().FechaAbre(DM().QryTBRecep);
            ASSERT_TRUE(DM().MQryTBRecep.locate(u8("APA_CODAPARTAMENTO"), u8("000001")));
            c().EntradaExecute();
        });
        qvtest::dialogs().onExec(QStringLiteral("EditRegEntr"), {});
    }

    // Every table but the users' logons and log, row by row.
    QString tabelas() {
        QStringList out;
        qv::db::Statement t(conn(), u8("SELECT name FROM sqlite_master WHERE type = 'table' AND "
                                       "name NOT IN ('UCTabLog', 'UCTabUsersLogged') ORDER BY 1"));
        while (t.step()) {
            const QString nome = t.value(0).toString();
            qv::db::Statement st(conn(), u8("SELECT * FROM \"%1\" ORDER BY rowid").arg(nome));
            while (st.step()) {
                QStringList linha{nome};
                for (int i = 0; i < st.columnCount(); ++i) linha << st.value(i).toString();
                out << linha.join(QLatin1Char('|'));
            }
        }
        return out.join(QLatin1Char('\n'));
    }
    bool naJanela(const char* janela) const {
        for (const qv::dlg::Shown& m : qvtest::dialogs().shown())
            if (m.kind == QLatin1String("window") && m.objectName == QLatin1String(janela))
                return true;
        return false;
    }

    QString senhaGestor;
    QStringList abertas;
};

}  // namespace

// Every-window mode, a clerk without rights at her desk, the manager's login at the gate of a
// check-in: inside it no register button opens its window without a login for that window; the
// clerk's own login there is refused and writes nothing; another manager's login opens it under
// his name, and when it closes the check-in goes on with its user and its record; once the
// check-in ends the desk is the clerk's.
TEST_F(PortasInternas, InsideAManagersCheckInEachRegisterButtonAsksForALoginOfItsOwn) {
    criaRecepcionista({});
    // A second manager holding the registers' rights.
    qv::uc::Usuario rui;
    rui.nome = QStringLiteral("Rui Souza");
    rui.login = QStringLiteral("rui");
    const qint64 idRui = uc().GravaUsuario(rui);
    uc().DefineSenha(idRui, QStringLiteral("rui-2026"), false);
    for (const PortaInterna& p : portas()) uc().AddRight(idRui, u8(p.item), true);
    modoCadaJanela();
    anaNaMesa();

    int portasVistas = 0;
    checkInDoGestor([&] {
        qv::db::Dataset& entrada = DM().TBEntr;
        entrada.field(u8("ENT_QTDCRIANCAS")).setValue(1);
        for (const PortaInterna& p : portas()) {
            SCOPED_TRACE(p.cadastro);
            ++portasVistas;
            // The room register's category combo works on the rooms' table.
            qv::db::OpenScope quartos({&DM().TBApart}, qv::db::OpenScope::Mode::Restore);
            const QString antes = tabelas();
            const QString legenda = item(p.item)->text().remove(QLatin1Char('&'));

            // Without a login (cancelled) nothing opens, and the check-in is the manager's.
            int mostrados = loginsMostrados;
            qvtest::dialogs().clearShown();
            aperta(p);
            EXPECT_EQ(loginsMostrados, mostrados + 1);
            EXPECT_FALSE(naJanela(p.janela));
            EXPECT_EQ(uc().UserLogin(), QStringLiteral("gestor"));

            // The clerk's own login: refused with its line, nothing opened or written.
            const auto negadas = [&] {
                return conn()
                    .scalar(u8("SELECT COUNT(*) FROM UCTabLog WHERE MSG = ?"),
                            {u8("Acesso negado ao ítem \"") + legenda +
                             u8("\" o usuário: ana nome: Ana Lima")})
                    .toInt();
            };
            const int negadasAntes = negadas();
            mostrados = loginsMostrados;
            qvtest::dialogs().clearShown();
            entra(QStringLiteral("ana"), QStringLiteral("ana-2026"));
            aperta(p);
            EXPECT_EQ(loginsMostrados, mostrados + 1);
            EXPECT_TRUE(mostrada(u8("Usuário não autorizado, acesso negado!")));
            EXPECT_FALSE(naJanela(p.janela));
            EXPECT_EQ(negadas(), negadasAntes + 1);
            EXPECT_EQ(tabelas(), antes);
            EXPECT_EQ(uc().UserLogin(), QStringLiteral("gestor"));

            // The other manager's login opens it under his name; closed, the check-in goes on.
            abertas.clear();
            qvtest::dialogs().clearShown();
            entra(QStringLiteral("rui"), QStringLiteral("rui-2026"));
            if (p.escolha) qvtest::dialogs().answerChoice(u8(p.escolha), 0);
            aperta(p);
            EXPECT_TRUE(abertas.contains(u8(p.janela) + QStringLiteral(":rui")))
                << qPrintable(abertas.join(QLatin1Char(' ')));
            EXPECT_FALSE(mostrada(u8("Usuário não autorizado, acesso negado!")));
            EXPECT_TRUE(conn()
                            .scalar(u8("SELECT COUNT(*) FROM UCTabLog WHERE MSG LIKE ? AND "
                                       "MSG LIKE '%o usuário: rui nome: Rui Souza'"),
                                    {u8("Acessou o ítem %")})
                            .toBool());
            EXPECT_EQ(uc().UserLogin(), QStringLiteral("gestor"));
            EXPECT_EQ(entrada.state(), qv::db::DataSetState::Insert);
            EXPECT_EQ(entrada.field(u8("ENT_CODAPARTAMENTO")).asString(), u8("000001"));
            EXPECT_EQ(entrada.field(u8("ENT_QTDCRIANCAS")).asInteger(), 1);
            qvtest::dialogs().dropAnswers();
        }
    });
    EXPECT_EQ(portasVistas, int(portas().size()));
    EXPECT_EQ(uc().UserLogin(), QStringLiteral("ana"));
    EXPECT_FALSE(w->Direito(QStringLiteral("Hospede1")));
}

// A clerk who holds the guests' right opens the guest register from inside a manager's check-in
// without a new login; a right she lacks still asks for one.
TEST_F(PortasInternas, TheClerksOwnRightOpensItsRegisterInsideAManagersCheckInWithoutALogin) {
    criaRecepcionista({QStringLiteral("Cadastros"), QStringLiteral("Hospede1")});
    modoCadaJanela();
    anaNaMesa();
    checkInDoGestor([&] {
        const int mostrados = loginsMostrados;
        qvtest::dialogs().answerChoice(u8("TypeCadPeople"), 0);
        qv::part<CompRegisters>().BuscHospUserButton1Click();
        EXPECT_EQ(loginsMostrados, mostrados);
        EXPECT_EQ(abertas, QStringList{u8("EditRegHosp:ana")});
        // The packages' right is not hers: a login is asked (cancelled here), nothing opens.
        abertas.clear();
        qv::part<CompRecords>().LookupSpecOf(u8("BuscPacote"))->user1.onClick();
        EXPECT_EQ(loginsMostrados, mostrados + 1);
        EXPECT_TRUE(abertas.isEmpty());
        EXPECT_EQ(uc().UserLogin(), QStringLiteral("gestor"));
    });
    EXPECT_EQ(uc().UserLogin(), QStringLiteral("ana"));
}

// The clerk's own right opens the guest register inside a manager's check-in: what she saves and
// deletes there is logged under her name, never the manager's; the check-in is his again after.
TEST_F(PortasInternas, WhatTheClerkDoesByHerOwnRightInsideAManagersCheckInIsLoggedAsHers) {
    criaRecepcionista({QStringLiteral("Cadastros"), QStringLiteral("Hospede1")});
    for (const char* sql : {"INSERT INTO HOSPEDE (HOS_CODHOSPEDE, HOS_HOSPEDE, HOS_SALARIO) "
                            "VALUES ('000002', 'Bruno', 0)",
                            "INSERT INTO HOSPEDE (HOS_CODHOSPEDE, HOS_HOSPEDE, HOS_SALARIO) "
                            "VALUES ('000003', 'Davi', 0)"})
        conn().exec(u8(sql));
    modoCadaJanela();
    anaNaMesa();
    const qint64 primeira =
        conn().scalar(u8("SELECT COALESCE(MAX(rowid), 0) FROM UCTabLog")).toLongLong();

    QStringList quem;
    checkInDoGestor([&] {
        const int mostrados = loginsMostrados;
        qvtest::dialogs().answerChoice(u8("TypeCadPeople"), 0);
        qvtest::dialogs().onExec(QStringLiteral("EditRegHosp"), [&](QDialog&) {
            quem << uc().UserLogin();
            qv::db::Dataset& h = DM().TBHosp;
            EXPECT_TRUE(h.locate(u8("HOS_CODHOSPEDE"), u8("000002")));
            h.edit();
            h.field(u8("HOS_HOSPEDE")).setValue(u8("Bruno Reis"));
            h.post();
            EXPECT_TRUE(h.locate(u8("HOS_CODHOSPEDE"), u8("000003")));
            h.remove();
            return int(QDialog::Accepted);
        });
        qv::part<CompRegisters>().BuscHospUserButton1Click();
        qvtest::dialogs().onExec(QStringLiteral("EditRegHosp"), {});
        EXPECT_EQ(loginsMostrados, mostrados);
        quem << uc().UserLogin();
    });
    EXPECT_EQ(quem, (QStringList{u8("ana"), u8("gestor")}));
    EXPECT_EQ(conn()
                  .scalar(u8("SELECT HOS_HOSPEDE FROM HOSPEDE WHERE HOS_CODHOSPEDE = '000002'"))
                  .toString(),
              u8("Bruno Reis"));
    EXPECT_EQ(
        conn().scalar(u8("SELECT COUNT(*) FROM HOSPEDE WHERE HOS_CODHOSPEDE = '000003'")).toInt(),
        0);

    // The register's lines since the clerk came to the desk: every save and delete line hers.
    QStringList linhas;
    qv::db::Statement st(conn(), u8("SELECT MSG FROM UCTabLog WHERE rowid > ? AND NIVEL = 1 "
                                    "ORDER BY rowid"));
    st.bind(1, primeira);
    while (st.step()) linhas << st.value(0).toString();
    const QString ana = u8(" pelo usuário: ana nome: Ana Lima");
    ASSERT_GE(linhas.size(), 2) << qPrintable(linhas.join(QLatin1Char('\n')));
    for (const QString& l : linhas) EXPECT_TRUE(l.endsWith(ana)) << qPrintable(l);
    EXPECT_TRUE(linhas.first().startsWith(u8("Gravações foram efetuadas")))
        << qPrintable(linhas.first());
    EXPECT_TRUE(linhas.contains(u8("Foi excluído o cadastro do(a) hóspede: Davi, referente ao "
                                   "código de registro: 000003") +
                                ana))
        << qPrintable(linhas.join(QLatin1Char('\n')));
    EXPECT_EQ(uc().UserLogin(), QStringLiteral("ana"));
}

// In the start-only mode the doors inside a window check the logged-in user's own rights and ask
// for no login.
TEST_F(PortasInternas, InTheStartOnlyModeTheDoorsCheckTheLoggedInUser) {
    criaRecepcionista({QStringLiteral("Cadastros"), QStringLiteral("Hospede1")});
    anaNaMesa();
    const int mostrados = loginsMostrados;
    qvtest::dialogs().answerChoice(u8("TypeCadPeople"), 0);
    qv::part<CompRegisters>().BuscHospUserButton1Click();
    EXPECT_EQ(abertas, QStringList{u8("EditRegHosp:ana")});
    abertas.clear();
    qvtest::dialogs().clearShown();
    const int linhas = linhasLog();
    qv::part<CompRecords>().LookupSpecOf(u8("BuscPacote"))->user1.onClick();
    EXPECT_TRUE(abertas.isEmpty());
    EXPECT_TRUE(mostrada(u8("Usuário não autorizado, acesso negado!")));
    EXPECT_EQ(linhasLog(), linhas + 1);
    EXPECT_TRUE(ultimaLinha().startsWith(u8("Acesso negado ao ítem \"Pacotes")))
        << qPrintable(ultimaLinha());
    EXPECT_EQ(loginsMostrados, mostrados);
    EXPECT_EQ(uc().UserLogin(), QStringLiteral("ana"));
}

// A window's own buttons pass the same door: the lines behind the totals of a stay's check-in
// window (consumption, calls, surcharges and discounts, pending items, advances) ask the clerk's
// desk for a login of their own inside a manager's check-in, refuse hers, and open on another
// manager's, the check-in's user back when they close.
TEST_F(PortasInternas, TheLinesBehindAStaysTotalsPassTheDoorOfTheirOwnRight) {
    criaRecepcionista({});
    dmtest::insertRow(conn(), u8("ENTRAHOSPEDE"),
                      {{u8("ENT_CODENTRADA"), u8("000001")},
                       {u8("ENT_CODAPARTAMENTO"), u8("000001")},
                       {u8("ENT_CODHOSPEDE"), u8("000001")},
                       {u8("ENT_DATAENTRADA"), u8("2026-04-05")},
                       {u8("ENT_HORAENTRADA"), u8("15:00:00")},
                       {u8("ENT_CODFPAGTO"), u8("000001")},
                       {u8("ENT_TOTALBAR"), 0},
                       {u8("ENT_TOTALLIGACAO"), 0},
                       {u8("ENT_DESCACRESCGERAL"), 0},
                       {u8("ENT_PAGPEND"), 0},
                       {u8("ENT_PAGADIANT"), 0}});
    conn().exec(u8("UPDATE APARTAMENTO SET APA_SITUACAO = 'OCUPADO', APA_CODENTRADA = '000001'"));
    const struct {
        int total;
        const char* item;
        const char* lista;
    } linhas[] = {{77, "MConsumo", "BuscBar"},
                  {76, "MLigacoes", "BuscLig"},
                  {73, "MDescAcres", "BuscAcreDesc"},
                  {130, "MPendencias", "BuscPagPend"},
                  {131, "MAdiantamentos", "BuscPagPend"}};
    qv::uc::Usuario rui;
    rui.nome = QStringLiteral("Rui Souza");
    rui.login = QStringLiteral("rui");
    const qint64 idRui = uc().GravaUsuario(rui);
    uc().DefineSenha(idRui, QStringLiteral("rui-2026"), false);
    for (const auto& l : linhas) uc().AddRight(idRui, u8(l.item), true);
    modoCadaJanela();
    anaNaMesa();

    checkInDoGestor([&] {
        for (const auto& l : linhas) {
            SCOPED_TRACE(l.item);
            const QString antes = tabelas();
            abertas.clear();
            qvtest::dialogs().clearShown();
            entra(QStringLiteral("ana"), QStringLiteral("ana-2026"));
            qv::part<CompFrontDesk>().EditValorButtonClick(l.total);
            EXPECT_TRUE(mostrada(u8("Usuário não autorizado, acesso negado!")));
            EXPECT_TRUE(abertas.isEmpty()) << qPrintable(abertas.join(QLatin1Char(' ')));
            EXPECT_EQ(tabelas(), antes);
            EXPECT_EQ(uc().UserLogin(), QStringLiteral("gestor"));

            const auto acessosDoRui = [this] {
                return conn()
                    .scalar(u8("SELECT COUNT(*) FROM UCTabLog WHERE MSG LIKE 'Acessou o botão %' "
                               "AND MSG LIKE '%o usuário: rui nome: Rui Souza'"))
                    .toInt();
            };
            const int acessos = acessosDoRui();
            entra(QStringLiteral("rui"), QStringLiteral("rui-2026"));
            qv::part<CompFrontDesk>().EditValorButtonClick(l.total);
            EXPECT_TRUE(abertas.contains(u8(l.lista) + QStringLiteral(":rui")))
                << qPrintable(abertas.join(QLatin1Char(' ')));
            EXPECT_EQ(acessosDoRui(), acessos + 1);
            EXPECT_EQ(uc().UserLogin(), QStringLiteral("gestor"));
            EXPECT_EQ(DM().TBEntr.field(u8("ENT_CODENTRADA")).asString(), u8("000001"));
        }
    });
    EXPECT_EQ(uc().UserLogin(), QStringLiteral("ana"));
}

// A log line names the captions it quotes as the clerk reads them: each accelerator's "&" goes,
// a doubled one ("&&", a plain "&" of a caption) and everything outside the quotes stay.
TEST(LogText, TheQuotedCaptionsLoseTheirAccelerators) {
    const struct {
        const char* written;
        const char* logged;
    } cases[] = {
        {"Acessou o botão \"Co&brança Bancária\" no controle de pagamentos o usuário: ",
         "Acessou o botão \"Cobrança Bancária\" no controle de pagamentos o usuário: "},
        {"Acessou o ítem \"&Reservas\" no menu \"&Movimentação\" o usuário: ",
         "Acessou o ítem \"Reservas\" no menu \"Movimentação\" o usuário: "},
        {"Acessou o botão \"P&&D\" o usuário: ", "Acessou o botão \"P&&D\" o usuário: "},
        {"Excluiu o cliente P&G código 000001", "Excluiu o cliente P&G código 000001"},
        {"Alterou \"A&b\" e \"sem fim", "Alterou \"Ab\" e \"sem fim"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CompShell::LogText(QString::fromUtf8(c.written)), QString::fromUtf8(c.logged))
            << c.written;
}
