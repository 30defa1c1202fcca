#pragma once

#include <optional>
#include <string>

#include "platform/core/Error.h"

// The localized text of a captive login code 1 to 6; nothing for any other code.
std::optional<std::string> captiveErrorMessageForCode(long code);

// The text shown for a failed captive login: the portal's message, else the code's text, else the
// generic sign-in failure.
class VLMCaptiveAuthenticationResolver {
public:
    std::string resolveAuthenticationError(const std::optional<plat::Error>& error) const;
};
