/*
 * Lets the user confirm a code or ask for a new one, and shows how each request ends. Loading
 * builds the views first and then styles, titles and wires them. Confirming sends the code to the
 * device manager under a spinner, which the answer or a time limit takes away. Resending starts a
 * one-second tick that counts down on the disabled button while the request runs independently of
 * it. The request callbacks hold the screen weakly, the ticks hold it strongly.
 */
#include "ui/wifi/VLMAuthenticationChallengeViewController.h"

#include "module/account/VLMAccountManager.h"
#include "module/common/NotificationHelpers.h"
#include "module/devices/VLMDeviceManager.h"
#include "platform/core/MainThread.h"
#include "platform/core/WeakSelf.h"
#include "platform/graphics/Image.h"
#include "platform/text/Localization.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Layer.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/Toast.h"
#include "ui/common/Palette.h"

namespace {
constexpr double kMargin = 20, kTop = 84, kRowHeight = 44;
}

VLMAuthenticationChallengeViewController::~VLMAuthenticationChallengeViewController() {
    countdownTick_.cancel();
}

// Frames are worked out once from the root's width at load. With a width of 320 the content is 280
// wide and each button 134: the first runs from 20 to 154, the second from 166 to 300.
void VLMAuthenticationChallengeViewController::buildViews() {
    auto root = view();
    root->setBackgroundColor(paletteBackgroundGrayColor());
    const double width = root->bounds().width() - 2 * kMargin;
    messageLabel = std::make_shared<plat::Label>(plat::Rect{kMargin, kTop, width, 44});
    messageLabel->setFont(plat::Font::systemFont(15));
    messageLabel->setTextColor(paletteDarkTextColor());
    messageLabel->setNumberOfLines(0);
    root->addSubview(messageLabel);

    challengeTextFiled = std::make_shared<plat::TextField>(plat::Rect{kMargin, kTop + 56, width, kRowHeight});
    challengeTextFiled->setBackgroundColor(paletteWhiteColor());
    challengeTextFiled->keyboardType = plat::KeyboardType::NumberPad;
    challengeTextFiled->layer()->cornerRadius = 3;
    challengeTextFiled->layer()->borderWidth = 1;
    challengeTextFiled->layer()->borderColor = paletteLightGrayColor();
    // An empty view 10 points wide keeps the typed digits off the border.
    challengeTextFiled->leftView = std::make_shared<plat::View>(plat::Rect{0, 0, 10, kRowHeight});
    challengeTextFiled->leftViewMode = plat::ViewMode::Always;
    root->addSubview(challengeTextFiled);

    const double half = (width - 12) / 2;
    confirmButton = plat::Button::make();
    confirmButton->setFrame({kMargin, kTop + 116, half, kRowHeight});
    root->addSubview(confirmButton);
    resendButton = plat::Button::make();
    resendButton->setFrame({kMargin + half + 12, kTop + 116, half, kRowHeight});
    root->addSubview(resendButton);

    infoLabel = std::make_shared<plat::Label>(plat::Rect{kMargin, kTop + 172, width, 40});
    infoLabel->setFont(plat::Font::systemFont(13));
    infoLabel->setTextColor(paletteGrayTextColor());
    infoLabel->setNumberOfLines(0);
    root->addSubview(infoLabel);
}

void VLMAuthenticationChallengeViewController::configureUI() {
    styleButtonWithKind(*confirmButton, VLMButtonKindRed);
    styleButtonWithKind(*resendButton, VLMButtonKindRed);
}

// buildViews() has to come first, as each later step uses the labels and buttons it makes.
void VLMAuthenticationChallengeViewController::viewDidLoad() {
    plat::ViewController::viewDidLoad();
    buildViews();
    setTitle(plat::localized("verify_new_device"));
    messageLabel->setText(plat::localized("print_code_message"));
    infoLabel->setText(plat::localized("message_no_receive"));
    configureUI();
    confirmButton->setTitle(plat::localized("yes"), plat::ControlStateNormal);
    resendButton->setTitle(plat::localized("resend"), plat::ControlStateNormal);
    // A first title for the disabled state, replaced by updateResendButton() as soon as a
    // countdown runs. Its 15 is written out, so it has to be changed together with
    // kResendCountdown.
    resendButton->setTitle("15 " + plat::localized("try_again_message"), plat::ControlStateDisabled);

    // The screen owns the views that keep these handlers; weak pointers avoid a cycle.
    auto weak = plat::weakSelf(this);
    auto wire = [&](plat::Button& button, void (VLMAuthenticationChallengeViewController::*action)()) {
        button.addTarget(
            [weak, action](plat::Control&) {
                if (auto self = weak.lock()) ((*self).*action)();
            },
            plat::ControlEventTouchUpInside, weak);
    };
    wire(*confirmButton, &VLMAuthenticationChallengeViewController::onConfirmButtonPressed);
    wire(*resendButton, &VLMAuthenticationChallengeViewController::onResendButtonPressed);
    navigationItem()->setRightBarButtonItem(plat::BarButtonItem::withTitle(
        plat::localized("giveup"), plat::BarButtonItemStyle::Plain,
        plat::bindWeak(weak, &VLMAuthenticationChallengeViewController::onGiveUpButtonPressed)));
    view()->addGestureRecognizer(plat::PanGestureRecognizer::make(
        plat::bindWeak(weak, &VLMAuthenticationChallengeViewController::handleGesture), weak));
}

void VLMAuthenticationChallengeViewController::showMessage(const std::string& text, double seconds) {
    plat::Toast::show(text, view(), plat::Seconds(seconds), plat::Image::named("icon_login_exclamation.png"));
}

// Trims the code, checks its length and sends it. "123" gets the error message and no request,
// "1234" is sent; neither an upper length nor the kind of characters is checked here.
void VLMAuthenticationChallengeViewController::onConfirmButtonPressed() {
    ASSERT_MAIN_THREAD();
    view()->endEditing(true);
    const std::string code = VLMAccountManager::trimmedText(challengeTextFiled->text());
    if (plat::utf8Length(code) < 4) {
        showMessage(plat::localized("code_error_message"), kCodeErrorDuration);
        return;
    }
    showActivityView();
    // A request does not keep the screen alive. If the screen has been freed when the answer
    // comes, the callback returns at once and nothing is posted or shown.
    auto weak = plat::weakSelf(this);
    VLMDeviceManager::sharedInstance().changeMainDevice(
        code,
        [weak] {
            auto self = weak.lock();
            if (!self) return;
            self->stopActivityView();
            // The notification waits for the end of the dismissal, so its receivers act when this
            // screen is no longer in front.
            self->dismissViewController(true,
                                        [] { postNotificationNamed(VLM_BECOME_MAINDEVICE_NOTIFICATION); });
        },
        [weak](const std::optional<std::string>& message) {
            auto self = weak.lock();
            if (!self) return;
            self->stopActivityView();
            // The general text stands in only when there is no message at all; an empty one would
            // be shown as it is.
            self->showMessage(message.value_or(plat::localized("apply_device_management_failure")),
                              kChangeFailedDuration);
        });
}

// Disables the button and starts the countdown before the request goes out, without waiting for
// its answer. A failure only shows a message: the count runs on and the button stays disabled
// until it ends.
void VLMAuthenticationChallengeViewController::onResendButtonPressed() {
    ASSERT_MAIN_THREAD();
    view()->endEditing(true);
    countDown = kResendCountdown;
    updateResendButton();
    // The countdown keeps the screen until it ends, as a delayed perform would.
    auto self = plat::sharedSelf(this);
    // Each tick schedules the next, so an old chain left running beside the new one would take two
    // off the count each second.
    countdownTick_.cancel();
    countdownTick_ = plat::RunLoop::main().dispatchAfter(plat::Seconds(1.0),
                                                         [self] { self->performCountDownOnResendButton(); });
    auto weak = plat::weakSelf(this);
    VLMDeviceManager::sharedInstance().requestMainDeviceWithSuccess(
        [] {},
        [weak](const std::optional<std::string>& message) {
            if (auto screen = weak.lock())
                screen->showMessage(message.value_or(plat::localized("apply_device_management_failure")),
                                    kResendFailedDuration);
        });
}

// One step of the chain. The press shows 15, the first tick a second later 14, and the fifteenth
// reaches 0: the button is enabled again, no further tick is scheduled, and with that the
// countdown lets go of the screen.
void VLMAuthenticationChallengeViewController::performCountDownOnResendButton() {
    --countDown;
    updateResendButton();
    if (countDown <= 0) return;
    auto self = plat::sharedSelf(this);
    countdownTick_ = plat::RunLoop::main().dispatchAfter(plat::Seconds(1.0),
                                                         [self] { self->performCountDownOnResendButton(); });
}

// Derives the button's whole look from countDown: below 1 it can be pressed, otherwise it is
// disabled and shows the seconds left. Call it after each change of the count.
void VLMAuthenticationChallengeViewController::updateResendButton() {
    if (countDown < 1) {
        resendButton->setEnabled(true);
        resendButton->titleLabel()->setText(plat::localized("resend"));
        return;
    }
    resendButton->setEnabled(false);
    const std::string text = std::to_string(countDown) + " " + plat::localized("try_again_message");
    // The disabled title follows the count, so that a new layout of the button shows it too.
    resendButton->setTitle(text, plat::ControlStateDisabled);
    resendButton->titleLabel()->setText(text);
}

// Keeps a running spinner rather than laying a second one over it. The limit is not tied to one
// spinner: with one made at second 0 and removed, another made at second 30 is taken away at 40.
void VLMAuthenticationChallengeViewController::showActivityView() {
    if (activityView && activityView->isAnimating()) return;
    activityView = std::make_shared<plat::ActivityIndicatorView>(plat::ActivityIndicatorView::Style::White);
    const plat::Rect b = view()->bounds();
    activityView->setCenter({b.width() / 2, b.height() / 2});
    view()->addSubview(activityView);
    activityView->startAnimating();
    // The limit ends whatever spinner shows when it comes, also one made for a later request.
    plat::RunLoop::main().dispatchAfter(
        plat::Seconds(kSpinnerLimit),
        plat::bindWeak(this, &VLMAuthenticationChallengeViewController::stopActivityView));
}

// The answer and the time limit both end here, in either order. Whichever comes second finds
// activityView null and returns. Only the spinner goes; the request itself is not cancelled.
void VLMAuthenticationChallengeViewController::stopActivityView() {
    if (!activityView) return;
    activityView->stopAnimating();
    activityView->removeFromSuperview();
    activityView.reset();
}

// Leaves without posting the notification. A request already sent is not called back.
void VLMAuthenticationChallengeViewController::onGiveUpButtonPressed() {
    dismissViewController(true);
}

// Dragging on the screen closes the keyboard, since a number pad has no return key to do it.
void VLMAuthenticationChallengeViewController::handleGesture() {
    challengeTextFiled->resignFirstResponder();
}
