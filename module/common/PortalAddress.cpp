#include "module/common/PortalAddress.h"

#include "platform/core/BuildSettings.h"
#include "platform/text/AsciiText.h"

namespace {

// A portal pattern is a whole domain name: the host is that domain or lies below it. A substring test
// would hand the account to any host that merely contains a portal's name.
bool hostMatchesDomain(const std::string& host, std::string pattern) {
    pattern = plat::asciiLowercase(std::move(pattern));
    if (pattern.empty()) return false;
    if (host == pattern) return true;
    return host.size() > pattern.size() &&
           host.compare(host.size() - pattern.size(), pattern.size(), pattern) == 0 &&
           host[host.size() - pattern.size() - 1] == '.';
}

// The first row of the table with a pattern that matches; rows of another shape are skipped.
PortalFamily familyOfHost(const std::string& host) {
    const plat::Json& table = plat::BuildSettings::shared().value("portalHostTable");
    if (!table.is_array()) return PortalFamily::None;
    for (const auto& row : table) {
        if (!row.is_array() || row.size() != 2 || !row[0].is_array() || !row[1].is_number_integer()) continue;
        for (const auto& pattern : row[0]) {
            if (pattern.is_string() && hostMatchesDomain(host, pattern.get<std::string>()))
                return portalFamilyFromNumber(row[1].get<long long>());
        }
    }
    return PortalFamily::None;
}

}  // namespace

PortalFamily portalFamilyFromNumber(long long number) {
    switch (number) {
        case 1:
            return PortalFamily::Own;
        case 2:
            return PortalFamily::Carrier;
        case 3:
            return PortalFamily::OwnThird;
        case 4:
            return PortalFamily::OwnFourth;
        default:
            return PortalFamily::None;
    }
}

PortalAddress PortalAddress::classify(std::string_view text) {
    PortalAddress address;
    address.text_ = std::string(text);
    if (!text.empty()) address.url_ = plat::Url::parse(text);
    if (!address.url_ || address.url_->host().empty()) return address;
    const std::string host = plat::asciiLowercase(address.url_->host());
    address.family_ = familyOfHost(host);
    const std::string testHost = plat::asciiLowercase(plat::BuildSettings::shared().string("testPortalHost"));
    address.testPortal_ = !testHost.empty() && host == testHost;
    return address;
}
