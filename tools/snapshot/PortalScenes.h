#pragma once

#include <string>

// The portal tab against the simulator's navigation list and pages: "portal-menu" (the rear menu open
// over the pager), "portal-page" (a submenu page under the strip of its menu), "portal-detail" (a
// detail page slid in over the tab) and "portal-districts" (the districts page of the districts route,
// its selector unfolded). False for any other name, or when the screen did not come.
namespace scenes {

bool isPortalScene(const std::string& name);
bool writePortalScene(const std::string& name, const std::string& path);

}  // namespace scenes
