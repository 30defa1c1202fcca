/*
 * Shows whether a safety message is stored and lets the user replace it. The button opens an alert
 * with a text field; its dismissal returns here, where the text is checked for length and passed
 * to the manager. The form closes after the manager's answer, whether it succeeded or not, while a
 * refused length leaves it open. The alert is held by the screen and points back to it weakly.
 */
#include "ui/personal/VLMSafeMessageViewController.h"

#include "module/devices/VLMSafeMessageManager.h"
#include "platform/core/MainThread.h"
#include "platform/core/WeakSelf.h"
#include "platform/text/Localization.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/Toast.h"
#include "ui/common/Palette.h"
#include "ui/common/VLMTextFieldAlertView.h"
#include "ui/personal/VLMProfileFields.h"

namespace {
constexpr double kTop = 96, kMargin = 20;
}

void VLMSafeMessageViewController::viewDidLoad() {
    plat::ViewController::viewDidLoad();
    auto root = view();
    root->setBackgroundColor(paletteBackgroundGrayColor());
    const double width = root->bounds().width() - 2 * kMargin;
    button = plat::Button::make();
    button->setFrame({kMargin, kTop, width, 44});
    root->addSubview(button);

    auto weak = plat::weakSelf(this);
    navigationItem()->setLeftBarButtonItem(plat::BarButtonItem::withTitle(
        plat::localized("cancel"), plat::BarButtonItemStyle::Plain,
        plat::bindWeak(weak, &VLMSafeMessageViewController::cancelButtonPressed)));
    button->addTarget(plat::bindWeak(weak, &VLMSafeMessageViewController::onUpdateButtonPressed),
                      plat::ControlEventTouchUpInside, weak);
    styleButtonWithKind(*button, VLMButtonKindRed);
    updateValue();
}

// Writes to the button, so it can run only after viewDidLoad has made it. Any state other than Set
// and NotSet counts as a failed check: the title says so, and the button offers the setup as it
// does for NotSet.
void VLMSafeMessageViewController::updateValue() {
    const VLMSafeMessageState state = VLMSafeMessageManager::sharedInstance().safeMessageSet;
    const bool set = state == VLMSafeMessageState::Set;
    const char* title = set                                    ? "safe_message_setup_finish"
                        : state == VLMSafeMessageState::NotSet ? "safe_message_setup_unfinish"
                                                               : "safe_message_check_failed";
    setTitle(plat::localized(title));
    button->setTitle(plat::localized(set ? "update_safe_message" : "setup_safe_tips"),
                     plat::ControlStateNormal);
}

void VLMSafeMessageViewController::onUpdateButtonPressed() {
    alert = std::make_shared<VLMTextFieldAlertView>(
        std::nullopt, plat::localized("update_your_personal_info"),
        std::weak_ptr<plat::AlertViewDelegate>(plat::sharedSelf(this)), plat::localized("cancel"),
        std::vector<std::string>{plat::localized("yes")});
    alert->show();
    // The field can take the keyboard only once it is on screen, so this follows show.
    alert->inputTextField->becomeFirstResponder();
}

void VLMSafeMessageViewController::cancelButtonPressed() {
    dismissViewController(true);
}

void VLMSafeMessageViewController::didDismissWithButtonIndex(plat::AlertView& alertView, int buttonIndex) {
    ASSERT_MAIN_THREAD();
    // The delegate call passes the base type, and only the subclass has a field. Any other alert
    // gives an empty text, which is refused as too short if it gets as far as the length check.
    auto* textAlert = dynamic_cast<VLMTextFieldAlertView*>(&alertView);
    const std::string message =
        textAlert && textAlert->inputTextField ? textAlert->inputTextField->text() : "";
    // The text has been copied by now, so the screen can let go of the alert. alertView is still
    // used below and must be kept alive by the caller.
    alert.reset();
    // The only other button is "yes"; cancel ends here with nothing checked or sent.
    if (buttonIndex != alertView.firstOtherButtonIndex()) return;
    // Counted in UTF-16 units rather than bytes, so accented or Chinese letters are not penalised
    // for their longer UTF-8 form. Lengths 4 to 50 pass, 3 is too short and 51 too long. A refused
    // text is not kept: the next press opens a new alert.
    const std::size_t length = utf16Length(message);
    if (length < kMinimumLength || length > kMaximumLength) {
        plat::Toast::show(
            plat::localized(length < kMinimumLength ? "print_error_too_short" : "print_error_too_long"),
            view(), plat::Seconds(kShortMessage));
        return;
    }
    showActivityView();
    // Keeps the form alive until the manager answers, since the callback still uses it.
    auto self = plat::sharedSelf(this);
    VLMSafeMessageManager::sharedInstance().setSafeMessage(message, [self](const auto& answer) {
        self->stopActivityView();
        // Shown on the key window because the form is dismissed right after, and a message in its
        // own view would vanish with it.
        showMessageOnKeyWindow(plat::localized(answer ? "setup_success" : "setup_failure"), kShortMessage);
        self->dismissViewController(true);
    });
}

void VLMSafeMessageViewController::showActivityView() {
    activityView.show(view(), plat::ActivityIndicatorView::Style::Gray, plat::sharedSelf(this));
}

void VLMSafeMessageViewController::stopActivityView() {
    activityView.stop();
}
