/*
 * Holds one account's values and builds a login credential from them anew at each request.
 */
#include "module/account/VLMAccount.h"

#include "module/account/VLMUUIDManager.h"

VLMAccount::VLMAccount(std::string username, std::string password, std::optional<std::string> authToken,
                       long environ)
    : username_(std::move(username)),
      password_(std::move(password)),
      authToken_(std::move(authToken)),
      environ_(environ) {}

std::optional<VLMAuthCredential> VLMAccount::makeCredential() const {
    if (username_.empty() || password_.empty()) return std::nullopt;
    VLMAuthCredential credential{username_, password_, std::nullopt};
    // The device identifier is asked for only when there is a token to pair with it; if either is
    // empty, the credential carries user name and password alone.
    if (authToken_ && !authToken_->empty()) {
        auto uuid = VLMUUIDManager::sharedInstance().getUUIDString();
        if (uuid && !uuid->empty()) credential.qcredential = VLMQuickCredential{*uuid, *authToken_};
    }
    return credential;
}
