/*
 * Turns loosely typed profile fields into text the screens can show or compare, and provides their
 * text measure and message.
 */
#include "ui/personal/VLMProfileFields.h"

#include "module/common/ValueConversion.h"
#include "platform/text/AsciiText.h"
#include "platform/ui/Application.h"
#include "platform/ui/Toast.h"
#include "platform/ui/Window.h"

std::optional<std::string> profileText(const std::optional<plat::Json>& field) {
    if (!field || field->is_null()) return std::nullopt;
    return getStringValue(*field);
}

// Absent, null and unrecognised values read as not male.
bool isMaleGender(const std::optional<plat::Json>& gender) {
    const auto text = profileText(gender);
    return text && (plat::asciiLowercase(*text) == "male" || *text == "男");
}

void showMessageOnKeyWindow(const std::string& text, double seconds) {
    if (auto window = plat::Application::sharedApplication().keyWindow())
        plat::Toast::show(text, window, plat::Seconds(seconds));
}

// Expects valid UTF-8 and counts lead bytes: "a", "男" and one four-byte character take 8 bytes and
// give 1 + 1 + 2 = 4 units.
std::size_t utf16Length(const std::string& text) {
    std::size_t units = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        if ((byte & 0xC0) == 0x80) continue;  // a continuation byte
        // A four-byte sequence lies outside the basic plane: a surrogate pair.
        units += byte >= 0xF0 ? 2 : 1;
    }
    return units;
}
