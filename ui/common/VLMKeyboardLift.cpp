#include "ui/common/VLMKeyboardLift.h"

#include "platform/core/NotificationCenter.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/View.h"

namespace {

void animateTo(plat::View& view, double y) {
    auto root = view.shared_from_this();
    plat::Rect frame = root->frame();
    frame.origin.y = y;
    plat::View::animateWithSpring(plat::Seconds(VLMKeyboardLift::kDuration), plat::Seconds(0), 1.0, 0,
                                  plat::AnimationOptionNone, [root, frame] { root->setFrame(frame); });
}

}  // namespace

void VLMKeyboardLift::move(plat::View& view, double dy) {
    if (restingY_) return;
    restingY_ = view.frame().origin.y;
    animateTo(view, *restingY_ + dy);
}

void VLMKeyboardLift::restore(plat::View& view) {
    if (!restingY_) return;
    const double y = *restingY_;
    restingY_.reset();
    animateTo(view, y);
}

void VLMKeyboardLift::observeKeyboard(std::function<void(std::optional<plat::Rect> endFrame)> willShow,
                                      std::function<void()> willHide) {
    auto& center = plat::NotificationCenter::defaultCenter();
    keyboardShow_ =
        center.addObserver(plat::kKeyboardWillShowNotification,
                           [willShow = std::move(willShow)](const plat::Notification& note) {
                               const auto end = note.userInfo.find(plat::kKeyboardFrameEndUserInfoKey);
                               willShow(end != note.userInfo.end() ? plat::rectFromJson(*end) : std::nullopt);
                           });
    keyboardHide_ =
        center.addObserver(plat::kKeyboardWillHideNotification,
                           [willHide = std::move(willHide)](const plat::Notification&) { willHide(); });
}

void VLMKeyboardLift::stopObserving() {
    keyboardShow_.reset();
    keyboardHide_.reset();
}
