#pragma once

#include <functional>
#include <optional>

#include "platform/core/Json.h"
#include "platform/core/Observation.h"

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

    // Hears the keyboard's will-show and will-hide notifications (their user info) until the
    // subscription is dropped.
    static plat::Subscription observeKeyboard(std::function<void(const plat::Json& userInfo)> willShow,
                                              std::function<void(const plat::Json& userInfo)> willHide);

private:
    std::optional<double> restingY_;
};
