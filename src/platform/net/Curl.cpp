#include "platform/net/Curl.h"
#include "platform/net/CurlLibrary.h"

#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <QEventLoop>
#include <QObject>
#include <thread>

namespace qv::net {

void WorkerRun::post(std::function<void()> call) {
    QMetaObject::invokeMethod(static_cast<QObject*>(m_context), std::move(call),
                              Qt::QueuedConnection);
}

void WorkerRun::run(const std::function<void()>& work) {
    QObject context;
    m_context = &context;
    QEventLoop loop;
    // The end is posted after everything the worker posted, so all of it runs before exec returns.
    std::thread worker([&] {
        work();
        QMetaObject::invokeMethod(
            &context, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
    m_context = nullptr;
}

namespace detail {
namespace {

// Adds the authorities of the CA file to those the system gave the context.
CURLcode addAuthorities(CURL*, void* sslContext, void* caFile) {
    const auto* path = static_cast<const std::string*>(caFile);
    if (!path || path->empty()) return CURLE_OK;
    X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslContext));
    if (!store || X509_STORE_load_file(store, path->c_str()) != 1) return CURLE_SSL_CACERT_BADFILE;
    return CURLE_OK;
}

}  // namespace

void applyLimits(void* handle, const TransferLimits& limits, const std::string& caFile) {
    CURL* c = static_cast<CURL*>(handle);
    const CurlLibrary* lib = curlLibrary();
    lib->easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    // The connection closes (SMTP: QUIT) inside the transfer, on the worker, not at cleanup.
    lib->easy_setopt(c, CURLOPT_FORBID_REUSE, 1L);
    lib->easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    lib->easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    lib->easy_setopt(c, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    lib->easy_setopt(c, CURLOPT_SSL_CTX_FUNCTION, &addAuthorities);
    lib->easy_setopt(c, CURLOPT_SSL_CTX_DATA, &caFile);
    lib->easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connectTimeoutMs));
    lib->easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    lib->easy_setopt(c, CURLOPT_LOW_SPEED_TIME, static_cast<long>(limits.stallSeconds));
    lib->easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, static_cast<long>(limits.stallSeconds));
    if (limits.maxSeconds > 0)
        lib->easy_setopt(c, CURLOPT_TIMEOUT, static_cast<long>(limits.maxSeconds));
}

}  // namespace detail
}  // namespace qv::net
