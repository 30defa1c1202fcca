#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/RunLoop.h"
#include "platform/graphics/AttributedString.h"
#include "platform/graphics/Text.h"
#include "platform/ui/Control.h"

namespace plat {

class TextField;

// A range of characters (Unicode code points).
struct TextRange {
    std::size_t location = 0, length = 0;
    bool operator==(const TextRange&) const = default;
};

class TextFieldDelegate {
public:
    virtual ~TextFieldDelegate() = default;
    virtual bool textFieldShouldBeginEditing(TextField&) { return true; }
    virtual void textFieldDidBeginEditing(TextField&) {}
    virtual bool textFieldShouldEndEditing(TextField&) { return true; }
    virtual void textFieldDidEndEditing(TextField&) {}
    virtual bool textFieldShouldChangeCharacters(TextField&, TextRange, const std::string& /*replacement*/) {
        return true;
    }
    virtual bool textFieldShouldClear(TextField&) { return true; }
    virtual bool textFieldShouldReturn(TextField&) { return true; }
};

enum class TextBorderStyle { None, Line, Bezel, RoundedRect };
enum class ViewMode { Never, WhileEditing, UnlessEditing, Always };
enum class KeyboardType {
    Default,
    ASCIICapable,
    NumbersAndPunctuation,
    URL,
    NumberPad,
    PhonePad,
    EmailAddress,
    DecimalPad
};
enum class ReturnKeyType { Default, Go, Next, Done, Send, Search, Join };

// One line of editable text. Becoming first responder shows the keyboard (with its notifications);
// resigning hides it unless another text input takes over. Typing goes through insertText and
// deleteBackward, which ask the delegate first; setText does not.
class TextField : public Control {
public:
    static constexpr double kCaretWidth = 2, kCaretBlinkInterval = 0.5, kClearButtonWidth = 30;

    TextField();
    explicit TextField(const Rect& frame);
    ~TextField() override;

    const std::string& text() const { return text_; }
    void setText(const std::string& text);
    const std::string& placeholder() const { return placeholder_; }
    void setPlaceholder(const std::string& p) {
        placeholder_ = p;
        setNeedsDisplay();
    }
    std::optional<AttributedString> attributedPlaceholder;
    Font font = Font::systemFont(17);
    Color textColor = Color::blackColor();
    TextAlignment textAlignment = TextAlignment::Natural;
    bool secureTextEntry = false;
    TextBorderStyle borderStyle = TextBorderStyle::None;
    KeyboardType keyboardType = KeyboardType::Default;
    ReturnKeyType returnKeyType = ReturnKeyType::Default;
    ViewMode clearButtonMode = ViewMode::Never;
    bool clearsOnBeginEditing = false;
    std::shared_ptr<View> leftView, rightView;
    ViewMode leftViewMode = ViewMode::Never, rightViewMode = ViewMode::Never;
    std::weak_ptr<TextFieldDelegate> delegate;

    bool isEditing() const { return editing_; }

    // The insertion point while editing: where the caret is drawn and whether this blink shows it.
    Rect caretRect() const;
    bool isCaretVisible() const { return editing_ && caretOn_; }
    // The button that empties the field, shown as clearButtonMode asks while there is text.
    std::shared_ptr<Control> clearButton() const { return clearButton_; }
    bool isClearButtonShown() const;

    // Typing at the end of the text.
    bool insertText(const std::string& text);
    bool deleteBackward();
    // The return key: asks the delegate; when it agrees, sends editing-did-end-on-exit.
    void returnKey();
    // Replaces a range as the user would (asks the delegate).
    bool replaceCharacters(TextRange range, const std::string& replacement);

    bool canBecomeFirstResponder() const override { return isEnabled(); }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;

    // Where the text goes within bounds.
    virtual Rect textRectForBounds(const Rect& bounds) const;
    virtual Rect placeholderRectForBounds(const Rect& bounds) const { return textRectForBounds(bounds); }
    // What is drawn: bullets for secure entry.
    std::string displayedText() const;

    void layoutSubviews() override;
    void draw(GraphicsContext& context, const Rect& rect) override;
    void touchesEnded(const TouchList& touches) override;
    bool allowsAncestorGesture(const GestureRecognizer& recognizer) const override;
    Size sizeThatFits(Size size) const override;

private:
    bool showsSideView(ViewMode mode) const;
    void updateClearButton();
    void clearTapped();
    // Shows the caret and starts its blink over (typing keeps it steady).
    void restartCaret();
    // Where the text starts: left-aligned text longer than the field slides left while editing so
    // that its end, with the caret, stays in view.
    double textOriginX(const Rect& r, double textWidth) const;
    std::shared_ptr<Control> clearButton_;
    TimerHandle caretTimer_;
    bool caretOn_ = false;
    std::string text_;
    std::string placeholder_;
    bool editing_ = false;
};

// Shared by text inputs: keeps the keyboard up when focus moves from one input to another.
namespace detail {
struct ResponderSwitch {
    ResponderSwitch();
    ~ResponderSwitch();
    static bool active();
};
void hideKeyboardUnlessSwitching();
// `range` cut down to the code points `text` holds.
TextRange clampedRange(std::string_view text, TextRange range);
// Replaces the code points of `range` (already clamped) in `text`.
void replaceRange(std::string& text, TextRange range, const std::string& replacement);
}  // namespace detail

}  // namespace plat
