/*
 * Looks up one member of a JSON value by key and converts it. Each accessor goes through one
 * shared lookup, which answers null for a non-object or an absent key, and then passes the member
 * to a conversion or checks its kind. No state is kept, and a member handed back as JSON is a
 * copy, so it may outlive the value it came from.
 */
#include "module/common/SafeDictionary.h"

#include "module/common/ValueConversion.h"

namespace {

// The member without a copy; null when there is none.
const plat::Json* member(const plat::Json& value, const std::string& key) {
    if (!value.is_object()) return nullptr;
    auto it = value.find(key);
    // The pointer leads into `value` itself, so it holds only while that value lives unchanged.
    return it == value.end() ? nullptr : &*it;
}

}  // namespace

std::optional<plat::Json> vlm_safeObjectForKey(const plat::Json& value, const std::string& key) {
    if (const plat::Json* m = member(value, key)) return *m;
    return std::nullopt;
}

std::optional<std::string> vlm_safeStringForKey(const plat::Json& value, const std::string& key) {
    const plat::Json* m = member(value, key);
    return m ? getStringValue(*m) : std::nullopt;
}

std::int64_t vlm_safeIntForKey(const plat::Json& value, const std::string& key) {
    const plat::Json* m = member(value, key);
    return m ? getIntValue(*m) : 0;
}

double vlm_safeDoubleForKey(const plat::Json& value, const std::string& key) {
    const plat::Json* m = member(value, key);
    return m ? getDoubleValue(*m) : 0.0;
}

bool vlm_safeBoolForKey(const plat::Json& value, const std::string& key, bool defaultValue) {
    const plat::Json* m = member(value, key);
    // `defaultValue` serves twice: for a missing member here, and inside getBoolValue for a member
    // such as null or an array.
    return m ? getBoolValue(*m, defaultValue) : defaultValue;
}

std::optional<plat::Date> vlm_safeDateForKey(const plat::Json& value, const std::string& key) {
    const plat::Json* m = member(value, key);
    return m ? getDateValue(*m) : std::nullopt;
}

std::optional<plat::Json> vlm_safeDictionaryForKey(const plat::Json& value, const std::string& key) {
    const plat::Json* m = member(value, key);
    if (m && m->is_object()) return *m;
    return std::nullopt;
}

std::optional<plat::Json> vlm_safeArrayForKey(const plat::Json& value, const std::string& key) {
    const plat::Json* m = member(value, key);
    if (m && m->is_array()) return *m;
    return std::nullopt;
}
