#include "captive/WisprRequest.h"

#include "captive/VLMWifiDetector.h"
#include "platform/Url.h"

std::optional<plat::HttpRequest> makeWisprRequest(const std::string& url, const std::string& method,
                                                  plat::Seconds timeout) {
    auto parsed = plat::Url::parse(url);
    if (!parsed) return std::nullopt;
    plat::HttpRequest request(*parsed);
    request.method = method;
    request.timeoutInterval = timeout;
    request.cachePolicy = plat::CachePolicy::ReloadIgnoringLocalCacheData;
    return request;
}

void setWisprFormBody(plat::HttpRequest& request,
                      const std::vector<std::pair<std::string, std::string>>& fields) {
    std::string body;
    for (const auto& [name, value] : fields) {
        if (!body.empty()) body += '&';
        body += name + "=" + plat::Url::encodeFormValue(value);
    }
    request.body = std::move(body);
    request.headers.set("Content-Type", "application/x-www-form-urlencoded");
}

bool isPortalAddress(const std::optional<std::string>& url) {
    return VLMWifiDetector::determineWhichCarrierCompany(url) != VLMCarrierCompanyUnknown;
}
