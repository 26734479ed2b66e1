/*
 * Exercises the user-control component end to end against a test database: password hashing in
 * senha, table creation and config rows, the login flow driven by scripted dialogs, user and
 * rights storage, the log table, password change, and finally a check that a typed password leaves
 * no trace in any table or file. Most tests use the UcTest fixture, which supplies db, uc and
 * helpers that queue dialog answers, create users and profiles and count rows; UcSemBanco builds
 * its own UserControl whose connection is null. Dialog answers are queued before the call that
 * shows the dialog. The fixed clock is set before any row whose date is checked.
 */
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTimer>
#include <stdexcept>

#include "platform/system/Clock.h"
#include "shell/users/UcFixture.h"

using namespace uctest;
using qv::uc::UserControl;
namespace senha = qv::uc::senha;

namespace {

// A window whose menu the component grants: records every call.
class AlvoFake : public qv::uc::UCAlvo {
public:
    // ItensMenu returns this list, so each test fills it before assigning the fake as uc->Alvo.
    QList<qv::uc::ItemMenu> itens;
    // Keeps every AplicaDireito call in order as (item, granted), duplicates included, so a test
    // can compare the whole sequence the component applied.
    QList<QPair<QString, bool>> chamadas;
    QList<qv::uc::ItemMenu> ItensMenu() const override { return itens; }
    void AplicaDireito(const QString& item, bool temDireito) override {
        chamadas << qMakePair(item, temDireito);
    }
};

// Reduces column metadata to names in the order db->columns returns them, so a QStringList
// comparison also checks column order.
QStringList nomes(const QVector<qv::db::ColumnInfo>& cols) {
    QStringList out;
    for (const auto& c : cols) out << c.name;
    return out;
}

}  // namespace

// ---------------------------------------------------------------- password hashes

TEST(Senha, HashRoundTripIsSaltedAndHidesThePassword) {
    // Contains a non-ASCII letter and mixed case; the negative checks below change only one
    // letter's case or drop one character.
    const QString pw = QStringLiteral("Pêssego#2024");
    // The stored text has '$'-separated fields: algorithm, iteration count, salt and hash; the
    // prefix check below shows the count written in the second field.
    const QString h1 = senha::Hash(pw, kIteracoesTeste);
    const QString h2 = senha::Hash(pw, kIteracoesTeste);
    EXPECT_TRUE(h1.startsWith(QStringLiteral("pbkdf2-sha256$1000$"))) << h1.toStdString();
    EXPECT_TRUE(senha::EhHash(h1));
    EXPECT_TRUE(senha::Confere(pw, h1));
    EXPECT_TRUE(senha::Confere(pw, h2));
    EXPECT_NE(h1, h2);  // a fresh salt each time
    // Only the case of the first letter differs, so the comparison is case-sensitive.
    EXPECT_FALSE(senha::Confere(QStringLiteral("pêssego#2024"), h1));
    EXPECT_FALSE(senha::Confere(QStringLiteral("Pêssego#202"), h1));
    EXPECT_FALSE(senha::Confere(QString(), h1));
    // Neither the whole password nor a fragment of it may appear in the stored text.
    EXPECT_FALSE(h1.contains(pw));
    EXPECT_FALSE(h1.contains(QStringLiteral("ssego")));
    // The default count is the one written.
    EXPECT_TRUE(
        senha::Hash(pw).startsWith(QStringLiteral("pbkdf2-sha256$%1$").arg(senha::kIteracoes)));
}

TEST(Senha, IterationCountIsReadFromTheStoredText) {
    const QString pw = QStringLiteral("abc123");
    // A non-default count of 1500 shows the count is carried per hash.
    const QString h = senha::Hash(pw, 1500);
    EXPECT_TRUE(senha::Confere(pw, h));
    QString outra = h;
    // Changing only the count to 1501 keeps the text well formed, so EhHash still accepts it, but
    // Confere must derive with the count it reads from the text and so must reject it.
    outra.replace(QStringLiteral("$1500$"), QStringLiteral("$1501$"));
    EXPECT_TRUE(senha::EhHash(outra));
    EXPECT_FALSE(senha::Confere(pw, outra));
}

TEST(Senha, WhatIsNotAHashNeverMatches) {
    const QString pw = QStringLiteral("abc123");
    // Splitting a valid hash on '$' gives four parts, index 2 the salt and index 3 the hash; the
    // malformed cases below reuse them so each differs from a valid hash in one field.
    const QStringList partes = senha::Hash(pw, 1000).split(QLatin1Char('$'));
    const QString sal = partes[2], hash = partes[3];
    // Cases: empty, plain text, wrong algorithm, count zero, negative, too large or non-numeric,
    // empty salt, empty hash, truncated hash, non-base64 hash, and a fifth field.
    const QStringList casos = {
        QString(),
        pw,  // a password kept in the clear
        QStringLiteral("pbkdf2-sha1$1000$%1$%2").arg(sal, hash),
        QStringLiteral("pbkdf2-sha256$0$%1$%2").arg(sal, hash),
        QStringLiteral("pbkdf2-sha256$-5$%1$%2").arg(sal, hash),
        QStringLiteral("pbkdf2-sha256$999999999$%1$%2").arg(sal, hash),
        QStringLiteral("pbkdf2-sha256$mil$%1$%2").arg(sal, hash),
        QStringLiteral("pbkdf2-sha256$1000$$%1").arg(hash),
        QStringLiteral("pbkdf2-sha256$1000$%1$").arg(sal),
        QStringLiteral("pbkdf2-sha256$1000$%1$%2").arg(sal, hash.left(20)),
        QStringLiteral("pbkdf2-sha256$1000$%1$%2").arg(sal, QStringLiteral("!!not*base64!!")),
        QStringLiteral("pbkdf2-sha256$1000$%1$%2$x").arg(sal, hash),
    };
    // Each case must be refused both by the format check and by Confere; streaming c names the
    // failing case.
    for (const QString& c : casos) {
        EXPECT_FALSE(senha::EhHash(c)) << c.toStdString();
        EXPECT_FALSE(senha::Confere(pw, c)) << c.toStdString();
    }
}

// ---------------------------------------------------------------- tables

TEST_F(UcTest, TablesAreCreatedOnceWithTheirColumnsAndKeepWhatExists) {
    // A preexisting UCTabUsersLogged with one row shows CriaTabelas keeps an existing table and
    // its data rather than recreating it.
    db->execScript(
        QStringLiteral("CREATE TABLE UCTabUsersLogged (UCIdLogon CHAR(38), UCIdUser INTEGER, "
                       "UCApplicationId VARCHAR(50), "
                       "UCMachineName VARCHAR(50), UCData VARCHAR(14));"
                       "INSERT INTO UCTabUsersLogged (UCIdLogon, UCIdUser) VALUES ('{x}', 7)"));
    // Before creation UCFindTable reports no users table.
    EXPECT_FALSE(uc->UCFindTable(QStringLiteral("UCTabUsers")));
    uc->CriaTabelas();
    // A second call must neither fail nor duplicate anything, so creation is idempotent.
    uc->CriaTabelas();
    for (const QString& t : UserControl::Tabelas())
        EXPECT_TRUE(uc->UCFindTable(t)) << t.toStdString();
    // The row for user 7 inserted before creation survives both calls.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM UCTabUsersLogged WHERE UCIdUser = 7")), 1);

    // Exact names and order of the users table's fourteen columns.
    EXPECT_EQ(nomes(db->columns(QStringLiteral("UCTabUsers"))),
              QStringList({"UCIdUser", "UCUserName", "UCLogin", "UCPassword", "UCEmail",
                           "UCPrivileged", "UCTypeRec", "UCProfile", "UCKey", "UCPassExpired",
                           "UCUserExpired", "UCUserDaysSun", "UCInative", "UCImage"}));
    // UCTabRights and UCTabRightsEX must have the same five columns.
    const QStringList direitos = {"UCIdUser", "UCModule", "UCCompName", "UCFormName", "UCKey"};
    EXPECT_EQ(nomes(db->columns(QStringLiteral("UCTabRights"))), direitos);
    EXPECT_EQ(nomes(db->columns(QStringLiteral("UCTabRightsEX"))), direitos);
    EXPECT_EQ(nomes(db->columns(QStringLiteral("UCTabLog"))),
              QStringList({"APPLICATIONID", "IDUSER", "MSG", "DATA", "NIVEL"}));
    EXPECT_EQ(nomes(db->columns(QStringLiteral("UCTabMSGs"))),
              QStringList({"IdMsg", "UsrFrom", "UsrTo", "Subject", "Msg", "DtSend", "DtReceive"}));
    // Any index on UCTabLog whose column list is exactly IDUSER then DATA satisfies the check; the
    // order inside the list matters.
    bool indice = false;
    for (const auto& i : db->indexes(QStringLiteral("UCTabLog")))
        indice = indice || i.columns == QStringList({"IDUSER", "DATA"});
    EXPECT_TRUE(indice);
    // The login id is unique.
    db->exec(QStringLiteral("INSERT INTO UCTabUsers (UCIdUser) VALUES (5)"));
    // The duplicate UCIdUser must fail as a DbError from the db layer, not be silently ignored.
    EXPECT_THROW(db->exec(QStringLiteral("INSERT INTO UCTabUsers (UCIdUser) VALUES (5)")),
                 qv::db::DbError);
}

// LeConfig and GravaConfig are static and take the database explicitly, so they work without a
// logged-in user.
TEST_F(UcTest, ConfigValuesAreWrittenReadAndRemoved) {
    // A key that was never written reads as an empty string.
    EXPECT_EQ(UserControl::LeConfig(*db, QStringLiteral("Modo")), QString());
    UserControl::GravaConfig(*db, QStringLiteral("Modo"), QStringLiteral("1"));
    UserControl::GravaConfig(*db, QStringLiteral("Modo"), QStringLiteral("0"));
    // The second write replaces the first value rather than adding a row.
    EXPECT_EQ(UserControl::LeConfig(*db, QStringLiteral("Modo")), QStringLiteral("0"));
    UserControl::GravaConfig(*db, QStringLiteral("Modo"), QString());
    // Writing an empty value deletes the key, leaving the config table empty.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM UCTabConfig")), 0);
}

// Conexao is a callable that yields the connection; returning nullptr makes every database
// operation meet a missing database.
TEST(UcSemBanco, WithoutADatabaseNothingIsWrittenAndTheLoginSaysWhy) {
    UserControl uc;
    uc.Conexao = [] { return nullptr; };
    // With no database Log writes nothing and does not throw; Usuarios is empty and CheckMessages
    // returns 0.
    uc.Log(QStringLiteral("x"), 0);
    EXPECT_TRUE(uc.Usuarios().isEmpty());
    EXPECT_EQ(uc.CheckMessages(), 0);
    qvtest::dialogs().answerMessage(QStringLiteral("UCAviso"), qv::dlg::Ok);
    // Execute shows one warning saying no database is open and returns false without showing the
    // login dialog.
    EXPECT_FALSE(uc.Execute());
    EXPECT_EQ(qvtest::dialogs().messagesShown(),
              QStringList{QStringLiteral("Não há banco de dados aberto!")});
    qv::uc::Usuario ana;
    ana.nome = ana.login = QStringLiteral("ana");
    // Saving a user without a database throws runtime_error instead of returning quietly.
    EXPECT_THROW(uc.GravaUsuario(ana), std::runtime_error);
}

// ---------------------------------------------------------------- login

TEST_F(UcTest, FirstLoginCreatesTheInitialLoginAndMakesItChangeItsPassword) {
    // Fixed clock so the date stamped on the password change can be compared below.
    qv::sys::Clock::setFixed(QDateTime(QDate(2024, 3, 5), QTime(8, 30, 0)));
    // With no users, typing the initial admin login in upper case creates that login, so the login
    // comparison ignores case.
    respondeLogin({{kAdmin.toUpper(), kAdminSenha}});
    int vez = 0;
    // Four attempts: mismatch, same as the old password, whitespace only (treated as empty), then
    // a valid pair; each of the first three shows one warning and reopens the dialog.
    const QList<QPair<QString, QString>> trocas = {
        {QStringLiteral("nova#1"), QStringLiteral("nova#2")},  // mismatch
        {kAdminSenha, kAdminSenha},                            // the old one
        {QStringLiteral("   "), QStringLiteral("   ")},        // empty
        {QStringLiteral("nova#1"), QStringLiteral("nova#1")}};
    bool semSenhaAtual = false;
    // The forced change dialog has no current-password field; findChild returning null records
    // that.
    dialogs().onExec(QStringLiteral("UCTrocaSenhaDialog"), [&](QDialog& d) {
        semSenhaAtual = d.findChild<QLineEdit*>(QStringLiteral("EditSenhaAtual")) == nullptr;
        escreve(d, "EditNovaSenha", trocas[vez].first);
        escreve(d, "EditConfirma", trocas[vez].second);
        ++vez;
        return int(QDialog::Accepted);
    });
    // One warning answer per rejected attempt.
    for (int i = 0; i < 3; ++i) dialogs().answerMessage(QStringLiteral("UCAviso"), qv::dlg::Ok);

    ASSERT_TRUE(uc->Execute());
    EXPECT_TRUE(semSenhaAtual);
    // vez is 4, so the dialog ran exactly until the first valid pair.
    EXPECT_EQ(vez, 4);
    EXPECT_EQ(dialogs().messagesShown(),
              QStringList({"A confirmação não confere com a nova senha!",
                           "A nova senha deve ser diferente da atual!", "Informe a nova senha!"}));
    // The created login gets id 1, is privileged, and IdLoginInicial records it.
    EXPECT_EQ(uc->UserID(), 1);
    EXPECT_EQ(uc->UserLogin(), kAdmin);
    EXPECT_TRUE(uc->UserPrivileged());
    EXPECT_EQ(uc->UserEmail(), QStringLiteral("admin@hotel.test"));
    EXPECT_EQ(uc->IdLoginInicial(), 1);

    // The stored row: type U, privileged, the hash of the new password, the change date in
    // day/month/year from the fixed clock, active, and only one row.
    qv::db::Statement st(
        *db, QStringLiteral("SELECT UCTypeRec, UCPrivileged, UCPassword, UCPassExpired, UCInative "
                            "FROM UCTabUsers"));
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.value(0).toString(), QStringLiteral("U"));
    EXPECT_EQ(st.value(1).toInt(), 1);
    EXPECT_TRUE(senha::Confere(QStringLiteral("nova#1"), st.value(2).toString()));
    EXPECT_EQ(st.value(3).toString(), QStringLiteral("05/03/2024"));
    EXPECT_EQ(st.value(4).toInt(), 0);
    EXPECT_FALSE(st.step());

    // The next login uses the new password and asks for no change.
    uc->Logoff();
    // Fails the test if the change dialog reopens, since the password was already changed.
    dialogs().onExec(QStringLiteral("UCTrocaSenhaDialog"), [](QDialog&) -> int {
        ADD_FAILURE() << "password change asked again";
        return QDialog::Rejected;
    });
    dialogs().answerMessage(QStringLiteral("UCAviso"), qv::dlg::Ok);
    // The first attempt uses the old password and fails with one warning; the second uses the new
    // one.
    respondeLogin({{kAdmin, kAdminSenha}, {kAdmin, QStringLiteral("nova#1")}});
    EXPECT_TRUE(uc->Execute());
    // Logging in with users present does not create the initial login again.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM UCTabUsers")), 1);
}

TEST_F(UcTest, CancellingTheForcedChangeCancelsTheLogin) {
    dialogs().answerExec(QStringLiteral("UCTrocaSenhaDialog"), QDialog::Rejected);
    // Rejecting the forced change fails the whole login.
    EXPECT_FALSE(entra(kAdmin, kAdminSenha));
    EXPECT_FALSE(uc->Logado());
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM UCTabUsersLogged")), 0);
    // UCPassExpired stays empty, so the change will be demanded again at the next login.
    EXPECT_EQ(count(QStringLiteral(
                  "SELECT count(*) FROM UCTabUsers WHERE COALESCE(UCPassExpired, '') = ''")),
              1);
}

TEST_F(UcTest, WrongLoginOrPasswordIsReportedAndTheDialogComesBack) {
    // novoUsuario returns the new user's id.
    const qint64 ana =
        novoUsuario(QStringLiteral("Ana Souza"), QStringLiteral("ana"), QStringLiteral("Certa#1"));
    QStringList erros, eventos;
    uc->OnLogin = [&] { eventos << QStringLiteral("login"); };
    uc->OnLoginError = [&](const QString& l) { erros << l; };
    uc->OnLoginSucess = [&](qint64 id, bool priv, const QString& email, const QString& nome,
                            const QString& login) {
        eventos
            << QStringLiteral("%1 %2 %3 %4 %5").arg(id).arg(priv ? 1 : 0).arg(email, nome, login);
    };
    // Wrong password case (passwords are case-sensitive), unknown login, both empty, then the
    // right password with the login in upper case; the first three fail.
    respondeLogin({{QStringLiteral("ana"), QStringLiteral("certa#1")},
                   {QStringLiteral("ninguem"), QStringLiteral("Certa#1")},
                   {QString(), QString()},
                   {QStringLiteral("ANA"), QStringLiteral("Certa#1")}});
    for (int i = 0; i < 3; ++i) dialogs().answerMessage(QStringLiteral("UCAviso"), qv::dlg::Ok);

    ASSERT_TRUE(uc->Execute());
    EXPECT_EQ(dialogs().messagesShown(),
              QStringList(3, QStringLiteral("Usuário ou Senha inválidos!")));
    // OnLoginError gets the login as typed, including an empty one.
    EXPECT_EQ(erros, QStringList({"ana", "ninguem", ""}));
    // OnLogin fires once, then OnLoginSucess with id, privileged 0, empty email, name and the
    // stored lower-case login even though upper case was typed.
    EXPECT_EQ(eventos, QStringList({"login", QStringLiteral("%1 0  Ana Souza ana").arg(ana)}));
    EXPECT_EQ(uc->UserID(), ana);
    // The login dialog was shown once per attempt, four times in all.
    EXPECT_EQ(dialogs().shownOfKind(QStringLiteral("window")).size(), 4u);
    // No initial login is made while users exist.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM UCTabUsers")), 1);
}

TEST_F(UcTest, CancelLeavesNoUserAndAnInactiveUserIsRefused) {
    novoUsuario(QStringLiteral("Ana"), QStringLiteral("ana"), QStringLiteral("a1"));
    qv::uc::Usuario bia = *uc->BuscaUsuario(
        novoUsuario(QStringLiteral("Bia"), QStringLiteral("bia"), QStringLiteral("b1")));
    // Marked inactive by saving a modified copy fetched with BuscaUsuario.
    bia.inativo = true;
    uc->GravaUsuario(bia);
    QList<qint64> saidas;
    uc->OnLogoff = [&](qint64 id) { saidas << id; };

    // ana logs in first so that ending her session can be seen when the next login fails.
    ASSERT_TRUE(entra(QStringLiteral("ana"), QStringLiteral("a1")));
    const qint64 ana = uc->UserID();
    respondeLogin({{QStringLiteral("bia"), QStringLiteral("b1")}});  // then Cancel
    dialogs().answerMessage(QStringLiteral("UCAviso"), qv::dlg::Ok);
    // The new Execute ends ana's session, firing OnLogoff once with her id; bia is refused as
    // inactive, and the cancel leaves nobody logged in, UserID 0 and no logon rows.
    EXPECT_FALSE(uc->Execute());
    EXPECT_EQ(dialogs().messagesShown(),
              QStringList{QStringLiteral(
                  "Este usuário está inativo! Procure o administrador do sistema.")});
    EXPECT_FALSE(uc->Logado());
    EXPECT_EQ(uc->UserID(), 0);
    EXPECT_EQ(saidas, QList<qint64>{ana});
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM UCTabUsersLogged")), 0);
}

TEST_F(UcTest, TheLogonRowLivesFromLoginToLogoffAndDestruction) {
    // Fixed clock so UCData can be compared.
    qv::sys::Clock::setFixed(QDateTime(QDate(2024, 7, 1), QTime(22, 5, 9)));
    const qint64 ana =
        novoUsuario(QStringLiteral("Ana"), QStringLiteral("ana"), QStringLiteral("a1"));
    QStringList ordem;
    AlvoFake alvo;
    // One menu item so applying rights at login has something to act on.
    alvo.itens = {
        {QStringLiteral("Hospede1"), QStringLiteral("Hóspede"), {}, QStringLiteral("MainMenu")}};
    uc->Alvo = &alvo;
    uc->OnApplyRightsMenuIt = [&] { ordem << QStringLiteral("direitos"); };
    // Counts logon rows when the success event runs, showing the row is written before it.
    uc->OnLoginSucess = [&](qint64, bool, const QString&, const QString&, const QString&) {
        ordem << QStringLiteral("sucesso %1")
                     .arg(count(QStringLiteral("SELECT count(*) FROM UCTabUsersLogged")));
    };
    uc->OnLogoff = [&](qint64 id) {
        ordem << QStringLiteral("logoff %1 %2").arg(id).arg(uc->UserID());
    };
    ASSERT_TRUE(entra(QStringLiteral("ana"), QStringLiteral("a1")));
    // Rights are applied first, then success is reported with the logon row already present.
    EXPECT_EQ(ordem, QStringList({"direitos", "sucesso 1"}));

    qv::db::Statement st(
        *db, QStringLiteral("SELECT UCIdLogon, UCIdUser, UCApplicationId, UCMachineName, UCData "
                            "FROM UCTabUsersLogged"));
    ASSERT_TRUE(st.step());
    // The logon id is 38 characters wrapped in braces, filling the CHAR(38) column.
    const QString idLogon = st.value(0).toString();
    EXPECT_EQ(idLogon.size(), 38);
    EXPECT_TRUE(idLogon.startsWith(QLatin1Char('{')) && idLogon.endsWith(QLatin1Char('}')));
    EXPECT_EQ(st.value(1).toLongLong(), ana);
    EXPECT_EQ(st.value(2).toString(), QStringLiteral("Quarvel"));
    EXPECT_EQ(st.value(3).toString(), QStringLiteral("RECEPCAO1"));
    // UCData is the fixed clock as year, month, day, hour, minute and second with no separators,
    // fourteen characters for VARCHAR(14).
    EXPECT_EQ(st.value(4).toString(), QStringLiteral("20240701220509"));

    // Another workstation's row is not touched.
    db->exec(
        QStringLiteral("INSERT INTO UCTabUsersLogged (UCIdLogon, UCIdUser) VALUES ('{outra}', 9)"));
    uc->Logoff();
    // The second Logoff does nothing: OnLogoff fired once, so ordem has three entries.
    uc->Logoff();
    EXPECT_EQ(ordem.last(),
              QStringLiteral("logoff %1 %1").arg(ana));  // still the user while it is fired
    EXPECT_EQ(ordem.size(), 3);
    EXPECT_FALSE(uc->Logado());
    // Only this session's row was deleted; the other workstation's row remains.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM UCTabUsersLogged")), 1);

    ASSERT_TRUE(entra(QStringLiteral("ana"), QStringLiteral("a1")));
    // Each login writes a new logon id.
    EXPECT_NE(
        db->scalar(QStringLiteral("SELECT UCIdLogon FROM UCTabUsersLogged WHERE UCIdUser = ?"),
                   {ana})
            .toString(),
        idLogon);
    // Destroying the component deletes its own logon row, leaving only the other workstation's.
    uc.reset();
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM UCTabUsersLogged")), 1);
}

TEST_F(UcTest, AutomaticLogin) {
    const qint64 ana =
        novoUsuario(QStringLiteral("Ana"), QStringLiteral("ana"), QStringLiteral("a1"));
    QStringList erros;
    uc->OnLoginError = [&](const QString& l) { erros << l; };

    // With the right password: no dialog; the password is not kept.
    uc->AutoLogin = {QStringLiteral("ana"), QStringLiteral("a1"), true};
    ASSERT_TRUE(uc->Execute());
    EXPECT_EQ(uc->UserID(), ana);
    // The password is cleared after use.
    EXPECT_TRUE(uc->AutoLogin.Password.isEmpty());
    EXPECT_TRUE(dialogs().shown().empty());

    // An empty password re-logs the current session in.
    const QString antes =
        db->scalar(QStringLiteral("SELECT UCIdLogon FROM UCTabUsersLogged")).toString();
    // Upper-case login with an empty password while ana is logged in re-logs her with no dialog;
    // there is still one logon row, but with a new id.
    uc->AutoLogin = {QStringLiteral("ANA"), QString(), true};
    ASSERT_TRUE(uc->Execute());
    EXPECT_EQ(uc->UserID(), ana);
    EXPECT_TRUE(dialogs().shown().empty());
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM UCTabUsersLogged")), 1);
    EXPECT_NE(db->scalar(QStringLiteral("SELECT UCIdLogon FROM UCTabUsersLogged")).toString(),
              antes);

    // Without a session, or with a wrong password, the dialog is shown with the login filled in.
    for (const QString& pw : {QString(), QStringLiteral("errada")}) {
        // Logoff first so each pass starts with no session.
        uc->Logoff();
        dialogs().clearShown();
        uc->AutoLogin = {QStringLiteral("ana"), pw, true};
        QString sugerido;
        dialogs().onExec(QStringLiteral("UCLoginDialog"), [&](QDialog& d) {
            sugerido = d.findChild<QLineEdit*>(QStringLiteral("EditLogin"))->text();
            escreve(d, "EditSenha", QStringLiteral("a1"));
            return int(QDialog::Accepted);
        });
        EXPECT_TRUE(uc->Execute()) << pw.toStdString();
        EXPECT_EQ(sugerido, QStringLiteral("ana"));
        EXPECT_EQ(dialogs().shownOfKind(QStringLiteral("window")).size(), 1u);
    }
    // Each pass reported exactly one error with the login, from the automatic attempt before the
    // dialog.
    EXPECT_EQ(erros, QStringList({"ana", "ana"}));
}

// ---------------------------------------------------------------- users and rights

TEST_F(UcTest, UsersAreValidatedAndABadOneWritesNothing) {
    // The login has an accented letter, so the duplicate check below must fold case beyond ASCII.
    novoUsuario(QStringLiteral("Ana"), QStringLiteral("Júlia"), QStringLiteral("a1"));
    // One invalid input and the exception text it must raise.
    struct Caso {
        QString nome, login;
        QChar tipo;
        const char* erro;
    };
    // Blank name, blank login, a login differing only in case from an existing one, and a profile
    // ('P') with neither; the name is checked first.
    const Caso casos[] = {
        {QStringLiteral("  "), QStringLiteral("bia"), QLatin1Char('U'), "Informe o nome!"},
        {QStringLiteral("Bia"), QStringLiteral(" "), QLatin1Char('U'), "Informe o login!"},
        {QStringLiteral("Bia"), QStringLiteral("JÚLIA"), QLatin1Char('U'),
         "Este login já está cadastrado!"},
        {QString(), QString(), QLatin1Char('P'), "Informe o nome!"},
    };
    for (const Caso& c : casos) {
        qv::uc::Usuario u;
        u.nome = c.nome;
        u.login = c.login;
        u.tipo = c.tipo;
        // GravaUsuario must throw invalid_argument whose what() is the expected UTF-8 text;
        // reaching ADD_FAILURE means it did not throw.
        try {
            uc->GravaUsuario(u);
            ADD_FAILURE() << c.erro;
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(QString::fromUtf8(e.what()), QString::fromUtf8(c.erro));
        }
    }
    // No failed attempt wrote a row.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM UCTabUsers")), 1);
    ASSERT_TRUE(uc->BuscaLogin(QStringLiteral("júlia")).has_value());
    EXPECT_EQ(uc->BuscaLogin(QStringLiteral("júlia"))->nome, QStringLiteral("Ana"));
    // A profile has no login; a login can be renamed onto itself.
    const qint64 p = novoPerfil(QStringLiteral("Recepção"));
    qv::uc::Usuario ana = *uc->BuscaLogin(QStringLiteral("JÚLIA"));
    ana.login = QStringLiteral("julia");
    ana.perfil = p;
    // Saving an existing record returns its own id and updates it, including the profile link.
    EXPECT_EQ(uc->GravaUsuario(ana), ana.id);
    EXPECT_EQ(uc->BuscaUsuario(ana.id)->perfil, p);
    // With one user and one profile stored, each of Usuarios(true) and Usuarios(false) returns one
    // record.
    EXPECT_EQ(uc->Usuarios(true).size(), 1);
    EXPECT_EQ(uc->Usuarios(false).size(), 1);
    EXPECT_FALSE(uc->BuscaLogin(QStringLiteral("Recepção")).has_value());
}

TEST_F(UcTest, EffectiveRightsAreTheUsersOwnPlusItsProfiles) {
    // SemDireitos is true while no rights exist.
    EXPECT_TRUE(uc->SemDireitos());
    const qint64 perfil = novoPerfil(QStringLiteral("Recepção"));
    const qint64 ana =
        novoUsuario(QStringLiteral("Ana"), QStringLiteral("ana"), QStringLiteral("a1"), perfil);
    const qint64 bia =
        novoUsuario(QStringLiteral("Bia"), QStringLiteral("bia"), QStringLiteral("b1"));
    uc->AddRight(perfil, QStringLiteral("MCheckIn"), true);
    uc->AddRight(perfil, QStringLiteral("MCheckOut"), true);
    uc->AddRight(ana, QStringLiteral("Hospede1"), true);
    // Granting the same item twice stores one row.
    uc->AddRight(ana, QStringLiteral("Hospede1"), true);
    uc->AddRight(ana, QStringLiteral("Estoque"), true);
    // Granting then revoking Estoque leaves no row for it.
    uc->AddRight(ana, QStringLiteral("Estoque"), false);
    uc->AddRight(bia, QStringLiteral("BackUp"), true);
    // A row for another module goes in directly; Direitos counts only rows of this application's
    // module, one for ana.
    db->exec(QStringLiteral("INSERT INTO UCTabRights (UCIdUser, UCModule, UCCompName) VALUES (?, "
                            "'OutroPrograma', 'Sair1')"),
             {ana});

    EXPECT_FALSE(uc->SemDireitos());
    EXPECT_EQ(
        count(QStringLiteral(
                  "SELECT count(*) FROM UCTabRights WHERE UCIdUser = ? AND UCModule = 'Quarvel'"),
              {ana}),
        1);
    EXPECT_EQ(uc->Direitos(ana), QSet<QString>{QStringLiteral("Hospede1")});
    // Effective rights are the union of the user's own and its profile's; bia has no profile and
    // gets only hers.
    EXPECT_EQ(uc->DireitosEfetivos(ana), QSet<QString>({"Hospede1", "MCheckIn", "MCheckOut"}));
    EXPECT_EQ(uc->DireitosEfetivos(bia), QSet<QString>{QStringLiteral("BackUp")});
    EXPECT_EQ(uc->DireitosEfetivos(perfil), QSet<QString>({"MCheckIn", "MCheckOut"}));

    // Deleting the profile takes its rights and leaves its users without one.
    EXPECT_TRUE(uc->ExcluiUsuario(perfil));
    EXPECT_EQ(uc->BuscaUsuario(ana)->perfil, 0);
    EXPECT_EQ(uc->DireitosEfetivos(ana), QSet<QString>{QStringLiteral("Hospede1")});
    EXPECT_EQ(
        count(QStringLiteral("SELECT count(*) FROM UCTabRights WHERE UCIdUser = ?"), {perfil}), 0);
}

TEST_F(UcTest, RightsAreAppliedOntoTheTargetAtLogin) {
    const qint64 perfil = novoPerfil(QStringLiteral("Recepção"));
    const qint64 ana =
        novoUsuario(QStringLiteral("Ana"), QStringLiteral("ana"), QStringLiteral("a1"), perfil);
    const qint64 bia =
        novoUsuario(QStringLiteral("Bia"), QStringLiteral("bia"), QStringLiteral("b1"));
    uc->AddRight(ana, QStringLiteral("Hospede1"), true);
    uc->AddRight(perfil, QStringLiteral("MCheckIn"), true);
    uc->AddRight(bia, QStringLiteral("Cadastros"), true);
    AlvoFake alvo;
    // Builds a menu item whose caption equals its name, under the given parent (empty for top
    // level), in MainMenu.
    const auto item = [](const char* nome, const char* pai) {
        return qv::uc::ItemMenu{QLatin1String(nome), QLatin1String(nome), QLatin1String(pai),
                                QStringLiteral("MainMenu")};
    };
    alvo.itens = {item("Cadastros", ""), item("Hospede1", "Cadastros"), item("N1", "Cadastros"),
                  item("Hospedagem", ""), item("MCheckIn", "Hospedagem")};
    uc->Alvo = &alvo;
    int avisos = 0;
    uc->OnApplyRightsMenuIt = [&] { ++avisos; };

    // With nobody logged in AplicaDireitos makes no calls.
    uc->AplicaDireitos();  // nobody logged in: nothing to apply
    EXPECT_TRUE(alvo.chamadas.isEmpty());
    ASSERT_TRUE(entra(QStringLiteral("ana"), QStringLiteral("a1")));
    // Every item gets one call in the target's order: Hospede1 from ana's own rights and MCheckIn
    // from her profile are true; parents without their own right are false, and bia's Cadastros
    // does not leak to ana.
    const QList<QPair<QString, bool>> esperado = {{"Cadastros", false},
                                                  {"Hospede1", true},
                                                  {"N1", false},
                                                  {"Hospedagem", false},
                                                  {"MCheckIn", true}};
    EXPECT_EQ(alvo.chamadas, esperado);
    // Logging in applied rights and fired OnApplyRightsMenuIt once.
    EXPECT_EQ(avisos, 1);

    // A right granted now applies on the next application.
    uc->AddRight(ana, QStringLiteral("N1"), true);
    alvo.chamadas.clear();
    uc->AplicaDireitos();
    // Index 2 is N1 in itens order; rights are read again on each application.
    EXPECT_EQ(alvo.chamadas[2], qMakePair(QStringLiteral("N1"), true));
    EXPECT_EQ(avisos, 2);
}

TEST_F(UcTest, TheCurrentUserAndTheInitialLoginCannotBeDeleted) {
    // Rejecting the forced change fails that login, but the initial login is still created.
    dialogs().answerExec(QStringLiteral("UCTrocaSenhaDialog"), QDialog::Rejected);
    entra(kAdmin, kAdminSenha);  // creates the initial login
    const qint64 ana =
        novoUsuario(QStringLiteral("Ana"), QStringLiteral("ana"), QStringLiteral("a1"));
    const qint64 bia =
        novoUsuario(QStringLiteral("Bia"), QStringLiteral("bia"), QStringLiteral("b1"));
    uc->AddRight(bia, QStringLiteral("Hospede1"), true);
    ASSERT_TRUE(entra(QStringLiteral("ana"), QStringLiteral("a1")));
    // The current user, the initial login and an unknown id are refused.
    EXPECT_FALSE(uc->ExcluiUsuario(ana));
    EXPECT_FALSE(uc->ExcluiUsuario(uc->IdLoginInicial()));
    EXPECT_FALSE(uc->ExcluiUsuario(999));
    // bia is deleted along with her rights row; two users remain.
    EXPECT_TRUE(uc->ExcluiUsuario(bia));
    EXPECT_FALSE(uc->BuscaUsuario(bia).has_value());
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM UCTabRights")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM UCTabUsers")), 2);
}

// ---------------------------------------------------------------- log

TEST_F(UcTest, LogLinesCarryTheMomentTheUserAndTheLevel) {
    // Fixed clock two seconds before midnight; advancing three seconds crosses into the next year.
    qv::sys::Clock::setFixed(QDateTime(QDate(2024, 12, 31), QTime(23, 59, 58)));
    const qint64 ana =
        novoUsuario(QStringLiteral("Ana"), QStringLiteral("ana"), QStringLiteral("a1"));
    // Logged before any login, so IDUSER is 0.
    uc->Log(QStringLiteral("sem usuário"), 2);
    ASSERT_TRUE(entra(QStringLiteral("ana"), QStringLiteral("a1")));
    qv::sys::Clock::advance(3);
    // A 303-character message is cut to its first 250, losing the trailing text.
    uc->Log(QString(300, QLatin1Char('x')) + QStringLiteral("fim"), 1);

    qv::db::Statement st(
        *db, QStringLiteral(
                 "SELECT APPLICATIONID, IDUSER, MSG, DATA, NIVEL FROM UCTabLog ORDER BY rowid"));
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.value(0).toString(), QStringLiteral("Quarvel"));
    EXPECT_EQ(st.value(1).toLongLong(), 0);
    EXPECT_EQ(st.value(2).toString(), QStringLiteral("sem usuário"));
    EXPECT_EQ(st.value(3).toString(), QStringLiteral("20241231235958"));
    EXPECT_EQ(st.value(4).toInt(), 2);
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.value(1).toLongLong(), ana);
    EXPECT_EQ(st.value(2).toString(), QString(250, QLatin1Char('x')));
    // 58 seconds plus 3 rolls minute, hour, day, month and year over to 00:00:01.
    EXPECT_EQ(st.value(3).toString(), QStringLiteral("20250101000001"));
    EXPECT_EQ(st.value(4).toInt(), 1);
    EXPECT_FALSE(st.step());
}

// ---------------------------------------------------------------- password change

TEST_F(UcTest, ChangePasswordChecksTheCurrentOneAndStampsToday) {
    qv::sys::Clock::setFixed(QDateTime(QDate(2024, 9, 2), QTime(10, 0)));
    dialogs().answerMessage(QStringLiteral("UCAviso"), qv::dlg::Ok);
    // With nobody logged in ChangePassword shows one warning and returns false.
    EXPECT_FALSE(uc->ChangePassword());  // nobody logged in
    EXPECT_EQ(dialogs().messagesShown(), QStringList{QStringLiteral("Nenhum usuário conectado!")});

    const qint64 ana =
        novoUsuario(QStringLiteral("Ana"), QStringLiteral("ana"), QStringLiteral("velha#1"));
    ASSERT_TRUE(entra(QStringLiteral("ana"), QStringLiteral("velha#1")));
    dialogs().clearShown();
    int vez = 0;
    // The first attempt gives a wrong current password, the second the right one, both with a
    // matching new pair.
    dialogs().onExec(QStringLiteral("UCTrocaSenhaDialog"), [&](QDialog& d) {
        escreve(d, "EditSenhaAtual",
                vez++ == 0 ? QStringLiteral("errada") : QStringLiteral("velha#1"));
        escreve(d, "EditNovaSenha", QStringLiteral("nova#9"));
        escreve(d, "EditConfirma", QStringLiteral("nova#9"));
        return int(QDialog::Accepted);
    });
    // One warning for the wrong current password, one for success.
    dialogs().answerMessage(QStringLiteral("UCAviso"), qv::dlg::Ok);
    dialogs().answerMessage(QStringLiteral("UCAviso"), qv::dlg::Ok);
    EXPECT_TRUE(uc->ChangePassword());
    EXPECT_EQ(dialogs().messagesShown(),
              QStringList({"A senha atual não confere!", "Senha alterada com sucesso!"}));
    // UCPassExpired is stamped with the fixed clock's date in day/month/year.
    EXPECT_EQ(
        db->scalar(QStringLiteral("SELECT UCPassExpired FROM UCTabUsers WHERE UCIdUser = ?"), {ana})
            .toString(),
        QStringLiteral("02/09/2024"));
    EXPECT_TRUE(senha::Confere(
        QStringLiteral("nova#9"),
        db->scalar(QStringLiteral("SELECT UCPassword FROM UCTabUsers WHERE UCIdUser = ?"), {ana})
            .toString()));

    // Cancelling returns false and keeps the session.
    dialogs().answerExec(QStringLiteral("UCTrocaSenhaDialog"), QDialog::Rejected);
    EXPECT_FALSE(uc->ChangePassword());
    EXPECT_TRUE(uc->Logado());
}

// ---------------------------------------------------------------- the password stays secret

TEST_F(UcTest, AFailedLoginLeavesTheTypedPasswordNowhere) {
    // A distinctive secret, so any occurrence found below can only come from it.
    const QString segredo = QStringLiteral("Xq7#Tartaruga!Azul");
    novoUsuario(QStringLiteral("Ana"), QStringLiteral("ana"), QStringLiteral("a1"));
    // As the program does: the error is logged with the login.
    uc->OnLoginError = [this](const QString& l) {
        uc->Log(QStringLiteral("Erro de login do usuário: \"%1\"").arg(l), 2);
    };
    // Two failures with the secret, then the dialog is cancelled.
    respondeLogin({{QStringLiteral("ana"), segredo}, {QStringLiteral("ninguem"), segredo}});
    dialogs().answerMessage(QStringLiteral("UCAviso"), qv::dlg::Ok);
    dialogs().answerMessage(QStringLiteral("UCAviso"), qv::dlg::Ok);
    EXPECT_FALSE(uc->Execute());
    // One log line per failed attempt.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM UCTabLog WHERE NIVEL = 2")), 2);

    // Every value of every table (the file is enciphered, so the rows are read back).
    int linhasDeLog = 0;
    // Reads every column of every row of every table as text; linhasDeLog counts UCTabLog messages
    // containing the login, which must be exactly the one for ana.
    for (const QString& t : db->tables()) {
        qv::db::Statement st(*db, QStringLiteral("SELECT * FROM \"%1\"").arg(t));
        while (st.step()) {
            for (int i = 0; i < st.columnCount(); ++i) {
                const QString v = st.value(i).toString();
                EXPECT_FALSE(v.contains(QStringLiteral("Tartaruga")))
                    << t.toStdString() << " " << v.toStdString();
                if (t == QLatin1String("UCTabLog") && i == 2 && v.contains(QStringLiteral("ana")))
                    ++linhasDeLog;
            }
        }
    }
    EXPECT_EQ(linhasDeLog, 1);
    // Every file under the test's folder (database, journal, settings), as UTF-8 and UTF-16.
    uc.reset();
    // Both are released so files are closed before their bytes are read.
    db.reset();
    // The parent of the data folder holds every file the test produced.
    QDir raiz(qvtest::dataDir());
    raiz.cdUp();
    int arquivos = 0;
    // Hidden files are included so dot-files are not skipped.
    QDirIterator it(raiz.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << f.fileName().toStdString();
        const QByteArray bytes = f.readAll();
        ++arquivos;
        EXPECT_FALSE(bytes.contains(QByteArrayLiteral("Tartaruga"))) << f.fileName().toStdString();
        // The UTF-16 form is the string's 16-bit units as raw bytes in host order, two bytes per
        // character.
        const QString u16 = QStringLiteral("Tartaruga");
        EXPECT_FALSE(
            bytes.contains(QByteArray(reinterpret_cast<const char*>(u16.utf16()), u16.size() * 2)))
            << f.fileName().toStdString();
    }
    // At least one file was read, so an empty folder cannot pass.
    EXPECT_GE(arquivos, 1);
}
