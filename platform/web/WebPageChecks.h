#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// litehtml parses one selector recursively, combinator by combinator, in time that grows with the
// square of its length; a selector longer than this (no real one comes close) drops its sheet.
inline constexpr std::size_t kMaxSelectorLength = 1024;

// Whether no selector of a sheet passes kMaxSelectorLength.
bool styleSheetIsSafe(std::string_view css);
// What litehtml makes of a sheet: an object for each selector and each declaration, every one a few
// hundred bytes however short its text ("a{}" is three). Counted from the characters that end one.
std::size_t styleSheetPieces(std::string_view css);
// The page as litehtml is given it: unsafe style texts out, no NUL byte, a notice in place of markup
// nested too deeply.
std::string pageAsParsed(std::string_view html, bool logged);

// The elements of a page as litehtml is given it that name its base, its style sheets and its title,
// read by the parser alone, in the order litehtml reads their attributes: a base's or a style sheet
// link's address as written, a style or title element's text.
struct HeadElement {
    enum Kind { Base, StyleLink, StyleText, Title } kind;
    std::string text;
};
std::vector<HeadElement> headElementsOf(std::string_view html);

}  // namespace plat
