#include "support/net/StandIns.h"

#include <sys/socket.h>

#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QUrl>
#include <memory>

namespace qvtest {
namespace {

void arm(QSslSocket* s, const TlsIdentity& id) {
    s->setLocalCertificate(QSslCertificate(id.certPem, QSsl::Pem));
    s->setPrivateKey(QSslKey(id.keyPem, QSsl::Ec, QSsl::Pem));
    s->setProtocol(QSsl::TlsV1_2OrLater);
    s->startServerEncryption();
}

}  // namespace

struct SmtpStandIn::Conn {
    QSslSocket* socket = nullptr;
    QByteArray buffer;
    enum class Mode { Command, AuthPlain, AuthUser, AuthPass, Data } mode = Mode::Command;
    QString authUser;
    Message current;
};

SmtpStandIn::SmtpStandIn(Script script) : m_script(std::move(script)) {
    listen(QHostAddress::LocalHost, 0);
}

void SmtpStandIn::incomingConnection(qintptr handle) {
    auto* s = new QSslSocket(this);
    s->setSocketDescriptor(handle);
    auto conn = std::make_shared<Conn>();
    conn->socket = s;
    auto greet = [this, s] {
        s->write("220 standin ESMTP\r\n");
        (void)this;
    };
    connect(s, &QSslSocket::readyRead, this, [this, conn] {
        conn->buffer += conn->socket->readAll();
        qsizetype end;
        while ((end = conn->buffer.indexOf("\r\n")) >= 0) {
            const QByteArray l = conn->buffer.left(end);
            conn->buffer.remove(0, end + 2);
            line(*conn, l);
        }
    });
    connect(s, &QSslSocket::disconnected, s, &QObject::deleteLater);
    if (m_script.tls) {
        connect(s, &QSslSocket::encrypted, this, greet);
        arm(s, m_script.identity);
    } else {
        greet();
    }
}

void SmtpStandIn::line(Conn& c, const QByteArray& l) {
    received << QString::fromUtf8(l);
    if (m_script.stall) return;
    QSslSocket* s = c.socket;
    auto login = [&](const QString& user, const QString& password) {
        if (user == m_script.user && password == m_script.password) {
            ++logins;
            s->write("235 2.7.0 Authentication successful\r\n");
        } else {
            s->write("535 5.7.8 Authentication credentials invalid\r\n");
        }
    };
    switch (c.mode) {
        case Conn::Mode::Data:
            if (l == ".") {
                c.mode = Conn::Mode::Command;
                if (!m_script.messageReply.isEmpty()) {
                    s->write(m_script.messageReply + "\r\n");
                    c.current = {};
                    return;
                }
                messages.push_back(c.current);
                c.current = {};
                s->write("250 2.0.0 queued\r\n");
            } else {
                c.current.data += (l.startsWith("..") ? l.mid(1) : l) + "\r\n";
            }
            return;
        case Conn::Mode::AuthPlain: {
            const QList<QByteArray> parts = QByteArray::fromBase64(l).split('\0');
            c.mode = Conn::Mode::Command;
            login(parts.value(1), parts.value(2));
            return;
        }
        case Conn::Mode::AuthUser:
            c.authUser = QString::fromUtf8(QByteArray::fromBase64(l));
            c.mode = Conn::Mode::AuthPass;
            s->write("334 UGFzc3dvcmQ6\r\n");
            return;
        case Conn::Mode::AuthPass:
            c.mode = Conn::Mode::Command;
            login(c.authUser, QString::fromUtf8(QByteArray::fromBase64(l)));
            return;
        case Conn::Mode::Command:
            break;
    }
    const QByteArray up = l.toUpper();
    auto address = [&](int from) {
        QByteArray a = l.mid(from).trimmed();
        if (a.startsWith('<')) a = a.mid(1);
        if (const qsizetype e = a.indexOf('>'); e >= 0) a.truncate(e);
        return QString::fromUtf8(a);
    };
    if (up.startsWith("EHLO") || up.startsWith("HELO")) {
        s->write("250-standin\r\n250-AUTH PLAIN LOGIN\r\n250 8BITMIME\r\n");
    } else if (up.startsWith("AUTH PLAIN")) {
        const QByteArray initial = l.mid(10).trimmed();
        if (initial.isEmpty()) {
            c.mode = Conn::Mode::AuthPlain;
            s->write("334 \r\n");
        } else {
            const QList<QByteArray> parts = QByteArray::fromBase64(initial).split('\0');
            login(parts.value(1), parts.value(2));
        }
    } else if (up.startsWith("AUTH LOGIN")) {
        const QByteArray initial = l.mid(10).trimmed();
        if (initial.isEmpty()) {
            c.mode = Conn::Mode::AuthUser;
            s->write("334 VXNlcm5hbWU6\r\n");
        } else {
            c.authUser = QString::fromUtf8(QByteArray::fromBase64(initial));
            c.mode = Conn::Mode::AuthPass;
            s->write("334 UGFzc3dvcmQ6\r\n");
        }
    } else if (up.startsWith("MAIL FROM:")) {
        c.current = {};
        c.current.from = address(10);
        s->write(m_script.senderReply.isEmpty() ? QByteArray("250 2.1.0 ok\r\n")
                                                : m_script.senderReply + "\r\n");
    } else if (up.startsWith("RCPT TO:")) {
        const QString a = address(8);
        if (m_script.refused.contains(a)) {
            s->write("550 5.1.1 mailbox unavailable\r\n");
        } else {
            c.current.to << a;
            s->write("250 2.1.5 ok\r\n");
        }
    } else if (up == "DATA") {
        c.mode = Conn::Mode::Data;
        s->write("354 end with <CRLF>.<CRLF>\r\n");
    } else if (up == "QUIT") {
        s->write("221 2.0.0 bye\r\n");
        s->disconnectFromHost();
    } else {
        s->write("502 5.5.2 not implemented\r\n");
    }
}

HttpStandIn::HttpStandIn(bool tls, TlsIdentity identity)
    : m_tls(tls), m_identity(std::move(identity)) {
    listen(QHostAddress::LocalHost, 0);
}

QString HttpStandIn::base() const {
    return QStringLiteral("%1://127.0.0.1:%2").arg(m_tls ? "https" : "http").arg(serverPort());
}

void HttpStandIn::incomingConnection(qintptr handle) {
    auto* s = new QSslSocket(this);
    s->setSocketDescriptor(handle);
    auto buffer = std::make_shared<QByteArray>();
    connect(s, &QSslSocket::readyRead, this, [this, s, buffer] {
        *buffer += s->readAll();
        qsizetype end;
        while ((end = buffer->indexOf("\r\n\r\n")) >= 0) {
            const QByteArray head = buffer->left(end);
            qsizetype length = 0;
            for (const QByteArray& line : head.split('\n'))
                if (line.toLower().startsWith("content-length:"))
                    length = line.mid(15).trimmed().toLongLong();
            if (buffer->size() < end + 4 + length) break;  // the body is still coming
            const QByteArray body = buffer->mid(end + 4, length);
            buffer->remove(0, end + 4 + length);
            serve(s, head, body);
        }
    });
    connect(s, &QSslSocket::disconnected, s, &QObject::deleteLater);
    if (m_tls) arm(s, m_identity);
}

void HttpStandIn::serve(QSslSocket* s, const QByteArray& head, const QByteArray& body) {
    const QList<QByteArray> first = head.left(head.indexOf("\r\n")).split(' ');
    const QUrl url(QString::fromUtf8(first.value(1)));
    Request r{first.value(0), url.path(), url.query(QUrl::FullyEncoded), body};
    requests.push_back(r);
    if (resetFirst > 0) {
        --resetFirst;
        // A zero linger: the close sends a reset.
        const linger none{1, 0};
        ::setsockopt(int(s->socketDescriptor()), SOL_SOCKET, SO_LINGER, &none, sizeof none);
        s->abort();
        return;
    }
    const auto it = routes.constFind(r.path);
    Route route = it == routes.constEnd() ? Route{404, "not found", {}, -1} : *it;
    QByteArray out = "HTTP/1.1 " + QByteArray::number(route.status) + " X\r\n";
    bool length = false;
    for (const auto& h : route.headers) {
        out += h.first + ": " + h.second + "\r\n";
        if (h.first.toLower() == "content-length") length = true;
    }
    if (!length) out += "Content-Length: " + QByteArray::number(route.body.size()) + "\r\n";
    out += "\r\n";
    if (r.method != "HEAD")
        out += route.stallAfter >= 0 ? route.body.left(route.stallAfter) : route.body;
    s->write(out);
}

qv::net::SmtpAccount standInAccount(const SmtpStandIn& server, const TlsIdentity& id,
                                    const QString& password, const QString& caFolder) {
    qv::net::SmtpAccount a;
    a.host = QStringLiteral("127.0.0.1");
    a.port = server.port();
    a.user = QStringLiteral("conta@hotel.test");
    a.password = password;
    a.address = QStringLiteral("conta@hotel.test");
    a.name = QStringLiteral("Hotel Teste");
    a.limits.caFile = writeCaFile(id, caFolder);
    return a;
}

QString quotedPrintableBody(const QByteArray& data) {
    const qsizetype start = data.indexOf("quoted-printable");
    if (start < 0) return {};
    const qsizetype from = data.indexOf("\r\n\r\n", start);
    const qsizetype to = data.indexOf("\r\n--", from + 4);
    QByteArray qp = data.mid(from + 4, to < 0 ? -1 : to - from - 4);
    qp.replace("=\r\n", "");
    QByteArray out;
    for (qsizetype i = 0; i < qp.size(); ++i) {
        if (qp[i] == '=' && i + 2 < qp.size()) {
            out += char(qp.mid(i + 1, 2).toInt(nullptr, 16));
            i += 2;
        } else {
            out += qp[i];
        }
    }
    return QString::fromUtf8(out).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

}  // namespace qvtest
