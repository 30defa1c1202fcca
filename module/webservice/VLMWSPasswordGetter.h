#pragma once

#include <functional>
#include <optional>
#include <string>

// Has the web service send the account password to the phone by SMS. Made for each use.
class VLMWSPasswordGetter {
public:
    // (true, nothing) or (false, the server's message when it gave one). Runs on the main loop.
    using Callback = std::function<void(bool success, const std::optional<std::string>& message)>;
    void getPassword(const std::string& phoneNumber, Callback callback);
};
