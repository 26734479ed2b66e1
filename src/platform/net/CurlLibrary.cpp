/*
 * Loads libcurl by its soname when the program first asks for it, fills a CurlLibrary table with
 * each entry point it uses, and starts the library with curl_global_init before handing the table
 * out. curlLibrary returns what qv::sys::loadedOnce makes of load, so callers get either a
 * complete, started table or nullptr.
 */
#include "platform/net/CurlLibrary.h"

#include <QtGlobal>

#include "platform/system/LateLibrary.h"

namespace qv::net::detail {

namespace {

bool load(CurlLibrary& l) {
    using qv::sys::resolveFunction;
    // The soname the build was made against; the library's own dependencies are the program's.
    void* h = qv::sys::loadLibrary("libcurl.so.4");
    // The chain stops at the first name that does not resolve, and load then returns false, so a
    // table with any entry missing is never handed out.
    const bool all = resolveFunction(h, "curl_global_init", l.global_init) &&
                     resolveFunction(h, "curl_easy_init", l.easy_init) &&
                     resolveFunction(h, "curl_easy_cleanup", l.easy_cleanup) &&
                     resolveFunction(h, "curl_easy_setopt", l.easy_setopt) &&
                     resolveFunction(h, "curl_easy_perform", l.easy_perform) &&
                     resolveFunction(h, "curl_easy_getinfo", l.easy_getinfo) &&
                     resolveFunction(h, "curl_easy_strerror", l.easy_strerror) &&
                     resolveFunction(h, "curl_slist_append", l.slist_append) &&
                     resolveFunction(h, "curl_slist_free_all", l.slist_free_all) &&
                     resolveFunction(h, "curl_mime_init", l.mime_init) &&
                     resolveFunction(h, "curl_mime_free", l.mime_free) &&
                     resolveFunction(h, "curl_mime_addpart", l.mime_addpart) &&
                     resolveFunction(h, "curl_mime_data", l.mime_data) &&
                     resolveFunction(h, "curl_mime_type", l.mime_type) &&
                     resolveFunction(h, "curl_mime_encoder", l.mime_encoder) &&
                     resolveFunction(h, "curl_mime_headers", l.mime_headers);
    if (!all) return false;
    // The library is started only after every function resolved; a non-OK code is logged with its
    // number and the load counts as failed.
    if (const CURLcode rc = l.global_init(CURL_GLOBAL_DEFAULT); rc != CURLE_OK) {
        qWarning("libcurl did not start: %d", int(rc));
        return false;
    }
    return true;
}

}  // namespace

const CurlLibrary* curlLibrary() {
    return qv::sys::loadedOnce<CurlLibrary>(load);
}

}  // namespace qv::net::detail
