#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/core/Json.h"
#include "platform/text/Date.h"

// Tolerant accessors for reading JSON from outside: any value may be asked, and it counts as a
// dictionary only when it is a JSON object. None of them throws or logs. A caller that must tell an
// absent value from zero reads vlm_safeObjectForKey.

// The member (a JSON null comes back as null); nothing when `value` is no object or lacks the key.
std::optional<plat::Json> vlm_safeObjectForKey(const plat::Json& value, const std::string& key);
// The member as text (getStringValue): a text, or a number's decimal text; else nothing.
std::optional<std::string> vlm_safeStringForKey(const plat::Json& value, const std::string& key);
// The member as an integer (getIntValue); 0 when absent or of another kind.
std::int64_t vlm_safeIntForKey(const plat::Json& value, const std::string& key);
// The member as a double (getDoubleValue); 0 when absent or of another kind.
double vlm_safeDoubleForKey(const plat::Json& value, const std::string& key);
// The member as a boolean (getBoolValue); `defaultValue` when absent or of another kind.
bool vlm_safeBoolForKey(const plat::Json& value, const std::string& key, bool defaultValue);
// The member's text read by dateFromStandardString; nothing otherwise.
std::optional<plat::Date> vlm_safeDateForKey(const plat::Json& value, const std::string& key);
// The member when it is an object; nothing otherwise.
std::optional<plat::Json> vlm_safeDictionaryForKey(const plat::Json& value, const std::string& key);
// The member when it is an array; nothing otherwise.
std::optional<plat::Json> vlm_safeArrayForKey(const plat::Json& value, const std::string& key);
