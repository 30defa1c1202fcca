/*
 * Builds a page of advice, three stacked buttons and a tappable hotline line, then reacts to taps
 * on them. All views are made in viewDidLoad from the top down, with a running y giving each its
 * place. The controls reach the screen through weak references. A tap on the hotline opens a call
 * prompt whose dismissal comes back to this screen as its delegate, and VLMCompanyInfoView both
 * makes that prompt and acts on the answer. The displayed number and the help address come from
 * the build settings.
 */
#include "ui/personal/VLMRebootViewController.h"

#include "platform/core/BuildSettings.h"
#include "platform/core/WeakSelf.h"
#include "platform/system/Application.h"
#include "platform/text/Localization.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Layer.h"
#include "platform/ui/NavigationBar.h"
#include "ui/common/Palette.h"
#include "ui/personal/VLMCompanyInfoView.h"

namespace {
constexpr double kMargin = 20, kButtonHeight = 44, kGap = 14;
}

std::string VLMRebootViewController::hotlineDisplayNumber() {
    return plat::BuildSettings::shared().string("hotlineDisplayNumber");
}

std::string VLMRebootViewController::helpPageAddress() {
    return plat::BuildSettings::shared().string("troubleshootingURL");
}

void VLMRebootViewController::viewDidLoad() {
    plat::ViewController::viewDidLoad();
    setTitle(plat::localized("check_step_message"));
    auto root = view();
    root->setBackgroundColor(paletteBackgroundGrayColor());
    auto weak = plat::weakSelf(this);
    navigationItem()->setRightBarButtonItem(
        plat::BarButtonItem::withTitle(plat::localized("close"), plat::BarButtonItemStyle::Plain,
                                       plat::bindWeak(weak, &VLMRebootViewController::onButtonPressed)));

    const double width = root->bounds().width() - 2 * kMargin;
    // The running top edge of the next view. The steps label takes 14 to 124, the buttons start at
    // 138, 196 and 254, and y ends at 312.
    double y = kGap;  // the view starts below the opaque bar
    stepsLabel = std::make_shared<plat::Label>(plat::Rect{kMargin, y, width, 110});
    stepsLabel->setNumberOfLines(0);
    stepsLabel->setFont(plat::Font::systemFont(14));
    stepsLabel->setTextColor(paletteDarkTextColor());
    stepsLabel->setText(plat::localized("check_step_detail"));
    root->addSubview(stepsLabel);
    y += 110 + kGap;
    // Captures y by reference and moves it on, so the order of the calls below is the order of the
    // buttons on screen. Each call takes 44 for the button and 14 for the gap.
    auto button = [&](const char* key, long kind, void (VLMRebootViewController::*action)()) {
        auto b = plat::Button::make();
        b->setTitle(plat::localized(key), plat::ControlStateNormal);
        styleButtonWithKind(*b, kind);
        b->setFrame({kMargin, y, width, kButtonHeight});
        b->layer()->cornerRadius = 3;
        // The controller owns the button, so a strong reference in the action would form a cycle
        // and keep both alive.
        b->addTarget(plat::bindWeak(weak, action), plat::ControlEventTouchUpInside, weak);
        root->addSubview(b);
        y += kButtonHeight + kGap;
        return b;
    };
    openSettingButton =
        button("open_wifi_setting", VLMButtonKindRed, &VLMRebootViewController::onOpenSettingsButtonPressed);
    openSafariButton =
        button("open_help_page", VLMButtonKindBlue, &VLMRebootViewController::onOpenSafariButtonPressed);
    closeButton = button("close", VLMButtonKindLong, &VLMRebootViewController::onButtonPressed);

    // y already includes the gap after the last button; adding another sets the hotline apart, at
    // 326 with the last button ending at 298.
    serviceLabel = std::make_shared<plat::Label>(plat::Rect{kMargin, y + kGap, width, 24});
    serviceLabel->setTextAlignment(plat::TextAlignment::Center);
    // Both runs share font and colour, so the underline alone marks the number as something to
    // tap.
    plat::TextAttributes plain, underlined;
    plain.font = underlined.font = plat::Font::systemFont(15);
    plain.foregroundColor = underlined.foregroundColor = paletteBlueColor();
    underlined.underline = plat::UnderlineStyle::Single;
    plat::AttributedString text(plat::localized("servicephone"), plain);
    text.append(plat::AttributedString(hotlineDisplayNumber(), underlined));
    serviceLabel->setAttributedText(text);
    // The label must accept touches for the tap recognizer added next to receive any.
    serviceLabel->userInteractionEnabled = true;
    serviceLabel->addGestureRecognizer(plat::TapGestureRecognizer::make(
        plat::bindWeak(weak, &VLMRebootViewController::onTapGestureRecognized), weak));
    root->addSubview(serviceLabel);
}

void VLMRebootViewController::onButtonPressed() {
    dismissViewController(true);
}

// Asks first whether the settings address can be opened, and otherwise explains in an alert how to
// get there. That alert has no delegate, so closing it never reaches didDismissWithButtonIndex,
// which handles the call prompt.
void VLMRebootViewController::onOpenSettingsButtonPressed() {
    if (plat::ApplicationCore::shared().canOpenURL(kSettingsAddress)) {
        plat::ApplicationCore::shared().openURL(kSettingsAddress);
        return;
    }
    auto alert = std::make_shared<plat::AlertView>("", plat::localized("open_setup_message"),
                                                   std::weak_ptr<plat::AlertViewDelegate>(),
                                                   plat::localized("ok"), std::vector<std::string>{});
    alert->show();
}

void VLMRebootViewController::onOpenSafariButtonPressed() {
    plat::ApplicationCore::shared().openURL(helpPageAddress());
}

// The prompt gets only a weak reference to this screen, because the screen holds the prompt in
// callAlert until it is dismissed.
void VLMRebootViewController::onTapGestureRecognized() {
    callAlert =
        VLMCompanyInfoView::showCallPrompt(std::weak_ptr<plat::AlertViewDelegate>(plat::sharedSelf(this)));
}

// The member is released first, yet alertView is still read afterwards, so the caller must keep
// the alert alive for the whole call.
void VLMRebootViewController::didDismissWithButtonIndex(plat::AlertView& alertView, int buttonIndex) {
    callAlert.reset();
    VLMCompanyInfoView::dialIfChosen(alertView, buttonIndex);
}
