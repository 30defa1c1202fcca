/*
 * Compares, searches, trims and escapes text byte by byte. Letter case is folded by lowerChar
 * alone, which touches only A to Z, so bytes of UTF-8 sequences pass through unchanged.
 */
#include "platform/text/AsciiText.h"

#include <algorithm>

namespace plat {
namespace {
char lowerChar(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
}  // namespace

std::string asciiLowercase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), lowerChar);
    return text;
}

std::string trimmed(std::string_view text, std::string_view characters) {
    auto begin = text.find_first_not_of(characters);
    // Empty text, or text made up only of the given characters, ends here; otherwise the second
    // search is sure to find something.
    if (begin == std::string_view::npos) return {};
    auto end = text.find_last_not_of(characters);
    return std::string(text.substr(begin, end - begin + 1));
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    // The sizes are compared first because std::equal reads as much of b as a is long.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return lowerChar(x) == lowerChar(y); });
}

std::size_t findIgnoringCase(std::string_view haystack, std::string_view needle) {
    auto it = std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end(),
                          [](char x, char y) { return lowerChar(x) == lowerChar(y); });
    // An empty needle is found at 0, even in an empty haystack, where begin and end are the same
    // iterator.
    return it == haystack.end() && !needle.empty() ? std::string_view::npos
                                                   : static_cast<std::size_t>(it - haystack.begin());
}

std::string escapeHtml(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 32);
    // Each input character is looked at once, so the & of an entity just written is not escaped
    // again.
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

}  // namespace plat
