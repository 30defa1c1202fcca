/*
 * Keeps track of whether the on-screen keyboard is up and announces each change by notification.
 * show() and hide() return at once when nothing would change; otherwise they flip visible_, post
 * the Will notification and leave the Did notification to pending_, the one timer both share.
 * rectToJson and rectFromJson carry the frames into and out of the user info.
 */
#include "platform/ui/Keyboard.h"

#include "platform/core/NotificationCenter.h"
#include "platform/core/SharedInstance.h"
#include "platform/graphics/Screen.h"

namespace plat {

Json rectToJson(const Rect& r) {
    return Json{{"x", r.x()}, {"y", r.y()}, {"width", r.width()}, {"height", r.height()}};
}

std::optional<Rect> rectFromJson(const Json& v) {
    if (!v.is_object()) return std::nullopt;
    // contains() is asked before v[k], so a missing key is not read. The sign of the size is not
    // checked.
    for (const char* k : {"x", "y", "width", "height"})
        if (!v.contains(k) || !v[k].is_number()) return std::nullopt;
    return Rect{v["x"].get<double>(), v["y"].get<double>(), v["width"].get<double>(),
                v["height"].get<double>()};
}

Keyboard& Keyboard::shared() {
    return sharedInstance<Keyboard>();
}

namespace {
Rect shownFrame() {
    // Were the screen 568 high, the top would lie at 568 - 216 = 352.
    return {0, Screen::kHeight - Keyboard::kHeight, Screen::kWidth, Keyboard::kHeight};
}
Rect hiddenFrame() {
    return {0, Screen::kHeight, Screen::kWidth, Keyboard::kHeight};
}

Json info(const Rect& begin, const Rect& end) {
    return Json{{kKeyboardFrameBeginUserInfoKey, rectToJson(begin)},
                {kKeyboardFrameEndUserInfoKey, rectToJson(end)},
                {kKeyboardAnimationDurationUserInfoKey, Keyboard::kAnimationDuration}};
}
}  // namespace

Rect Keyboard::frame() const {
    return visible_ ? shownFrame() : hiddenFrame();
}

void Keyboard::show() {
    if (visible_) return;
    // Set before posting, so an observer that asks for frame() gets the end frame.
    visible_ = true;
    pending_.cancel();
    NotificationCenter::defaultCenter().post(kKeyboardWillShowNotification,
                                             info(hiddenFrame(), shownFrame()));
    pending_ = RunLoop::main().dispatchAfter(Seconds(kAnimationDuration), [] {
        NotificationCenter::defaultCenter().post(kKeyboardDidShowNotification,
                                                 info(hiddenFrame(), shownFrame()));
    });
}

void Keyboard::hide() {
    if (!visible_) return;
    visible_ = false;
    // With show() at 0 s and hide() at 0.1 s, the Did-show due at 0.25 s is dropped and Did-hide
    // follows at 0.35 s.
    pending_.cancel();
    NotificationCenter::defaultCenter().post(kKeyboardWillHideNotification,
                                             info(shownFrame(), hiddenFrame()));
    pending_ = RunLoop::main().dispatchAfter(Seconds(kAnimationDuration), [] {
        NotificationCenter::defaultCenter().post(kKeyboardDidHideNotification,
                                                 info(shownFrame(), hiddenFrame()));
    });
}

}  // namespace plat
