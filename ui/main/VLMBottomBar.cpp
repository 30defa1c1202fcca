/*
 * Builds the five tab buttons on a blurred background and turns taps into a selected index for the
 * delegate. make runs build, which sends each button's tap to onButtonPressed; that finds the
 * sender's place in buttons, moves the selected state there and reports the place. The order of
 * buttons therefore fixes both the layout and the index the delegate receives. The pulse of the
 * network button and the badge work beside this and leave the selection alone.
 */
#include "ui/main/VLMBottomBar.h"

#include <cfloat>

#include "platform/core/Log.h"
#include "platform/core/WeakSelf.h"
#include "platform/graphics/Text.h"
#include "platform/text/Localization.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "ui/common/Palette.h"

namespace {

plat::Color highlightRed(double alpha) {
    return plat::Color::rgb(220, 84, 97).withAlpha(alpha);
}

}  // namespace

std::shared_ptr<VLMBottomBar> VLMBottomBar::make() {
    auto bar = std::make_shared<VLMBottomBar>();
    // build takes a weak pointer to the bar, and no shared pointer owns the object while its
    // constructor runs, so this has to be a second step.
    bar->build();
    return bar;
}

VLMBottomBar::VLMBottomBar() : VLMRealtimeBlurView(plat::Rect{0, 0, 0, kHeight}) {}

void VLMBottomBar::build() {
    blurView()->setBarTintColor(paletteWhiteColor());
    const std::vector<plat::ImagePtr> none;
    mainButton = createButtonWithNormalImage("icon_home_normal", "icon_home_highlighted",
                                             plat::localized("homepage"), none, 0);
    portalButton = createButtonWithNormalImage("icon_live_normal", "icon_live_highlighted", "门户", none, 0);
    activityButton = createButtonWithNormalImage("icon_activity_normal", "icon_activity_highlighted",
                                                 plat::localized("activity"), none, 0);
    networkButton = createButtonWithNormalImage("icon_net_normal", "icon_net_highlighted",
                                                plat::localized("net"), none, 0);
    myButton = createButtonWithNormalImage("icon_set_normal", "icon_set_highlighted", plat::localized("mine"),
                                           none, 0);
    // A button's place here is the index reported to the delegate, and VLMMainViewControllerV2
    // picks its page by that number, so a change of order must be made in both.
    buttons = {mainButton, portalButton, activityButton, networkButton, myButton};

    // The bar owns the buttons, so handlers that held it strongly would keep both alive in a
    // cycle.
    auto weak = plat::weakSelf(this);
    for (auto& button : buttons) {
        addSubview(button);
        button->addTarget(plat::bindWeak(weak, &VLMBottomBar::onButtonPressed),
                          plat::ControlEventTouchUpInside, weak);
    }
    selectedIndex_ = -1;
    // As if tapped: nobody is told, since no delegate is set yet.
    onButtonPressed(*mainButton);
}

std::shared_ptr<VLMBadgeButton> VLMBottomBar::createButtonWithNormalImage(
    const std::string& normalImage, const std::string& selectedImage, const std::string& title,
    const std::vector<plat::ImagePtr>& animationImages, double duration) {
    auto button = std::make_shared<VLMBadgeButton>(plat::Rect{});
    if (!normalImage.empty()) button->setImage(plat::Image::named(normalImage), plat::ControlStateNormal);
    if (!selectedImage.empty()) {
        auto image = plat::Image::named(selectedImage);
        button->setImage(image, plat::ControlStateSelected);
        button->setImage(image, plat::ControlStateHighlighted);
    }
    if (!animationImages.empty()) {
        auto imageView = button->imageView();
        imageView->animationImages = animationImages;
        imageView->animationDuration = duration;
        imageView->animationRepeatCount = 1;
        button->setImage(animationImages.back(), plat::ControlStateSelected);
        button->setImage(animationImages.back(), plat::ControlStateHighlighted);
    }
    button->setTitle(title, plat::ControlStateNormal);
    button->setTitleColor(paletteGrayTextColor(), plat::ControlStateNormal);
    button->setTitleColor(paletteThemeRedColor(), plat::ControlStateHighlighted);
    button->setTitleColor(paletteThemeRedColor(), plat::ControlStateSelected);
    auto label = button->titleLabel();
    label->setFont(plat::Font::systemFont(13));

    // The image above the title.
    const plat::Size titleSize = plat::measureText(title, label->font());
    const auto image = button->imageForState(plat::ControlStateNormal);
    const plat::Size imageSize = image ? image->size() : plat::Size{0, 0};
    // With image and title centred side by side, an inset on one side shifts its part by half the
    // amount. For an image of 24 by 24 and a title of 26 by 16, the title moves 12 left and 12.5
    // down, the image 13 right and 8.5 up: both end on one vertical axis with a gap of 1 point.
    button->setTitleEdgeInsets({0, -imageSize.width, -(imageSize.height + 1), 0});
    button->setImageEdgeInsets({-(titleSize.height + 1), 0, 0, -titleSize.width});
    return button;
}

void VLMBottomBar::layoutSubviews() {
    VLMRealtimeBlurView::layoutSubviews();
    // Layout can run before build has filled the list, and the width below is divided by its size.
    // Five buttons in 320 points get 64 each, the last starting at 256.
    if (buttons.empty()) return;
    const double width = bounds().width() / static_cast<double>(buttons.size());
    const double height = bounds().height();
    for (std::size_t i = 0; i < buttons.size(); ++i)
        buttons[i]->setFrame({static_cast<double>(i) * width, 0, width, height});
}

void VLMBottomBar::onButtonPressed(plat::Control& sender) {
    // The old button is released first, so a tap on the selected tab ends with it selected again
    // and is still reported; the main screen relies on that to reset the portal. A sender that is
    // not one of the buttons leaves nothing selected and the delegate is not called.
    if (isValidIndex(selectedIndex_)) buttons[static_cast<std::size_t>(selectedIndex_)]->setSelected(false);
    selectedIndex_ = -1;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        if (buttons[i].get() == &sender) {
            selectedIndex_ = static_cast<long>(i);
            buttons[i]->setSelected(true);
            break;
        }
    }
    if (!isValidIndex(selectedIndex_)) return;
    LOG_INFO("bottom bar: selected index {}", selectedIndex_);
    if (auto target = delegate.lock()) target->onBottomButtonSelected(selectedIndex_);
}

void VLMBottomBar::highlightNetworkButton() {
    auto layer = networkButton->layer();
    // The key shows that the pulse is already running; adding it again would start it over from
    // transparent.
    if (layer->animationForKey(kNetworkHighlightKey)) return;
    auto pulse = plat::BasicAnimation::withKeyPath("backgroundColor");
    pulse->fromValue = highlightRed(0);
    // Both ends are the same red, so only the opacity moves, from 0 to about 0.53 and back. With a
    // second each way a full pulse takes two seconds.
    pulse->toValue = highlightRed(136.0 / 255.0);
    pulse->autoreverses = true;
    pulse->duration = 1.0;
    pulse->repeatCount = FLT_MAX;
    pulse->removedOnCompletion = false;
    layer->addAnimation(pulse, kNetworkHighlightKey);
}

void VLMBottomBar::dehighlightNetworkButton() {
    networkButton->setBackgroundColor(paletteClearColor());
    networkButton->layer()->removeAnimationForKey(kNetworkHighlightKey);
}

void VLMBottomBar::setBadgeOnPersonal(bool show) {
    myButton->setShowBadge(show);
}

void VLMBottomBar::showBottomBar(bool show) {
    setHidden(!show);
}
