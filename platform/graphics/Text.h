#pragma once

#include <cstddef>
#include <vector>

#include "platform/graphics/AttributedString.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Geometry.h"

namespace plat {

enum class TextAlignment { Left, Center, Right, Justified, Natural };
enum class LineBreakMode { WordWrap, CharWrap, Clip, TruncatingHead, TruncatingTail, TruncatingMiddle };

// How text without its own attributes is set.
struct TextStyle {
    Font font = Font::systemFont(17);
    Color color = Color::blackColor();
    TextAlignment alignment = TextAlignment::Natural;
    LineBreakMode lineBreakMode = LineBreakMode::TruncatingTail;
    int numberOfLines = 1;  // 0: as many as needed
};

// Where a piece of a one-line text begins: its first byte, and its distance in points from the text's
// start where a page's layout placed it. The text is shaped whole; each piece's glyphs are moved to its
// place. For left-to-right text without line breaks.
struct TextPiece {
    std::size_t at = 0;
    double x = 0;
    bool operator==(const TextPiece&) const = default;
};
using TextPieces = std::vector<TextPiece>;

// Size of the text laid out within `constraint` (a dimension <= 0 means unlimited), rounded up
// to whole points. Uses Pango with the same settings as drawing.
Size measureText(const AttributedString& text, const TextStyle& style, Size constraint = {0, 0});
inline Size measureText(const std::string& text, const Font& font, Size constraint = {0, 0}) {
    TextStyle style;
    style.font = font;
    style.numberOfLines = 0;
    style.lineBreakMode = LineBreakMode::WordWrap;
    return measureText(AttributedString(text), style, constraint);
}

}  // namespace plat
