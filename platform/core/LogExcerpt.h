#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <fmt/format.h>

namespace plat::log {

// What a log line shows of an answer's body: the first kExcerptBytes, and the whole length when it is
// cut, so that one large answer neither fills the log folder nor pushes the older logs out.
inline constexpr std::size_t kExcerptBytes = 4096;

inline std::string excerpt(std::string_view text, std::size_t limit = kExcerptBytes) {
    if (text.size() <= limit) return std::string(text);
    std::size_t cut = limit;
    // Never half a UTF-8 character.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return fmt::format("{}… ({} bytes in all)", text.substr(0, cut), text.size());
}

}  // namespace plat::log
