/*
 * Adds and removes a red dot on a button, creating it only while shown and placing it during
 * layout.
 */
#include "ui/common/VLMBadgeButton.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/Layer.h"
#include "ui/common/Palette.h"

void VLMBadgeButton::layoutSubviews() {
    // The base class goes first, since the dot is placed from the image's frame: an image ending
    // at x 40 puts it at 42.
    plat::Button::layoutSubviews();
    if (!badgeView_) return;
    const plat::Rect image = imageView()->frame();
    badgeView_->setFrame({image.maxX() + 2, 2, kBadgeSize, kBadgeSize});
}

void VLMBadgeButton::setShowBadge(bool showBadge) {
    showBadge_ = showBadge;
    // Any old dot goes first, so showing twice in a row still leaves one.
    if (badgeView_) badgeView_->removeFromSuperview();
    badgeView_.reset();
    if (showBadge) {
        badgeView_ = std::make_shared<plat::View>(plat::Rect{0, 0, kBadgeSize, kBadgeSize});
        badgeView_->setBackgroundColor(paletteThemeRedColor());
        badgeView_->layer()->cornerRadius = kBadgeSize / 2;
        badgeView_->setClipsToBounds(true);
        addSubview(badgeView_);
    }
    setNeedsLayout();
}
