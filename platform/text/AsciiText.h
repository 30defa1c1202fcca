#pragma once

#include <string>
#include <string_view>

// Small text helpers for protocol text (header names, hosts, schemes), which is ASCII: no locale.
namespace plat {

std::string asciiLowercase(std::string text);
// Without the given characters at both ends (blanks and tabs by default).
std::string trimmed(std::string_view text, std::string_view characters = " \t");
bool equalsIgnoringCase(std::string_view a, std::string_view b);
// The first place of `needle` in `haystack`, ignoring ASCII case; npos when absent.
std::size_t findIgnoringCase(std::string_view haystack, std::string_view needle);
// `text` with & < > " ' written as entities, safe inside HTML text and quoted attributes.
std::string escapeHtml(std::string_view text);

}  // namespace plat
