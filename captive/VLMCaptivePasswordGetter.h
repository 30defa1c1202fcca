#pragma once

#include <optional>
#include <string>

#include "module/account/VLMAuthResultInfo.h"
#include "platform/core/Callback.h"

// Asks the portal, in the dialect of its family, to send the user a password by SMS. The result (a
// VLMCaptivePasswordResult) reaches the main loop; for an unknown family it comes at once, before the
// call returns. Make one for each request.
class VLMCaptivePasswordGetter {
public:
    using Callback =
        plat::OnceCallback<void(VLMCaptivePasswordResult result, const std::optional<std::string>& message)>;

    void getPasswordForPhone(const std::string& phone, const std::string& destination, Callback callback);
};
