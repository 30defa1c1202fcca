/*
 * Reads the login answer field by field into a result that starts from the presets; the text form
 * parses first and then takes the same path.
 */
#include "module/webservice/VLMLoginResultObject.h"

#include <fmt/format.h>

#include "module/common/SafeDictionary.h"
#include "platform/core/JsonDepth.h"

VLMLoginResultObject VLMLoginResultObject::initWithJSONData(const plat::Json& value) {
    VLMLoginResultObject result;
    if (!value.is_object()) return result;
    result.code = vlm_safeStringForKey(value, "code");
    result.message = vlm_safeStringForKey(value, "message");
    result.master = vlm_safeBoolForKey(value, "master", false);
    // The last three fields come from a nested object that shares its name with its own `version`
    // member.
    const plat::Json version = vlm_safeDictionaryForKey(value, "version").value_or(plat::Json());
    result.version = vlm_safeStringForKey(version, "version");
    result.force = vlm_safeBoolForKey(version, "force", false);
    result.latest = vlm_safeBoolForKey(version, "latest", true);
    return result;
}

VLMLoginResultObject VLMLoginResultObject::initWithJSON(const std::string& json) {
    if (!plat::jsonNestingWithin(json)) return {};
    // With exceptions off, bad text gives a discarded value, which is not an object, so the
    // presets come back.
    return initWithJSONData(plat::Json::parse(json, nullptr, false));
}

std::string VLMLoginResultObject::description() const {
    return fmt::format("{{code : {}, message : {}}}", code.value_or("(null)"), message.value_or("(null)"));
}
