#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTest>
#include <QTimeZone>
#include <cstdlib>
#include <ctime>

#include "platform/net/HttpClient.h"
#include "platform/net/SecretBox.h"
#include "platform/net/SmtpClient.h"
#include "support/TestEnv.h"
#include "support/net/StandIns.h"

using namespace qv::net;
using qvtest::HttpStandIn;
using qvtest::SmtpStandIn;

namespace {

// Shared by the client account and the server script, so a login succeeds only while both keep
// this same value.
const QString kPassword = QStringLiteral("s3cr3t-Senha-9x");

// Each test gets a fresh TLS identity and a CA file written from it, so the client trusts only
// servers built from that identity.
struct Mail : ::testing::Test {
    qvtest::TlsIdentity id = qvtest::makeTlsIdentity();
    QString caFile = qvtest::writeCaFile(id, qvtest::dataDir());

    SmtpAccount account(const SmtpStandIn& server) const { return account(server.port()); }
    SmtpAccount account(quint16 port) const {
        SmtpAccount a;
        a.host = QStringLiteral("127.0.0.1");
        a.port = port;
        a.user = QStringLiteral("conta@hotel.test");
        a.password = kPassword;
        a.address = QStringLiteral("conta@hotel.test");
        a.name = QStringLiteral("Hotel Teste");
        a.limits.caFile = caFile;
        a.limits.connectTimeoutMs = 5000;
        a.limits.stallSeconds = 2;
        return a;
    }
    // Server side of the same identity and password; cases edit a copy of it before the server
    // starts.
    SmtpStandIn::Script script() const {
        SmtpStandIn::Script s;
        s.identity = id;
        s.password = kPassword;
        return s;
    }
};

// The first address is the one the refusal case makes the server reject, so the second must still
// be delivered.
MailMessage twoRecipients() {
    MailMessage m;
    m.to = {QStringLiteral("bad@t.test"), QStringLiteral("a@t.test")};
    m.subject = QStringLiteral("Teste");
    m.body = QStringLiteral("linha");
    return m;
}

}  // namespace

// Each failing server, and the one refused recipient that does not stop the others.
TEST_F(Mail, ServersThatRefuseOrFail) {
    // ok and tlsUnavailable are the expected result flags; delivered says whether the server must
    // have recorded exactly one message.
    struct Case {
        const char* name;
        std::function<void(SmtpStandIn::Script&)> script;
        std::function<void(SmtpAccount&)> account;
        bool ok, tlsUnavailable, delivered;
    };
    // The untrusted case gives the server a new identity that the CA file does not cover, and the
    // plain text case turns TLS off, which must show as tlsUnavailable rather than as an ordinary
    // failure.
    const Case cases[] = {
        {"one recipient refused", [](auto& s) { s.refused << QStringLiteral("bad@t.test"); },
         [](auto&) {}, true, false, true},
        {"login refused", [](auto&) {}, [](auto& a) { a.password = QStringLiteral("errada"); },
         false, false, false},
        {"plain text server", [](auto& s) { s.tls = false; }, [](auto&) {}, false, true, false},
        {"untrusted certificate", [](auto& s) { s.identity = qvtest::makeTlsIdentity(); },
         [](auto&) {}, false, false, false},
        {"stalled server", [](auto& s) { s.stall = true; }, [](auto&) {}, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh script and server for each case, so one case's edits never reach the next.
        SmtpStandIn::Script sc = script();
        c.script(sc);
        SmtpStandIn server(sc);
        SmtpAccount a = account(server);
        c.account(a);
        QStringList refused, status;
        SmtpEvents ev;
        ev.refused = [&](const QString& address, int code, const QString&) {
            refused << address + QStringLiteral(" ") + QString::number(code);
        };
        ev.status = [&](const QString& line) { status << line; };
        const SmtpResult r = sendMail(a, twoRecipients(), ev);
        EXPECT_EQ(r.ok, c.ok) << r.error.toStdString();
        EXPECT_EQ(r.tlsUnavailable, c.tlsUnavailable);
        EXPECT_EQ(server.messages.size(), c.delivered ? 1u : 0u);
        if (c.delivered) {
            EXPECT_EQ(refused, QStringList{QStringLiteral("bad@t.test 550")});
            // The refused address is left out of the envelope, so the message reaches the other
            // recipient alone.
            EXPECT_EQ(server.messages[0].to, QStringList{QStringLiteral("a@t.test")});
        }
        if (!c.ok) {
            EXPECT_FALSE(r.error.isEmpty());
        }
        // The AUTH exchange never reaches the status lines.
        for (const QString& l : status) EXPECT_FALSE(l.startsWith(QLatin1String("334")));
    }
}

// Plain ASCII passes through unchanged, while other text becomes a UTF-8 base64 encoded word.
TEST(MailHeaders, EncodedWordsAndFileNames) {
    EXPECT_EQ(encodeHeaderText(QStringLiteral("Teste simples")), QByteArray("Teste simples"));
    const QByteArray w = encodeHeaderText(QStringLiteral("Dúvidas/Sugestões"));
    EXPECT_TRUE(w.startsWith("=?UTF-8?B?"));
    // Offset 10 skips the ten-character =?UTF-8?B? prefix, and the 12 dropped bytes are that
    // prefix plus the closing ?=, leaving only the base64 payload.
    EXPECT_EQ(QString::fromUtf8(QByteArray::fromBase64(w.mid(10, w.size() - 12))),
              QStringLiteral("Dúvidas/Sugestões"));
    // A line break typed into a header cannot start another header.
    EXPECT_FALSE(encodeHeaderText(QStringLiteral("a\r\nBcc: x@y")).contains('\n'));
    // The display name and the address are each given a line break that could otherwise add a Bcc
    // header.
    EXPECT_FALSE(mailbox(QStringLiteral("x\nBcc: y"), QStringLiteral("a@b\r\n")).contains('\n'));
    // The plain filename swaps the one non-ASCII character for a single underscore, while
    // filename* percent-encodes its UTF-8 bytes, so ó becomes %C3%B3 and the space becomes %20.
    EXPECT_EQ(attachmentDisposition(QStringLiteral("Relatório 1.pdf")),
              QByteArray("attachment; filename=\"Relat_rio 1.pdf\"; "
                         "filename*=UTF-8''Relat%C3%B3rio%201.pdf"));
}

TEST(MailHeaders, DateIsRfc5322WithANumericZone) {
    struct Case {
        const char* zone;
        const char* text;
    };
    // 03/03/2026 17:05:09 UTC seen from each zone.
    const Case cases[] = {
        {"America/Sao_Paulo", "Tue, 03 Mar 2026 14:05:09 -0300"},
        {"UTC", "Tue, 03 Mar 2026 17:05:09 +0000"},
        {"Asia/Kolkata", "Tue, 03 Mar 2026 22:35:09 +0530"},
        {"America/St_Johns", "Tue, 03 Mar 2026 13:35:09 -0330"},
    };
    // The same instant is converted to each zone; Asia/Kolkata at +0530 turns 17:05:09 UTC into
    // 22:35:09, and America/St_Johns at -0330 turns it into 13:35:09.
    const QDateTime utc(QDate(2026, 3, 3), QTime(17, 5, 9), QTimeZone::utc());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        const QTimeZone zone(c.zone);
        // Stops the case if the system zone database lacks the zone, instead of comparing against
        // a conversion to an invalid zone.
        ASSERT_TRUE(zone.isValid());
        EXPECT_EQ(rfc5322Date(utc.toTimeZone(zone)), QByteArray(c.text));
    }
}

namespace {

// The Date header of a received message parsed per RFC 5322 (day name, date, time, numeric
// zone); invalid when it does not follow it. `zone` gets the zone as written.
QDateTime parseRfc5322(const QString& value, QString* zone) {
    // Anchored at both ends, so trailing text, a named zone or a missing weekday leaves the header
    // invalid.
    static const QRegularExpression re(QStringLiteral(
        "^(Mon|Tue|Wed|Thu|Fri|Sat|Sun), (\\d{2}) (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|"
        "Dec) (\\d{4}) (\\d{2}):(\\d{2}):(\\d{2}) ([+-])(\\d{2})(\\d{2})$"));
    const auto m = re.match(value);
    if (!m.hasMatch()) return {};
    static const QStringList months = {
        QStringLiteral("Jan"), QStringLiteral("Feb"), QStringLiteral("Mar"), QStringLiteral("Apr"),
        QStringLiteral("May"), QStringLiteral("Jun"), QStringLiteral("Jul"), QStringLiteral("Aug"),
        QStringLiteral("Sep"), QStringLiteral("Oct"), QStringLiteral("Nov"), QStringLiteral("Dec")};
    // The offset comes from sign, hours and minutes; -0330 gives -(3*3600 + 30*60) = -12600
    // seconds.
    const int sign = m.captured(8) == QLatin1String("-") ? -1 : 1;
    const int offset = sign * (m.captured(9).toInt() * 3600 + m.captured(10).toInt() * 60);
    const QDateTime t(
        QDate(m.captured(4).toInt(), static_cast<int>(months.indexOf(m.captured(3))) + 1,
              m.captured(2).toInt()),
        QTime(m.captured(5).toInt(), m.captured(6).toInt(), m.captured(7).toInt()),
        QTimeZone(offset));
    // Rejects dates the calendar refuses, such as 31 Feb, and a weekday that does not match the
    // date; the C locale keeps the day names in English.
    if (!t.isValid() || QLocale::c().toString(t.date(), QStringLiteral("ddd")) != m.captured(1))
        return {};
    *zone = m.captured(8) + m.captured(9) + m.captured(10);
    // zone is written only on success, so a caller's value is left untouched when the header is
    // invalid.
    return t;
}

// The process's zone set for a scope, as TZ does for a program started under it.
struct ZoneScope {
    // Member initializers run before the constructor body, so the earlier TZ is saved before it is
    // replaced.
    QByteArray before = qgetenv("TZ");
    bool had = qEnvironmentVariableIsSet("TZ");
    explicit ZoneScope(const char* zone) {
        qputenv("TZ", zone);
        // tzset makes the C library reread TZ, so local-time conversions in this process see the
        // new zone.
        tzset();
    }
    ~ZoneScope() {
        // Restores an earlier TZ, even an empty one, and unsets TZ only when it was absent before.
        if (had)
            qputenv("TZ", before);
        else
            qunsetenv("TZ");
        tzset();
    }
};

}  // namespace

// The header a real mail carries, under a Brazilian zone and under UTC.
TEST_F(Mail, TheSentDateHeaderHasTheLocalNumericZone) {
    const std::pair<const char*, const char*> zones[] = {{"America/Sao_Paulo", "-0300"},
                                                         {"UTC", "+0000"}};
    for (const auto& [tz, expected] : zones) {
        SCOPED_TRACE(tz);
        // Scoped to each iteration, so TZ is restored before the next zone is set.
        ZoneScope scope(tz);
        SmtpStandIn server(script());
        // The window is widened by one second on each side because the header carries only whole
        // seconds.
        const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
        const SmtpResult r = sendMail(account(server), twoRecipients());
        const QDateTime after = QDateTime::currentDateTimeUtc().addSecs(1);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        ASSERT_EQ(server.messages.size(), 1u);
        QString value;
        // The last Date line wins; its value follows the six-character prefix and is trimmed of
        // the trailing CR.
        for (const QByteArray& line : server.messages[0].data.split('\n'))
            if (line.startsWith("Date: ")) value = QString::fromLatin1(line.mid(6).trimmed());
        QString zone;
        const QDateTime sent = parseRfc5322(value, &zone);
        ASSERT_TRUE(sent.isValid()) << value.toStdString();
        EXPECT_EQ(zone, QLatin1String(expected));
        // The written moment is the moment of sending, whatever the zone.
        EXPECT_GE(sent, before);
        EXPECT_LE(sent, after);
    }
}

namespace {

// An SMTPS server that takes the whole message and then never answers its end.
class SilentAfterData : public QTcpServer {
public:
    // Port 0 lets the system pick a free port, which the test reads back through serverPort().
    explicit SilentAfterData(qvtest::TlsIdentity id) : m_id(std::move(id)) {
        listen(QHostAddress::LocalHost, 0);
    }
    bool messageEnded = false;
    bool disconnected = false;

protected:
    void incomingConnection(qintptr handle) override {
        // Parented to the server, so every socket is deleted along with it at the end of each
        // case.
        auto* s = new QSslSocket(this);
        s->setSocketDescriptor(handle);
        s->setLocalCertificate(QSslCertificate(m_id.certPem, QSsl::Pem));
        s->setPrivateKey(QSslKey(m_id.keyPem, QSsl::Ec, QSsl::Pem));
        s->setProtocol(QSsl::TlsV1_2OrLater);
        // The greeting is sent only after the handshake, as an implicit-TLS server does.
        connect(s, &QSslSocket::encrypted, s, [s] { s->write("220 silent ESMTP\r\n"); });
        connect(s, &QSslSocket::disconnected, this, [this] { disconnected = true; });
        // Buffers input and answers each complete CRLF line; a partial line stays in m_buffer
        // until the rest of it arrives.
        connect(s, &QSslSocket::readyRead, this, [this, s] {
            m_buffer += s->readAll();
            qsizetype end;
            while ((end = m_buffer.indexOf("\r\n")) >= 0) {
                const QByteArray l = m_buffer.left(end);
                m_buffer.remove(0, end + 2);
                answer(s, l);
            }
        });
        s->startServerEncryption();
    }

private:
    // Checks state first: once DATA is accepted every line is message text, and after a bare AUTH
    // PLAIN the next line is the credential.
    void answer(QSslSocket* s, const QByteArray& l) {
        const QByteArray up = l.toUpper();
        if (m_data) {
            if (l == ".") messageEnded = true;  // and nothing is answered
        } else if (m_auth) {
            m_auth = false;
            s->write("235 ok\r\n");
        } else if (up.startsWith("EHLO")) {
            s->write("250-silent\r\n250 AUTH PLAIN\r\n");
        } else if (up.startsWith("AUTH PLAIN") && up.trimmed() != "AUTH PLAIN") {
            s->write("235 ok\r\n");
        } else if (up.startsWith("AUTH PLAIN")) {
            m_auth = true;
            s->write("334 \r\n");
        } else if (up == "DATA") {
            m_data = true;
            s->write("354 go on\r\n");
        } else {
            s->write("250 ok\r\n");  // MAIL, RCPT
        }
    }
    qvtest::TlsIdentity m_id;
    QByteArray m_buffer;
    // Set by DATA and never cleared, so the server stays silent for the rest of the connection,
    // QUIT included.
    bool m_data = false;
    bool m_auth = false;
};

}  // namespace

// A server silent after the message's end: the limit ends the send, once (not again for the
// QUIT), and a cancel ends it before any limit.
TEST_F(Mail, ASilentServerEndsAtTheLimitAndACancelAtOnce) {
    struct Case {
        const char* name;
        int limit;
        bool cancel;
    };
    // The cancel case uses a 20 second limit, so only the cancel can end its send within the test.
    const Case cases[] = {{"the limit", 1, false}, {"a cancel", 20, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SilentAfterData server(id);
        SmtpAccount a = account(server.serverPort());
        a.limits.stallSeconds = c.limit;
        SmtpEvents ev;
        // Asks for a cancel once the server has seen the message end, which is the point where it
        // falls silent.
        if (c.cancel) ev.cancelled = [&] { return server.messageEnded; };
        const SmtpResult r = sendMail(a, twoRecipients(), ev);
        EXPECT_TRUE(server.messageEnded) << r.error.toStdString();
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.cancelled, c.cancel);
        EXPECT_EQ(r.timedOut, !c.cancel);
        // Ended by the limit itself, not by libcurl's longer waits.
        if (!c.cancel) {
            // With a 1 second limit, the error text must name that limit.
            EXPECT_TRUE(r.error.endsWith(QStringLiteral(" in 1 s"))) << r.error.toStdString();
        }
        // The connection is gone when the send returns (nothing waits on it afterwards).
        EXPECT_TRUE(QTest::qWaitFor([&] { return server.disconnected; }, 5000));
    }
}

namespace {

// Like Mail, each test trusts only a fresh identity; get also sets the CA file and the connect and
// stall limits.
struct Web : ::testing::Test {
    qvtest::TlsIdentity id = qvtest::makeTlsIdentity();
    QString caFile = qvtest::writeCaFile(id, qvtest::dataDir());
    HttpRequest get(const QString& url) const {
        HttpRequest r;
        r.url = QUrl(url);
        r.limits.caFile = caFile;
        r.limits.connectTimeoutMs = 5000;
        r.limits.stallSeconds = 5;
        return r;
    }
};

}  // namespace

TEST_F(Web, VerifiedGetRedirectRulesAndProbe) {
    // Three servers: HTTPS with the trusted identity, plain HTTP, and HTTPS with an identity the
    // CA file does not cover.
    HttpStandIn https(true, id), plain(false), untrusted(true, qvtest::makeTlsIdentity());
    https.routes[QStringLiteral("/a")] = {200, "resposta", {}, -1};
    https.routes[QStringLiteral("/down")] = {
        302, "", {{"Location", (plain.base() + QStringLiteral("/a")).toUtf8()}}, -1};
    // Builds a chain of 302s from /loop0 to /loop7; starting at /loop0 takes seven redirects and
    // must fail, starting at /loop3 takes four and must succeed.
    for (int i = 0; i < 7; ++i)
        https.routes[QStringLiteral("/loop%1").arg(i)] = {
            302, "", {{"Location", QStringLiteral("/loop%1").arg(i + 1).toUtf8()}}, -1};
    https.routes[QStringLiteral("/loop7")] = {200, "fim", {}, -1};
    https.routes[QStringLiteral("/big")] = {200, QByteArray(200000, 'x'), {}, -1};
    plain.routes[QStringLiteral("/a")] = {200, "claro", {}, -1};
    untrusted.routes[QStringLiteral("/a")] = {200, "x", {}, -1};

    HttpReply r = httpRequest(get(https.base() + QStringLiteral("/a")));
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.body, QByteArray("resposta"));
    EXPECT_FALSE(httpRequest(get(untrusted.base() + QStringLiteral("/a"))).ok);
    r = httpRequest(get(https.base() + QStringLiteral("/down")));  // https to http
    EXPECT_FALSE(r.ok);
    // The downgrade is refused before it is followed, so the plain server never sees a request.
    EXPECT_TRUE(plain.requests.empty());
    EXPECT_FALSE(httpRequest(get(https.base() + QStringLiteral("/loop0"))).ok);  // 7 redirects
    EXPECT_EQ(httpRequest(get(https.base() + QStringLiteral("/loop3"))).body, QByteArray("fim"));
    EXPECT_FALSE(httpRequest(get(https.base() + QStringLiteral("/nada"))).ok);  // 404
    EXPECT_FALSE(httpRequest(get(QStringLiteral("file:///etc/passwd"))).ok);
    HttpRequest probe = get(https.base() + QStringLiteral("/big"));
    // A probe capped at 100 bytes still counts as ok, but the client stops well short of the
    // 200000-byte body.
    probe.maxBytes = 100;
    r = httpRequest(probe);
    EXPECT_TRUE(r.ok);
    EXPECT_LT(r.received, 200000);
}

TEST_F(Web, ACancelledDownloadStopsAndSaysSo) {
    HttpStandIn https(true, id);
    https.routes[QStringLiteral("/lang.xls")] = {200, QByteArray(100000, 'y'), {}, 1000};
    HttpRequest r = get(https.base() + QStringLiteral("/lang.xls"));
    r.toFile = qvtest::tempPath(QStringLiteral("lang.xls.part"));
    HttpEvents ev;
    // Returns true only while nothing has arrived, so the first call after data flows is what
    // cancels the download.
    ev.progress = [](qint64 got, qint64) { return got == 0; };
    const HttpReply reply = httpRequest(r, ev);
    EXPECT_FALSE(reply.ok);
    EXPECT_TRUE(reply.cancelled);
    // 0x0077 selects the group and other permission bits, so only the owner may have access to the
    // partial file.
    EXPECT_EQ(QFileInfo(r.toFile).permissions() & 0x0077, 0);
}

// Round-trips a password through a key file, then checks that a tampered body or a different key
// makes opening fail.
TEST(Secret, SealedOnlyUnderItsKey) {
    const QString key = qvtest::tempPath(QStringLiteral("cfg/mail.key"));
    const QByteArray sealed = sealSecret(kPassword, key);
    // The plaintext bytes must not appear anywhere in the sealed text.
    EXPECT_FALSE(sealed.contains(kPassword.toUtf8()));
    EXPECT_EQ(openSecret(sealed, key).value_or(QString()), kPassword);
    EXPECT_EQ(QFileInfo(key).size(), 32);
    // An empty result from notPrivate is expected for the key's directory.
    EXPECT_TRUE(qvtest::notPrivate(QFileInfo(key).absolutePath()).isEmpty());
    EXPECT_NE(sealSecret(kPassword, key), sealed);  // a fresh nonce each time
    // mid(5) skips the five-character gcm1: prefix, which is put back below, so only the decoded
    // body changes, by one bit.
    QByteArray tampered = QByteArray::fromBase64(sealed.mid(5));
    tampered[14] = static_cast<char>(tampered[14] ^ 1);
    EXPECT_FALSE(openSecret("gcm1:" + tampered.toBase64(), key).has_value());
    // A separate key file at another path must not open what this key sealed.
    EXPECT_FALSE(openSecret(sealed, qvtest::tempPath(QStringLiteral("other.key"))).has_value());
}
