/*
 * Shows one device record and sends the changes a person makes to it to VLMDeviceManager.
 * viewDidLoad builds the views, wires the buttons and fills in the details; viewWillAppear then
 * applies the status, which decides the buttons on offer. Status changes and renames replace
 * deviceObject with the record in the answer, so the screen does not alter the record itself.
 * Request callbacks hold the controller strongly, whereas buttons, the tap recognizer and the
 * alert get weak pointers to it.
 */
#include "ui/personal/VLMDeviceDetailViewController.h"

#include <cmath>
#include <cstdio>

#include "module/account/VLMAccountManager.h"
#include "module/devices/VLMDeviceManager.h"
#include "platform/core/MainThread.h"
#include "platform/core/WeakSelf.h"
#include "platform/graphics/Image.h"
#include "platform/text/Localization.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Toast.h"
#include "ui/common/Palette.h"
#include "ui/personal/VLMDeviceStatusText.h"

namespace {

constexpr double kTop = 80, kMargin = 15, kNameHeight = 60, kRowHeight = 44, kButtonHeight = 44, kGap = 12;

std::shared_ptr<plat::Label> makeLabel(const plat::Rect& frame, double size, const plat::Color& color,
                                       plat::TextAlignment alignment = plat::TextAlignment::Left) {
    auto label = std::make_shared<plat::Label>(frame);
    label->setFont(plat::Font::systemFont(size));
    label->setTextColor(color);
    label->setTextAlignment(alignment);
    return label;
}

}  // namespace

std::string deviceDurationText(double seconds) {
    const long long s = static_cast<long long>(std::floor(seconds));
    char text[48];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", s / 3600, (s % 3600) / 60, s % 60);
    return text;
}

// Frames are computed from the root's width at this moment; of these views, layoutButtons later
// re-fits only approveButton and declineButton. Everything else in the controller that touches a
// label or button relies on this having run.
void VLMDeviceDetailViewController::buildViews() {
    auto root = view();
    root->setBackgroundColor(paletteBackgroundGrayColor());
    const double width = root->bounds().width();

    auto nameBand = std::make_shared<plat::View>(plat::Rect{0, kTop, width, kNameHeight});
    nameBand->setBackgroundColor(paletteWhiteColor());
    root->addSubview(nameBand);
    deviceImageView = std::make_shared<plat::ImageView>(plat::Rect{kMargin, 14, 32, 32});
    deviceImageView->setImage(plat::Image::named("icon_device_offline"));
    nameBand->addSubview(deviceImageView);
    phoneLabel = makeLabel({60, 0, width - 120, kNameHeight}, 18, paletteDarkTextColor());
    nameBand->addSubview(phoneLabel);
    // The label and the editor share the band, so they take turns being visible. At width 320 the
    // field spans 60 to 190, confirm 196 to 248 and cancel 254 to 306, which covers the edit
    // button at 266 to 306.
    phoneTextField = std::make_shared<plat::TextField>(plat::Rect{60, 10, width - 190, 40});
    phoneTextField->textColor = paletteDarkTextColor();
    phoneTextField->borderStyle = plat::TextBorderStyle::RoundedRect;
    phoneTextField->clearButtonMode = plat::ViewMode::WhileEditing;
    nameBand->addSubview(phoneTextField);
    editNameButton = plat::Button::make();
    editNameButton->setFrame({width - 54, 10, 40, 40});
    editNameButton->setImage(plat::Image::named("icon_device_edit"), plat::ControlStateNormal);
    nameBand->addSubview(editNameButton);
    confirmEditButton = plat::Button::make();
    confirmEditButton->setFrame({width - 124, 12, 52, 36});
    cancelEditButton = plat::Button::make();
    cancelEditButton->setFrame({width - 66, 12, 52, 36});
    for (const auto& button : {confirmEditButton, cancelEditButton}) {
        button->setTitleColor(paletteBlueColor(), plat::ControlStateNormal);
        button->titleLabel()->setFont(plat::Font::systemFont(15));
        nameBand->addSubview(button);
    }

    // From here y runs down the screen: the rows start at 152 and step by 45, a 44-point band and
    // a 1-point line of background. After five rows y is 377, which puts the upper separator at
    // 389, the approve and decline row at 401, the lower separator at 457 and the delete button at
    // 469.
    double y = kTop + kNameHeight + kGap;
    // Fills the two label members through references and advances y, so the order of the calls is
    // the order on the screen.
    auto row = [&](std::shared_ptr<plat::Label>& title, std::shared_ptr<plat::Label>& value) {
        auto band = std::make_shared<plat::View>(plat::Rect{0, y, width, kRowHeight});
        band->setBackgroundColor(paletteWhiteColor());
        title = makeLabel({kMargin, 0, 110, kRowHeight}, 15, paletteDarkTextColor());
        value = makeLabel({125, 0, width - 125 - kMargin, kRowHeight}, 15, paletteLightTextColor(),
                          plat::TextAlignment::Right);
        band->addSubview(title);
        band->addSubview(value);
        root->addSubview(band);
        y += kRowHeight + 1;
    };
    row(statusTitleLabel, statusLabel);
    row(macTitleLabel, macLabel);
    row(loginDateTitleLabel, loginDateLabel);
    row(loginDurationTitlelabel, loginDurationLabel);
    row(loginLocationTitleLabel, loginLocationLabel);

    y += kGap;
    upperSeparator = std::make_shared<plat::View>(plat::Rect{kMargin, y, width - 2 * kMargin, 0.5});
    upperSeparator->setBackgroundColor(paletteBorderGrayColor());
    root->addSubview(upperSeparator);
    y += kGap;
    approveButton = plat::Button::make();
    declineButton = plat::Button::make();
    // Both buttons start with the same full-width frame; layoutButtons splits the row when both
    // are to be seen.
    approveButton->setFrame({kMargin, y, width - 2 * kMargin, kButtonHeight});
    declineButton->setFrame({kMargin, y, width - 2 * kMargin, kButtonHeight});
    root->addSubview(approveButton);
    root->addSubview(declineButton);
    y += kButtonHeight + kGap;
    lowerSeparator = std::make_shared<plat::View>(plat::Rect{kMargin, y, width - 2 * kMargin, 0.5});
    lowerSeparator->setBackgroundColor(paletteBorderGrayColor());
    root->addSubview(lowerSeparator);
    y += kGap;
    deleteButton = plat::Button::make();
    deleteButton->setFrame({kMargin, y, width - 2 * kMargin, kButtonHeight});
    root->addSubview(deleteButton);

    // The first four serve as switches: setButtonStatus writes their priorities, and layoutButtons
    // reads those and sets the frames itself.
    approveTrailingConstraintSuperView = plat::LayoutConstraint::withConstant(kMargin, "approveTrailing");
    declineLeadingConstraintSuperView = plat::LayoutConstraint::withConstant(kMargin, "declineLeading");
    equalWidthConstraint = plat::LayoutConstraint::withConstant(0, "equalWidth");
    buttonGapConstraint = plat::LayoutConstraint::withConstant(kGap, "buttonGap");
    deleteConstraintTop = plat::LayoutConstraint::withConstant(kGap, "deleteTop");
}

void VLMDeviceDetailViewController::viewDidLoad() {
    plat::ViewController::viewDidLoad();
    // Has to come first, since the rest of this method dereferences the views it creates.
    buildViews();
    // The controller owns its view and buttons, so their handlers get a weak pointer; a strong one
    // would keep the controller alive through its own views.
    auto weak = plat::weakSelf(this);
    view()->addGestureRecognizer(plat::TapGestureRecognizer::make(
        [weak](plat::GestureRecognizer& tap) {
            auto self = weak.lock();
            if (!self) return;
            // Taps on the name editor and its buttons are theirs.
            for (const auto& own : {std::static_pointer_cast<plat::View>(self->phoneTextField),
                                    std::static_pointer_cast<plat::View>(self->confirmEditButton),
                                    std::static_pointer_cast<plat::View>(self->cancelEditButton)})
                if (!own->isHidden() && own->bounds().contains(tap.locationInView(own.get()))) return;
            // Reached by taps outside the visible editor controls. Hidden controls claim no taps,
            // so outside editing a tap also gets here, and handleTapGesture ignores it.
            self->handleTapGesture();
        },
        weak));

    approveButton->setTitle(plat::localized("agree"), plat::ControlStateNormal);
    declineButton->setTitle(plat::localized("refuse"), plat::ControlStateNormal);
    for (const auto& button : {approveButton, declineButton}) {
        styleButtonWithKind(*button, VLMButtonKindRed);
        button->setTitleColor(paletteWhiteColor(), plat::ControlStateNormal);
    }
    confirmEditButton->setTitle(plat::localized("yes"), plat::ControlStateNormal);
    cancelEditButton->setTitle(plat::localized("cancel"), plat::ControlStateNormal);
    deleteButton->setTitle(plat::localized("remove_device"), plat::ControlStateNormal);
    styleButtonWithKind(*deleteButton, VLMButtonKindOrange);
    deleteButton->setTitleColor(paletteWhiteColor(), plat::ControlStateNormal);

    auto wire = [&](plat::Button& button, void (VLMDeviceDetailViewController::*action)()) {
        button.addTarget(plat::bindWeak(weak, action), plat::ControlEventTouchUpInside, weak);
    };
    wire(*editNameButton, &VLMDeviceDetailViewController::onEditNameButtonPressed);
    wire(*confirmEditButton, &VLMDeviceDetailViewController::onConfirmButtonPressed);
    wire(*cancelEditButton, &VLMDeviceDetailViewController::onCancelButtonPressed);
    wire(*approveButton, &VLMDeviceDetailViewController::onApproveButtonPressed);
    wire(*declineButton, &VLMDeviceDetailViewController::onDeclineButtonPressed);
    wire(*deleteButton, &VLMDeviceDetailViewController::onDeleteButtonPressed);

    statusTitleLabel->setText(plat::localized("device_status"));
    macTitleLabel->setText(plat::localized("mac_address"));
    // Needed before the title is set, which copies the text this puts into phoneLabel.
    showDetails();
    // A later rename keeps the title.
    setTitle(phoneLabel->text());
    // The resting state, with the name and the edit button visible and the editor hidden;
    // leaveEditing returns to it.
    phoneTextField->setHidden(true);
    confirmEditButton->setHidden(true);
    cancelEditButton->setHidden(true);
    editNameButton->setHidden(false);
}

// Works on a copy of the record, or on a default one when there is no device, so the lines below
// need no null checks. Missing values get a localized placeholder instead of an empty row.
void VLMDeviceDetailViewController::showDetails() {
    const VLMDeviceObject device = deviceObject ? *deviceObject : VLMDeviceObject();
    phoneLabel->setText(deviceDisplayName(device));
    loginDateTitleLabel->setText(plat::localized("latest_authentication_date"));
    loginDurationTitlelabel->setText(plat::localized("latest_signin_time"));
    loginLocationTitleLabel->setText("上次登录地点");
    loginDateLabel->setText(device.lastLoginDate ? deviceDateText(*device.lastLoginDate)
                                                 : plat::localized("no_latest_authentication_date"));
    loginDurationLabel->setText(device.lastLoginDuration > 0 ? deviceDurationText(device.lastLoginDuration)
                                                             : plat::localized("latest_signin_failure"));
    // Must follow the lines above: a device signed in now has a duration of 0, which they have
    // just shown as a failed login. This replaces that text and turns the date's caption into the
    // sign-in date.
    if (isDeviceSignedInNow(device)) {
        loginDateTitleLabel->setText(plat::localized("signin_date"));
        loginDurationLabel->setText(plat::localized("signining"));
    }
    // A missing location and an empty one are treated alike, as is the MAC address below.
    const std::string location = device.lastLoginLocation.value_or("");
    loginLocationLabel->setText(location.empty() ? plat::localized("no_latest_authentication_address")
                                                 : location);
    const std::string mac = device.mac.value_or("");
    macLabel->setText(mac.empty() ? plat::localized("get_mac_info_failure") : mac);
}

void VLMDeviceDetailViewController::viewWillAppear(bool animated) {
    plat::ViewController::viewWillAppear(animated);
    // The status is applied at each appearance rather than at load, so a record replaced while the
    // screen was covered shows its current status on return.
    updateStatus();
}

void VLMDeviceDetailViewController::viewDidLayoutSubviews() {
    plat::ViewController::viewDidLayoutSubviews();
    // Fits the two buttons again when the view's width has changed.
    layoutButtons();
}

void VLMDeviceDetailViewController::updateStatus() {
    // Without a device the screen looks pending and offers both buttons, but changeStatus then
    // sends nothing.
    const VLMDeviceStatus status = deviceObject ? deviceObject->deviceStatus() : VLMDeviceStatus::Pending;
    showDeviceStatus(*statusLabel, status);
    setButtonStatus(status);
}

// Picks one row of settings per status: which buttons show, whether the lower separator shows, and
// which constraints are in force. A pending device gets both buttons; a denied one can only be
// approved and an approved one only denied.
void VLMDeviceDetailViewController::setButtonStatus(VLMDeviceStatus status) {
    struct Shape {
        bool approve, decline, lower;
        float trailing, leading, gap, equalWidth;
    };
    Shape shape;
    switch (status) {
        case VLMDeviceStatus::Pending:
            shape = {true, true, true, kOutOfForce, kOutOfForce, kInForce, kInForce};
            break;
        case VLMDeviceStatus::Denied:
            shape = {true, false, false, kInForce, kOutOfForce, kOutOfForce, kOutOfForce};
            break;
        case VLMDeviceStatus::Approved:
            shape = {false, true, false, kOutOfForce, kInForce, kOutOfForce, kOutOfForce};
            break;
        default:
            // Leaves before anything is touched, so shape is never read without a value.
            return;
    }
    approveButton->setHidden(!shape.approve);
    declineButton->setHidden(!shape.decline);
    upperSeparator->setHidden(false);
    lowerSeparator->setHidden(!shape.lower);
    // All four priorities are written each time, so none stays in force from the previous status.
    // Pending to Approved, for example, drops the gap and equal width to 10 and raises only the
    // leading one to 900.
    approveTrailingConstraintSuperView->setPriority(shape.trailing);
    declineLeadingConstraintSuperView->setPriority(shape.leading);
    buttonGapConstraint->setPriority(shape.gap);
    equalWidthConstraint->setPriority(shape.equalWidth);
    view()->setNeedsLayout();
    // Sets the frames at once instead of waiting for the layout pass requested above.
    layoutButtons();
}

// The constraints in force decide the buttons' frames: side by side at equal width, or one of them
// across the whole row.
void VLMDeviceDetailViewController::layoutButtons() {
    // A layout pass may come before buildViews has run; the constraints read below are made in
    // that same call.
    if (!approveButton) return;
    const double width = view()->bounds().width() - 2 * kMargin;
    plat::Rect approve = approveButton->frame(), decline = declineButton->frame();
    // Side by side needs both switches. At a view width of 320 the row is 290 wide and the gap 12,
    // so each half is 139: approve spans 15 to 154 and decline 166 to 305.
    if (equalWidthConstraint->priority() >= kInForce && buttonGapConstraint->priority() >= kInForce) {
        const double half = (width - buttonGapConstraint->constant()) / 2;
        approve = {kMargin, approve.origin.y, half, approve.height()};
        decline = {kMargin + half + buttonGapConstraint->constant(), decline.origin.y, half,
                   decline.height()};
    } else {
        // One button takes the whole row, 290 points at a view width of 320. The other is hidden
        // in that state and keeps its old frame.
        if (approveTrailingConstraintSuperView->priority() >= kInForce)
            approve = {kMargin, approve.origin.y, width, approve.height()};
        if (declineLeadingConstraintSuperView->priority() >= kInForce)
            decline = {kMargin, decline.origin.y, width, decline.height()};
    }
    approveButton->setFrame(approve);
    declineButton->setFrame(decline);
}

// Takes a localization key, not finished text, and shows the toast in this controller's view for
// one second.
void VLMDeviceDetailViewController::showMessage(const std::string& key, bool exclamation) {
    plat::Toast::show(plat::localized(key), view(), plat::Seconds(kShortMessage),
                      exclamation ? plat::Image::named("icon_login_exclamation.png") : nullptr);
}

// Sends the new status and changes nothing on the screen until the answer. Success replaces the
// record and redraws the status and buttons from it; failure leaves both as they were and shows a
// message. A device without an ID sends nothing.
void VLMDeviceDetailViewController::changeStatus(const char* status) {
    ASSERT_MAIN_THREAD();
    if (!deviceObject || !deviceObject->deviceID) return;
    // Held until the answer: a screen closed meanwhile still takes the new record.
    auto self = plat::sharedSelf(this);
    VLMDeviceManager::sharedInstance().setDevice(
        *deviceObject->deviceID, std::string(status),
        [self](const VLMDeviceManager::DevicePtr& device) {
            self->stopActivityView();
            self->deviceObject = device;
            self->updateStatus();
        },
        [self] {
            self->stopActivityView();
            self->showMessage("operation_failure", true);
        });
    showActivityView();
}

void VLMDeviceDetailViewController::onApproveButtonPressed() {
    changeStatus("approved");
}

void VLMDeviceDetailViewController::onDeclineButtonPressed() {
    changeStatus("denied");
}

void VLMDeviceDetailViewController::onEditNameButtonPressed() {
    phoneTextField->setHidden(false);
    confirmEditButton->setHidden(false);
    cancelEditButton->setHidden(false);
    editNameButton->setHidden(true);
    phoneLabel->setHidden(true);
    // Starts from the stored name, not from the label, so the placeholder for a nameless device is
    // not offered as its name.
    phoneTextField->setText(deviceObject ? deviceObject->name.value_or("") : "");
    phoneTextField->becomeFirstResponder();
}

// The common way out for confirm, cancel and a tap outside. It saves nothing: the typed text is
// dropped, and the next edit starts again from the record.
void VLMDeviceDetailViewController::leaveEditing() {
    phoneTextField->resignFirstResponder();
    phoneTextField->setHidden(true);
    confirmEditButton->setHidden(true);
    cancelEditButton->setHidden(true);
    editNameButton->setHidden(false);
    phoneLabel->setHidden(false);
}

void VLMDeviceDetailViewController::onConfirmButtonPressed() {
    ASSERT_MAIN_THREAD();
    const std::string name = VLMAccountManager::trimmedText(phoneTextField->text());
    // A name that is blank after trimming is ignored and the editor stays open, so the person can
    // go on typing or cancel.
    if (name.empty() || !deviceObject || !deviceObject->deviceID) return;
    auto self = plat::sharedSelf(this);
    // The editor closes below without waiting for the answer. Until success the label shows the
    // old name; on failure it stays and a message appears.
    VLMDeviceManager::sharedInstance().updateDevice(
        *deviceObject->deviceID, name,
        [self, name](const VLMDeviceManager::DevicePtr& device) {
            self->deviceObject = device;
            self->phoneLabel->setText(name);
            self->view()->setNeedsLayout();
        },
        [self] { self->showMessage("edit_device_name_failure", false); });
    leaveEditing();
}

void VLMDeviceDetailViewController::onCancelButtonPressed() {
    leaveEditing();
}

void VLMDeviceDetailViewController::handleTapGesture() {
    if (!phoneTextField->isHidden()) leaveEditing();
}

// Only asks; the removal itself starts in didDismissWithButtonIndex once the prompt is confirmed.
void VLMDeviceDetailViewController::onDeleteButtonPressed() {
    auto alert = std::make_shared<plat::AlertView>(
        plat::localized("prompt"), plat::localized("remove_device_message"),
        std::weak_ptr<plat::AlertViewDelegate>(plat::sharedSelf(this)), plat::localized("cancel"),
        std::vector<std::string>{plat::localized("yes")});
    alert->show();
}

void VLMDeviceDetailViewController::didDismissWithButtonIndex(plat::AlertView& alertView, int buttonIndex) {
    ASSERT_MAIN_THREAD();
    // Cancelling ends here, and so does a record without an ID, as the request needs one.
    if (buttonIndex != alertView.firstOtherButtonIndex() || !deviceObject || !deviceObject->deviceID) return;
    showActivityView();
    auto self = plat::sharedSelf(this);
    VLMDeviceManager::sharedInstance().deleteDevice(
        *deviceObject->deviceID,
        [self] {
            self->stopActivityView();
            // The callback keeps the controller alive, but it may no longer be in a navigation
            // stack, hence the check. Only success leaves the screen; a failed removal just stops
            // the indicator.
            if (auto navigation = self->navigationController()) navigation->popViewControllerAnimated(true);
        },
        [self] { self->stopActivityView(); });
}

void VLMDeviceDetailViewController::showActivityView() {
    activityView.show(view(), plat::ActivityIndicatorView::Style::WhiteLarge, plat::sharedSelf(this));
}

// Both outcomes of a status change and of a removal end here; a rename runs without the indicator.
void VLMDeviceDetailViewController::stopActivityView() {
    activityView.stop();
}
