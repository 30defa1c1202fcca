/*
 * Keeps UTF-8 text beside an ordered list of attribute runs. Changes only add runs at the end,
 * none is split or merged, and overlaps are settled on reading, when attributesAt() walks the list
 * in order. Run positions count code points, so byteOffset() is needed before indexing the string.
 */
#include "platform/graphics/AttributedString.h"

#include <algorithm>

namespace plat {

AttributedString::AttributedString(std::string text, TextAttributes attributes) : text_(std::move(text)) {
    if (!(attributes == TextAttributes{})) runs_.push_back({0, length(), attributes});
}

std::size_t AttributedString::length() const {
    return utf8Length(text_);
}

std::size_t AttributedString::byteOffset(std::size_t characterIndex) const {
    return utf8ByteOffset(text_, characterIndex);
}

void AttributedString::addAttributes(const TextAttributes& attributes, std::size_t location,
                                     std::size_t len) {
    std::size_t total = length();
    if (location >= total) return;
    // The check above keeps this subtraction from wrapping: at location 3 of 5 characters, a
    // length of 10 becomes 2.
    len = std::min(len, total - location);
    if (len == 0) return;
    runs_.push_back({location, len, attributes});
}

void AttributedString::append(const AttributedString& other) {
    std::size_t base = length();
    text_ += other.text_;
    for (auto run : other.runs_) {
        run.location += base;
        runs_.push_back(run);
    }
}

TextAttributes AttributedString::attributesAt(std::size_t index) const {
    TextAttributes merged;
    for (const auto& run : runs_) {
        if (index < run.location || index >= run.location + run.length) continue;
        const auto& a = run.attributes;
        if (a.font) merged.font = a.font;
        if (a.foregroundColor) merged.foregroundColor = a.foregroundColor;
        if (a.backgroundColor) merged.backgroundColor = a.backgroundColor;
        // None, false and 0 mean unset here, so a later run cannot switch off an earlier
        // underline, strikethrough or kern.
        if (a.underline != UnderlineStyle::None) merged.underline = a.underline;
        if (a.strikethrough) merged.strikethrough = true;
        if (a.kern != 0) merged.kern = a.kern;
    }
    return merged;
}

}  // namespace plat
