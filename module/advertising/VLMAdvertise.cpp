/*
 * Turns one element of the operator's list into an advertisement and decides which addresses count
 * as web addresses. Picture and link addresses are made absolute while parsing, against the
 * address the list came from. The scheme is not checked at that point: VLMAdvertiseManager calls
 * vlm_isWebAddress just before it fetches a picture or sends a tracking request.
 */
#include "module/advertising/VLMAdvertise.h"

#include "module/advertising/VLMAdvertiseDataGetter.h"
#include "module/common/SafeDictionary.h"
#include "platform/text/AsciiText.h"

std::vector<std::string> vlm_stringsOfArrayForKey(const plat::Json& value, const std::string& key) {
    std::vector<std::string> strings;
    if (auto array = vlm_safeArrayForKey(value, key)) {
        for (const auto& element : *array)
            if (element.is_string()) strings.push_back(element.get<std::string>());
    }
    return strings;
}

bool vlm_isWebAddress(const std::string& address) {
    auto url = plat::Url::parse(address);
    // A relative reference such as "/a.png" has no host and ends here, as does "tel:123".
    if (!url || url->host().empty()) return false;
    // Schemes are case-insensitive, so "HTTPS" has to pass like "https".
    const std::string scheme = plat::asciiLowercase(url->scheme());
    return scheme == "http" || scheme == "https";
}

VLMAdvertise VLMAdvertise::fromJson(const plat::Json& element, const plat::Url& listURL) {
    VLMAdvertise ad;
    ad.identity = vlm_safeStringForKey(element, "id");
    ad.spot = vlm_safeStringForKey(element, "spot");
    ad.vendor = vlm_safeStringForKey(element, "vendor");
    ad.type = vlm_safeStringForKey(element, "type");
    ad.title = vlm_safeStringForKey(element, "title");
    ad.url = VLMAdvertiseDataGetter::fixRelativeURL(vlm_safeStringForKey(element, "url"), listURL);
    ad.href = VLMAdvertiseDataGetter::fixRelativeURL(vlm_safeStringForKey(element, "href"), listURL);
    // Tracking addresses are copied as they stand, without resolving. A relative one stays
    // relative and is dropped later, when the tracking requests are sent.
    ad.trackUrls = vlm_stringsOfArrayForKey(element, "trackUrls");
    ad.trackClickUrls = vlm_stringsOfArrayForKey(element, "trackClickUrls");
    ad.tags = vlm_stringsOfArrayForKey(element, "tags");
    // Both network ids are nested one level deeper, under "properties"; without that object they
    // stay unset.
    if (auto properties = vlm_safeDictionaryForKey(element, "properties")) {
        ad.slotId = vlm_safeStringForKey(*properties, "slotId");
        ad.adId = vlm_safeStringForKey(*properties, "adId");
    }
    return ad;
}
