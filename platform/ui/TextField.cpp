/*
 * Implements a single-line text input, plus the focus and range helpers that TextView also uses.
 * Typing and deleting come down to replaceCharacters, which clamps the range, lets the delegate
 * refuse, edits text_ and then notifies; clearTapped edits text_ directly. The values of text_ and
 * editing_ decide whether the clear button shows and how the text is placed, so a change to either
 * is followed by setNeedsDisplay and updateClearButton. Focus changes use a shared counter that
 * keeps the keyboard up while moving between inputs. Drawing and caret placement both start from
 * textRectForBounds, so text and caret stay aligned.
 */
#include "platform/ui/TextField.h"

#include <algorithm>

#include "platform/core/NotificationCenter.h"
#include "platform/core/WeakSelf.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/text/Utf8.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Keyboard.h"

namespace plat {

namespace detail {
namespace {
// A depth rather than a flag: if a switch starts inside another one, the end of the inner switch
// must not clear the state of the outer one.
int& switchDepth() {
    static int depth = 0;
    return depth;
}
}  // namespace
ResponderSwitch::ResponderSwitch() {
    ++switchDepth();
}
ResponderSwitch::~ResponderSwitch() {
    --switchDepth();
}
bool ResponderSwitch::active() {
    return switchDepth() > 0;
}
// Called by an input that has just resigned. When another input is taking over, its
// ResponderSwitch is still in scope, so the keyboard stays up instead of hiding and showing again.
void hideKeyboardUnlessSwitching() {
    if (!ResponderSwitch::active()) Keyboard::shared().hide();
}

// Location is cut first, so the subtraction for the length cannot wrap below zero. With five code
// points, {3, 10} becomes {3, 2}, and {9, 1} becomes {5, 0}, an insertion point at the end.
TextRange clampedRange(std::string_view text, TextRange range) {
    const std::size_t length = utf8Length(text);
    range.location = std::min(range.location, length);
    range.length = std::min(range.length, length - range.location);
    return range;
}

// Ranges count code points but std::string counts bytes, so both ends are converted before the
// text changes. In "aéb", {1, 1} covers bytes 1 to 3 and removes the whole two-byte é.
void replaceRange(std::string& text, TextRange range, const std::string& replacement) {
    const std::size_t from = utf8ByteOffset(text, range.location);
    const std::size_t to = utf8ByteOffset(text, range.location + range.length);
    text.replace(from, to - from, replacement);
}
}  // namespace detail

namespace {

// A grey disc with a white cross.
class ClearButton : public Control {
public:
    using Control::Control;
    void draw(GraphicsContext& ctx, const Rect&) override {
        const Rect b = bounds();
        // The disc is at most 19 across although the button is larger, which leaves a wider area
        // to tap. In a 30 by 44 button it sits at (5.5, 12.5), and each arm of the cross reaches
        // 3.42 from the centre.
        const double d = std::min({19.0, b.width(), b.height()});
        const Rect disc{b.midX() - d / 2, b.midY() - d / 2, d, d};
        ctx.setFillColor(isHighlighted() ? Color::white(0.45) : Color::white(0.7));
        ctx.fillEllipse(disc);
        ctx.setStrokeColor(Color::whiteColor());
        ctx.setLineWidth(1.5);
        const double a = d * 0.18;
        ctx.strokeLine({disc.midX() - a, disc.midY() - a}, {disc.midX() + a, disc.midY() + a});
        ctx.strokeLine({disc.midX() - a, disc.midY() + a}, {disc.midX() + a, disc.midY() - a});
    }
};

}  // namespace

TextField::TextField() : TextField(Rect{}) {}

TextField::TextField(const Rect& frame) : Control(frame) {}

TextField::~TextField() {
    caretTimer_.cancel();
}

// Sends no editing-changed action and posts no notification, unlike replaceCharacters. The clear
// button still needs updating, because it depends on whether there is text.
void TextField::setText(const std::string& text) {
    text_ = text;
    setNeedsDisplay();
    updateClearButton();
}

// The delegate sees the clamped range, not the one passed in. Returns false only when the delegate
// refuses, and then nothing has changed. An empty replacement deletes, and a zero-length range
// inserts.
bool TextField::replaceCharacters(TextRange range, const std::string& replacement) {
    range = detail::clampedRange(text_, range);
    if (auto d = delegate.lock(); d && !d->textFieldShouldChangeCharacters(*this, range, replacement))
        return false;
    detail::replaceRange(text_, range, replacement);
    setNeedsDisplay();
    updateClearButton();
    // An edit made from code while the field is idle must not start the blink timer.
    if (editing_) restartCaret();
    // Action targets and observers may release the field, so it is kept alive until both have been
    // told.
    auto self = shared_from_this();
    sendActionsForControlEvents(ControlEventEditingChanged);
    NotificationCenter::defaultCenter().post(kTextFieldTextDidChangeNotification);
    return true;
}

bool TextField::insertText(const std::string& text) {
    return replaceCharacters({utf8Length(text_), 0}, text);
}

bool TextField::deleteBackward() {
    std::size_t length = utf8Length(text_);
    if (length == 0) return false;
    return replaceCharacters({length - 1, 1}, "");
}

// Without a target for editing-did-end-on-exit the field keeps focus, even if the delegate agrees.
// With one, the action goes out before the field resigns, and the delegate can still refuse the
// resignation.
void TextField::returnKey() {
    auto self = shared_from_this();
    bool ok = true;
    if (auto d = delegate.lock()) ok = d->textFieldShouldReturn(*this);
    if (!ok) return;
    if (hasTargets(ControlEventEditingDidEndOnExit)) {
        sendActionsForControlEvents(ControlEventEditingDidEndOnExit);
        resignFirstResponder();
    }
}

// Order matters here: the delegate is asked before any state changes, editing_ is set before the
// clear button is updated because its visibility reads it, and the delegate and targets hear of
// the start before the keyboard is shown. Returns true at once if the field already has focus,
// without repeating the callbacks.
bool TextField::becomeFirstResponder() {
    if (isFirstResponder()) return true;
    if (!canBecomeFirstResponder()) return false;
    auto self = shared_from_this();
    if (auto d = delegate.lock(); d && !d->textFieldShouldBeginEditing(*this)) return false;
    {
        // Lives just as long as the focus change, during which the previous input resigns and
        // would otherwise hide the keyboard. The delegate calls below run outside it.
        detail::ResponderSwitch switching;
        if (!View::becomeFirstResponder()) return false;
    }
    editing_ = true;
    if (clearsOnBeginEditing) text_.clear();
    setNeedsDisplay();
    updateClearButton();
    restartCaret();
    if (auto d = delegate.lock()) d->textFieldDidBeginEditing(*this);
    sendActionsForControlEvents(ControlEventEditingDidBegin);
    Keyboard::shared().show();
    return true;
}

// Returns true when there is nothing to resign, and false only when the delegate refuses. By the
// time the delegate and targets hear of the end, editing_ is already false and the caret timer has
// stopped.
bool TextField::resignFirstResponder() {
    if (!isFirstResponder()) return true;
    auto self = shared_from_this();
    // A forced end of editing skips the delegate's veto, but the did-end callback and action still
    // follow.
    if (!View::isForcingEndEditing())
        if (auto d = delegate.lock(); d && !d->textFieldShouldEndEditing(*this)) return false;
    View::resignFirstResponder();
    editing_ = false;
    caretTimer_.cancel();
    caretOn_ = false;
    setNeedsDisplay();
    updateClearButton();
    if (auto d = delegate.lock()) d->textFieldDidEndEditing(*this);
    sendActionsForControlEvents(ControlEventEditingDidEnd);
    detail::hideKeyboardUnlessSwitching();
    return true;
}

std::string TextField::displayedText() const {
    if (!secureTextEntry) return text_;
    std::string bullets;
    // One bullet per code point, not per byte, so "né" gives two bullets although it holds three
    // bytes.
    for (std::size_t i = 0, n = utf8Length(text_); i < n; ++i) bullets += "\u2022";
    return bullets;
}

// Used for the clear button as well as the two side views. The answer depends on editing_, so it
// changes when focus does.
bool TextField::showsSideView(ViewMode mode) const {
    switch (mode) {
        case ViewMode::Always:
            return true;
        case ViewMode::WhileEditing:
            return editing_;
        case ViewMode::UnlessEditing:
            return !editing_;
        default:
            return false;
    }
}

// A side view replaces the border inset on the left but is added to it on the right. For a
// RoundedRect field 200 wide, the text gets x 7 and width 186; a shown left view 30 wide makes
// that x 30 and width 163, and a shown clear button cuts the width to 133. The width stops at zero
// in narrow fields.
Rect TextField::textRectForBounds(const Rect& b) const {
    double inset = borderStyle == TextBorderStyle::None ? 0 : 7;
    Rect r = b.insetBy(inset, 0);
    if (leftView && showsSideView(leftViewMode)) {
        double w = leftView->frame().width();
        r.origin.x = std::max(r.x(), b.x() + w);
        r.size.width = b.maxX() - inset - r.x();
    }
    if (rightView && showsSideView(rightViewMode)) r.size.width -= rightView->frame().width();
    if (isClearButtonShown()) r.size.width -= kClearButtonWidth;
    r.size.width = std::max(0.0, r.width());
    return r;
}

bool TextField::isClearButtonShown() const {
    return !text_.empty() && showsSideView(clearButtonMode);
}

// Creates the button the first time it is needed, then only moves, shows or hides it. It sits to
// the left of a shown right view: with bounds 200 wide and a right view of 24, it spans 146 to
// 176, the strip that textRectForBounds leaves free in a borderless field.
void TextField::updateClearButton() {
    if (!isClearButtonShown()) {
        if (clearButton_) clearButton_->setHidden(true);
        return;
    }
    if (!clearButton_) {
        clearButton_ = std::make_shared<ClearButton>();
        clearButton_->setBackgroundColor(std::nullopt);
        // The field owns the button and the button holds this target, so a strong reference back
        // would keep both alive for good.
        auto weak = weakSelf(this);
        clearButton_->addTarget(bindWeak(weak, &TextField::clearTapped), ControlEventTouchUpInside);
        addSubview(clearButton_);
    }
    const Rect b = bounds();
    double right = b.maxX();
    if (rightView && showsSideView(rightViewMode)) right -= rightView->frame().width();
    clearButton_->setFrame({right - kClearButtonWidth, b.y(), kClearButtonWidth, b.height()});
    clearButton_->setHidden(false);
}

// Does not go through replaceCharacters, so the delegate is asked textFieldShouldClear and not
// textFieldShouldChangeCharacters. Tapping the button on an idle field first gives it focus; if
// that is refused, the text stays.
void TextField::clearTapped() {
    auto self = shared_from_this();
    if (auto d = delegate.lock(); d && !d->textFieldShouldClear(*this)) return;
    if (!editing_ && !becomeFirstResponder()) return;
    text_.clear();
    setNeedsDisplay();
    updateClearButton();
    restartCaret();
    sendActionsForControlEvents(ControlEventEditingChanged);
    NotificationCenter::defaultCenter().post(kTextFieldTextDidChangeNotification);
}

void TextField::restartCaret() {
    caretOn_ = true;
    setNeedsDisplay();
    // The old timer has to stop first, or two timers would toggle caretOn_ and upset the blink.
    caretTimer_.cancel();
    // Held weakly so that a running timer does not keep the field alive.
    auto weak = weakSelf(this);
    caretTimer_ = RunLoop::main().scheduleRepeating(Seconds(kCaretBlinkInterval), [weak] {
        auto self = weak.lock();
        if (!self) return;
        self->caretOn_ = !self->caretOn_;
        self->setNeedsDisplay();
    });
}

double TextField::textOriginX(const Rect& r, double textWidth) const {
    switch (textAlignment) {
        case TextAlignment::Center:
            // Text wider than the field gives a negative margin, so it is held at zero and the
            // text starts at the left edge.
            return r.x() + std::max(0.0, (r.width() - textWidth) / 2);
        case TextAlignment::Right:
            return std::min(r.x(), r.maxX() - textWidth - (editing_ ? kCaretWidth : 0));
        default:
            // With r from 0 to 100 and text 120 wide, the start is 100 - 120 - 2 = -22, so the
            // text ends at 98 and the caret fills the last 2. When not editing, the start of the
            // text is shown instead.
            if (editing_ && textWidth + kCaretWidth > r.width()) return r.maxX() - textWidth - kCaretWidth;
            return r.x();
    }
}

Rect TextField::caretRect() const {
    const Rect r = textRectForBounds(bounds());
    TextStyle style;
    style.font = font;
    style.numberOfLines = 1;
    // Measures what is drawn, so in secure entry the caret follows the bullets and not the hidden
    // text.
    const double w = text_.empty() ? 0 : measureText(AttributedString(displayedText()), style).width;
    double x = text_.empty() && textAlignment == TextAlignment::Center ? r.midX() : textOriginX(r, w) + w;
    // std::clamp needs its upper bound to be no less than its lower one; the inner max ensures
    // this when the field is narrower than the caret.
    x = std::clamp(x, r.x(), std::max(r.x(), r.maxX() - kCaretWidth));
    const double h = std::min(font.lineHeight(), bounds().height());
    return {x, r.midY() - h / 2, kCaretWidth, h};
}

void TextField::layoutSubviews() {
    Control::layoutSubviews();
    Rect b = bounds();
    updateClearButton();
    if (leftView) {
        // The side views are public fields that can be assigned at any time, so they are attached
        // here at the next layout. The superview check avoids adding them again on later passes.
        // Their own size is kept; only the position is set.
        if (leftView->superview().get() != this) addSubview(leftView);
        leftView->setHidden(!showsSideView(leftViewMode));
        Rect f = leftView->frame();
        leftView->setFrame({b.x(), b.midY() - f.height() / 2, f.width(), f.height()});
    }
    if (rightView) {
        if (rightView->superview().get() != this) addSubview(rightView);
        rightView->setHidden(!showsSideView(rightViewMode));
        Rect f = rightView->frame();
        rightView->setFrame({b.maxX() - f.width(), b.midY() - f.height() / 2, f.width(), f.height()});
    }
}

void TextField::draw(GraphicsContext& ctx, const Rect&) {
    Rect b = bounds();
    if (borderStyle == TextBorderStyle::RoundedRect) {
        ctx.setFillColor(Color::whiteColor());
        // The half-point inset keeps the whole of a 1-wide stroke, which is centred on its path,
        // inside the bounds.
        ctx.fillPath(BezierPath::roundedRect(b.insetBy(0.5, 0.5), 5));
        ctx.setStrokeColor(Color::white(0.8));
        BezierPath border = BezierPath::roundedRect(b.insetBy(0.5, 0.5), 5);
        border.lineWidth = 1;
        ctx.strokePath(border);
    } else if (borderStyle == TextBorderStyle::Line || borderStyle == TextBorderStyle::Bezel) {
        ctx.setStrokeColor(Color::blackColor());
        ctx.setLineWidth(1);
        ctx.strokeRect(b.insetBy(0.5, 0.5));
    }
    TextStyle style;
    style.font = font;
    style.alignment = textAlignment;
    style.numberOfLines = 1;
    style.lineBreakMode = LineBreakMode::Clip;
    AttributedString shown;
    Rect r;
    if (text_.empty()) {
        r = placeholderRectForBounds(b);
        if (attributedPlaceholder)
            shown = *attributedPlaceholder;
        else
            shown = AttributedString(placeholder_);
        style.color = Color::white(0.7);
    } else {
        r = textRectForBounds(b);
        shown = AttributedString(displayedText());
        style.color = textColor;
    }
    if (!shown.empty()) {
        const Size size = measureText(shown, style);
        Rect line{r.x(), r.midY() - size.height / 2, r.width(), size.height};
        if (!text_.empty() && editing_ && textAlignment != TextAlignment::Center) {
            // Drawn at its own width so that it can slide left past the field's start.
            line.origin.x = textOriginX(r, size.width);
            line.size.width = size.width;
            style.alignment = TextAlignment::Left;
        }
        // The clip hides text that slides out of the text area. It is undone before the caret is
        // drawn, which caretRect has already kept in range.
        ctx.save();
        ctx.clipToRect(r);
        ctx.drawText(shown, line, style);
        ctx.restore();
    }
    if (isCaretVisible()) {
        ctx.setFillColor(tintColor.value_or(Color::rgb(0, 122, 255)));
        ctx.fillRect(caretRect());
    }
}

void TextField::touchesEnded(const TouchList& touches) {
    Control::touchesEnded(touches);
    // Lifting the finger outside the field does not start editing, so a touch can be abandoned by
    // dragging away.
    if (!touches.empty() && isEnabled() && bounds().contains(touches.front()->locationInView(this)))
        becomeFirstResponder();
}

// A screen's tap-to-end-editing recogniser must not eat the tap that puts the caret in a field.
bool TextField::allowsAncestorGesture(const GestureRecognizer& r) const {
    // A disabled field cannot take focus, so it has no reason to hold back a tap. An enabled one
    // blocks only tap recognisers and leaves others, such as pans, to its ancestors.
    if (!isEnabled()) return true;
    return !dynamic_cast<const TapGestureRecognizer*>(&r);
}

Size TextField::sizeThatFits(Size) const {
    TextStyle style;
    style.font = font;
    Size s = measureText(AttributedString(text_.empty() ? placeholder_ : displayedText()), style);
    // The 14 matches the 7 that textRectForBounds takes from each side. The line height is a
    // minimum, so a field with no text or placeholder still has room for a line.
    double inset = borderStyle == TextBorderStyle::None ? 0 : 14;
    return {s.width + inset,
            std::max(s.height, font.lineHeight()) + (borderStyle == TextBorderStyle::None ? 0 : 12)};
}

}  // namespace plat
