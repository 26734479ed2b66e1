#pragma once

#include <curl/curl.h>

// libcurl is loaded at the first transfer, not with the program: it brings two dozen libraries
// that a start, and most working days, never need.
namespace qv::net::detail {

struct CurlLibrary {
    CURLcode (*global_init)(long flags);
    CURL* (*easy_init)();
    void (*easy_cleanup)(CURL*);
    CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
    CURLcode (*easy_perform)(CURL*);
    CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...);
    const char* (*easy_strerror)(CURLcode);
    curl_slist* (*slist_append)(curl_slist*, const char*);
    void (*slist_free_all)(curl_slist*);
    curl_mime* (*mime_init)(CURL*);
    void (*mime_free)(curl_mime*);
    curl_mimepart* (*mime_addpart)(curl_mime*);
    CURLcode (*mime_data)(curl_mimepart*, const char*, size_t);
    CURLcode (*mime_type)(curl_mimepart*, const char*);
    CURLcode (*mime_encoder)(curl_mimepart*, const char*);
    CURLcode (*mime_headers)(curl_mimepart*, curl_slist*, int takeOwnership);
};

// The library, loaded and started once; nullptr when it cannot be (the reason is logged).
const CurlLibrary* curlLibrary();

}  // namespace qv::net::detail
