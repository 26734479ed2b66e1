#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

#include "platform/net/Curl.h"

// Sends one mail over SMTP with TLS (libcurl on a worker thread; the events run on the calling
// thread while it waits). There is no plain-text mode.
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
};

struct SmtpResult {
    bool ok = false;
    bool tlsUnavailable = false;  // the server would not speak TLS
    QString error;                // why it failed, for the user
};

SmtpResult sendMail(const SmtpAccount& account, const MailMessage& message,
                    const SmtpEvents& events = {});

// A header text as RFC 2047 encoded words (ASCII without specials passes as it is).
QByteArray encodeHeaderText(const QString& text);
// "Name" <address> for a header, the name encoded; line breaks taken out.
QByteArray mailbox(const QString& name, const QString& address);
// The Content-Disposition parameter of a file name per RFC 2231 (filename*=UTF-8''...), with a
// plain filename="..." before it for old readers.
QByteArray attachmentDisposition(const QString& fileName);

}  // namespace qv::net
