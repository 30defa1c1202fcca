#pragma once

#include <optional>
#include <string>

#include "module/devices/VLMUserInfoObject.h"
#include "platform/core/Json.h"
#include "platform/text/Date.h"

// One cached user: the phone number it belongs to, its profile and when that profile arrived.
struct VLMUser {
    VLMUser() = default;
    explicit VLMUser(std::optional<std::string> phoneNumber) : phoneNumber(std::move(phoneNumber)) {}

    // {"userInformation": profile, "userInformationSyncDate": seconds since 1970}.
    plat::Json toDictionary() const;
    void fromDictionary(const plat::Json& dictionary);
    // An empty profile synchronised now.
    void createEmpty();
    void syncWithUserInfoObject(const VLMUserInfoObject& info, plat::Date syncDate);

    std::optional<std::string> phoneNumber;
    VLMUserInfoObject userInfo;
    std::optional<plat::Date> userInfoSyncDate;
};
