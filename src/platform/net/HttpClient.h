#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QUrl>
#include <functional>

#include "platform/net/Curl.h"

// HTTP and HTTPS over libcurl on a worker thread (the events run on the calling thread while it
// waits). Only http and https; at most 5 redirects, never from https to http.
namespace qv::net {

struct HttpRequest {
    QUrl url;
    QByteArray method = "GET";                                     // "GET", "HEAD" or "POST"
    QByteArray body;                                               // what a POST sends
    QByteArray contentType = "application/x-www-form-urlencoded";  // of a POST's body
    QByteArray accept = "text/html, */*";
    TransferLimits limits;
    QString toFile;       // the body is written to this file (created 0600) instead of kept
    qint64 maxBytes = 0;  // a probe: stop once this many bytes came (not a failure); 0: all
};

struct HttpReply {
    bool ok = false;         // a reply with a status below 400 came whole (or up to maxBytes)
    bool cancelled = false;  // stopped by the progress event
    int status = 0;
    QByteArray body;                       // empty when written to a file
    QMap<QByteArray, QByteArray> headers;  // names in lower case, of the last response
    qint64 received = 0;
    QString error;
    int curlCode = 0;  // libcurl's result (CURLE_*)
};

struct HttpEvents {
    // Bytes received and expected (0 when unknown); false stops the transfer.
    std::function<bool(qint64 received, qint64 total)> progress;
};

HttpReply httpRequest(const HttpRequest& request, const HttpEvents& events = {});

// The query value percent-encoded (every byte outside the unreserved set).
QByteArray queryValue(const QString& value);

}  // namespace qv::net
