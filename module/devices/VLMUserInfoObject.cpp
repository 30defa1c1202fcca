/*
 * Reads and writes the profile through one table that pairs each JSON key with its member.
 * fromDictionary and toDictionary both walk that table, so the two directions use the same keys.
 * The values stay raw JSON; only description() converts them, for display.
 */
#include "module/devices/VLMUserInfoObject.h"

#include <fmt/format.h>

#include <array>
#include <utility>

#include "module/common/ValueConversion.h"
#include "platform/core/JsonDepth.h"
#include "platform/core/Log.h"

namespace {

using Field = std::optional<plat::Json> VLMUserInfoObject::*;

// A new profile field needs a member, a row here and a larger array size; description() lists its
// fields by hand and has to be extended separately.
constexpr std::array<std::pair<const char*, Field>, 8> kFields{{
    {"userName", &VLMUserInfoObject::userName},
    {"realName", &VLMUserInfoObject::realName},
    {"gender", &VLMUserInfoObject::gender},
    {"age", &VLMUserInfoObject::age},
    {"salary", &VLMUserInfoObject::salary},
    {"email", &VLMUserInfoObject::email},
    {"nickName", &VLMUserInfoObject::nickName},
    {"signature", &VLMUserInfoObject::signature},
}};

std::string describe(const std::optional<plat::Json>& value) {
    if (!value) return "(null)";
    if (auto text = getStringValue(*value)) return *text;
    // The replacing error handler keeps dump from throwing on text that is not valid UTF-8.
    return value->dump(-1, ' ', false, plat::Json::error_handler_t::replace);
}

}  // namespace

VLMUserInfoObject VLMUserInfoObject::initWithJSONData(const plat::Json& value) {
    VLMUserInfoObject info;
    info.fromDictionary(value);
    return info;
}

VLMUserInfoObject VLMUserInfoObject::initWithJSON(const std::string& json) {
    // Text nested too deeply is turned into the same discarded value as text that does not parse,
    // so one check below handles both. Valid JSON that is no object, such as [1], passes that
    // check and ends as an empty profile without a log line.
    plat::Json value = plat::jsonNestingWithin(json) ? plat::Json::parse(json, nullptr, false)
                                                     : plat::Json(plat::Json::value_t::discarded);
    if (value.is_discarded()) {
        LOG_INFO("{} - parse VLMUserInfoObject error {}", __func__, "invalid JSON");
        return {};
    }
    return initWithJSONData(value);
}

std::string VLMUserInfoObject::convertObjectToJson(const plat::Json& object) {
    return object.dump(2, ' ', false, plat::Json::error_handler_t::replace);
}

std::string VLMUserInfoObject::toJSON() const {
    return convertObjectToJson(toDictionary());
}

plat::Json VLMUserInfoObject::toDictionary() const {
    plat::Json dictionary = plat::Json::object();
    for (const auto& [key, field] : kFields)
        if (const auto& value = this->*field) dictionary[key] = *value;
    return dictionary;
}

void VLMUserInfoObject::fromDictionary(const plat::Json& dictionary) {
    if (!dictionary.is_object()) return;
    for (const auto& [key, field] : kFields) {
        auto it = dictionary.find(key);
        // A key holding JSON null sets the field to null, whereas a missing key keeps the earlier
        // value; {"age": null} therefore changes age and leaves email alone.
        if (it != dictionary.end()) this->*field = *it;
    }
}

std::string VLMUserInfoObject::description() const {
    // An absent age prints as 0, while the other absent fields print as (null).
    const long ageValue = age ? static_cast<long>(getIntValue(*age)) : 0;
    return fmt::format(
        "{{userName : {}, RealName : {}, Gender : {}, Age : {}, Salary : {}, Email : {}, NickName :{}, "
        "Signature : "
        "{}}}",
        describe(userName), describe(realName), describe(gender), ageValue, describe(salary), describe(email),
        describe(nickName), describe(signature));
}
