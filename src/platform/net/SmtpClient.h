#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

#include "platform/net/Curl.h"

// Sends one mail over SMTP with TLS (libcurl on a worker thread; the events run on the calling
// thread while it waits). There is no plain-text mode. A server silent for the account's
// limits.stallSeconds ends the send then, once for the whole exchange (a QUIT after it is not
// waited for again), and the cancel ends it within a second.
namespace qv::net {

struct SmtpAccount {
    enum class Security { ImplicitTls, StartTls };
    QString host;
    int port = 465;
    Security security = Security::ImplicitTls;
    QString user;
    QString password;
    QString address;  // envelope sender and From
    QString name;     // display name of From
    TransferLimits limits;
    bool isSet() const { return !host.isEmpty() && !address.isEmpty(); }
};

struct MailMessage {
    QStringList to;  // addresses
    QString replyTo;
    QString replyToName;
    QString subject;
    QString body;             // plain text, lines separated by line breaks
    QStringList attachments;  // file paths; a missing file is left out
};

struct SmtpEvents {
    std::function<void()> connected;
    std::function<void()> disconnected;
    std::function<void(const QString& line)> status;  // a server reply (never an AUTH exchange)
    std::function<void(const QString& address, int code, const QString& text)> refused;
    std::function<void(qint64 sent, qint64 total)> progress;
    // Asked on the calling thread while the mail travels; true ends the send at once.
    std::function<bool()> cancelled;
};

// The step of the exchange a server's reply answered.
enum class SmtpStep {
    None,
    Greeting,
    Hello,
    StartTls,
    Auth,
    Sender,
    Recipient,
    Data,
    Message,
    Quit
};

struct SmtpResult {
    bool ok = false;
    bool tlsUnavailable = false;  // the server would not speak TLS
    bool timedOut = false;        // the server was silent for the limit
    bool cancelled = false;       // ended by the cancel
    bool noRecipient = false;     // no address to send to
    QString error;                // why it failed, as the mail library or this client says it
    int curlCode = 0;  // libcurl's result; before libcurl ran: CURLE_FAILED_INIT without it,
                       // CURLE_URL_MALFORMAT for a server name that is no host name
    // The server's last refusal (a reply of 400 or above) and the step it answered; a refused
    // recipient among others that were taken is one too, though the mail went.
    int replyCode = 0;
    QString replyText;  // the reply as the server wrote it, its code included
    SmtpStep replyStep = SmtpStep::None;
};

SmtpResult sendMail(const SmtpAccount& account, const MailMessage& message,
                    const SmtpEvents& events = {});

// The Date header's value per RFC 5322: "Tue, 03 Mar 2026 14:05:09 -0300" (English names, the
// zone as the numeric offset of `when`).
QByteArray rfc5322Date(const QDateTime& when);
// A header text as RFC 2047 encoded words (ASCII without specials passes as it is).
QByteArray encodeHeaderText(const QString& text);
// "Name" <address> for a header, the name encoded; line breaks taken out.
QByteArray mailbox(const QString& name, const QString& address);
// The Content-Disposition parameter of a file name per RFC 2231 (filename*=UTF-8''...), with a
// plain filename="..." before it for old readers.
QByteArray attachmentDisposition(const QString& fileName);

}  // namespace qv::net
