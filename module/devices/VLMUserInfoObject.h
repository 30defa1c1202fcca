#pragma once

#include <optional>
#include <string>

#include "platform/core/Json.h"

// The profile of the signed-in user. Each field holds the value exactly as the web service sent it
// (JSON null included); an absent field is nothing.
struct VLMUserInfoObject {
    VLMUserInfoObject() = default;
    // From a decoded answer; anything but an object gives an empty profile.
    static VLMUserInfoObject initWithJSONData(const plat::Json& value);
    // UTF-8 JSON text; text that does not parse gives an empty profile.
    static VLMUserInfoObject initWithJSON(const std::string& json);
    static std::string convertObjectToJson(const plat::Json& object);

    // Pretty-printed JSON of toDictionary.
    std::string toJSON() const;
    // The present fields under their keys.
    plat::Json toDictionary() const;
    // Sets each of the eight fields the object holds; a non-object changes nothing.
    void fromDictionary(const plat::Json& dictionary);
    std::string description() const;

    std::optional<plat::Json> userName;
    std::optional<plat::Json> realName;
    std::optional<plat::Json> gender;
    std::optional<plat::Json> age;
    std::optional<plat::Json> salary;
    std::optional<plat::Json> email;
    std::optional<plat::Json> nickName;
    std::optional<plat::Json> signature;

    bool operator==(const VLMUserInfoObject&) const = default;
};
