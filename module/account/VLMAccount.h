#pragma once

#include <optional>
#include <string>

#include "module/account/VLMAuthCredential.h"

// One stored account: the phone number, the password the operator sends by SMS and the quick-login
// token of the operator's own portal. Immutable once built.
class VLMAccount {
public:
    // `environ`: 1 production, 0 test.
    VLMAccount(std::string username, std::string password, std::optional<std::string> authToken,
               long environ);

    // Nothing without a user name or password. Carries a quick credential when both the device
    // identifier and the token are known.
    std::optional<VLMAuthCredential> makeCredential() const;

    const std::string& username() const { return username_; }
    const std::string& password() const { return password_; }
    const std::optional<std::string>& authToken() const { return authToken_; }
    long environ() const { return environ_; }

    bool operator==(const VLMAccount&) const = default;

private:
    std::string username_;
    std::string password_;
    std::optional<std::string> authToken_;
    long environ_ = 1;
};
