#pragma once

#include <string>

// The personal centre rendered from the simulator's account: "personal-hub" (logged in, with its red
// dots), "personal-hub-logged-out", "personal-devices" (the device list), "personal-editor" (the
// nickname editor), "personal-settings", "personal-about", "personal-achievements" and
// "personal-guide" (the troubleshooting guide). False for any other
// name, or when the screen did not come.
namespace scenes {

bool isPersonalScene(const std::string& name);
bool writePersonalScene(const std::string& name, const std::string& path);

}  // namespace scenes
