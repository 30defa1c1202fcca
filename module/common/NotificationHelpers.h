#pragma once

#include <string>

// Posts `name` on the default notification centre with no user info.
void postNotificationNamed(const std::string& name);
// Posts `name` with the user info {"key": "YES"} or {"key": "NO"} (texts, not booleans).
void postNotificationNamedWithFlag(const std::string& name, bool flag);
