#pragma once

#include <cstddef>
#include <string_view>

// Counting in UTF-8 text by code points, the unit in which text ranges and length limits are given.
// Code points are counted by their lead bytes: a stray continuation byte adds nothing, a stray lead
// byte counts as one.
namespace plat {

// A byte that continues a code point (10xxxxxx) rather than starting one.
constexpr bool isUtf8Continuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}
constexpr bool isUtf8Continuation(char byte) {
    return isUtf8Continuation(static_cast<unsigned char>(byte));
}

// How many code points `text` holds.
std::size_t utf8Length(std::string_view text);

// Where the code point numbered `index` (from 0) starts; text.size() when there are not that many.
std::size_t utf8ByteOffset(std::string_view text, std::size_t index);

}  // namespace plat
