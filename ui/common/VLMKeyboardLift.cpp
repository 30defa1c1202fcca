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

void VLMKeyboardLift::observeKeyboard(KeyboardHandler willShow, KeyboardHandler willHide) {
    auto& center = plat::NotificationCenter::defaultCenter();
    willShow_ = center.addObserver(plat::kKeyboardWillShowNotification, std::move(willShow));
    willHide_ = center.addObserver(plat::kKeyboardWillHideNotification, std::move(willHide));
}

void VLMKeyboardLift::stopObservingKeyboard() {
    willShow_.reset();
    willHide_.reset();
}
