#pragma once

#include <optional>
#include <string>

#include "platform/core/Callback.h"
#include "platform/net/HttpClient.h"

// The server's message in a failed request's answer, when it gave one.
std::optional<std::string> vlm_readPasswordFailureMessage(const plat::ResponseObject& body);

// Has the web service send the account password to the phone by SMS. Made for each use.
class VLMWSPasswordGetter {
public:
    // (true, nothing) or (false, the server's message when it gave one). Runs once, on the main loop.
    using Callback = plat::OnceCallback<void(bool success, const std::optional<std::string>& message)>;
    void getPassword(const std::string& phoneNumber, Callback callback);
};
