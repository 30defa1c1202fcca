/*
 * Ties keyboard notifications to a pair of callbacks and moves a view away from its resting height
 * and back. The lift remembers the resting height only while the view is lifted, and that optional
 * value is also its lifted flag. The observing and lifting parts share no state; the caller
 * connects them.
 */
#include "ui/common/VLMKeyboardLift.h"

#include <memory>
#include <utility>

#include "platform/core/NotificationCenter.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/View.h"

namespace {

void animateTo(plat::View& view, double y) {
    // The animation block holds a shared pointer, so the view must already be owned by one when
    // this is called.
    auto root = view.shared_from_this();
    plat::Rect frame = root->frame();
    frame.origin.y = y;
    plat::View::animateWithSpring(plat::Seconds(VLMKeyboardLift::kDuration), plat::Seconds(0), 1.0, 0,
                                  plat::AnimationOptionNone, [root, frame] { root->setFrame(frame); });
}

}  // namespace

void VLMKeyboardLift::move(plat::View& view, double dy) {
    // Recording again while lifted would take the lifted position for the resting one. From y 64,
    // a move by -100 goes to -36, and restore returns to 64.
    if (restingY_) return;
    restingY_ = view.frame().origin.y;
    animateTo(view, *restingY_ + dy);
}

void VLMKeyboardLift::restore(plat::View& view) {
    if (!restingY_) return;
    const double y = *restingY_;
    // Cleared before the animation starts, so the next move is accepted at once.
    restingY_.reset();
    animateTo(view, y);
}

plat::Subscription vlm_observeKeyboard(std::function<void(const plat::Notification&)> willShow,
                                       std::function<void(const plat::Notification&)> willHide) {
    auto& center = plat::NotificationCenter::defaultCenter();
    // The pair is shared because std::function needs a copyable callable; both observers end
    // together when the returned subscription runs this closure.
    auto both = std::make_shared<std::pair<plat::Subscription, plat::Subscription>>(
        center.addObserver(plat::kKeyboardWillShowNotification, std::move(willShow)),
        center.addObserver(plat::kKeyboardWillHideNotification, std::move(willHide)));
    return plat::Subscription([both] {
        both->first.reset();
        both->second.reset();
    });
}

std::optional<plat::Rect> vlm_keyboardEndFrame(const plat::Notification& notification) {
    const auto end = notification.userInfo.find(plat::kKeyboardFrameEndUserInfoKey);
    return end != notification.userInfo.end() ? plat::rectFromJson(*end) : std::nullopt;
}
