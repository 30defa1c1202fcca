#pragma once

// Used by platform/net only.

#include <curl/curl.h>

#include "platform/core/LazyLibrary.h"

namespace plat {

// libcurl, opened at its first use (or early by preloadNetworkLibrary) rather than linked: with the
// TLS, directory and name libraries it pulls in it was a good part of the loader's work at every launch.
// Members are named without the curl_ prefix: calls through them also stay clear of curl's type-check
// macros for curl_easy_setopt and curl_easy_getinfo, so their arguments must be the types curl expects
// (long for numbers, curl_off_t where curl says so).
struct Curl final : LazySymbols {
    Curl() : LazySymbols("libcurl.so.4") {}

    Function<decltype(&curl_global_init)> global_init{this, "curl_global_init"};
    Function<decltype(&curl_version_info)> version_info{this, "curl_version_info"};
    Function<decltype(&curl_free)> free{this, "curl_free"};
    Function<decltype(&curl_getdate)> getdate{this, "curl_getdate"};

    Function<decltype(&curl_easy_init)> easy_init{this, "curl_easy_init"};
    Function<decltype(&curl_easy_cleanup)> easy_cleanup{this, "curl_easy_cleanup"};
    Function<decltype(&curl_easy_setopt)> easy_setopt{this, "curl_easy_setopt"};
    Function<decltype(&curl_easy_getinfo)> easy_getinfo{this, "curl_easy_getinfo"};
    Function<decltype(&curl_easy_strerror)> easy_strerror{this, "curl_easy_strerror"};

    Function<decltype(&curl_multi_init)> multi_init{this, "curl_multi_init"};
    Function<decltype(&curl_multi_cleanup)> multi_cleanup{this, "curl_multi_cleanup"};
    Function<decltype(&curl_multi_add_handle)> multi_add_handle{this, "curl_multi_add_handle"};
    Function<decltype(&curl_multi_remove_handle)> multi_remove_handle{this, "curl_multi_remove_handle"};
    Function<decltype(&curl_multi_perform)> multi_perform{this, "curl_multi_perform"};
    Function<decltype(&curl_multi_poll)> multi_poll{this, "curl_multi_poll"};
    Function<decltype(&curl_multi_wakeup)> multi_wakeup{this, "curl_multi_wakeup"};
    Function<decltype(&curl_multi_info_read)> multi_info_read{this, "curl_multi_info_read"};

    Function<decltype(&curl_slist_append)> slist_append{this, "curl_slist_append"};
    Function<decltype(&curl_slist_free_all)> slist_free_all{this, "curl_slist_free_all"};

    Function<decltype(&curl_url)> url{this, "curl_url"};
    Function<decltype(&curl_url_cleanup)> url_cleanup{this, "curl_url_cleanup"};
    Function<decltype(&curl_url_set)> url_set{this, "curl_url_set"};
    Function<decltype(&curl_url_get)> url_get{this, "curl_url_get"};

private:
    bool ready() override;
};

// libcurl, its global initialisation done; null when it cannot be opened (logged once).
const Curl* curl();

// An HTTP date as seconds since 1970 by curl_getdate; -1 when it is none or libcurl is missing.
time_t httpDate(const char* text);

}  // namespace plat
