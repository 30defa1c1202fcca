#pragma once

#include <optional>
#include <string>

// The text shown after a password request, captive or through the web service.
class VLMPasswordResultResolver {
public:
    // `result` a VLMCaptivePasswordResult; the portal's message is not shown.
    std::string resolveCaptiveResult(int result, const std::optional<std::string>& message) const;
    std::string resolveWSResult(bool success, const std::optional<std::string>& message) const;
};
