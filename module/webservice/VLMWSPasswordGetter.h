#pragma once

#include <optional>
#include <string>

#include "platform/core/Callback.h"
#include "platform/core/Expected.h"
#include "platform/net/HttpClient.h"

// The server's message in a failed request's answer, when it gave one.
std::optional<std::string> vlm_readPasswordFailureMessage(const plat::ResponseObject& body);

// Has the web service send the account password to the phone by SMS. Made for each use.
class VLMWSPasswordGetter {
public:
    // Success, or the failure with the server's message as its reason (empty when it gave none). Runs
    // once, on the main loop.
    using Callback = plat::OnceCallback<void(plat::Expected<void> result)>;
    void getPassword(const std::string& phoneNumber, Callback callback);
};
