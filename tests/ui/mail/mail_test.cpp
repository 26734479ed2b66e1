#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimer>

#include "platform/dialogs/DialogHost.h"
#include "platform/net/NetError.h"
#include "platform/system/Paths.h"
#include "shell/TComponentes.h"
#include "support/MainWindowStandIn.h"
#include "support/TestEnv.h"
#include "support/net/StandIns.h"
#include "ui/Mailer.h"

using qvtest::SmtpStandIn;

namespace {

// The account password. expectNoPasswordWritten searches every written file and every dialog text
// for its UTF-8 bytes.
const QString kPassword = QStringLiteral("Xq7-senha-da-conta");
// The opening of every failure message box. Tests append the expected MailErro text to it to get
// the whole message.
const QString kFailure =
    QStringLiteral("Não foi possível enviar a mensagem, ocorreu o seguinte problema: ");

// A header of a received message, its encoded words decoded.
QString header(const QByteArray& data, const QByteArray& name) {
    // The data is split on '\n' only, so a trailing '\r' stays on the line until trimmed() removes
    // it. Folded continuation lines are not joined, so only the first line of a header counts.
    for (const QByteArray& line : data.split('\n')) {
        // The match ignores case and requires the colon, and the first matching line wins. Asking
        // for "To" never matches a "Reply-To:" line, because that line does not start with "to:".
        if (!line.toLower().startsWith(name.toLower() + ":")) continue;
        // Skips the name and its colon.
        QString value = QString::fromUtf8(line.mid(name.size() + 1).trimmed());
        static const QRegularExpression word(QStringLiteral("=\\?UTF-8\\?B\\?([^?]*)\\?="));
        QString out;
        qsizetype at = 0;
        bool afterWord = false;
        for (auto m = word.globalMatch(value); m.hasNext();) {
            const auto w = m.next();
            const QString between = value.mid(at, w.capturedStart() - at);
            // Example: a plain "Re: " before the first encoded word is kept. A lone blank between
            // two adjacent encoded words is dropped, so their decoded texts join with no space.
            if (!afterWord || !between.trimmed().isEmpty()) out += between;  // RFC 2047 6.2
            afterWord = true;
            // Only UTF-8 words in B (base64) encoding are decoded. Any other encoded word is
            // copied through as it stands.
            out += QString::fromUtf8(QByteArray::fromBase64(w.captured(1).toLatin1()));
            at = w.capturedEnd();
        }
        // Text after the last encoded word is appended. A value with no encoded words comes back
        // unchanged.
        return out + value.mid(at);
    }
    // A missing header gives an empty string, the same result as a header with an empty value.
    return {};
}

class Mail : public ::testing::Test {
protected:
    void SetUp() override {
        main.show();
        qv::ui::setMailAccount(qvtest::standInAccount(*server, id, kPassword, qvtest::dataDir()));
    }
    // Closes the progress dialog even when an assertion ended the test early, so it is not left
    // open for the next test.
    void TearDown() override { EventHandlers::CloseDialogProgress(); }
    void serve(SmtpStandIn::Script s) {
        server = std::make_unique<SmtpStandIn>(std::move(s));
        comp.WriteSetting(QStringLiteral("Config"), QStringLiteral("SmtpPorta"), server->port());
    }
    // Base script that accepts the fixture's identity and password. Each failure case changes one
    // field of it.
    SmtpStandIn::Script script() {
        SmtpStandIn::Script s;
        s.identity = id;
        s.password = kPassword;
        return s;
    }
    // Everything the run wrote (the data folder, the settings, what the dialogs showed) holds
    // no password.
    void expectNoPasswordWritten() {
        for (const QString& root :
             {qvtest::dataDir(), QFileInfo(qv::sys::Paths::settingsFile()).absolutePath()}) {
            // Walks the data folder and the settings file's folder recursively, hidden files
            // included.
            QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                QFile f(it.next());
                // A file that cannot be opened stops the helper at once through ASSERT.
                ASSERT_TRUE(f.open(QIODevice::ReadOnly));
                EXPECT_FALSE(f.readAll().contains(kPassword.toUtf8()))
                    << it.filePath().toStdString();
            }
        }
        // Checks both the main text and each listed item of every dialog shown.
        for (const auto& s : qvtest::dialogs().shown()) {
            EXPECT_FALSE(s.text.contains(kPassword));
            for (const QString& i : s.items) EXPECT_FALSE(i.contains(kPassword));
        }
    }

    qvtest::TlsIdentity id = qvtest::makeTlsIdentity();
    // Built at construction from script(), which reads id. That works only because id is declared
    // above server.
    std::unique_ptr<SmtpStandIn> server = std::make_unique<SmtpStandIn>(script());
    TComponentes comp;
    qvtest::MainWindowStandIn main;
};

}  // namespace

TEST_F(Mail, AQueuedMailGoesOnceFromTheAccountWithTheUserAsReplyTo) {
    // A non-ASCII file name, so the attachment's filename* parameter has to be percent-encoded as
    // UTF-8.
    const QString existing = qvtest::tempPath(QStringLiteral("Relatório.pdf"));
    QFile f(existing);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("%PDF-1.4 conteúdo");
    f.close();
    // A second mail queued before the paint adds its attachment to the same list.
    qv::ui::mailQueue().MailAnexos << qvtest::tempPath(QStringLiteral("falta.pdf"));
    // Queues an OK answer for the success message box so the modal flow can finish.
    qvtest::dialogs().answerMessage(mrOk);
    ShowDialogProgress({.cancelable = false,
                        .modal = true,
                        .sendMail = true,
                        .silent = false,
                        .subject = QStringLiteral("Dúvidas/Sugestões"),
                        .body = QStringLiteral("Primeira linha\nSegunda linha"),
                        .attachment = existing,
                        .recipients = QStringLiteral("a@t.test"),
                        .from = QStringLiteral("hospede@casa.test"),
                        .fromName = QStringLiteral("José")});
    EXPECT_TRUE(qv::ui::mailQueue().MailEnviado);
    EXPECT_EQ(qvtest::dialogs().messagesShown(),
              QStringList{QStringLiteral("A mensagem foi enviada com sucesso!")});
    EXPECT_FALSE(DialogProgress::isOpen());
    EXPECT_TRUE(main.isEnabled());
    EXPECT_TRUE(qv::ui::mailQueue().MailAnexos.isEmpty());

    // A repaint after the send must not send again; the server still holds one message.
    EventHandlers::DialogProgressFormPaint();  // a repaint
    ASSERT_EQ(server->messages.size(), 1u);
    const SmtpStandIn::Message& m = server->messages[0];
    // The envelope sender is the account's address, not the from field. The user's address and
    // name go into Reply-To instead.
    EXPECT_EQ(m.from, QStringLiteral("conta@hotel.test"));
    EXPECT_EQ(m.to, QStringList{QStringLiteral("a@t.test")});
    EXPECT_EQ(header(m.data, "Subject"), QStringLiteral("Dúvidas/Sugestões"));
    EXPECT_EQ(header(m.data, "From"), QStringLiteral("\"Hotel Teste\" <conta@hotel.test>"));
    EXPECT_EQ(header(m.data, "Reply-To"), QStringLiteral("José <hospede@casa.test>"));
    EXPECT_EQ(m.data.count("Content-Disposition: attachment"), 1);
    EXPECT_TRUE(m.data.contains("filename*=UTF-8''Relat%C3%B3rio.pdf"));
    expectNoPasswordWritten();
}

// The failures the user is told of, each in the program's words with the server's own reply
// after them, and the refused recipient that does not stop the others.
TEST_F(Mail, FailingServersAreToldInTheDialogAndTheMessage) {
    // An empty line means the progress label is not checked. An empty why means no error is
    // recorded, which holds only for the case that is sent.
    struct Case {
        const char* name;
        std::function<void(SmtpStandIn::Script&)> script;
        bool silent;
        bool sent;
        QString line;  // a text the dialog's label showed
        QString why;   // what the failure message says after its opening
    };
    const auto u = [](const char* s) { return QString::fromUtf8(s); };
    // Builds the expected error text: the program's reason, then the server's reply in quotes
    // after "Resposta do servidor".
    const auto replied = [&](const char* why, const char* reply) {
        return u(why) + u(" Resposta do servidor: \"") + u(reply) + u("\".");
    };
    // Only the first case sends. Of the two recipients one is refused, the mail still goes to the
    // other, the label lists the refused address with its code and text, and MailErro stays empty.
    const Case cases[] = {
        {"one refused recipient",
         [](auto& s) { s.refused << QStringLiteral("bad@t.test"); },
         false,
         true,
         QStringLiteral("Falha no endereço = bad@t.test Código = 550 Texto = 5.1.1 mailbox "
                        "unavailable"),
         {}},
        {"login refused",
         [](auto& s) { s.password = QStringLiteral("outra"); },
         false,
         false,
         {},
         replied("O servidor de e-mail recusou o usuário ou a senha da conta.",
                 "535 5.7.8 Authentication credentials invalid")},
        {"plain text", [](auto& s) { s.tls = false; }, false, false,
         QStringLiteral("Conexão segura indisponível, é impossível continuar!"),
         u("Conexão segura indisponível, é impossível continuar!")},
        {"untrusted certificate",
         [](auto& s) { s.identity = qvtest::makeTlsIdentity(); },
         false,
         false,
         {},
         u("O certificado do servidor de e-mail não pôde ser verificado.")},
        {"every recipient refused",
         [](auto& s) { s.refused << QStringLiteral("bad@t.test") << QStringLiteral("a@t.test"); },
         false,
         false,
         {},
         replied("O servidor de e-mail recusou os destinatários.",
                 "550 5.1.1 mailbox unavailable")},
        {"sender refused",
         [](auto& s) { s.senderReply = "553 5.7.1 sender not allowed"; },
         false,
         false,
         {},
         replied("O servidor de e-mail recusou o endereço do remetente.",
                 "553 5.7.1 sender not allowed")},
        {"message refused",
         [](auto& s) { s.messageReply = "554 5.7.1 rejected as spam"; },
         false,
         false,
         {},
         replied("O servidor de e-mail recusou a mensagem.", "554 5.7.1 rejected as spam")},
        {"message too large",
         [](auto& s) { s.messageReply = "552 5.3.4 message too big"; },
         false,
         false,
         {},
         replied("A mensagem é grande demais para o servidor de e-mail.",
                 "552 5.3.4 message too big")},
        {"not now",
         [](auto& s) { s.messageReply = "451 4.3.0 try again later"; },
         false,
         false,
         {},
         replied("O servidor de e-mail não pôde aceitar a mensagem agora. Tente novamente mais "
                 "tarde.",
                 "451 4.3.0 try again later")},
        {"silent failure",
         [](auto& s) { s.password = QStringLiteral("outra"); },
         true,
         false,
         {},
         replied("O servidor de e-mail recusou o usuário ou a senha da conta.",
                 "535 5.7.8 Authentication credentials invalid")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the dialog record so each case's checks see only its own dialogs.
        qvtest::dialogs().clearShown();
        SmtpStandIn::Script s = script();
        // Applies the case's change to a fresh base script. The "untrusted certificate" case gives
        // the server a new identity that differs from the one the account was set up with.
        c.script(s);
        serve(s);
        // A silent case queues no answer, because it must show no message box at all.
        if (!c.silent) qvtest::dialogs().answerMessage(mrOk);
        ShowDialogProgress({.modal = true,
                            .sendMail = true,
                            .silent = c.silent,
                            .subject = QStringLiteral("Aviso"),
                            .body = QStringLiteral("Corpo"),
                            .recipients = QStringLiteral("bad@t.test, a@t.test"),
                            .from = QStringLiteral("x@casa.test")});
        EXPECT_EQ(qv::ui::mailQueue().MailEnviado, c.sent);
        // The server counts a message only when it was accepted, so a failed send leaves it empty.
        EXPECT_EQ(server->messages.size(), c.sent ? 1u : 0u);
        // MailErro is set the same way whether or not the case is silent.
        EXPECT_EQ(qv::ui::mailQueue().MailErro, c.why);
        const QStringList shown = qvtest::dialogs().messagesShown();
        if (c.silent) {
            EXPECT_TRUE(shown.isEmpty());
        } else {
            ASSERT_EQ(shown.size(), 1);
            EXPECT_EQ(shown[0], c.sent ? QStringLiteral("A mensagem foi enviada com sucesso!")
                                       : kFailure + c.why);
        }
        if (!c.line.isEmpty()) {
            // Reads the items of the last progress dialog shown, where the label lines are
            // recorded.
            const auto progress = qvtest::dialogs().shownOfKind(QStringLiteral("progress"));
            ASSERT_FALSE(progress.empty());
            EXPECT_TRUE(progress.back().items.contains(c.line))
                << progress.back().items.join(QLatin1Char('|')).toStdString();
        }
        EXPECT_FALSE(DialogProgress::isOpen());
    }
    // Runs once after all cases, so a password written by any case fails the test.
    expectNoPasswordWritten();
}

// libcurl's failures without a server's reply, read as the program's texts naming the server;
// a code the program does not know is told with its number.
TEST(MailFailure, LibcurlCodesInTheProgramsWords) {
    using qv::net::NetError;
    const struct {
        int code;
        const char* why;
    } cases[] = {
        {NetError::kCouldntResolveHost,
         "O servidor de e-mail \"smtp.hotel.test\" não foi encontrado. Confira o nome do servidor "
         "e "
         "a conexão com a internet."},
        {NetError::kCouldntConnect,
         "Não foi possível conectar-se ao servidor de e-mail \"smtp.hotel.test\". Confira o "
         "servidor, a porta e a conexão com a internet."},
        {NetError::kRecvError, "A conexão com o servidor de e-mail foi interrompida."},
        {NetError::kPeerFailedVerification,
         "O certificado do servidor de e-mail não pôde ser verificado."},
        {NetError::kLoginDenied, "O servidor de e-mail recusou o usuário ou a senha da conta."},
        {NetError::kUrlMalformat, "O servidor de e-mail não é válido."},
        {47, "O envio do e-mail falhou (código 47)."},
    };
    // Every case sets the error field to libcurl's own words, yet none of the expected texts
    // contains them. The raw library text is never shown.
    for (const auto& c : cases) {
        // Only the resolve and connect texts name the server passed in. A code outside the known
        // list, such as 47, falls back to a generic text that carries the number.
        SCOPED_TRACE(c.code);
        qv::net::SmtpResult r;
        r.curlCode = c.code;
        r.error = QStringLiteral("libcurl's own words");
        EXPECT_EQ(qv::ui::mailFailureText(r, QStringLiteral("smtp.hotel.test")),
                  QString::fromUtf8(c.why));
    }
}

// Without an account a built-in mail connects nowhere and says so once, saying where it is set;
// a silent one leaves the same reason to its caller.
TEST_F(Mail, NoAccountNoMailAndTheUserIsTold) {
    // Removes the account that SetUp set, so mailAccountSet() must report false.
    qv::ui::clearMailAccount();
    EXPECT_FALSE(qv::ui::mailAccountSet());
    const QString semConta = qv::ui::mailAccountMissingText();
    EXPECT_TRUE(semConta.startsWith(QStringLiteral("A conta de e-mail do programa não está")));
    // The same send is run without and then with silent. Only the non-silent run shows the
    // missing-account text, but both store it in MailErro.
    for (const bool silent : {false, true}) {
        SCOPED_TRACE(silent);
        qvtest::dialogs().clearShown();
        if (!silent) qvtest::dialogs().answerMessage(mrOk);
        ShowDialogProgress({.modal = true,
                            .sendMail = true,
                            .silent = silent,
                            .subject = QStringLiteral("Aviso"),
                            .recipients = QStringLiteral("a@t.test")});
        EXPECT_FALSE(qv::ui::mailQueue().MailEnviado);
        EXPECT_TRUE(server->received.isEmpty());
        EXPECT_EQ(qvtest::dialogs().messagesShown(),
                  silent ? QStringList() : QStringList{semConta});
        EXPECT_EQ(qv::ui::mailQueue().MailErro, semConta);
        EXPECT_FALSE(DialogProgress::isOpen());
    }
}

// A silent server: the send ends at the program's limit and says so; the progress dialog's
// cancel (its close) ends it at once, long before the limit.
TEST_F(Mail, ASilentServerEndsAtTheLimitOrWhenTheDialogIsCancelled) {
    // Restores the previous time limit on scope exit, even when an ASSERT returns early from the
    // test.
    struct Limite {
        int antes = qv::ui::mailTimeLimit();
        ~Limite() { qv::ui::setMailTimeLimit(antes); }
    } limite;
    const QString cancelado = QStringLiteral("O envio do e-mail foi cancelado.");
    struct Case {
        const char* name;
        int limit;
        bool cancel;
        QString message;
    };
    // The limit case uses 1 so the stalled send ends quickly. The cancel case uses 20 so only the
    // cancel can end it within the test.
    const Case cases[] = {
        {"the limit", 1, false,
         kFailure + QStringLiteral("O servidor de e-mail não respondeu a tempo.")},
        {"the cancel", 20, true, cancelado},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qvtest::dialogs().clearShown();
        SmtpStandIn::Script s = script();
        s.stall = true;
        serve(s);
        qv::ui::setMailTimeLimit(c.limit);
        QTimer cancela;
        if (c.cancel) {
            // Cancelled once the server has heard from the client.
            QObject::connect(&cancela, &QTimer::timeout, [&] {
                if (server->received.isEmpty()) return;
                cancela.stop();
                EventHandlers::CloseDialogProgress();
            });
            cancela.start(20);
        }
        qvtest::dialogs().answerMessage(mrOk);
        ShowDialogProgress({.modal = true,
                            .sendMail = true,
                            .subject = QStringLiteral("Aviso"),
                            .recipients = QStringLiteral("a@t.test")});
        EXPECT_FALSE(qv::ui::mailQueue().MailEnviado);
        EXPECT_FALSE(server->received.isEmpty());
        // The cancel message is shown as it is, without the kFailure opening the limit case has.
        EXPECT_EQ(qvtest::dialogs().messagesShown(), QStringList{c.message});
        // Only the cancel leaves the cancel text in MailErro; the limit case leaves its own
        // reason.
        EXPECT_EQ(qv::ui::mailQueue().MailErro == cancelado, c.cancel);
        EXPECT_FALSE(DialogProgress::isOpen());
        EXPECT_TRUE(main.isEnabled());
    }
}
