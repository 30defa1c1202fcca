#pragma once

#include <optional>
#include <string>

#include "platform/graphics/AttributedString.h"
#include "platform/graphics/Text.h"
#include "platform/ui/View.h"

namespace plat {

// One or more lines of text, centred vertically in the bounds. Setting `text` replaces the
// attributed text with a plain one and the other way round.
class Label : public View {
public:
    Label();
    explicit Label(const Rect& frame);

    const std::string& text() const { return attributedText_.string(); }
    virtual void setText(const std::string& text);
    const AttributedString& attributedText() const { return attributedText_; }
    virtual void setAttributedText(const AttributedString& text);

    const Font& font() const { return font_; }
    void setFont(const Font& font);
    const Color& textColor() const { return textColor_; }
    void setTextColor(const Color& color);
    TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TextAlignment a);
    int numberOfLines() const { return numberOfLines_; }
    void setNumberOfLines(int n);
    LineBreakMode lineBreakMode() const { return lineBreakMode_; }
    void setLineBreakMode(LineBreakMode m);

    bool adjustsFontSizeToFitWidth = false;
    double minimumScaleFactor = 0;
    std::optional<Color> shadowColor;
    Size shadowOffset{0, -1};
    std::optional<Color> highlightedTextColor;
    bool highlighted = false;
    bool enabled = true;
    double preferredMaxLayoutWidth = 0;

    // The rectangle the text takes within `bounds` (at its top-left; drawing centres it vertically).
    virtual Rect textRectForBounds(const Rect& bounds, int numberOfLines) const;
    virtual void drawTextInRect(GraphicsContext& context, const Rect& rect);
    // The font the text is drawn in within the current width (smaller when shrinking to fit).
    Font fittedFont() const;
    Font fittedFontForWidth(double width) const;

    Size sizeThatFits(Size size) const override;
    Size intrinsicContentSize() const override;
    void draw(GraphicsContext& context, const Rect& rect) override;

protected:
    TextStyle style() const;

private:
    AttributedString attributedText_;
    Font font_ = Font::systemFont(17);
    Color textColor_ = Color::blackColor();
    TextAlignment alignment_ = TextAlignment::Natural;
    int numberOfLines_ = 1;
    LineBreakMode lineBreakMode_ = LineBreakMode::TruncatingTail;
};

}  // namespace plat
