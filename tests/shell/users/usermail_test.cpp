// The users component's mails: the notices' templates and the forgotten password.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QLineEdit>
#include <QRegularExpression>

#include "UcFixture.h"
#include "shell/TComponentes.h"
#include "shell/users/CadastroUsuarios.h"
#include "shell/users/MailUserControl.h"
#include "support/MainWindowStandIn.h"
#include "support/net/StandIns.h"
#include "ui/Mailer.h"

namespace {

using qv::uc::TMailUserControl;
using qvtest::SmtpStandIn;
using uctest::escreve;

const QString kConta = QStringLiteral("Conta-Smtp-9x");

QString u8(const char* s) {
    return QString::fromUtf8(s);
}

// The quoted-printable text of a received mail.
QString corpo(const QByteArray& data) {
    return qvtest::quotedPrintableBody(data);
}

class UserMail : public uctest::UcTest {
protected:
    // The order matters: tables first, then the main window, then a server that refuses no
    // address, and the mail control is created and connected only after the account exists.
    void SetUp() override {
        UcTest::SetUp();
        uc->CriaTabelas();
        main.show();
        serve({});
        mails = std::make_unique<TMailUserControl>(*uc);
        mails->Liga();
    }
    void TearDown() override {
        // The progress dialog is closed before the mail control is destroyed.
        EventHandlers::CloseDialogProgress();
        mails.reset();
        UcTest::TearDown();
    }
    // Each call replaces the server, so its message list starts empty, and points the mail account
    // at it. Addresses in recusados are refused by the new server.
    void serve(const QSet<QString>& recusados) {
        SmtpStandIn::Script s;
        s.identity = id;
        s.password = kConta;
        s.refused = recusados;
        server = std::make_unique<SmtpStandIn>(s);
        qv::ui::setMailAccount(qvtest::standInAccount(*server, id, kConta, qvtest::dataDir()));
    }
    // Creates a user with a profile, an address and the password "velha-123"; the tests use this
    // old password to see whether it still works.
    qint64 maria() {
        const qint64 perfil = novoPerfil(u8("Recepção"));
        const qint64 id = novoUsuario(u8("Maria Lima"), u8("maria"), u8("velha-123"), perfil);
        db->exec(u8("UPDATE UCTabUsers SET UCEmail = 'maria@t.test' WHERE UCIdUser = ?"), {id});
        return id;
    }
    // The login dialog: the login typed and the forgotten-password link pressed, then Cancel.
    bool pedeNovaSenha(bool* linkVisivel = nullptr) {
        // The handler records whether the forgotten-password link is visible, types the login and
        // presses the link when it is shown. It then cancels, so Execute returns false.
        dialogs().onExec(u8("UCLoginDialog"), [this, linkVisivel](QDialog& d) {
            auto* link = d.findChild<QAbstractButton*>(u8("BtnEsqueciSenha"));
            if (linkVisivel) *linkVisivel = link && link->isVisibleTo(&d);
            escreve(d, "EditLogin", u8("maria"));
            if (link && link->isVisibleTo(&d)) {
                dialogs().answerMessage(u8("UCAviso"), qv::dlg::Ok);
                link->click();
            }
            return int(QDialog::Rejected);
        });
        return uc->Execute();
    }

    qvtest::TlsIdentity id = qvtest::makeTlsIdentity();
    std::unique_ptr<SmtpStandIn> server;
    TComponentes comp;
    qvtest::MainWindowStandIn main;
    std::unique_ptr<TMailUserControl> mails;
};

}  // namespace

// Placeholders are case-sensitive, so ":Nome" is left alone, and every occurrence is replaced. The
// inserted value "s:nome" is not scanned again, so it stays as it is.
TEST_F(UserMail, TemplatesFillEveryPlaceholderOnceAndEndWithTheDashLine) {
    struct Case {
        const char* modelo;
        const char* esperado;
    };
    const Case cases[] = {
        {":nome e :nome", "Ana e Ana"},
        {":Nome fica", ":Nome fica"},
        {"LOGIN : :login / PERFIL : :perfil / EMAIL : :email",
         "LOGIN : ana / PERFIL : Caixa / "
         "EMAIL : a@t.test"},
        {"SENHA : :senha", "SENHA : s:nome"},  // a value is never filled again
    };
    for (const Case& c : cases)
        EXPECT_EQ(TMailUserControl::PreencheModelo(u8("Ana"), u8("ana"), u8(c.modelo), u8("Caixa"),
                                                   u8("a@t.test"), u8("s:nome")),
                  u8(c.esperado));
    // Every template must end with a line of 47 dashes.
    const QString traco(47, QLatin1Char('-'));
    const qv::uc::TUCMailMessage* modelos[] = {&mails->AdicionaUsuario, &mails->AlteraUsuario,
                                               &mails->EsqueceuSenha, &mails->SenhaForcada,
                                               &mails->SenhaTrocada};
    for (const qv::uc::TUCMailMessage* m : modelos) {
        EXPECT_TRUE(m->Ativo);
        EXPECT_EQ(m->Mensagem.back(), traco) << m->Titulo.toStdString();
    }
    EXPECT_EQ(mails->EsqueceuSenha.LabelLoginForm, u8("Esqueci a senha"));
    // The generated password is 12 letters and digits with at least one of each; two calls must
    // differ.
    const QString s = TMailUserControl::SenhaDoEmail();
    EXPECT_TRUE(
        QRegularExpression(u8("^(?=.*[A-Za-z])(?=.*[0-9])[A-Za-z0-9]{12}$")).match(s).hasMatch())
        << s.toStdString();
    EXPECT_NE(s, TMailUserControl::SenhaDoEmail());
}

// A notice goes silently to the user's address with no password in it; none without an address.
TEST_F(UserMail, NoticesCarryNoPasswordAndSkipUsersWithoutAddress) {
    const qint64 id = maria();
    // The notice for a new user is sent to her address with an empty SENHA line and no hash text.
    uc->Avisa(qv::uc::UserControl::Aviso::AdicionaUsuario, id);
    ASSERT_EQ(server->messages.size(), 1u);
    EXPECT_EQ(server->messages[0].to, QStringList{u8("maria@t.test")});
    const QString texto = corpo(server->messages[0].data);
    EXPECT_TRUE(
        texto.contains(u8("NOME : Maria Lima\nLOGIN : maria\nSENHA : \nEMAIL : "
                          "maria@t.test\nPERFIL : Recepção")))
        << texto.toStdString();
    EXPECT_FALSE(texto.contains(u8("pbkdf2")));
    // No dialog is shown; the notice is sent silently.
    EXPECT_TRUE(dialogs().messagesShown().isEmpty());

    // An address made only of spaces counts as none, so nothing more is sent.
    db->exec(u8("UPDATE UCTabUsers SET UCEmail = '  ' WHERE UCIdUser = ?"), {id});
    uc->Avisa(qv::uc::UserControl::Aviso::SenhaTrocada, id);
    EXPECT_EQ(server->messages.size(), 1u);
}

// Accepted: one mail with a temporary password, which replaces the old one, logs in once and
// forces a change.
TEST_F(UserMail, ForgottenPasswordMailsATemporaryOneThatMustChange) {
    maria();
    bool visivel = false;
    // Execute returns false because the login dialog is canceled after the link is pressed.
    EXPECT_FALSE(pedeNovaSenha(&visivel));
    EXPECT_TRUE(visivel);
    ASSERT_EQ(server->messages.size(), 1u);
    EXPECT_EQ(dialogs().messagesShown(), QStringList{u8("A senha foi enviada para o seu email.")});
    const QRegularExpressionMatch m = QRegularExpression(u8("SENHA : ([A-Za-z0-9]{12})\n"))
                                          .match(corpo(server->messages[0].data));
    ASSERT_TRUE(m.hasMatch());
    const QString temporaria = m.captured(1);

    dialogs().clearShown();
    dialogs().answerMessage(u8("UCAviso"), qv::dlg::Ok);
    // The temporary password has replaced the old one.
    EXPECT_FALSE(entra(u8("maria"), u8("velha-123")));
    EXPECT_EQ(dialogs().messagesShown(), QStringList{u8("Usuário ou Senha inválidos!")});

    bool trocou = false;
    dialogs().onExec(u8("UCTrocaSenhaDialog"), [&](QDialog& d) {
        trocou = true;
        escreve(d, "EditNovaSenha", u8("minha-nova-1"));
        escreve(d, "EditConfirma", u8("minha-nova-1"));
        return int(QDialog::Accepted);
    });
    // Logging in with the temporary password forces the change dialog, and afterwards only the new
    // password works.
    EXPECT_TRUE(entra(u8("maria"), temporaria));
    EXPECT_TRUE(trocou);
    uc->Logoff();
    dialogs().answerMessage(u8("UCAviso"), qv::dlg::Ok);
    EXPECT_FALSE(entra(u8("maria"), temporaria));
    EXPECT_TRUE(entra(u8("maria"), u8("minha-nova-1")));
}

// Refused by the server: the message, and the old password still works. Without the account the
// link is not offered.
TEST_F(UserMail, RefusedMailKeepsThePasswordAndNoAccountHidesTheLink) {
    maria();
    // A new server that refuses maria's address replaces the one from SetUp.
    serve({u8("maria@t.test")});
    EXPECT_FALSE(pedeNovaSenha());
    EXPECT_TRUE(server->messages.empty());
    EXPECT_EQ(dialogs().messagesShown(), QStringList{u8("Não foi possivel enviar nova senha")});
    EXPECT_TRUE(entra(u8("maria"), u8("velha-123")));
    uc->Logoff();

    // With no SMTP host configured, the link is not offered at all.
    comp.WriteSetting(u8("Config"), u8("SmtpHost"), QString());
    bool visivel = true;
    pedeNovaSenha(&visivel);
    EXPECT_FALSE(visivel);
}

// A password an administrator has the program make: it goes in the forced-change notice and is
// stored, to be changed at the next login, only once the mail went. Refused by the server,
// nothing changes and the window stays; a user without an address is not offered the choice.
TEST_F(UserMail, AForcedPasswordMadeByTheProgramIsStoredOnlyOnceMailed) {
    const qint64 id = maria();
    // forca opens the password dialog for maria and ticks the generate option, which disables
    // manual entry. It accepts the dialog and reports whether the password was stored; it returns
    // false when the option is absent.
    const auto forca = [&](bool* oferecida = nullptr) {
        qv::uc::SenhaDialog d(*uc, *uc->BuscaUsuario(id));
        auto* gerar = d.findChild<QCheckBox*>(u8("CheckGerarSenha"));
        if (oferecida) *oferecida = gerar != nullptr;
        if (!gerar) return false;
        gerar->setChecked(true);
        EXPECT_FALSE(d.findChild<QLineEdit*>(u8("EditSenha"))->isEnabled());
        dialogs().answerMessage(u8("UCAviso"), qv::dlg::Ok);
        d.accept();
        return d.Gravada();
    };

    // A refused mail leaves the password and the must-change flag untouched.
    serve({u8("maria@t.test")});
    EXPECT_FALSE(forca());
    EXPECT_EQ(dialogs().messagesShown(), QStringList{u8("Não foi possivel enviar nova senha")});
    EXPECT_FALSE(uc->BuscaUsuario(id)->trocarSenha);
    dialogs().answerMessage(u8("UCAviso"), qv::dlg::Ok);
    EXPECT_TRUE(entra(u8("maria"), u8("velha-123")));
    uc->Logoff();

    serve({});
    dialogs().clearShown();
    EXPECT_TRUE(forca());
    EXPECT_EQ(dialogs().messagesShown(),
              QStringList{u8("A nova senha foi enviada ao e-mail do usuário.")});
    ASSERT_EQ(server->messages.size(), 1u);
    EXPECT_EQ(server->messages[0].to, QStringList{u8("maria@t.test")});
    const QRegularExpressionMatch m =
        QRegularExpression(u8("Anote sua nova senha de acesso: ([A-Za-z0-9]{12})\n"))
            .match(corpo(server->messages[0].data));
    ASSERT_TRUE(m.hasMatch()) << corpo(server->messages[0].data).toStdString();
    EXPECT_TRUE(uc->BuscaUsuario(id)->trocarSenha);
    dialogs().answerMessage(u8("UCAviso"), qv::dlg::Ok);
    EXPECT_FALSE(entra(u8("maria"), u8("velha-123")));
    bool trocou = false;
    dialogs().onExec(u8("UCTrocaSenhaDialog"), [&](QDialog& d) {
        trocou = true;
        escreve(d, "EditNovaSenha", u8("minha-nova-2"));
        escreve(d, "EditConfirma", u8("minha-nova-2"));
        return int(QDialog::Accepted);
    });
    EXPECT_TRUE(entra(u8("maria"), m.captured(1)));
    EXPECT_TRUE(trocou);
    uc->Logoff();

    // Once the address is cleared, the generate option is not created.
    db->exec(u8("UPDATE UCTabUsers SET UCEmail = '' WHERE UCIdUser = ?"), {id});
    bool oferecida = true;
    forca(&oferecida);
    EXPECT_FALSE(oferecida);
}
