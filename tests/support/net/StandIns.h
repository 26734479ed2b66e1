#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <vector>

#include "platform/net/SmtpClient.h"
#include "support/net/TestTls.h"

class QSslSocket;

// Servers the network tests start on 127.0.0.1 at an ephemeral port; they run on the test's
// thread and are served while the client waits in its event loop.
namespace qvtest {

// An SMTP server with implicit TLS (or plain text): EHLO, AUTH PLAIN/LOGIN, MAIL, RCPT, DATA.
class SmtpStandIn : public QTcpServer {
public:
    struct Script {
        bool tls = true;
        TlsIdentity identity;
        QString user = QStringLiteral("conta@hotel.test");
        QString password;
        QSet<QString> refused;    // RCPT answered 550
        bool stall = false;       // greets, then never answers
        QByteArray senderReply;   // MAIL FROM answered with this line instead of 250
        QByteArray messageReply;  // the message's end answered with this line instead of 250
    };
    struct Message {
        QString from;
        QStringList to;
        QByteArray data;
    };
    explicit SmtpStandIn(Script script);
    quint16 port() const { return serverPort(); }
    std::vector<Message> messages;
    QStringList received;  // every line the server read
    int logins = 0;

protected:
    void incomingConnection(qintptr handle) override;

private:
    struct Conn;
    void line(Conn& c, const QByteArray& l);
    Script m_script;
};

// An HTTP(S) server with scripted routes by path (query not included).
class HttpStandIn : public QTcpServer {
public:
    struct Route {
        int status = 200;
        QByteArray body;
        QList<QPair<QByteArray, QByteArray>> headers;
        qint64 stallAfter = -1;  // send this many body bytes, then hold the connection
    };
    struct Request {
        QByteArray method;
        QString path;
        QString query;
        QByteArray body;  // what a POST sent
    };
    HttpStandIn(bool tls, TlsIdentity identity = {});
    quint16 port() const { return serverPort(); }
    QString base() const;  // "https://127.0.0.1:port" (or http)
    QMap<QString, Route> routes;
    std::vector<Request> requests;
    int resetFirst = 0;  // this many requests are answered by closing the connection abruptly

protected:
    void incomingConnection(qintptr handle) override;

private:
    void serve(QSslSocket* s, const QByteArray& head, const QByteArray& body);
    bool m_tls;
    TlsIdentity m_identity;
};

// The program's mail account pointed at an SMTP stand-in, its test authority written into
// caFolder and trusted.
qv::net::SmtpAccount standInAccount(const SmtpStandIn& server, const TlsIdentity& id,
                                    const QString& password, const QString& caFolder);
// The text part of a received message, quoted-printable decoded, lines ending in "\n".
QString quotedPrintableBody(const QByteArray& data);

}  // namespace qvtest
