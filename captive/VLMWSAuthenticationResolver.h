#pragma once

#include <optional>
#include <string>

#include "platform/core/Error.h"

// The outcome of one web-service login, as a screen shows it.
class VLMWSAuthenticationResolver {
public:
    void resolveAuthenticationResult(bool success, const std::optional<plat::Error>& error);

    // 0 success, 1 login refused (show `message`), 2 any other failure.
    int result = 1;
    // The server asked for a newer application version.
    bool lowVersion = false;
    std::optional<std::string> message;
};
