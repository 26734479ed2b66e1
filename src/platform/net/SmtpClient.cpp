#include "platform/net/SmtpClient.h"
#include "platform/net/CurlLibrary.h"
#include "platform/net/NetError.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTimer>
#include <QUuid>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>

namespace qv::net {

// The codes NetError names without including libcurl's header are libcurl's.
static_assert(NetError::kUnsupportedProtocol == CURLE_UNSUPPORTED_PROTOCOL &&
              NetError::kFailedInit == CURLE_FAILED_INIT &&
              NetError::kUrlMalformat == CURLE_URL_MALFORMAT &&
              NetError::kCouldntResolveHost == CURLE_COULDNT_RESOLVE_HOST &&
              NetError::kCouldntConnect == CURLE_COULDNT_CONNECT &&
              NetError::kWeirdServerReply == CURLE_WEIRD_SERVER_REPLY &&
              NetError::kRemoteAccessDenied == CURLE_REMOTE_ACCESS_DENIED &&
              NetError::kOutOfMemory == CURLE_OUT_OF_MEMORY &&
              NetError::kTimedOut == CURLE_OPERATION_TIMEDOUT &&
              NetError::kSslConnectError == CURLE_SSL_CONNECT_ERROR &&
              NetError::kGotNothing == CURLE_GOT_NOTHING &&
              NetError::kSendError == CURLE_SEND_ERROR &&
              NetError::kRecvError == CURLE_RECV_ERROR &&
              NetError::kSslCertProblem == CURLE_SSL_CERTPROBLEM &&
              NetError::kPeerFailedVerification == CURLE_PEER_FAILED_VERIFICATION &&
              NetError::kUseSslFailed == CURLE_USE_SSL_FAILED &&
              NetError::kLoginDenied == CURLE_LOGIN_DENIED &&
              NetError::kSslCacertBadFile == CURLE_SSL_CACERT_BADFILE &&
              NetError::kSslIssuerError == CURLE_SSL_ISSUER_ERROR &&
              NetError::kSslInvalidCertStatus == CURLE_SSL_INVALIDCERTSTATUS &&
              NetError::kAuthError == CURLE_AUTH_ERROR);

namespace {

QString oneLine(QString s) {
    s.remove(QLatin1Char('\r'));
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return s.trimmed();
}

bool plainAtom(const QString& s) {
    for (QChar c : s)
        if (c.unicode() < 0x20 || c.unicode() > 0x7e || QStringLiteral("\"=?<>,;:\\").contains(c))
            return false;
    return true;
}

// What the debug callback sees, turned into events; outgoing lines are read only to know which
// recipient a reply answers, and never passed on (they carry the AUTH exchange).
struct Session {
    WorkerRun* run = nullptr;
    const SmtpEvents* events = nullptr;
    bool greeted = false;
    QString lastRecipient;               // the address of the last RCPT TO, until its reply
    SmtpStep step = SmtpStep::Greeting;  // what the next reply answers
    int refusedCode = 0;                 // the last refusal: code, line and step
    QString refusedLine;
    SmtpStep refusedStep = SmtpStep::None;
    QByteArray inBuffer;
    bool tlsUnavailable = false;
    std::atomic<qint64> lastActivityMs{0};  // steady clock: the last byte either way
    qint64 stallMs = 0;
    std::atomic<bool> cancel{false};  // set from the calling thread
    std::atomic<bool> cancelled{false}, timedOut{false};
};

qint64 nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void reply(Session& s, const QString& line) {
    bool ok = false;
    const int code = line.left(3).toInt(&ok);
    if (!ok) return;
    if (!s.greeted) {
        s.greeted = true;
        if (s.events->connected) s.run->post(s.events->connected);
    }
    const bool last = line.size() < 4 || line.at(3) != QLatin1Char('-');
    if (last && code >= 400) {
        s.refusedCode = code;
        s.refusedLine = line;
        s.refusedStep = s.step;
    }
    if (last && code == 354) s.step = SmtpStep::Message;  // the next reply answers the message
    if (!s.lastRecipient.isEmpty() && last) {
        if (code >= 400 && s.events->refused) {
            const QString address = s.lastRecipient;
            const QString text = line.mid(4).trimmed();
            auto refused = s.events->refused;
            s.run->post([refused, address, code, text] { refused(address, code, text); });
        }
        s.lastRecipient.clear();
    }
    if (code == 334) return;  // an AUTH challenge
    if (s.events->status) {
        auto status = s.events->status;
        s.run->post([status, line] { status(line); });
    }
}

int debugCallback(CURL*, curl_infotype type, char* data, size_t size, void* user) {
    auto& s = *static_cast<Session*>(user);
    if (type != CURLINFO_TEXT) s.lastActivityMs = nowMs();
    if (type == CURLINFO_HEADER_IN) {
        s.inBuffer.append(data, static_cast<qsizetype>(size));
        qsizetype end;
        while ((end = s.inBuffer.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(s.inBuffer.left(end)).trimmed();
            s.inBuffer.remove(0, end + 1);
            if (!line.isEmpty()) reply(s, line);
        }
    } else if (type == CURLINFO_HEADER_OUT) {
        const QByteArray out(data, static_cast<qsizetype>(size));
        const QByteArray verb = out.left(10).toUpper();
        if (verb.startsWith("EHLO") || verb.startsWith("HELO"))
            s.step = SmtpStep::Hello;
        else if (verb.startsWith("STARTTLS"))
            s.step = SmtpStep::StartTls;
        else if (verb.startsWith("AUTH"))
            s.step = SmtpStep::Auth;  // its challenge answers that follow stay in it
        else if (verb.startsWith("MAIL FROM"))
            s.step = SmtpStep::Sender;
        else if (verb.startsWith("RCPT TO"))
            s.step = SmtpStep::Recipient;
        else if (verb.startsWith("DATA"))
            s.step = SmtpStep::Data;
        else if (verb.startsWith("QUIT"))
            s.step = SmtpStep::Quit;
        if (out.startsWith("RCPT TO:")) {
            QByteArray a = out.mid(8).trimmed();
            if (a.startsWith('<')) a = a.mid(1);
            const qsizetype close = a.indexOf('>');
            if (close >= 0) a.truncate(close);
            s.lastRecipient = QString::fromUtf8(a);
        } else {
            s.lastRecipient.clear();
        }
    }
    return 0;
}

struct Progress {
    WorkerRun* run;
    const SmtpEvents* events;
    Session* session;
    curl_off_t last = -1;
};

// Called at least once a second, also while libcurl blocks waiting for a reply (the end of the
// message, QUIT): the cancel and the silence limit end the transfer from here, for good.
int progressCallback(void* user, curl_off_t, curl_off_t, curl_off_t ultotal, curl_off_t ulnow) {
    auto& p = *static_cast<Progress*>(user);
    Session& s = *p.session;
    if (s.cancelled || s.timedOut) return 1;
    if (s.cancel) {
        s.cancelled = true;
        return 1;
    }
    if (ulnow != p.last) {
        p.last = ulnow;
        s.lastActivityMs = nowMs();
        if (p.events->progress) {
            auto progress = p.events->progress;
            const qint64 sent = ulnow, total = ultotal;
            p.run->post([progress, sent, total] { progress(sent, total); });
        }
    }
    if (nowMs() - s.lastActivityMs > s.stallMs) {
        s.timedOut = true;
        return 1;
    }
    return 0;
}

QByteArray crlf(const QString& text) {
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    t.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return t.toUtf8();
}

// A list of the loaded library's.
struct Slist {
    const detail::CurlLibrary& lib = *detail::curlLibrary();
    curl_slist* list = nullptr;
    ~Slist() { lib.slist_free_all(list); }
    void add(const QByteArray& line) { list = lib.slist_append(list, line.constData()); }
};

}  // namespace

QByteArray rfc5322Date(const QDateTime& when) {
    const int offset = when.offsetFromUtc();
    const int minutes = std::abs(offset) / 60;
    const QString zone = QStringLiteral("%1%2%3")
                             .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                             .arg(minutes / 60, 2, 10, QLatin1Char('0'))
                             .arg(minutes % 60, 2, 10, QLatin1Char('0'));
    return (QLocale::c().toString(when, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss ")) + zone)
        .toLatin1();
}

QByteArray encodeHeaderText(const QString& text) {
    const QString t = oneLine(text);
    bool ascii = true;
    for (QChar c : t)
        if (c.unicode() < 0x20 || c.unicode() > 0x7e) ascii = false;
    if (ascii && !t.contains(QLatin1String("=?"))) return t.toLatin1();
    // Encoded words of at most 45 bytes of UTF-8 each (60 in base64), cut between characters.
    QByteArray out;
    QByteArray chunk;
    auto flush = [&] {
        if (chunk.isEmpty()) return;
        if (!out.isEmpty()) out += ' ';
        out += "=?UTF-8?B?" + chunk.toBase64() + "?=";
        chunk.clear();
    };
    for (qsizetype i = 0; i < t.size(); ++i) {
        QString one(t.at(i));
        if (t.at(i).isHighSurrogate() && i + 1 < t.size()) one += t.at(++i);
        const QByteArray bytes = one.toUtf8();
        if (chunk.size() + bytes.size() > 45) flush();
        chunk += bytes;
    }
    flush();
    return out;
}

QByteArray mailbox(const QString& name, const QString& address) {
    const QByteArray addr =
        "<" + oneLine(address).remove(QLatin1Char('<')).remove(QLatin1Char('>')).toUtf8() + ">";
    const QString n = oneLine(name);
    if (n.isEmpty()) return addr;
    if (plainAtom(n)) return "\"" + n.toLatin1() + "\" " + addr;
    return encodeHeaderText(n) + " " + addr;
}

QByteArray attachmentDisposition(const QString& fileName) {
    const QString n = oneLine(fileName);
    QByteArray plain;
    for (QChar c : n)
        plain += (c.unicode() >= 0x20 && c.unicode() < 0x7f && c != QLatin1Char('"') &&
                  c != QLatin1Char('\\'))
                     ? static_cast<char>(c.unicode())
                     : '_';
    return "attachment; filename=\"" + plain + "\"; filename*=UTF-8''" +
           n.toUtf8().toPercentEncoding("!#$&+-.^_`|~");
}

SmtpResult sendMail(const SmtpAccount& account, const MailMessage& message,
                    const SmtpEvents& events) {
    SmtpResult result;
    if (!account.isSet()) {
        result.error = QStringLiteral("no mail account");
        return result;
    }
    QStringList to;
    for (const QString& a : message.to)
        if (!oneLine(a).isEmpty()) to << oneLine(a);
    if (to.isEmpty()) {
        result.noRecipient = true;
        result.error = QStringLiteral("no recipient");
        return result;
    }
    const detail::CurlLibrary* lib = detail::curlLibrary();
    if (!lib) {
        result.curlCode = CURLE_FAILED_INIT;
        result.error = QStringLiteral("no mail client");
        return result;
    }
    std::unique_ptr<CURL, void (*)(CURL*)> curl(lib->easy_init(), lib->easy_cleanup);
    if (!curl) {
        result.curlCode = CURLE_FAILED_INIT;
        result.error = QStringLiteral("no mail client");
        return result;
    }
    CURL* c = curl.get();
    const bool implicit = account.security == SmtpAccount::Security::ImplicitTls;
    QByteArray host = oneLine(account.host).toUtf8();
    if (host.contains(':')) host = "[" + host + "]";
    if (host.contains('/') || host.contains('@') || host.contains(' ')) {
        result.curlCode = CURLE_URL_MALFORMAT;
        result.error = QStringLiteral("invalid mail server");
        return result;
    }
    const QByteArray url =
        (implicit ? QByteArrayLiteral("smtps://") : QByteArrayLiteral("smtp://")) + host + ":" +
        QByteArray::number(account.port);
    const std::string caFile = account.limits.caFile.toStdString();
    detail::applyLimits(c, account.limits, caFile);
    // Silence is judged by the progress callback, once for the whole exchange; libcurl's own
    // waits are kept longer, so that it is the one limit.
    const int stall = std::max(1, account.limits.stallSeconds);
    lib->easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, static_cast<long>(stall * 2 + 5));
    lib->easy_setopt(c, CURLOPT_LOW_SPEED_TIME, static_cast<long>(stall * 2 + 5));
    lib->easy_setopt(c, CURLOPT_URL, url.constData());
    lib->easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    if (!implicit) lib->easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    const QByteArray user = account.user.toUtf8(), password = account.password.toUtf8();
    if (!user.isEmpty()) {
        lib->easy_setopt(c, CURLOPT_USERNAME, user.constData());
        lib->easy_setopt(c, CURLOPT_PASSWORD, password.constData());
    }
    const QByteArray from = "<" + oneLine(account.address).toUtf8() + ">";
    lib->easy_setopt(c, CURLOPT_MAIL_FROM, from.constData());
    Slist rcpt;
    for (const QString& a : to) rcpt.add("<" + a.toUtf8() + ">");
    lib->easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt.list);
    lib->easy_setopt(c, CURLOPT_MAIL_RCPT_ALLLOWFAILS, 1L);

    Slist headers;
    headers.add("Date: " + rfc5322Date(QDateTime::currentDateTime()));
    headers.add("From: " + mailbox(account.name, account.address));
    headers.add("To: " + to.join(QStringLiteral(", ")).toUtf8());
    if (!oneLine(message.replyTo).isEmpty())
        headers.add("Reply-To: " + mailbox(message.replyToName, message.replyTo));
    headers.add("Subject: " + encodeHeaderText(message.subject));
    headers.add("Message-ID: <" + QUuid::createUuid().toByteArray(QUuid::WithoutBraces) + "@" +
                oneLine(account.address).section(QLatin1Char('@'), 1).toUtf8() + ">");
    headers.add("MIME-Version: 1.0");
    lib->easy_setopt(c, CURLOPT_HTTPHEADER, headers.list);

    curl_mime* mime = lib->mime_init(c);
    std::unique_ptr<curl_mime, void (*)(curl_mime*)> mimeGuard(mime, lib->mime_free);
    const QByteArray body = crlf(message.body);
    curl_mimepart* text = lib->mime_addpart(mime);
    lib->mime_data(text, body.constData(), static_cast<size_t>(body.size()));
    lib->mime_type(text, "text/plain; charset=UTF-8");
    lib->mime_encoder(text, "quoted-printable");
    std::vector<std::unique_ptr<Slist>> partHeaders;
    for (const QString& path : message.attachments) {
        QFile f(path);
        if (!QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly)) continue;
        const QByteArray bytes = f.readAll();
        curl_mimepart* part = lib->mime_addpart(mime);
        lib->mime_data(part, bytes.constData(), static_cast<size_t>(bytes.size()));
        lib->mime_type(part, "application/octet-stream");
        lib->mime_encoder(part, "base64");
        auto h = std::make_unique<Slist>();
        h->add("Content-Disposition: " + attachmentDisposition(QFileInfo(path).fileName()));
        lib->mime_headers(part, h->list, 0);
        partHeaders.push_back(std::move(h));
    }
    lib->easy_setopt(c, CURLOPT_MIMEPOST, mime);
    lib->easy_setopt(c, CURLOPT_UPLOAD, 1L);

    WorkerRun run;
    Session session;
    session.run = &run;
    session.events = &events;
    lib->easy_setopt(c, CURLOPT_DEBUGFUNCTION, &debugCallback);
    lib->easy_setopt(c, CURLOPT_DEBUGDATA, &session);
    lib->easy_setopt(c, CURLOPT_VERBOSE, 1L);
    Progress progress{&run, &events, &session};
    lib->easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &progressCallback);
    lib->easy_setopt(c, CURLOPT_XFERINFODATA, &progress);
    lib->easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    char errorBuffer[CURL_ERROR_SIZE] = {};
    lib->easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer);

    // The calling thread asks for the cancel while the worker runs.
    QTimer watch;
    watch.setInterval(50);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (events.cancelled && events.cancelled()) session.cancel = true;
    });
    watch.start();
    session.stallMs = static_cast<qint64>(stall) * 1000;
    session.lastActivityMs = nowMs();
    CURLcode code = CURLE_OK;
    run.run([&] { code = lib->easy_perform(c); });
    watch.stop();
    const bool cancelled = session.cancelled, timedOut = session.timedOut;
    if (session.greeted && events.disconnected) events.disconnected();
    result.cancelled = cancelled;
    result.curlCode = static_cast<int>(code);
    result.replyCode = session.refusedCode;
    result.replyText = session.refusedLine;
    result.replyStep = session.refusedStep;
    result.timedOut = timedOut || code == CURLE_OPERATION_TIMEDOUT;
    result.ok = !cancelled && !timedOut && code == CURLE_OK;
    if (cancelled) {
        result.error = QStringLiteral("cancelled");
    } else if (timedOut) {
        result.error = QStringLiteral("the mail server did not answer in %1 s").arg(stall);
    } else if (!result.ok) {
        result.tlsUnavailable = code == CURLE_USE_SSL_FAILED || code == CURLE_SSL_CONNECT_ERROR;
        result.error = QString::fromUtf8(errorBuffer[0] ? errorBuffer : lib->easy_strerror(code));
    }
    return result;
}

}  // namespace qv::net
