#pragma once

#include <QString>
#include <QStringList>

#include "platform/net/SmtpClient.h"

// The program's own mailer: the account of the settings and the one-place queue the progress
// dialog sends on its first paint.
namespace qv::ui {

// The mail account kept in the settings (Config: SmtpHost, SmtpPorta, SmtpSeguranca,
// SmtpUsuario, SmtpSenha sealed, SmtpRemetente, SmtpNomeRemetente, CAArquivo). Empty until set.
qv::net::SmtpAccount mailAccount();
// Stores the account; the password is sealed (never kept in clear). An empty password keeps the
// one stored, unless `keepPassword` is false: then it removes it.
void setMailAccount(const qv::net::SmtpAccount& account, bool keepPassword = true);
// Removes the account (and its sealed password) from the settings.
void clearMailAccount();
bool mailAccountSet();
// What a built-in mail says when no account is set.
QString mailAccountMissingText();
// The seconds a silent mail server is given before the send fails (30 unless set; tests shorten
// it). mailAccount() carries it.
int mailTimeLimit();
void setMailTimeLimit(int seconds);
// The key file that seals the password: beside the settings file, 0600.
QString mailKeyFile();
// Why a send failed, in the user's language: libcurl's code and the server's refusal (its reply
// code and the step it answered) read as the program's texts, the server's own reply after them
// as it wrote it. `host` is the account's server.
QString mailFailureText(const qv::net::SmtpResult& result, const QString& host);

// The queue of the progress dialog: at most one mail.
struct MailQueue {
    bool MailPendente = false;
    bool MailSilencioso = false;
    QString MailAssunto;
    QString MailCorpo;
    QStringList MailAnexos;  // emptied when the progress dialog closes
    QString MailPara;        // one address or several separated by commas
    QString MailDe;          // the address typed by the user: the mail's Reply-To
    QString MailNomeDe;      // the name typed by the user
    bool MailEnviado = false;
    QString MailErro;  // why the last send failed (also when silent); empty after a success
};
MailQueue& mailQueue();

}  // namespace qv::ui

// EnviaEmailSMTP: one mail through the account; envelope and From are the account, the typed
// address goes into Reply-To. Status into the progress dialog, whose cancel (or close) ends the
// send within a second; the result message unless the queue is silent. Without an account nothing
// is sent and the one message says so. True when the server took the mail.
bool EnviaEmailSMTP(const QString& recipients, const QString& subject, const QString& body,
                    const QString& replyTo, const QString& replyToName,
                    const QStringList& attachments, const qv::net::SmtpAccount& account);
