#pragma once

#include <string>
#include <vector>

#include "platform/core/Json.h"

namespace sim {

class Simulator;
class WebService;

// The portal's pages, on their own virtual host (HTTP and HTTPS): the main page, one page per
// submenu, article pages that link on to each other, the vendor logos and the pictures of the
// pages, and "/broken" (500) for failed loads.
inline constexpr const char* kPortalHost = "portal.velmora.test";
// The districts route of the application's own scheme, which the portal shows as a native page.
inline constexpr const char* kDistrictsRoute = "velmora://kessmont/districts";

// Serves the navigation list and the pages.
void installPortalEndpoints(Simulator& simulator);

// The navigation list of the web service: the main entry and three menus (seven, three and four
// submenus, the first menu holding the districts route), with vendor logos on two of them.
plat::Json portalNavigationList();
// "https://portal.velmora.test" + path.
std::string portalAddress(const std::string& path);
// A whole page in the portal's look, for the simulator's other sites: the title (HTML) on a band,
// `body` (HTML) with the portal's styles (h2, p, ul, table, .up, .down, .more, .note, .road with
// .smooth, .slow and .jam, .result with .source), and the foot.
std::string portalStyledPage(const std::string& title, const std::string& body);
// The portal's stories, each with its headline, summary, channel name and address.
struct PortalStory {
    std::string headline, summary, channel, address;
};
std::vector<PortalStory> portalStories();
// Serves `list` as the navigation list.
void servePortalNavigation(WebService& service, const plat::Json& list);

}  // namespace sim
