#pragma once

#include <functional>
#include <optional>

#include "platform/core/Observation.h"

namespace plat {
class View;
struct Notification;
}  // namespace plat

// Lifts a screen's view out of the keyboard's way and puts it back where it rested, which is below
// the navigation bar when the bar is opaque. While lifted, a second lift does nothing.
class VLMKeyboardLift {
public:
    static constexpr double kDuration = 0.4;

    // Moves the view by `dy` points (negative is up), with a spring without bounce.
    void move(plat::View& view, double dy);
    void restore(plat::View& view);

    // Hands the keyboard's will-show and will-hide notifications to the screen until
    // stopObservingKeyboard() or the lift's end.
    //     lift_.observeKeyboard(plat::bindWeak(this, &Screen::keyboardWillShow),
    //                           plat::bindWeak(this, &Screen::keyboardWillHide));
    using KeyboardHandler = std::function<void(const plat::Notification&)>;
    void observeKeyboard(KeyboardHandler willShow, KeyboardHandler willHide);
    void stopObservingKeyboard();

private:
    std::optional<double> restingY_;
    plat::Subscription willShow_, willHide_;
};
