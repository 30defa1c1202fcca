/*
 * Wraps the platform's text and digest functions and adds a hex decoder that accepts malformed
 * text instead of refusing it.
 */
#include "module/common/StringHelpers.h"

#include <algorithm>
#include "platform/text/AsciiText.h"
#include "platform/text/Crypto.h"

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

bool isEqualIgnoreCase(std::string_view text, std::string_view other) {
    return plat::equalsIgnoringCase(text, other);
}

bool containsStringIngoreCase(std::string_view text, std::string_view part) {
    return !part.empty() && plat::findIgnoringCase(text, part) != std::string_view::npos;
}

std::string md5(std::string_view text) {
    return plat::md5Hex(text);
}

std::string stringByExtractingAtSign(std::string_view text) {
    // Without an "@", find gives npos, and substr cuts that count down to the text's length.
    return std::string(text.substr(0, text.find('@')));
}

std::string stringFromHexData(std::string_view data) {
    return plat::hexEncode(data, true);
}

plat::Data dataFromHexString(std::string_view text) {
    plat::Data bytes;
    // Rounded up so that an odd last character has room: 3 characters give (3 + 1) / 2 = 2 bytes.
    bytes.reserve((text.size() + 1) / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        int value = 0;
        for (std::size_t j = i; j < std::min(i + 2, text.size()); ++j) {
            const int digit = hexDigit(text[j]);
            // Leaving the pair early still appends a byte below, so the number of bytes depends on
            // the text's length alone.
            if (digit < 0) break;
            value = value * 16 + digit;
        }
        bytes.push_back(static_cast<char>(value));
    }
    return bytes;
}
