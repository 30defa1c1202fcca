#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/core/Json.h"

// How the personal centre's screens read the profile's fields: a text or a number as text; nothing
// for an absent field or a JSON null.
std::optional<std::string> profileText(const std::optional<plat::Json>& field);
// "male" in any letter case, or "男". Every screen shows the gender by this one reading.
bool isMaleGender(const std::optional<plat::Json>& gender);
// The length of UTF-8 text in UTF-16 code units, as the service counts.
std::size_t utf16Length(const std::string& text);
// A short message centred on the key window (or nowhere without one) for `seconds`.
void showMessageOnKeyWindow(const std::string& text, double seconds);
