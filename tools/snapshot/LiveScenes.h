#pragma once

#include <string>

// Screens that need the simulator behind them, rendered from the real services: "splash-ad" (the
// splash advertisement with its ring half full) and "promotions-tab" (the promotions tab with its
// cards). Runs the simulator in this process and a manual clock; false for any other name, or when
// the screen did not come.
namespace scenes {

bool isLiveScene(const std::string& name);
bool writeLiveScene(const std::string& name, const std::string& path);

}  // namespace scenes
