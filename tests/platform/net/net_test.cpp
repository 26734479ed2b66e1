#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/net/HttpClient.h"
#include "platform/net/SecretBox.h"
#include "platform/net/SmtpClient.h"
#include "support/TestEnv.h"
#include "support/net/StandIns.h"

using namespace qv::net;
using qvtest::HttpStandIn;
using qvtest::SmtpStandIn;

namespace {

const QString kPassword = QStringLiteral("s3cr3t-Senha-9x");

struct Mail : ::testing::Test {
    qvtest::TlsIdentity id = qvtest::makeTlsIdentity();
    QString caFile = qvtest::writeCaFile(id, qvtest::dataDir());

    SmtpAccount account(const SmtpStandIn& server) const {
        SmtpAccount a;
        a.host = QStringLiteral("127.0.0.1");
        a.port = server.port();
        a.user = QStringLiteral("conta@hotel.test");
        a.password = kPassword;
        a.address = QStringLiteral("conta@hotel.test");
        a.name = QStringLiteral("Hotel Teste");
        a.limits.caFile = caFile;
        a.limits.connectTimeoutMs = 5000;
        a.limits.stallSeconds = 2;
        return a;
    }
    SmtpStandIn::Script script() const {
        SmtpStandIn::Script s;
        s.identity = id;
        s.password = kPassword;
        return s;
    }
};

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
    struct Case {
        const char* name;
        std::function<void(SmtpStandIn::Script&)> script;
        std::function<void(SmtpAccount&)> account;
        bool ok, tlsUnavailable, delivered;
    };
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
            EXPECT_EQ(server.messages[0].to, QStringList{QStringLiteral("a@t.test")});
        }
        if (!c.ok) {
            EXPECT_FALSE(r.error.isEmpty());
        }
        // The AUTH exchange never reaches the status lines.
        for (const QString& l : status) EXPECT_FALSE(l.startsWith(QLatin1String("334")));
    }
}

TEST(MailHeaders, EncodedWordsAndFileNames) {
    EXPECT_EQ(encodeHeaderText(QStringLiteral("Teste simples")), QByteArray("Teste simples"));
    const QByteArray w = encodeHeaderText(QStringLiteral("Dúvidas/Sugestões"));
    EXPECT_TRUE(w.startsWith("=?UTF-8?B?"));
    EXPECT_EQ(QString::fromUtf8(QByteArray::fromBase64(w.mid(10, w.size() - 12))),
              QStringLiteral("Dúvidas/Sugestões"));
    // A line break typed into a header cannot start another header.
    EXPECT_FALSE(encodeHeaderText(QStringLiteral("a\r\nBcc: x@y")).contains('\n'));
    EXPECT_FALSE(mailbox(QStringLiteral("x\nBcc: y"), QStringLiteral("a@b\r\n")).contains('\n'));
    EXPECT_EQ(attachmentDisposition(QStringLiteral("Relatório 1.pdf")),
              QByteArray("attachment; filename=\"Relat_rio 1.pdf\"; "
                         "filename*=UTF-8''Relat%C3%B3rio%201.pdf"));
}

namespace {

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
    HttpStandIn https(true, id), plain(false), untrusted(true, qvtest::makeTlsIdentity());
    https.routes[QStringLiteral("/a")] = {200, "resposta", {}, -1};
    https.routes[QStringLiteral("/down")] = {
        302, "", {{"Location", (plain.base() + QStringLiteral("/a")).toUtf8()}}, -1};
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
    EXPECT_TRUE(plain.requests.empty());
    EXPECT_FALSE(httpRequest(get(https.base() + QStringLiteral("/loop0"))).ok);  // 7 redirects
    EXPECT_EQ(httpRequest(get(https.base() + QStringLiteral("/loop3"))).body, QByteArray("fim"));
    EXPECT_FALSE(httpRequest(get(https.base() + QStringLiteral("/nada"))).ok);  // 404
    EXPECT_FALSE(httpRequest(get(QStringLiteral("file:///etc/passwd"))).ok);
    HttpRequest probe = get(https.base() + QStringLiteral("/big"));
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
    ev.progress = [](qint64 got, qint64) { return got == 0; };
    const HttpReply reply = httpRequest(r, ev);
    EXPECT_FALSE(reply.ok);
    EXPECT_TRUE(reply.cancelled);
    EXPECT_EQ(QFileInfo(r.toFile).permissions() & 0x0077, 0);
}

TEST(Secret, SealedOnlyUnderItsKey) {
    const QString key = qvtest::tempPath(QStringLiteral("cfg/mail.key"));
    const QByteArray sealed = sealSecret(kPassword, key);
    EXPECT_FALSE(sealed.contains(kPassword.toUtf8()));
    EXPECT_EQ(openSecret(sealed, key).value_or(QString()), kPassword);
    EXPECT_EQ(QFileInfo(key).size(), 32);
    EXPECT_TRUE(qvtest::notPrivate(QFileInfo(key).absolutePath()).isEmpty());
    EXPECT_NE(sealSecret(kPassword, key), sealed);  // a fresh nonce each time
    QByteArray tampered = QByteArray::fromBase64(sealed.mid(5));
    tampered[14] = static_cast<char>(tampered[14] ^ 1);
    EXPECT_FALSE(openSecret("gcm1:" + tampered.toBase64(), key).has_value());
    EXPECT_FALSE(openSecret(sealed, qvtest::tempPath(QStringLiteral("other.key"))).has_value());
}
