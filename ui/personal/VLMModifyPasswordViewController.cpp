/*
 * Builds a form of three secure fields, checks the new password locally, and sends the current and
 * new ones to the user manager. While the request runs, a waiting indicator shows and both confirm
 * controls are disabled; either answer undoes that. Success rewrites the stored account with the
 * new password and closes the form, while failure keeps the form open with an alert. Between
 * appearing and disappearing, the screen also follows the keyboard and lifts its view to keep the
 * confirm button in sight.
 */
#include "ui/personal/VLMModifyPasswordViewController.h"

#include <algorithm>

#include "module/account/VLMAccount.h"
#include "module/account/VLMAccountManager.h"
#include "module/devices/VLMUserManager.h"
#include "platform/core/Log.h"
#include "platform/core/MainThread.h"
#include "platform/core/WeakSelf.h"
#include "platform/text/Localization.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/Window.h"
#include "ui/common/Palette.h"
#include "ui/personal/VLMProfileFields.h"

namespace {

// The screen starts below its opaque bar.
constexpr double kTop = 20, kMargin = 20, kLabelHeight = 20, kFieldHeight = 40, kBlock = 76;

std::shared_ptr<plat::TextField> makePasswordField(const plat::Rect& frame) {
    auto field = std::make_shared<plat::TextField>(frame);
    field->secureTextEntry = true;
    // The rounded border draws its own white inside; a square background would show past its corners.
    field->borderStyle = plat::TextBorderStyle::RoundedRect;
    field->textColor = paletteDarkTextColor();
    return field;
}

}  // namespace

// A character outside the basic plane counts as two units, so three such emoji reach 6 and pass.
bool VLMModifyPasswordViewController::isLongEnough(const std::string& password) {
    return utf16Length(password) >= kMinimumLength;
}

// Creates the labels, fields and button that the rest of the class dereferences without checks, so
// it has to run before any text, delegate or target is set in viewDidLoad.
void VLMModifyPasswordViewController::buildViews() {
    auto root = view();
    root->setBackgroundColor(paletteBackgroundGrayColor());
    const double width = root->bounds().width() - 2 * kMargin;
    auto block = [&](int index, std::shared_ptr<plat::Label>& label,
                     std::shared_ptr<plat::TextField>& field) {
        // Each block is a 20 high label, a gap of 4 and a 40 high field, which leaves 12 of the 76
        // before the next one. Block 2 starts at 20 + 2 * 76 = 172, so its field spans 196 to 236,
        // and the button below spans 260 to 304.
        const double y = kTop + index * kBlock;
        label = std::make_shared<plat::Label>(plat::Rect{kMargin, y, width, kLabelHeight});
        label->setTextColor(paletteDarkTextColor());
        field = makePasswordField({kMargin, y + kLabelHeight + 4, width, kFieldHeight});
        root->addSubview(label);
        root->addSubview(field);
    };
    block(0, currentPasswordLabel, currentPasswordField);
    block(1, xinPasswordLabel, nextPasswordField);
    block(2, confirmPasswordLabel, confirmPasswordField);
    confirmButton = plat::Button::make();
    confirmButton->setFrame({kMargin, kTop + 3 * kBlock + 12, width, 44});
    root->addSubview(confirmButton);
}

void VLMModifyPasswordViewController::configureUI() {
    for (const auto& label : {currentPasswordLabel, xinPasswordLabel, confirmPasswordLabel})
        label->setFont(plat::Font::systemFont(14));
}

void VLMModifyPasswordViewController::viewDidLoad() {
    plat::ViewController::viewDidLoad();
    setTitle(plat::localized("change_password"));
    buildViews();
    currentPasswordLabel->setText(plat::localized("print_current_password"));
    xinPasswordLabel->setText(plat::localized("print_new_password"));
    confirmPasswordLabel->setText(plat::localized("print_new_password_again"));
    configureUI();
    auto self = plat::sharedSelf(this);
    // The fields belong to this screen, so they get it as a weak delegate; a strong one would keep
    // both alive for good.
    for (const auto& field : {currentPasswordField, nextPasswordField, confirmPasswordField})
        field->delegate = std::weak_ptr<plat::TextFieldDelegate>(self);
    confirmPasswordField->returnKeyType = plat::ReturnKeyType::Done;

    auto weak = plat::weakSelf(this);
    confirmButton->setTitle(plat::localized("yes"), plat::ControlStateNormal);
    confirmButton->addTarget(plat::bindWeak(weak, &VLMModifyPasswordViewController::confirmButtonPressed),
                             plat::ControlEventTouchUpInside, weak);
    styleButtonWithKind(*confirmButton, VLMButtonKindRed);
    navigationItem()->setLeftBarButtonItem(plat::BarButtonItem::withTitle(
        plat::localized("close"), plat::BarButtonItemStyle::Plain,
        plat::bindWeak(weak, &VLMModifyPasswordViewController::closeButtonPressed)));
    navigationItem()->setRightBarButtonItem(plat::BarButtonItem::withTitle(
        plat::localized("yes"), plat::BarButtonItemStyle::Plain,
        plat::bindWeak(weak, &VLMModifyPasswordViewController::confirmButtonPressed)));
    view()->addGestureRecognizer(plat::TapGestureRecognizer::make(
        plat::bindWeak(weak, &VLMModifyPasswordViewController::onTapGestureHandled), weak));
}

// The keyboard is observed just while the screen is showing, so a keyboard raised for another
// screen does not shift this one. When the notification carries no end frame, the default keyboard
// height stands in.
void VLMModifyPasswordViewController::viewWillAppear(bool animated) {
    plat::ViewController::viewWillAppear(animated);
    keyboard_ = vlm_observeKeyboard(
        [weak = plat::weakSelf(this)](const plat::Notification& notification) {
            const auto endFrame = vlm_keyboardEndFrame(notification);
            if (auto screen = weak.lock())
                screen->keyboardWillShow(endFrame ? endFrame->height() : plat::Keyboard::kHeight);
        },
        plat::bindWeak(this, &VLMModifyPasswordViewController::keyboardWillHide));
}

void VLMModifyPasswordViewController::viewWillDisappear(bool animated) {
    plat::ViewController::viewWillDisappear(animated);
    keyboard_.reset();
}

// Return walks down the form: current to new, new to confirmation, and from the confirmation field
// it submits just as the button does.
bool VLMModifyPasswordViewController::textFieldShouldReturn(plat::TextField& field) {
    if (&field == currentPasswordField.get())
        nextPasswordField->becomeFirstResponder();
    else if (&field == nextPasswordField.get())
        confirmPasswordField->becomeFirstResponder();
    else if (&field == confirmPasswordField.get())
        confirmButtonPressed();
    return true;
}

void VLMModifyPasswordViewController::onTapGestureHandled() {
    view()->endEditing(true);
}

void VLMModifyPasswordViewController::showError(const std::string& message) {
    auto alert = std::make_shared<plat::AlertView>(plat::localized("error"), message,
                                                   std::weak_ptr<plat::AlertViewDelegate>(),
                                                   plat::localized("ok"), std::vector<std::string>{});
    alert->show();
}

// The button and the bar item run the same submit method, so they are switched together; disabling
// one alone would leave the other able to send a second request.
void VLMModifyPasswordViewController::setSubmitEnabled(bool enabled) {
    confirmButton->setEnabled(enabled);
    if (auto right = navigationItem()->rightBarButtonItem()) right->setEnabled(enabled);
}

// The length is tested before the match, so a new password that is both short and different from
// its confirmation gets the length message. The current password is not judged here but goes to
// the service as typed. Nothing is sent or disabled until both tests pass.
void VLMModifyPasswordViewController::confirmButtonPressed() {
    ASSERT_MAIN_THREAD();
    const std::string current = currentPasswordField->text();
    const std::string next = nextPasswordField->text();
    const std::string confirmation = confirmPasswordField->text();
    if (!isLongEnough(next)) return showError(plat::localized("password_error_limit_length"));
    if (next != confirmation) return showError(plat::localized("password_error_not_match"));
    showActivityView();
    // Taken at the press, so the answer updates the account the request was started with, even if
    // another one has become current by then.
    const auto account = VLMAccountManager::sharedInstance().getCurrentEnvironAccount();
    // Held until the answer: a closed screen still stores the new password.
    auto self = plat::sharedSelf(this);
    VLMUserManager::sharedManager().updatePassword(
        current, next,
        [self, account, next] {
            self->stopActivityView();
            self->setSubmitEnabled(true);
            // User name, token and environment are carried over and just the password changes.
            // Without an account nothing is stored, yet the success message still appears.
            if (account)
                VLMAccountManager::sharedInstance().saveAccount(
                    VLMAccount(account->username(), next, account->authToken(), account->environ()));
            // Put on the key window and not on this view, because the screen is dismissed right
            // after and would take the message with it.
            showMessageOnKeyWindow(plat::localized("change_password_success"), kSuccessMessage);
            self->dismissViewController(true);
        },
        [self](const std::optional<std::string>& message) {
            self->stopActivityView();
            self->setSubmitEnabled(true);
            // The service's own text is preferred; an absent or empty one gives way to the general
            // failure text, so the alert is not blank.
            self->showError(message && !message->empty() ? *message
                                                         : plat::localized("change_password_failure"));
        });
    setSubmitEnabled(false);
}

void VLMModifyPasswordViewController::closeButtonPressed() {
    view()->endEditing(true);
    dismissViewController(true);
}

// Lifts the view by as much as the confirm button, plus a margin of 10, would be covered, but no
// further than the first field allows. With the view at 64 in a window 568 high and a keyboard of
// 253, the button needs 64 + 304 + 10 = 378 and 315 is visible, so 63 is wanted. The first field
// starts at 108, which caps the lift at 108 - 64 - 10 = 34.
void VLMModifyPasswordViewController::keyboardWillShow(double keyboardHeight) {
    auto window = view()->window();
    // Both measurements are made in window coordinates, which do not exist while the view is
    // outside a window.
    if (!window) return;
    const double bottom =
        confirmButton->convertRectToView(confirmButton->bounds(), window.get()).maxY() + kButtonMargin;
    const double visible = window->bounds().height() - keyboardHeight;
    if (bottom <= visible) return;
    // The most the view can rise before the current password field comes closer than the margin to
    // the bar. The smaller of the two distances wins, so keeping that field readable takes
    // priority over showing the whole button.
    const double limit =
        currentPasswordField->convertRectToView(currentPasswordField->bounds(), window.get()).minY() -
        kBarHeight - kButtonMargin;
    moveViewUp(std::min(bottom - visible, limit));
}

void VLMModifyPasswordViewController::keyboardWillHide() {
    restoreView();
}

void VLMModifyPasswordViewController::moveViewUp(double distance) {
    // The lift takes a vertical offset in which up is negative, hence the sign change.
    lift_.move(*view(), -distance);
}

void VLMModifyPasswordViewController::restoreView() {
    lift_.restore(*view());
}

void VLMModifyPasswordViewController::showActivityView() {
    activityView.show(view(), plat::ActivityIndicatorView::Style::White, plat::sharedSelf(this));
}

void VLMModifyPasswordViewController::stopActivityView() {
    activityView.stop();
}
