/*
 * Holds styled text and works out its font, its size and the place it is drawn. The setters store
 * a value and ask for a redraw; a change of text, font or line count also invalidates the
 * intrinsic size. Drawing and sizing both go through textRectForBounds, which measures in the font
 * that fittedFontForWidth picks for the width at hand.
 */
#include "platform/ui/Label.h"

#include <cmath>

#include "platform/graphics/GraphicsContext.h"

namespace plat {

Label::Label() : Label(Rect{}) {}

Label::Label(const Rect& frame) : View(frame) {
    userInteractionEnabled = false;
    contentMode = ContentMode::Redraw;
}

void Label::setText(const std::string& text) {
    attributedText_ = AttributedString(text);
    setNeedsDisplay();
    invalidateIntrinsicContentSize();
}

void Label::setAttributedText(const AttributedString& text) {
    attributedText_ = text;
    setNeedsDisplay();
    invalidateIntrinsicContentSize();
}

void Label::setFont(const Font& font) {
    font_ = font;
    setNeedsDisplay();
    invalidateIntrinsicContentSize();
}
void Label::setTextColor(const Color& color) {
    textColor_ = color;
    setNeedsDisplay();
}
void Label::setTextAlignment(TextAlignment a) {
    alignment_ = a;
    setNeedsDisplay();
}
void Label::setNumberOfLines(int n) {
    numberOfLines_ = n;
    setNeedsDisplay();
    invalidateIntrinsicContentSize();
}
void Label::setLineBreakMode(LineBreakMode m) {
    lineBreakMode_ = m;
    setNeedsDisplay();
}

TextStyle Label::style() const {
    TextStyle s;
    s.font = font_;
    // Highlighting picks the colour first and disabling then halves its alpha, so a disabled label
    // whose colour has alpha 0.8 draws at 0.4.
    s.color = (highlighted && highlightedTextColor) ? *highlightedTextColor : textColor_;
    if (!enabled) s.color = s.color.withAlpha(s.color.alpha * 0.5);
    s.alignment = alignment_;
    s.numberOfLines = numberOfLines_;
    s.lineBreakMode = lineBreakMode_;
    return s;
}

Font Label::fittedFont() const {
    return fittedFontForWidth(bounds().width());
}

Font Label::fittedFontForWidth(double width) const {
    if (!adjustsFontSizeToFitWidth || numberOfLines_ != 1 || attributedText_.empty()) return font_;
    TextStyle s = style();
    s.lineBreakMode = LineBreakMode::Clip;
    double natural = measureText(attributedText_, s).width;
    if (natural <= width || natural <= 0) return font_;
    double minSize = minimumScaleFactor > 0 ? font_.pointSize * minimumScaleFactor : 1.0;
    // A first guess by proportion, rounded down to a half point: a 17 point font with a natural
    // width of 200 and 150 to fill gives 17 * 150 / 200 = 12.75, so 12.5. The loop goes down from
    // there while the text is still too wide.
    double size = std::max(minSize, std::floor(font_.pointSize * width / natural * 2) / 2);
    // Measuring again catches fonts that do not scale linearly.
    while (size > minSize) {
        s.font = font_.withSize(size);
        if (measureText(attributedText_, s).width <= width) break;
        size -= 0.5;
    }
    // The last step can pass the minimum: from 9 with a minimum of 8.7 the loop ends at 8.5, and
    // max brings back 8.7.
    return font_.withSize(std::max(size, minSize));
}

Rect Label::textRectForBounds(const Rect& b, int lines) const {
    TextStyle s = style();
    s.font = fittedFontForWidth(b.width());
    s.numberOfLines = lines;
    Size size = measureText(attributedText_, s, {b.width(), lines == 1 ? 0 : b.height()});
    return {b.x(), b.y(), std::min(size.width, b.width()), std::min(size.height, b.height())};
}

void Label::drawTextInRect(GraphicsContext& ctx, const Rect& rect) {
    TextStyle s = style();
    s.font = fittedFont();
    if (shadowColor) {
        TextStyle shadow = s;
        shadow.color = *shadowColor;
        // Drawn first, so that the text covers the shadow where they overlap.
        ctx.drawText(attributedText_, rect.offsetBy(shadowOffset.width, shadowOffset.height), shadow);
    }
    ctx.drawText(attributedText_, rect, s);
}

void Label::draw(GraphicsContext& ctx, const Rect&) {
    if (attributedText_.empty()) return;
    Rect b = bounds();
    Rect textRect = textRectForBounds(b, numberOfLines_);
    // Centred vertically; the alignment works across the width from the text rectangle's left edge.
    Rect drawRect{textRect.x(), b.y() + (b.height() - textRect.height()) / 2, b.maxX() - textRect.x(),
                  textRect.height()};
    drawTextInRect(ctx, drawRect);
}

Size Label::sizeThatFits(Size size) const {
    if (attributedText_.empty()) return {0, 0};
    // Through textRectForBounds, so that subclasses that move the text (padding) size with it.
    constexpr double kUnlimited = 1e6;
    // A single line is measured at unlimited width whatever width is offered, so it asks for room
    // at its full font size instead of a shrunken one.
    double width = size.width > 0 && numberOfLines_ != 1 ? size.width : kUnlimited;
    Rect r = textRectForBounds({0, 0, width, kUnlimited}, numberOfLines_);
    // Rounded up, since a width of 80.2 cut to 80 would no longer hold the text.
    return {std::ceil(r.width()), std::ceil(r.height())};
}

Size Label::intrinsicContentSize() const {
    double width = preferredMaxLayoutWidth > 0 ? preferredMaxLayoutWidth : 0;
    return sizeThatFits({width, 0});
}

}  // namespace plat
