#pragma once

#include <optional>

#include "platform/core/Json.h"
#include "platform/core/RunLoop.h"
#include "platform/graphics/Geometry.h"

namespace plat {

// Notifications of the on-screen keyboard, posted on the default notification center. Their user
// info carries the begin and end frames (rectToJson) in screen coordinates and the duration.
inline constexpr const char* kKeyboardWillShowNotification = "UIKeyboardWillShowNotification";
inline constexpr const char* kKeyboardDidShowNotification = "UIKeyboardDidShowNotification";
inline constexpr const char* kKeyboardWillHideNotification = "UIKeyboardWillHideNotification";
inline constexpr const char* kKeyboardDidHideNotification = "UIKeyboardDidHideNotification";
inline constexpr const char* kKeyboardFrameBeginUserInfoKey = "UIKeyboardFrameBeginUserInfoKey";
inline constexpr const char* kKeyboardFrameEndUserInfoKey = "UIKeyboardFrameEndUserInfoKey";
inline constexpr const char* kKeyboardAnimationDurationUserInfoKey = "UIKeyboardAnimationDurationUserInfoKey";
inline constexpr const char* kTextFieldTextDidChangeNotification = "UITextFieldTextDidChangeNotification";

Json rectToJson(const Rect& rect);
// Null when the value is not an object with numeric x, y, width and height.
std::optional<Rect> rectFromJson(const Json& value);

// The on-screen keyboard: shown while a text field or text view is first responder.
class Keyboard {
public:
    static Keyboard& shared();
    static constexpr double kHeight = 216, kAnimationDuration = 0.25;

    bool isVisible() const { return visible_; }
    // The frame while shown (off the bottom of the screen when hidden).
    Rect frame() const;
    void show();
    void hide();

private:
    bool visible_ = false;
    TimerHandle pending_;
};

}  // namespace plat
