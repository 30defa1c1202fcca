/*
 * Implements a multi-line text input that draws wrapped text inside its insets. Typing and
 * deleting pass through replaceCharacters, where the delegate can refuse a change and is told once
 * it is made. Focus follows the same steps as in TextField and shares its ResponderSwitch, so
 * moving between the two kinds of input keeps the keyboard up.
 */
#include "platform/ui/TextView.h"

#include <algorithm>

#include "platform/graphics/GraphicsContext.h"
#include "platform/text/Utf8.h"
#include "platform/ui/Keyboard.h"

namespace plat {

TextView::TextView() : TextView(Rect{}) {}

TextView::TextView(const Rect& frame) : View(frame) {
    setBackgroundColor(Color::whiteColor());
}

void TextView::setText(const std::string& text) {
    text_ = text;
    setNeedsDisplay();
}

bool TextView::replaceCharacters(TextRange range, const std::string& replacement) {
    range = detail::clampedRange(text_, range);
    // Taken before the delegate is first called, since either callback may release the view.
    auto self = shared_from_this();
    if (auto d = delegate.lock(); d && !d->textViewShouldChangeText(*this, range, replacement)) return false;
    detail::replaceRange(text_, range, replacement);
    setNeedsDisplay();
    if (auto d = delegate.lock()) d->textViewDidChange(*this);
    return true;
}

bool TextView::insertText(const std::string& text) {
    return replaceCharacters({utf8Length(text_), 0}, text);
}

// Removes the last code point, not the last byte. Returns false on empty text without asking the
// delegate.
bool TextView::deleteBackward() {
    std::size_t length = utf8Length(text_);
    if (length == 0) return false;
    return replaceCharacters({length - 1, 1}, "");
}

bool TextView::becomeFirstResponder() {
    if (isFirstResponder()) return true;
    if (!canBecomeFirstResponder()) return false;
    auto self = shared_from_this();
    if (auto d = delegate.lock(); d && !d->textViewShouldBeginEditing(*this)) return false;
    {
        // Covers only the focus change, so that the input losing focus leaves the keyboard up.
        detail::ResponderSwitch switching;
        if (!View::becomeFirstResponder()) return false;
    }
    editing_ = true;
    setNeedsDisplay();
    if (auto d = delegate.lock()) d->textViewDidBeginEditing(*this);
    Keyboard::shared().show();
    return true;
}

bool TextView::resignFirstResponder() {
    if (!isFirstResponder()) return true;
    auto self = shared_from_this();
    // The delegate can refuse only an ordinary resignation, not a forced one.
    if (!View::isForcingEndEditing())
        if (auto d = delegate.lock(); d && !d->textViewShouldEndEditing(*this)) return false;
    View::resignFirstResponder();
    // Cleared before the delegate is told, so isEditing is already false inside
    // textViewDidEndEditing.
    editing_ = false;
    setNeedsDisplay();
    if (auto d = delegate.lock()) d->textViewDidEndEditing(*this);
    detail::hideKeyboardUnlessSwitching();
    return true;
}

void TextView::touchesEnded(const TouchList& touches) {
    if (editable)
        becomeFirstResponder();
    else
        View::touchesEnded(touches);
}

void TextView::draw(GraphicsContext& ctx, const Rect&) {
    Rect r = bounds().inset(textContainerInset);
    TextStyle style;
    style.font = font;
    style.alignment = textAlignment;
    style.numberOfLines = 0;
    style.lineBreakMode = LineBreakMode::WordWrap;
    style.color = text_.empty() ? placeholderColor : textColor;
    const std::string& shown = text_.empty() ? placeholder : text_;
    // Leaves before save, so save and restore stay paired.
    if (shown.empty()) return;
    ctx.save();
    ctx.clipToRect(bounds());
    ctx.drawText(AttributedString(shown), {r.x(), r.y(), r.width(), 0}, style);
    ctx.restore();
}

Size TextView::sizeThatFits(Size size) const {
    TextStyle style;
    style.font = font;
    style.numberOfLines = 0;
    style.lineBreakMode = LineBreakMode::WordWrap;
    // Text wraps within what the side insets leave: a width of 100 with the default insets gives
    // 90. A width of zero or less means no limit was given, and the result is then the measured
    // width plus the insets.
    double width = size.width > 0 ? size.width - textContainerInset.left - textContainerInset.right : 0;
    // A space stands in for empty text so that the height is still that of one line.
    Size s = measureText(AttributedString(text_.empty() ? " " : text_), style, {width, 0});
    return {size.width > 0 ? size.width : s.width + textContainerInset.left + textContainerInset.right,
            s.height + textContainerInset.top + textContainerInset.bottom};
}

}  // namespace plat
