#include "platform/net/CurlLibrary.h"

#include <dlfcn.h>

#include <QtGlobal>
#include <mutex>

namespace qv::net::detail {

namespace {

template <typename F>
bool resolve(void* handle, const char* name, F& f) {
    f = reinterpret_cast<F>(dlsym(handle, name));
    if (!f) qWarning("libcurl has no %s", name);
    return f != nullptr;
}

bool load(CurlLibrary& l) {
    // The soname the build was made against; the library's own dependencies are the program's.
    void* h = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        qWarning("libcurl cannot be loaded: %s", dlerror());
        return false;
    }
    const bool all =
        resolve(h, "curl_global_init", l.global_init) &&
        resolve(h, "curl_easy_init", l.easy_init) &&
        resolve(h, "curl_easy_cleanup", l.easy_cleanup) &&
        resolve(h, "curl_easy_setopt", l.easy_setopt) &&
        resolve(h, "curl_easy_perform", l.easy_perform) &&
        resolve(h, "curl_easy_getinfo", l.easy_getinfo) &&
        resolve(h, "curl_easy_strerror", l.easy_strerror) &&
        resolve(h, "curl_slist_append", l.slist_append) &&
        resolve(h, "curl_slist_free_all", l.slist_free_all) &&
        resolve(h, "curl_mime_init", l.mime_init) && resolve(h, "curl_mime_free", l.mime_free) &&
        resolve(h, "curl_mime_addpart", l.mime_addpart) &&
        resolve(h, "curl_mime_data", l.mime_data) && resolve(h, "curl_mime_type", l.mime_type) &&
        resolve(h, "curl_mime_encoder", l.mime_encoder) &&
        resolve(h, "curl_mime_headers", l.mime_headers);
    // Never unloaded: its global state lives as long as the program.
    if (!all) return false;
    if (const CURLcode rc = l.global_init(CURL_GLOBAL_DEFAULT); rc != CURLE_OK) {
        qWarning("libcurl did not start: %d", int(rc));
        return false;
    }
    return true;
}

}  // namespace

const CurlLibrary* curlLibrary() {
    static CurlLibrary library{};
    static bool loaded = false;
    static std::once_flag once;
    std::call_once(once, [] { loaded = load(library); });
    return loaded ? &library : nullptr;
}

}  // namespace qv::net::detail
