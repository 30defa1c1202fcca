/*
 * Converts a cached user to and from the dictionary kept in the user defaults. The phone number is
 * not part of it, as it is the key of the entry; a reader sets it on the user first.
 */
#include "module/devices/VLMUser.h"

namespace {
// Stored entries use these keys; renaming one would make existing entries lose that value when
// read.
constexpr const char* kUserInformation = "userInformation";
constexpr const char* kUserInformationSyncDate = "userInformationSyncDate";
}  // namespace

plat::Json VLMUser::toDictionary() const {
    plat::Json dictionary = plat::Json::object();
    dictionary[kUserInformation] = userInfo.toDictionary();
    if (userInfoSyncDate) dictionary[kUserInformationSyncDate] = userInfoSyncDate->timeIntervalSince1970();
    return dictionary;
}

void VLMUser::fromDictionary(const plat::Json& dictionary) {
    // Cleared first because the profile's fromDictionary leaves absent fields alone, and old
    // values would survive.
    userInfo = VLMUserInfoObject();
    userInfoSyncDate.reset();
    if (!dictionary.is_object()) return;
    if (auto it = dictionary.find(kUserInformation); it != dictionary.end()) userInfo.fromDictionary(*it);
    if (auto it = dictionary.find(kUserInformationSyncDate); it != dictionary.end() && it->is_number())
        userInfoSyncDate = plat::Date(it->get<double>());
}

void VLMUser::createEmpty() {
    syncWithUserInfoObject(VLMUserInfoObject(), plat::Date::now());
}

void VLMUser::syncWithUserInfoObject(const VLMUserInfoObject& info, plat::Date syncDate) {
    userInfo = info;
    userInfoSyncDate = syncDate;
}
