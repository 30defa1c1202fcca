#pragma once

#include <optional>
#include <string>

#include "module/account/VLMAuthResultInfo.h"

// The text shown after a password request, captive or through the web service.
class VLMPasswordResultResolver {
public:
    // The portal's message is not shown.
    std::string resolveCaptiveResult(VLMCaptivePasswordResult result,
                                     const std::optional<std::string>& message) const;
    std::string resolveWSResult(bool success, const std::optional<std::string>& message) const;
};
