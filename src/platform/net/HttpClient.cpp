/*
 * Performs one HTTP or HTTPS request over the loaded libcurl. httpRequest checks the address, sets
 * up an easy handle with the shared TLS limits, redirects, headers and body, then runs
 * easy_perform on a worker thread through WorkerRun while the caller's event loop runs. The write,
 * header and progress callbacks run on that worker and share one Transfer with the caller: data
 * goes to a file or to the reply body, and progress is posted back to the caller's thread.
 * Afterwards the status and curl code become ok, cancelled and an error text.
 */
#include "platform/net/HttpClient.h"
#include "platform/net/CurlLibrary.h"

#include <QFile>
#include <atomic>
#include <chrono>
#include <memory>

#include "platform/system/Version.h"

namespace qv::net {
namespace {

// Shared by httpRequest and the three callbacks; stop is atomic because a call posted to the
// caller's thread sets it while progressCallback reads it on the worker.
struct Transfer {
    WorkerRun* run = nullptr;
    const HttpEvents* events = nullptr;
    HttpReply* reply = nullptr;
    QFile* file = nullptr;
    qint64 maxBytes = 0;
    bool reachedMax = false;
    bool writeFailed = false;
    std::atomic<bool> stop{false};
    curl_off_t lastNow = -1;
    std::chrono::steady_clock::time_point lastPost{};
};

// Returning 0 instead of size*count makes libcurl end the transfer with CURLE_WRITE_ERROR, used
// both for a failed file write and for reaching maxBytes. Example: maxBytes 1000 and chunks of 600
// give received 1200 after the second chunk, so reachedMax is set and the transfer stops, with
// that chunk already kept.
size_t writeCallback(char* data, size_t size, size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    const qint64 n = static_cast<qint64>(size * count);
    if (t.file) {
        if (t.file->write(data, n) != n) {
            t.writeFailed = true;
            return 0;
        }
    } else {
        t.reply->body.append(data, n);
    }
    t.reply->received += n;
    if (t.maxBytes > 0 && t.reply->received >= t.maxBytes) {
        t.reachedMax = true;
        return 0;
    }
    return size * count;
}

// Header names are stored lower-cased with trimmed values; a line without a name before its colon,
// such as the blank line ending the headers, is skipped.
size_t headerCallback(char* data, size_t size, size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    const QByteArray line = QByteArray(data, static_cast<qsizetype>(size * count)).trimmed();
    if (line.startsWith("HTTP/")) {
        t.reply->headers.clear();  // a redirect's headers are not the last response's
    } else if (const qsizetype colon = line.indexOf(':'); colon > 0) {
        t.reply->headers.insert(line.left(colon).trimmed().toLower(),
                                line.mid(colon + 1).trimmed());
    }
    return size * count;
}

// A non-zero return aborts the transfer with CURLE_ABORTED_BY_CALLBACK, which httpRequest reports
// as cancelled.
int progressCallback(void* user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t, curl_off_t) {
    auto& t = *static_cast<Transfer*>(user);
    if (t.stop.load()) return 1;
    // Asked when bytes came, and every half second while none come (a cancel is seen then too).
    const auto now = std::chrono::steady_clock::now();
    if (t.events->progress &&
        (dlnow != t.lastNow || now - t.lastPost >= std::chrono::milliseconds(500))) {
        t.lastNow = dlnow;
        t.lastPost = now;
        auto progress = t.events->progress;
        Transfer* tp = &t;
        const qint64 got = dlnow, total = dltotal;
        // The posted call copies the callback and the counts; when it returns false, stop is seen
        // at the next progress call on the worker. tp stays valid because run processes every
        // posted call before returning.
        t.run->post([progress, tp, got, total] {
            if (!progress(got, total)) tp->stop = true;
        });
    }
    return 0;
}

}  // namespace

// Percent-encodes the UTF-8 bytes of a value for use in a query string.
QByteArray queryValue(const QString& value) {
    return value.toUtf8().toPercentEncoding();
}

HttpReply httpRequest(const HttpRequest& request, const HttpEvents& events) {
    HttpReply reply;
    const QString scheme = request.url.scheme().toLower();
    if (!request.url.isValid() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
        request.url.host().isEmpty()) {
        reply.error = QStringLiteral("invalid address");
        return reply;
    }
    const detail::CurlLibrary* lib = detail::curlLibrary();
    if (!lib) {
        reply.error = QStringLiteral("no web client");
        return reply;
    }
    // The handle is cleaned up on every return path below.
    std::unique_ptr<CURL, void (*)(CURL*)> curl(lib->easy_init(), lib->easy_cleanup);
    if (!curl) {
        reply.error = QStringLiteral("no web client");
        return reply;
    }
    CURL* c = curl.get();
    // Kept alive in this frame because applyLimits hands its address to the TLS context callback,
    // which libcurl calls during the transfer.
    const std::string caFile = request.limits.caFile.toStdString();
    detail::applyLimits(c, request.limits, caFile);
    const QByteArray url = request.url.toEncoded();
    lib->easy_setopt(c, CURLOPT_URL, url.constData());
    lib->easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    // An https request may only be redirected to https; an http one may go to either.
    lib->easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR,
                     scheme == QLatin1String("https") ? "https" : "http,https");
    lib->easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    lib->easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
    const QByteArray agent = "Quarvel/" + QByteArray(qv::sys::kVersion);
    lib->easy_setopt(c, CURLOPT_USERAGENT, agent.constData());
    const QByteArray accept = "Accept: " + request.accept;
    curl_slist* headers = lib->slist_append(nullptr, accept.constData());
    std::unique_ptr<curl_slist, void (*)(curl_slist*)> headerGuard(headers, lib->slist_free_all);
    if (request.method == "POST") {
        const QByteArray type = "Content-Type: " + request.contentType;
        lib->slist_append(headers, type.constData());  // the list keeps its head
        lib->easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body.size()));
        // libcurl copies the body here; the size is set first so a body holding zero bytes is sent
        // whole.
        lib->easy_setopt(c, CURLOPT_COPYPOSTFIELDS, request.body.constData());
    }
    lib->easy_setopt(c, CURLOPT_HTTPHEADER, headers);
    if (request.method == "HEAD") lib->easy_setopt(c, CURLOPT_NOBODY, 1L);

    std::unique_ptr<QFile> file;
    // A HEAD request never writes a file; the file is truncated and readable and writable by its
    // owner only.
    if (!request.toFile.isEmpty() && request.method != "HEAD") {
        file = std::make_unique<QFile>(request.toFile);
        if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            reply.error = file->errorString();
            return reply;
        }
        file->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    WorkerRun run;
    Transfer t;
    t.run = &run;
    t.events = &events;
    t.reply = &reply;
    t.file = file.get();
    t.maxBytes = request.maxBytes;
    lib->easy_setopt(c, CURLOPT_WRITEFUNCTION, &writeCallback);
    lib->easy_setopt(c, CURLOPT_WRITEDATA, &t);
    lib->easy_setopt(c, CURLOPT_HEADERFUNCTION, &headerCallback);
    lib->easy_setopt(c, CURLOPT_HEADERDATA, &t);
    lib->easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &progressCallback);
    lib->easy_setopt(c, CURLOPT_XFERINFODATA, &t);
    lib->easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    char errorBuffer[CURL_ERROR_SIZE] = {};
    lib->easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer);

    CURLcode code = CURLE_OK;
    run.run([&] {
        code = lib->easy_perform(c);
        // The file is closed on the worker, right after the transfer ends.
        if (t.file) t.file->close();
    });
    long status = 0;
    lib->easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    reply.status = static_cast<int>(status);
    reply.curlCode = int(code);
    reply.cancelled = code == CURLE_ABORTED_BY_CALLBACK;
    // Stopping at maxBytes still counts as a whole reply, so a 200 cut off at the limit is ok,
    // while a 404 gives the error text HTTP 404 and no status at all is never ok.
    const bool whole = code == CURLE_OK || (code == CURLE_WRITE_ERROR && t.reachedMax);
    reply.ok = whole && status > 0 && status < 400;
    if (!reply.ok) {
        if (reply.cancelled)
            reply.error = QStringLiteral("cancelled");
        else if (whole)
            reply.error = QStringLiteral("HTTP %1").arg(status);
        else
            reply.error =
                QString::fromUtf8(errorBuffer[0] ? errorBuffer : lib->easy_strerror(code));
    }
    return reply;
}

}  // namespace qv::net
