// The two rules that find a portal's address in a page that redirects without an HTTP redirect.
#include <cstddef>
#include <cstdint>
#include <string>

#include "captive/VLMWifiDetector.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string html(reinterpret_cast<const char*>(data), size);
    VLMWifiDetector::getRefreshRedirectionFromHTML(html);
    VLMWifiDetector::getScriptRedirectionFromHTML(html);
    return 0;
}
