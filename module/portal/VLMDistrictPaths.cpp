/*
 * Encodes server identifiers for picture paths and resolves such paths against the plain base URL.
 */
#include "module/portal/VLMDistrictPaths.h"

#include "module/webservice/VLMWebserviceManagerV2.h"

std::string vlm_pathSegment(std::string_view identifier) {
    // Dots are unreserved in URLs, so ordinary percent-encoding leaves them as they are.
    if (identifier == ".") return "%2E";
    if (identifier == "..") return "%2E%2E";
    return plat::Url::encodePathSegment(identifier);
}

std::optional<plat::Url> vlm_plainURL(const std::string& path) {
    return VLMWebserviceManagerV2::sharedInstance().urlFromRelativeURL(path, VLMHttpType::Plain);
}
