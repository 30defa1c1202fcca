#pragma once

#include <functional>
#include <optional>

#include "platform/core/Observation.h"
#include "platform/graphics/Geometry.h"

namespace plat {
class View;
}

// Lifts a screen's view out of the keyboard's way and puts it back where it rested, which is below
// the navigation bar when the bar is opaque. While lifted, a second lift does nothing.
class VLMKeyboardLift {
public:
    static constexpr double kDuration = 0.4;

    // Moves the view by `dy` points (negative is up), with a spring without bounce.
    void move(plat::View& view, double dy);
    void restore(plat::View& view);

    // Subscribes to the keyboard's will-show and will-hide notifications until stopObserving() or the
    // lift's end: `willShow` gets the keyboard's end frame (nothing when the notification carries none),
    // `willHide` runs as it leaves. Observing again replaces the previous subscription.
    void observeKeyboard(std::function<void(std::optional<plat::Rect> endFrame)> willShow,
                         std::function<void()> willHide);
    void stopObserving();

private:
    std::optional<double> restingY_;
    plat::Subscription keyboardShow_;
    plat::Subscription keyboardHide_;
};
