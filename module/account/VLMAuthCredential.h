#pragma once

#include <optional>
#include <string>

// The credential of one captive login. Both are values: a credential never changes after it has been
// made, and a new token means a new credential.

struct VLMQuickCredential {
    std::string uuid;       // the device identifier, sent as the client id
    std::string authToken;  // the quick-login token
};

struct VLMAuthCredential {
    std::string username;  // the phone number
    std::string password;
    // Present when a quick login by token is possible.
    std::optional<VLMQuickCredential> qcredential;
};
