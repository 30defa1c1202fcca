#pragma once

#include <functional>
#include <optional>

#include "platform/core/Observation.h"
#include "platform/graphics/Geometry.h"

namespace plat {
class View;
struct Notification;
}  // namespace plat

// Hands the keyboard's will-show and will-hide notifications to `willShow` and `willHide` for as long as
// the returned subscription lives.
//   keyboard_ = vlm_observeKeyboard(plat::bindWeak(this, &Screen::keyboardWillShow),
//                                   plat::bindWeak(this, &Screen::keyboardWillHide));
plat::Subscription vlm_observeKeyboard(std::function<void(const plat::Notification&)> willShow,
                                       std::function<void(const plat::Notification&)> willHide);
// The keyboard's frame at the end of its animation, when the notification carries one.
std::optional<plat::Rect> vlm_keyboardEndFrame(const plat::Notification& notification);

// Lifts a screen's view out of the keyboard's way and puts it back where it rested, which is below
// the navigation bar when the bar is opaque. While lifted, a second lift does nothing.
class VLMKeyboardLift {
public:
    static constexpr double kDuration = 0.4;

    // Moves the view by `dy` points (negative is up), with a spring without bounce.
    void move(plat::View& view, double dy);
    void restore(plat::View& view);

private:
    std::optional<double> restingY_;
};
