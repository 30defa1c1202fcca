/*
 * Opens libcurl through one process-wide object on the first call to curl(), which httpDate and
 * the preload share.
 */
#include "platform/net/Curl.h"

#include "platform/core/Log.h"
#include "platform/net/NetworkLibrary.h"

namespace plat {

bool Curl::ready() {
    const CURLcode code = global_init(CURL_GLOBAL_DEFAULT);
    if (code != CURLE_OK) LOG_ERROR("libcurl did not start: error {}", static_cast<int>(code));
    return code == CURLE_OK;
}

const Curl* curl() {
    // A local static is built once, even when threads race here.
    static Curl library;
    return library.load() ? &library : nullptr;
}

time_t httpDate(const char* text) {
    const Curl* lib = curl();
    return lib ? lib->getdate(text, nullptr) : -1;
}

void preloadNetworkLibrary() {
    (void)curl();
}

}  // namespace plat
