#pragma once

#include <optional>
#include <string>

#include "platform/core/Error.h"
#include "platform/core/Json.h"

// Posts `name` on the default notification centre with no user info.
void postNotificationNamed(const std::string& name);
// Posts `name` with the user info {"key": "YES"} or {"key": "NO"} (texts, not booleans).
void postNotificationNamedWithFlag(const std::string& name, bool flag);
// Posts `name` with {"result": result, "error": {"domain", "code", "localizedFailureReason" when there
// is one}}; the error member only when there is an error.
void postResultNotification(const std::string& name, plat::Json result,
                            const std::optional<plat::Error>& error);
