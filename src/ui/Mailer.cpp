/*
 * Keeps the program's SMTP account in the Config section of the settings, with the password stored
 * sealed by a key file beside the settings file, and sends mail through it with a progress dialog.
 * mailAccount reads the keys that setMailAccount and clearMailAccount write, and mailFailureText
 * turns a failed SmtpResult into one sentence in the user's language. EnviaEmailSMTP sends one
 * message and records the outcome in the shared mailQueue, showing dialogs unless the queue is
 * silent. The progress dialog's paint handler sends a pending queued message once and then closes
 * the dialog.
 */
#include "ui/Mailer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <algorithm>

#include "platform/net/NetError.h"
#include "platform/net/SecretBox.h"
#include "platform/system/Events.h"
#include "platform/system/Part.h"
#include "platform/system/Paths.h"
#include "ui/CompSettings.h"
#include "ui/Traduz.h"
#include "ui/Translate.h"

using qv::ui::u8;

namespace qv::ui {
namespace {

// The section that holds every key read and written here.
const QString kConfig = QStringLiteral("Config");

// Returns an empty string when no CompSettings part exists, so a read made before the settings
// exist gives blanks.
QString text(const char* key) {
    if (!qv::hasPart<CompSettings>()) return {};
    return qv::part<CompSettings>().ConfigText(QLatin1String(key));
}

// A function-local static, so the program has one value, 30 seconds until setMailTimeLimit changes
// it.
int& timeLimit() {
    static int seconds = 30;
    return seconds;
}

}  // namespace

// The key lives in the same folder as the settings file, and sealing and opening the password both
// use it.
QString mailKeyFile() {
    return QFileInfo(qv::sys::Paths::settingsFile()).absolutePath() + QStringLiteral("/mail.key");
}

// Builds a fresh account on each call; without the settings part it returns a default account.
// SmtpSeguranca 1 means STARTTLS and any other value implicit TLS. A sealed password that fails to
// open leaves the password empty.
qv::net::SmtpAccount mailAccount() {
    qv::net::SmtpAccount a;
    if (!qv::hasPart<CompSettings>()) return a;
    const CompSettings& s = qv::part<CompSettings>();
    a.host = text("SmtpHost").trimmed();
    a.port = s.ConfigInt(QStringLiteral("SmtpPorta"));
    a.security = s.ConfigInt(QStringLiteral("SmtpSeguranca")) == 1
                     ? qv::net::SmtpAccount::Security::StartTls
                     : qv::net::SmtpAccount::Security::ImplicitTls;
    a.user = text("SmtpUsuario");
    const QString sealed = text("SmtpSenha");
    if (!sealed.isEmpty())
        a.password = qv::net::openSecret(sealed.toLatin1(), mailKeyFile()).value_or(QString());
    a.address = text("SmtpRemetente").trimmed();
    a.name = text("SmtpNomeRemetente");
    a.limits.caFile = text("CAArquivo");
    a.limits.stallSeconds = mailTimeLimit();
    // The stall limit takes the full value, while connecting gets at most 15 seconds: a limit of
    // 30 gives 15000 ms, and a limit of 5 gives 5000 ms.
    a.limits.connectTimeoutMs = std::min(15, mailTimeLimit()) * 1000;
    return a;
}

int mailTimeLimit() {
    return timeLimit();
}

void setMailTimeLimit(int seconds) {
    // Values below 1 are raised to 1, so 0 or -5 give 1.
    timeLimit() = std::max(1, seconds);
}

// Two translated sentences joined by a blank: what is missing, then where an administrator sets
// it.
QString mailAccountMissingText() {
    return TraduzTexto(u8("A conta de e-mail do programa não está configurada.")) +
           QLatin1Char(' ') +
           TraduzTexto(u8("Um administrador pode configurá-la em Configurações, Conta de E-mail "
                          "do Programa."));
}

// Resets the port to 465 and security to 0, which mailAccount reads as implicit TLS. CAArquivo is
// left as it is.
void clearMailAccount() {
    CompSettings& s = qv::part<CompSettings>();
    for (const char* key :
         {"SmtpHost", "SmtpUsuario", "SmtpSenha", "SmtpRemetente", "SmtpNomeRemetente"})
        s.WriteSetting(kConfig, QLatin1String(key), QString());
    s.WriteSetting(kConfig, QStringLiteral("SmtpPorta"), 465);
    s.WriteSetting(kConfig, QStringLiteral("SmtpSeguranca"), 0);
    s.RegIniCtrl.sync();
}

// A non-empty password is sealed with the key file before storing. An empty one keeps the stored
// sealed value when keepPassword is true and erases it otherwise. Of the limits, only caFile is
// stored.
void setMailAccount(const qv::net::SmtpAccount& a, bool keepPassword) {
    CompSettings& s = qv::part<CompSettings>();
    s.WriteSetting(kConfig, QStringLiteral("SmtpHost"), a.host.trimmed());
    s.WriteSetting(kConfig, QStringLiteral("SmtpPorta"), a.port);
    s.WriteSetting(kConfig, QStringLiteral("SmtpSeguranca"),
                   a.security == qv::net::SmtpAccount::Security::StartTls ? 1 : 0);
    s.WriteSetting(kConfig, QStringLiteral("SmtpUsuario"), a.user);
    if (!a.password.isEmpty())
        s.WriteSetting(kConfig, QStringLiteral("SmtpSenha"),
                       QString::fromLatin1(qv::net::sealSecret(a.password, mailKeyFile())));
    else if (!keepPassword)
        s.WriteSetting(kConfig, QStringLiteral("SmtpSenha"), QString());
    s.WriteSetting(kConfig, QStringLiteral("SmtpRemetente"), a.address.trimmed());
    s.WriteSetting(kConfig, QStringLiteral("SmtpNomeRemetente"), a.name);
    s.WriteSetting(kConfig, QStringLiteral("CAArquivo"), a.limits.caFile);
    s.RegIniCtrl.sync();
}

// Reads the settings and opens the password again on each call.
bool mailAccountSet() {
    return mailAccount().isSet();
}

// Cancellation, timeout and a missing recipient take precedence over any code. Otherwise a server
// reply explains the failure when onReply holds, and libcurl's code explains it when it does not.
QString mailFailureText(const qv::net::SmtpResult& r, const QString& host) {
    using qv::net::NetError;
    using qv::net::SmtpStep;
    const auto t = [](const char* text) { return TraduzTexto(u8(text)); };
    // The server's refusal explains the failure when libcurl ended on a reply.
    const int c = r.curlCode;
    // A reply of 400 or more counts only with one of these libcurl codes. kCouldntConnect with no
    // reply goes to the switch below.
    const bool onReply =
        r.replyCode >= 400 && (c == NetError::kSendError || c == NetError::kWeirdServerReply ||
                               c == NetError::kLoginDenied || c == NetError::kRemoteAccessDenied ||
                               c == NetError::kUseSslFailed || c == NetError::kAuthError);
    QString why;
    if (r.cancelled) {
        why = t("O envio do e-mail foi cancelado.");
    } else if (r.timedOut) {
        why = t("O servidor de e-mail não respondeu a tempo.");
    } else if (r.noRecipient) {
        why = t("A mensagem não tem destinatário.");
    } else if (onReply) {
        const int code = r.replyCode;
        // The order matters: 421, then any other 4xx as temporary, then permanent refusals by code
        // and step. 550 at the Recipient step gives the recipients sentence, while 535 at any step
        // gives the credentials sentence, because that code test comes before the step tests.
        if (code == 421)
            why =
                t("O servidor de e-mail não está disponível no momento. Tente novamente mais "
                  "tarde.");
        else if (code < 500)
            why =
                t("O servidor de e-mail não pôde aceitar a mensagem agora. Tente novamente mais "
                  "tarde.");
        else if (r.replyStep == SmtpStep::Auth || code == 535 || code == 534)
            why = t("O servidor de e-mail recusou o usuário ou a senha da conta.");
        else if (code == 530)
            why = t("O servidor de e-mail exige que a conta se identifique com usuário e senha.");
        else if (r.replyStep == SmtpStep::StartTls)
            why = t("Conexão segura indisponível, é impossível continuar!");
        else if (r.replyStep == SmtpStep::Sender)
            why = t("O servidor de e-mail recusou o endereço do remetente.");
        else if (r.replyStep == SmtpStep::Recipient)
            why = t("O servidor de e-mail recusou os destinatários.");
        else if (code == 552 && r.replyStep == SmtpStep::Message)
            why = t("A mensagem é grande demais para o servidor de e-mail.");
        else if (r.replyStep == SmtpStep::Data || r.replyStep == SmtpStep::Message)
            why = t("O servidor de e-mail recusou a mensagem.");
        else
            why = t("O servidor de e-mail recusou o envio.");
    } else {
        // Any code not listed falls to the default, which shows its number.
        switch (c) {
            case NetError::kCouldntResolveHost:
                why = t("O servidor de e-mail \"%1\" não foi encontrado. Confira o nome do "
                        "servidor e a conexão com a internet.")
                          .arg(host);
                break;
            case NetError::kCouldntConnect:
                why = t("Não foi possível conectar-se ao servidor de e-mail \"%1\". Confira o "
                        "servidor, a porta e a conexão com a internet.")
                          .arg(host);
                break;
            case NetError::kSslConnectError:
            case NetError::kUseSslFailed:
                why = t("Conexão segura indisponível, é impossível continuar!");
                break;
            case NetError::kPeerFailedVerification:
            case NetError::kSslCertProblem:
            case NetError::kSslCacertBadFile:
            case NetError::kSslIssuerError:
            case NetError::kSslInvalidCertStatus:
                why = t("O certificado do servidor de e-mail não pôde ser verificado.");
                break;
            case NetError::kLoginDenied:
            case NetError::kAuthError:
                why = t("O servidor de e-mail recusou o usuário ou a senha da conta.");
                break;
            case NetError::kUnsupportedProtocol:
            case NetError::kUrlMalformat:
                why = t("O servidor de e-mail não é válido.");
                break;
            case NetError::kFailedInit:
            case NetError::kOutOfMemory:
                why = t("O envio de e-mail não pôde ser iniciado neste computador.");
                break;
            case NetError::kSendError:
            case NetError::kRecvError:
            case NetError::kGotNothing:
                why = t("A conexão com o servidor de e-mail foi interrompida.");
                break;
            case NetError::kWeirdServerReply:
            case NetError::kRemoteAccessDenied:
                why = t("O servidor de e-mail deu uma resposta inesperada.");
                break;
            default:
                why = t("O envio do e-mail falhou (código %1).").arg(c);
                break;
        }
    }
    // The server's own reply text is appended only when that reply explained the failure.
    if (onReply && !r.replyText.isEmpty())
        why += QLatin1Char(' ') + t("Resposta do servidor: \"%1\".").arg(r.replyText);
    return why;
}

// One queue, created on first use and shared by EnviaEmailSMTP and the paint handler.
MailQueue& mailQueue() {
    static MailQueue q;
    return q;
}

}  // namespace qv::ui

// Returns true only when the server accepted the message. MailErro is set on every path, empty on
// success and holding the shown reason otherwise.
bool EnviaEmailSMTP(const QString& recipients, const QString& subject, const QString& body,
                    const QString& replyTo, const QString& replyToName,
                    const QStringList& attachments, const qv::net::SmtpAccount& account) {
    namespace dp = DialogProgress;
    // Read once, so each dialog in this call follows the value the queue had at the start.
    const bool silent = qv::ui::mailQueue().MailSilencioso;
    qv::net::MailMessage m;
    for (const QString& r : recipients.split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (!r.trimmed().isEmpty()) m.to << r.trimmed();
    m.subject = subject;
    m.body = body;
    m.replyTo = replyTo;
    m.replyToName = replyToName;
    m.attachments = attachments;

    qv::net::SmtpEvents ev;
    ev.connected = [] { dp::setCaption(TraduzTexto(u8("Conexão concluída!"))); };
    ev.disconnected = [] { dp::setCaption(TraduzTexto(u8("Desconexão efetuada!"))); };
    ev.status = [](const QString& line) {
        dp::setText(TraduzTexto(u8("Status da conexão = ")) + line);
    };
    ev.refused = [](const QString& address, int code, const QString& serverText) {
        dp::setText(TraduzTexto(u8("Falha no endereço = ")) + address +
                    TraduzTexto(u8(" Código = ")) + QString::number(code) +
                    TraduzTexto(u8(" Texto = ")) + serverText);
    };
    // The dialog's maximum follows the total once it is known and differs. Counts are cast to int
    // for the dialog.
    ev.progress = [](qint64 sent, qint64 total) {
        if (total > 0 && dp::max() != static_cast<int>(total)) dp::setMax(static_cast<int>(total));
        dp::setCaption(TraduzTexto(u8("Bytes enviados = ")) + QString::number(sent));
        dp::setPosition(static_cast<int>(sent));
    };
    // A dialog closed before this send (a stale flag) is not a cancel of it.
    const bool closedBefore = dp::canceled();
    ev.cancelled = [closedBefore] { return !closedBefore && dp::canceled(); };

    // Checked before any connection, so none of the event handlers runs.
    if (!account.isSet()) {
        // Not a failure of the server: the one message says what is missing and where it is set.
        const QString why = qv::ui::mailAccountMissingText();
        qv::ui::mailQueue().MailErro = why;
        if (!silent) MessageDlgTraduz(why, mtInformation, mbOKOnly);
        return false;
    }
    qv::net::SmtpResult r = qv::net::sendMail(account, m, ev);
    // A cancel shows only the cancel sentence, without the "could not send" preface used below.
    if (r.cancelled) {
        const QString why = qv::ui::mailFailureText(r, account.host);
        qv::ui::mailQueue().MailErro = why;
        if (!silent) MessageDlgTraduz(why, mtInformation, mbOKOnly);
        return false;
    }
    // The raw libcurl code and text are logged before r.error is replaced by the translated
    // sentence.
    if (!r.ok) {
        // Told in the user's language; libcurl's own words go to the events log only.
        qCInfo(qv::sys::events()).noquote() << "mail failed" << r.curlCode << r.error;
        r.error = qv::ui::mailFailureText(r, account.host);
    }
    // Set on the dialog whether or not the send succeeded.
    if (r.tlsUnavailable)
        dp::setText(TraduzTexto(u8("Conexão segura indisponível, é impossível continuar!")));
    qv::ui::mailQueue().MailErro = r.ok ? QString() : r.error;
    if (r.ok) {
        if (!silent)
            MessageDlgTraduz(TraduzTexto(u8("A mensagem foi enviada com sucesso!")), mtInformation,
                             mbOKOnly);
        return true;
    }
    if (!silent)
        MessageDlgTraduz(
            TraduzTexto(u8("Não foi possível enviar a mensagem, ocorreu o seguinte problema: ")) +
                r.error,
            mtInformation, mbOKOnly);
    return false;
}

namespace EventHandlers {

void DialogProgressFormPaint() {
    qv::ui::MailQueue& q = qv::ui::mailQueue();
    if (!q.MailPendente) return;
    q.MailPendente = false;  // before anything, so that a repaint never sends again
    // The account is read at send time, so settings changed after queuing apply. The outcome goes
    // to MailEnviado before the dialog closes.
    q.MailEnviado = EnviaEmailSMTP(q.MailPara, q.MailAssunto, q.MailCorpo, q.MailDe, q.MailNomeDe,
                                   q.MailAnexos, qv::ui::mailAccount());
    CloseDialogProgress();
}

}  // namespace EventHandlers
