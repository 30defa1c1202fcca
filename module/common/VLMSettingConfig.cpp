/*
 * Reads and writes the user's settings directly in the standard user defaults and keeps no copy of
 * its own.
 */
#include "module/common/VLMSettingConfig.h"

#include "module/common/VLMVersion.h"
#include "platform/core/Log.h"
#include "platform/storage/UserDefaults.h"

void VLMSettingConfig::setValue(const plat::Json& value, const std::string& key) {
    auto& defaults = plat::UserDefaults::standard();
    defaults.setObject(value, key);
    // A failed write reaches only the log, since setValue returns nothing.
    if (!defaults.synchronize()) LOG_WARN("setValue - the settings could not be written for {}", key);
}

std::optional<plat::Json> VLMSettingConfig::getValueForSettingKey(const std::string& key) {
    return plat::UserDefaults::standard().objectForKey(key);
}

bool VLMSettingConfig::getBoolValueForSettingKey(const std::string& key, bool defaultValue) {
    auto value = getValueForSettingKey(key);
    if (!value) return defaultValue;
    if (value->is_boolean()) return value->get<bool>();
    // A stored 1 or 0.5 gives true and 0 gives false, while the text "0" falls through to the
    // default.
    if (value->is_number()) return value->get<double>() != 0.0;
    return defaultValue;
}

std::string VLMSettingConfig::VERSIONBASED_KEY_UPDATE_APP() {
    return "com.tarvelion.velmora.updateapp.show." + VLMVersion::version();
}
