#pragma once

#include <optional>
#include <string>

#include "platform/core/Error.h"

enum class VLMWSAuthenticationResult : int {
    Success = 0,
    Refused = 1,  // show the resolver's message
    Failed = 2,   // any other failure
};

// The outcome of one web-service login, as a screen shows it.
class VLMWSAuthenticationResolver {
public:
    void resolveAuthenticationResult(bool success, const std::optional<plat::Error>& error);

    VLMWSAuthenticationResult result = VLMWSAuthenticationResult::Refused;
    // The server asked for a newer application version.
    bool lowVersion = false;
    std::optional<std::string> message;
};
