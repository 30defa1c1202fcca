/*
 * Lays out an explanation, a hint and one button, whose press asks the device manager to make this
 * the main device. Success opens the code screen from the personal centre and removes this screen;
 * failure shows a message and leaves it in place for another try. The caller has to hand over the
 * personal centre beforehand, since it is held weakly and is the only presenter used. The waiting
 * indicator runs from the press until either answer.
 */
#include "ui/personal/VLMRequireMainDeviceViewController.h"

#include "module/devices/VLMDeviceManager.h"
#include "platform/core/MainThread.h"
#include "platform/core/WeakSelf.h"
#include "platform/graphics/Image.h"
#include "platform/text/Localization.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Toast.h"
#include "ui/common/Palette.h"
#include "ui/wifi/VLMAuthenticationChallengeViewController.h"

namespace {
// The views sit at fixed offsets from kTop: the text at 96 to 162, the hint at 170 to 210, the
// button at 226 to 270. Changing a height means changing the offsets of the views below it.
constexpr double kTop = 96, kMargin = 20;
}

void VLMRequireMainDeviceViewController::viewDidLoad() {
    plat::ViewController::viewDidLoad();
    setTitle(plat::localized("device_management_disable"));
    auto root = view();
    root->setBackgroundColor(paletteBackgroundGrayColor());
    const double width = root->bounds().width() - 2 * kMargin;
    infoLabel = std::make_shared<plat::Label>(plat::Rect{kMargin, kTop, width, 66});
    infoLabel->setFont(plat::Font::systemFont(16));
    infoLabel->setTextColor(paletteDarkTextColor());
    infoLabel->setNumberOfLines(0);
    root->addSubview(infoLabel);
    hintLabel = std::make_shared<plat::Label>(plat::Rect{kMargin, kTop + 74, width, 40});
    hintLabel->setFont(plat::Font::systemFont(13));
    hintLabel->setTextColor(paletteLightTextColor());
    hintLabel->setNumberOfLines(0);
    root->addSubview(hintLabel);
    registerButton = plat::Button::make();
    registerButton->setFrame({kMargin, kTop + 130, width, 44});
    root->addSubview(registerButton);

    infoLabel->setText(plat::localized("device_management_message"));
    hintLabel->setText(plat::localized("need_code_message"));
    registerButton->setTitle(plat::localized("apply_device_management"), plat::ControlStateNormal);
    styleButtonWithKind(*registerButton, VLMButtonKindRed);
    auto weak = plat::weakSelf(this);
    registerButton->addTarget(
        plat::bindWeak(weak, &VLMRequireMainDeviceViewController::onRegisterButtonPressed),
        plat::ControlEventTouchUpInside, weak);
}

void VLMRequireMainDeviceViewController::onRegisterButtonPressed() {
    ASSERT_MAIN_THREAD();
    // Shown before the request goes out, so that the stop in either callback comes after the
    // start, even if the answer arrives before the call returns.
    showActivityView();
    // A strong reference held by both callbacks: the screen and its view stay alive until the
    // answer, even if the user has gone back meanwhile.
    auto self = plat::sharedSelf(this);
    VLMDeviceManager::sharedInstance().requestMainDeviceWithSuccess(
        [self] {
            self->stopActivityView();
            // The personal centre presents the code screen because this one is about to leave the
            // stack. If it no longer exists, nothing is presented, but the pop still takes place.
            if (auto presenter = self->personalViewController.lock())
                presenter->presentViewController(
                    std::make_shared<plat::NavigationController>(
                        std::make_shared<VLMAuthenticationChallengeViewController>()),
                    true);
            // Popped without animation, as the modal code screen is already sliding in. There is
            // no navigation controller once this screen has left its stack, hence the test.
            if (auto navigation = self->navigationController()) navigation->popViewControllerAnimated(false);
        },
        [self](const std::optional<std::string>& message) {
            self->stopActivityView();
            // The message passed with the failure is preferred; the localized text stands in only
            // when there is none.
            plat::Toast::show(message ? *message : plat::localized("apply_device_management_failure"),
                              self->view(), plat::Seconds(kFailureMessage),
                              plat::Image::named("icon_login_exclamation.png"));
        });
}

void VLMRequireMainDeviceViewController::showActivityView() {
    activityView.show(view(), plat::ActivityIndicatorView::Style::White, plat::sharedSelf(this));
}

void VLMRequireMainDeviceViewController::stopActivityView() {
    activityView.stop();
}
