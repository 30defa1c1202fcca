#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/text/Utf8.h"  // locations and lengths count code points

namespace plat {

enum class UnderlineStyle { None = 0, Single = 1, Double = 9 };

// Attributes of a run of text; an unset one falls back to the drawing view's own setting.
struct TextAttributes {
    std::optional<Font> font;
    std::optional<Color> foregroundColor;
    std::optional<Color> backgroundColor;
    UnderlineStyle underline = UnderlineStyle::None;
    bool strikethrough = false;
    double kern = 0;
    bool operator==(const TextAttributes&) const = default;
};

// Text with attributes over ranges. Ranges count characters (Unicode code points), not bytes.
class AttributedString {
public:
    struct Run {
        std::size_t location = 0, length = 0;
        TextAttributes attributes;
        bool operator==(const Run&) const = default;
    };

    AttributedString() = default;
    explicit AttributedString(std::string text, TextAttributes attributes = {});

    const std::string& string() const { return text_; }
    std::size_t length() const;  // in characters
    bool empty() const { return text_.empty(); }
    // Later runs override earlier ones where they overlap; ranges are clipped to the text.
    void addAttributes(const TextAttributes& attributes, std::size_t location, std::size_t length);
    void append(const AttributedString& other);
    const std::vector<Run>& runs() const { return runs_; }
    // The attributes in effect at a character (merged in order).
    TextAttributes attributesAt(std::size_t index) const;
    bool operator==(const AttributedString&) const = default;

    // Byte offset of a character index in the UTF-8 text.
    std::size_t byteOffset(std::size_t characterIndex) const;

private:
    std::string text_;
    std::vector<Run> runs_;
};

}  // namespace plat
