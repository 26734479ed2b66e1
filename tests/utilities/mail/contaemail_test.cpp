// The program's mail account set, tested and cleared from its window, and the built-in mails
// that use it.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>

#include "MailFixture.h"
#include "platform/system/Paths.h"
#include "utilities/ContaEmail.h"

using namespace mailtest;
namespace mail = qv::utilities;

namespace {

const QString kJanela = u8("ContaEmailPrograma");
const QString kSenhaNova = u8("Nova-senha-da-recepcao-7");

// What the administrator types into the window; a null text leaves its editor as it was.
struct Digitado {
    QString servidor{}, usuario{}, senha{}, remetente{}, nome{};
    int porta = 0;
    int seguranca = -1;
};

class ContaEmail : public MailTest {
protected:
    void SetUp() override {
        MailTest::SetUp();
        // A new installation: the authorities' file of the settings stays, no account.
        qv::ui::clearMailAccount();
        ASSERT_FALSE(qv::ui::mailAccountSet());
    }
    Digitado contaDoServidor(const SmtpStandIn& s) const {
        return {.servidor = u8("127.0.0.1"),
                .usuario = u8("conta@hotel.test"),
                .senha = kPassword,
                .remetente = u8("recepcao@hotel.test"),
                .nome = u8("Hotel Sol"),
                .porta = s.port(),
                .seguranca = 0};
    }
    static void preenche(QDialog& d, const Digitado& x) {
        const auto texto = [&d](const char* nome, const QString& valor) {
            if (!valor.isNull()) d.findChild<QLineEdit*>(u8(nome))->setText(valor);
        };
        texto("EditServidor", x.servidor);
        texto("EditUsuario", x.usuario);
        texto("EditSenha", x.senha);
        texto("EditRemetente", x.remetente);
        texto("EditNomeRemetente", x.nome);
        if (x.porta) d.findChild<QSpinBox*>(u8("EditPorta"))->setValue(x.porta);
        if (x.seguranca >= 0)
            d.findChild<QComboBox*>(u8("ComboSeguranca"))->setCurrentIndex(x.seguranca);
    }
    // The window opened from its command: filled, then the buttons pressed in order.
    void abre(const Digitado& x, const QStringList& botoes) {
        dialogs().onExec(kJanela, [x, botoes](QDialog& d) {
            preenche(d, x);
            for (const QString& b : botoes) {
                if (d.result() == QDialog::Accepted) break;
                d.findChild<QPushButton*>(b)->click();
            }
            return d.result();
        });
        mail::ContaEmailExecute();
    }
    static QString gravado(const char* chave) {
        QSettings s(qv::sys::Paths::settingsFile(), QSettings::IniFormat);
        return s.value(u8("Config/") + u8(chave)).toString();
    }
    // A built-in mail: a billing slip through the program's mailer.
    bool boleto(QString* erro) {
        const QString pdf = qvtest::tempPath(u8("boleto.pdf"));
        QFile f(pdf);
        if (!f.open(QIODevice::WriteOnly)) return false;
        f.write("%PDF-1.4");
        f.close();
        return mail::EnviaBoletoEmail(u8("pagador@cliente.test"), pdf, erro);
    }
};

}  // namespace

// Set through the window: stored (the password only sealed), and the built-in mails leave from
// it; cleared through the window: they say there is no account, once.
TEST_F(ContaEmail, SetInTheWindowTheMailsLeaveFromItAndClearedTheySaySo) {
    abre(contaDoServidor(*server), {u8("BtnOK")});
    ASSERT_TRUE(qv::ui::mailAccountSet());
    const qv::net::SmtpAccount conta = qv::ui::mailAccount();
    EXPECT_EQ(conta.host, u8("127.0.0.1"));
    EXPECT_EQ(conta.port, server->port());
    EXPECT_EQ(conta.address, u8("recepcao@hotel.test"));
    EXPECT_EQ(conta.password, kPassword);
    EXPECT_FALSE(gravado("SmtpSenha").isEmpty());
    QFile settings(qv::sys::Paths::settingsFile());
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    EXPECT_FALSE(settings.readAll().contains(kPassword.toUtf8()));

    QString erro;
    ASSERT_TRUE(boleto(&erro)) << erro.toStdString();
    ASSERT_EQ(server->messages.size(), 1u);
    EXPECT_EQ(server->messages[0].from, u8("recepcao@hotel.test"));
    EXPECT_EQ(server->messages[0].to, QStringList{u8("pagador@cliente.test")});
    EXPECT_EQ(header(server->messages[0].data, "From"), u8("\"Hotel Sol\" <recepcao@hotel.test>"));

    dialogs().answerMessage(mrYes);  // "Deseja apagar a conta de e-mail do programa?"
    abre({}, {u8("BtnLimpar")});
    EXPECT_FALSE(qv::ui::mailAccountSet());
    EXPECT_TRUE(gravado("SmtpSenha").isEmpty());
    EXPECT_TRUE(gravado("SmtpHost").isEmpty());

    dialogs().clearShown();
    EXPECT_FALSE(boleto(&erro));
    EXPECT_EQ(erro, qv::ui::mailAccountMissingText());
    // The program's mailer itself, not silent: one message, the same words.
    dialogs().answerMessage(mrOk);
    ShowDialogProgress(
        {.modal = true, .sendMail = true, .subject = u8("Aviso"), .recipients = u8("a@t.test")});
    EXPECT_EQ(dialogs().messagesShown(), QStringList{qv::ui::mailAccountMissingText()});
    EXPECT_EQ(server->messages.size(), 1u);
}

// What the window refuses: told once, and nothing stored.
TEST_F(ContaEmail, InvalidAccountsAreRefusedAndNothingIsStored) {
    struct Case {
        const char* name;
        std::function<void(Digitado&)> muda;
        QString mensagem;
    };
    const Case cases[] = {
        {"no server", [](Digitado& x) { x.servidor = u8(""); },
         u8("Preencha o servidor e o endereço do remetente.")},
        {"no sender", [](Digitado& x) { x.remetente = u8("  "); },
         u8("Preencha o servidor e o endereço do remetente.")},
        {"a server with a path", [](Digitado& x) { x.servidor = u8("smtp.test/x"); },
         u8("O servidor de e-mail não é válido.")},
        {"a server with a user", [](Digitado& x) { x.servidor = u8("eu@smtp.test"); },
         u8("O servidor de e-mail não é válido.")},
        {"a sender that is no address", [](Digitado& x) { x.remetente = u8("recepcao"); },
         u8("O endereço do remetente não é válido.")},
        {"a sender that is an option", [](Digitado& x) { x.remetente = u8("-x@h.test"); },
         u8("O endereço do remetente não é válido.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs().clearShown();
        Digitado x = contaDoServidor(*server);
        c.muda(x);
        dialogs().answerMessage(mrOk);
        abre(x, {u8("BtnOK")});
        EXPECT_EQ(dialogs().messagesShown(), QStringList{c.mensagem});
        EXPECT_FALSE(qv::ui::mailAccountSet());
        EXPECT_TRUE(gravado("SmtpSenha").isEmpty());
    }
}

// The stored password is kept for its own server and user only: changing either without typing
// one leaves the account without it (it is never sent to another server).
TEST_F(ContaEmail, TheStoredPasswordGoesOnlyToItsServerAndUser) {
    abre(contaDoServidor(*server), {u8("BtnOK")});
    ASSERT_EQ(qv::ui::mailAccount().password, kPassword);
    struct Case {
        const char* name;
        Digitado x;
        QString senha;
    };
    const Case cases[] = {
        {"only the name changed", {.senha = u8(""), .nome = u8("Outro")}, kPassword},
        {"a new password typed", {.senha = kSenhaNova}, kSenhaNova},
        {"another user", {.usuario = u8("outra@hotel.test"), .senha = u8("")}, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        abre(c.x, {u8("BtnOK")});
        EXPECT_EQ(qv::ui::mailAccount().password, c.senha);
    }
}

// "Testar" sends one mail through the account as typed, to the address asked; the window's
// Cancel then stores nothing.
TEST_F(ContaEmail, TestSendsOneMailThroughTheTypedAccountAndCancelKeepsNothing) {
    dialogs().answerInput(u8("gerente@hotel.test"));
    dialogs().answerMessage(mrOk);  // "A mensagem foi enviada com sucesso!"
    abre(contaDoServidor(*server), {u8("BtnTestar"), u8("BtnCancelar")});
    ASSERT_EQ(server->messages.size(), 1u);
    EXPECT_EQ(server->messages[0].from, u8("recepcao@hotel.test"));
    EXPECT_EQ(server->messages[0].to, QStringList{u8("gerente@hotel.test")});
    EXPECT_EQ(dialogs().messagesShown(), QStringList{u8("A mensagem foi enviada com sucesso!")});
    EXPECT_FALSE(qv::ui::mailAccountSet());
    EXPECT_FALSE(DialogProgress::isOpen());
    EXPECT_TRUE(main.isEnabled());
}

// Behind the right on its menu item: without it the refusal, and no window.
TEST_F(ContaEmail, WithoutTheRightTheWindowDoesNotOpen) {
    comp.MenuItemEnabledHook = [](const QString& item) { return item != u8("ContaEmail"); };
    bool aberta = false;
    dialogs().onExec(kJanela, [&aberta](QDialog&) {
        aberta = true;
        return int(QDialog::Rejected);
    });
    dialogs().answerMessage(mrOk);
    mail::ContaEmailExecute();
    EXPECT_FALSE(aberta);
    EXPECT_EQ(dialogs().messagesShown(), QStringList{u8("Usuário não autorizado, acesso negado!")});
    comp.MenuItemEnabledHook = {};
}
