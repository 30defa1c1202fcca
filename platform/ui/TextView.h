/*
 * Declares a multi-line text input and the delegate that can refuse its edits and focus changes.
 * It takes TextRange, the keyboard enums and the focus helpers from TextField.h, but derives from
 * View and not Control, so it reports changes through its delegate and not through control events.
 */
#pragma once

#include <memory>
#include <string>

#include "platform/graphics/Text.h"
#include "platform/ui/TextField.h"
#include "platform/ui/View.h"

namespace plat {

class TextView;

// Each method has a default that allows or ignores the event, so a delegate overrides just what it
// needs.
class TextViewDelegate {
public:
    virtual ~TextViewDelegate() = default;
    virtual bool textViewShouldBeginEditing(TextView&) { return true; }
    virtual void textViewDidBeginEditing(TextView&) {}
    virtual bool textViewShouldEndEditing(TextView&) { return true; }
    virtual void textViewDidEndEditing(TextView&) {}
    virtual bool textViewShouldChangeText(TextView&, TextRange, const std::string& /*replacement*/) {
        return true;
    }
    virtual void textViewDidChange(TextView&) {}
};

// Several lines of editable text, with a placeholder shown while the text is empty.
class TextView : public View {
public:
    TextView();
    explicit TextView(const Rect& frame);

    const std::string& text() const { return text_; }
    // Replaces the text without asking or telling the delegate.
    void setText(const std::string& text);
    std::string placeholder;
    Color placeholderColor = Color::white(0.7);
    Font font = Font::systemFont(12);
    Color textColor = Color::blackColor();
    TextAlignment textAlignment = TextAlignment::Natural;
    bool editable = true;
    bool selectable = true;
    // Space between the bounds and the text, used for both drawing and measuring.
    EdgeInsets textContainerInset{8, 5, 8, 5};
    ReturnKeyType returnKeyType = ReturnKeyType::Default;
    KeyboardType keyboardType = KeyboardType::Default;
    // Held weakly, so someone else must keep the delegate alive; once it is gone, changes go
    // through unasked.
    std::weak_ptr<TextViewDelegate> delegate;

    bool isEditing() const { return editing_; }
    bool insertText(const std::string& text);
    bool deleteBackward();
    // The range counts code points and is cut to the text. Returns false if the delegate refuses.
    bool replaceCharacters(TextRange range, const std::string& replacement);

    bool canBecomeFirstResponder() const override { return editable; }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    void touchesEnded(const TouchList& touches) override;
    void draw(GraphicsContext& context, const Rect& rect) override;
    Size sizeThatFits(Size size) const override;

private:
    std::string text_;
    bool editing_ = false;
};

}  // namespace plat
