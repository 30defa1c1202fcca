#pragma once

#include <optional>
#include <string>

#include "platform/core/Callback.h"

// Has the web service send the account password to the phone by SMS. Made for each use.
class VLMWSPasswordGetter {
public:
    // (true, nothing) or (false, the server's message when it gave one). Runs once, on the main loop.
    using Callback = plat::OnceCallback<void(bool success, const std::optional<std::string>& message)>;
    void getPassword(const std::string& phoneNumber, Callback callback);
};
