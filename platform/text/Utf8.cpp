/*
 * Both functions scan bytes from the start, so long texts cost more.
 */
#include "platform/text/Utf8.h"

namespace plat {

std::size_t utf8Length(std::string_view text) {
    std::size_t n = 0;
    for (char c : text) n += !isUtf8Continuation(c);
    return n;
}

// In "aéb" index 2 gives byte 3, as é takes two bytes.
std::size_t utf8ByteOffset(std::string_view text, std::size_t index) {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (isUtf8Continuation(text[i])) continue;
        if (seen == index) return i;
        ++seen;
    }
    return text.size();
}

}  // namespace plat
