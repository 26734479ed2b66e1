#include "ui/Mailer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <algorithm>

#include "platform/net/SecretBox.h"
#include "platform/system/Part.h"
#include "platform/system/Paths.h"
#include "ui/CompSettings.h"
#include "ui/Traduz.h"
#include "ui/Translate.h"

using qv::ui::u8;

namespace qv::ui {
namespace {

const QString kConfig = QStringLiteral("Config");

QString text(const char* key) {
    if (!qv::hasPart<CompSettings>()) return {};
    return qv::part<CompSettings>().ConfigText(QLatin1String(key));
}

int& timeLimit() {
    static int seconds = 30;
    return seconds;
}

}  // namespace

QString mailKeyFile() {
    return QFileInfo(qv::sys::Paths::settingsFile()).absolutePath() + QStringLiteral("/mail.key");
}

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
    a.limits.connectTimeoutMs = std::min(15, mailTimeLimit()) * 1000;
    return a;
}

int mailTimeLimit() {
    return timeLimit();
}

void setMailTimeLimit(int seconds) {
    timeLimit() = std::max(1, seconds);
}

QString mailAccountMissingText() {
    return TraduzTexto(u8("A conta de e-mail do programa não está configurada.")) +
           QLatin1Char(' ') +
           TraduzTexto(u8("Um administrador pode configurá-la em Configurações, Conta de E-mail "
                          "do Programa."));
}

void clearMailAccount() {
    CompSettings& s = qv::part<CompSettings>();
    for (const char* key :
         {"SmtpHost", "SmtpUsuario", "SmtpSenha", "SmtpRemetente", "SmtpNomeRemetente"})
        s.WriteSetting(kConfig, QLatin1String(key), QString());
    s.WriteSetting(kConfig, QStringLiteral("SmtpPorta"), 465);
    s.WriteSetting(kConfig, QStringLiteral("SmtpSeguranca"), 0);
    s.RegIniCtrl.sync();
}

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

bool mailAccountSet() {
    return mailAccount().isSet();
}

MailQueue& mailQueue() {
    static MailQueue q;
    return q;
}

}  // namespace qv::ui

bool EnviaEmailSMTP(const QString& recipients, const QString& subject, const QString& body,
                    const QString& replyTo, const QString& replyToName,
                    const QStringList& attachments, const qv::net::SmtpAccount& account) {
    namespace dp = DialogProgress;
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
    ev.progress = [](qint64 sent, qint64 total) {
        if (total > 0 && dp::max() != static_cast<int>(total)) dp::setMax(static_cast<int>(total));
        dp::setCaption(TraduzTexto(u8("Bytes enviados = ")) + QString::number(sent));
        dp::setPosition(static_cast<int>(sent));
    };
    // A dialog closed before this send (a stale flag) is not a cancel of it.
    const bool closedBefore = dp::canceled();
    ev.cancelled = [closedBefore] { return !closedBefore && dp::canceled(); };

    if (!account.isSet()) {
        // Not a failure of the server: the one message says what is missing and where it is set.
        const QString why = qv::ui::mailAccountMissingText();
        qv::ui::mailQueue().MailErro = why;
        if (!silent) MessageDlgTraduz(why, mtInformation, mbOKOnly);
        return false;
    }
    qv::net::SmtpResult r = qv::net::sendMail(account, m, ev);
    if (r.cancelled) {
        const QString why = TraduzTexto(u8("O envio do e-mail foi cancelado."));
        qv::ui::mailQueue().MailErro = why;
        if (!silent) MessageDlgTraduz(why, mtInformation, mbOKOnly);
        return false;
    }
    if (r.timedOut) r.error = TraduzTexto(u8("O servidor de e-mail não respondeu a tempo."));
    if (r.tlsUnavailable) {
        const QString why = TraduzTexto(u8("Conexão segura indisponível, é impossível continuar!"));
        dp::setText(why);
        r.error = why;
    }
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
    q.MailEnviado = EnviaEmailSMTP(q.MailPara, q.MailAssunto, q.MailCorpo, q.MailDe, q.MailNomeDe,
                                   q.MailAnexos, qv::ui::mailAccount());
    CloseDialogProgress();
}

}  // namespace EventHandlers
