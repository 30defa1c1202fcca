#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/net/Url.h"

// The family of a captive portal, which decides the WISPr dialect that logs in there. The values are
// the numbers under which a family is stored and sent.
enum class PortalFamily : int {
    None = 0,     // not a known portal (also: an address without host)
    Own = 1,      // the operator's portals and the test portal
    Carrier = 2,  // the telecom carrier's portal
    OwnThird = 3,
    OwnFourth = 4,
};

// Families 1, 3 and 4 speak the operator's own dialect.
constexpr bool isOwnPortalFamily(PortalFamily family) {
    return family == PortalFamily::Own || family == PortalFamily::OwnThird ||
           family == PortalFamily::OwnFourth;
}
// The number a family is stored or sent as.
constexpr int portalFamilyNumber(PortalFamily family) {
    return static_cast<int>(family);
}
// A stored or received number as a family; a number that names none is PortalFamily::None.
PortalFamily portalFamilyFromNumber(long long number);

// An address classified once: the text as given, its parse (none when it is no absolute address), its
// portal family by the build's portal host table, and whether its host is the test portal host.
class PortalAddress {
public:
    // The one classifier of portal addresses; an empty text is no address. Pure; any thread.
    static PortalAddress classify(std::string_view text);

    PortalAddress() = default;

    const std::string& text() const { return text_; }
    const std::optional<plat::Url>& url() const { return url_; }
    PortalFamily family() const { return family_; }
    bool isKnownPortal() const { return family_ != PortalFamily::None; }
    // The only host for which the own dialect may relax its certificate check.
    bool isTestPortal() const { return testPortal_; }

private:
    std::string text_;
    std::optional<plat::Url> url_;
    PortalFamily family_ = PortalFamily::None;
    bool testPortal_ = false;
};
