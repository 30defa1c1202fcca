/*
 * Turns a push token into hex text and posts it over TLS to one of two account paths. Both uploads
 * take the token as an argument and do not read the stored one.
 */
#include "module/webservice/VLMDeviceTokenManager.h"

#include <algorithm>
#include <string_view>

#include "module/webservice/VLMWebserviceManagerV2.h"
#include "platform/core/SharedInstance.h"
#include "platform/text/Crypto.h"

namespace {

constexpr std::size_t kTokenBytes = 32;

// Both handlers are empty, so neither the answer nor a failure reaches the caller.
void upload(const char* path, plat::Json parameters) {
    VLMWebserviceManagerV2::sharedInstance().requestWithMethod(
        {.method = VLMRequestMethod::POST,
         .URLString = path,
         .parameters = parameters,
         .httpType = VLMHttpType::TLS},
        [](const auto&, const auto&) {}, [](const auto&, const auto&) {});
}

}  // namespace

VLMDeviceTokenManager& VLMDeviceTokenManager::sharedInstance() {
    return plat::sharedInstance<VLMDeviceTokenManager>();
}

std::string VLMDeviceTokenManager::tokenText(const plat::Data& deviceToken) {
    // The smaller of the two sizes is used: 40 bytes give 64 characters, 20 bytes give 40, and an
    // empty token gives an empty string.
    const std::size_t length = std::min(deviceToken.size(), kTokenBytes);
    return plat::hexEncode(std::string_view(deviceToken).substr(0, length));
}

void VLMDeviceTokenManager::updateMasterDeviceToken(const plat::Data& deviceToken) {
    upload("api/account/devices/master/token", plat::Json{{"token", tokenText(deviceToken)}});
}

void VLMDeviceTokenManager::updateLastDeviceToken(const plat::Data& deviceToken) {
    upload("api/account/devices/last/token",
           plat::Json{{"token", tokenText(deviceToken)}, {"deviceOs", "iOS"}});
}
