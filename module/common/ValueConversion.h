#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/core/Json.h"
#include "platform/text/Date.h"

// Tolerant conversions of any JSON value, as the data getters read server answers: numbers and texts
// convert, every other kind gives 0, nothing or the caller's default. Texts are read by the platform's
// one reading of a leading number or boolean (platform/TextValue.h).

// A number's value, or a text's leading number; else 0.
double getDoubleValue(const plat::Json& value);
// A number truncated toward zero (saturating at the limits), or a text's leading integer; else 0.
std::int64_t getIntValue(const plat::Json& value);
// A text as it is; a number as plain decimal text (booleans "1" and "0"); else nothing.
std::optional<std::string> getStringValue(const plat::Json& value);
// getStringValue read by dateFromStandardString; nothing when there is no text or it does not parse.
std::optional<plat::Date> getDateValue(const plat::Json& value);
// A number other than zero, or a text that reads as true; `defaultValue` for every other kind.
bool getBoolValue(const plat::Json& value, bool defaultValue);
