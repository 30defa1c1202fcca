#pragma once

#include <memory>

#include "module/devices/VLMDeviceObject.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"
#include "ui/personal/VLMWaitingIndicator.h"

// One device of the account: its name (renamed in place), status, address and last login, with the
// buttons that approve or deny it and remove it from the account. One request at a time: a tap while
// one runs sends nothing. Main loop only.
class VLMDeviceDetailViewController : public plat::ViewController, public plat::AlertViewDelegate {
public:
    static constexpr float kInForce = 900, kOutOfForce = 10;
    static constexpr double kShortMessage = 1.0;

    void setDeviceObject(std::shared_ptr<VLMDeviceObject> device) { deviceObject = std::move(device); }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

    void updateStatus();
    // 0 pending, 1 denied, 2 approved; any other value changes nothing.
    void setButtonStatus(VLMDeviceStatus status);
    void onEditNameButtonPressed();
    void onConfirmButtonPressed();
    void onCancelButtonPressed();
    void onApproveButtonPressed();
    void onDeclineButtonPressed();
    void onDeleteButtonPressed();
    void handleTapGesture();
    void didDismissWithButtonIndex(plat::AlertView& alertView, int buttonIndex) override;
    void showActivityView();
    void stopActivityView();

    std::shared_ptr<VLMDeviceObject> deviceObject;
    std::shared_ptr<plat::ImageView> deviceImageView;
    std::shared_ptr<plat::Label> phoneLabel;
    std::shared_ptr<plat::TextField> phoneTextField;
    std::shared_ptr<plat::Button> editNameButton, confirmEditButton, cancelEditButton;
    std::shared_ptr<plat::Label> statusTitleLabel, statusLabel, macTitleLabel, macLabel;
    std::shared_ptr<plat::Label> loginDateTitleLabel, loginDateLabel;
    std::shared_ptr<plat::Label> loginDurationTitlelabel, loginDurationLabel;
    std::shared_ptr<plat::Label> loginLocationTitleLabel, loginLocationLabel;
    std::shared_ptr<plat::Button> approveButton, declineButton, deleteButton;
    std::shared_ptr<plat::View> upperSeparator, lowerSeparator;
    std::shared_ptr<plat::LayoutConstraint> approveTrailingConstraintSuperView,
        declineLeadingConstraintSuperView, equalWidthConstraint, buttonGapConstraint, deleteConstraintTop;
    VLMWaitingIndicator activityView;

private:
    void buildViews();
    void showDetails();
    void leaveEditing();
    void layoutButtons();
    void changeStatus(const char* status);
    void showMessage(const std::string& key, bool exclamation);
};

// The last login's duration as "%02d:%02d:%02d", hours not wrapped; whole seconds.
std::string deviceDurationText(double seconds);
