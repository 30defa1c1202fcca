#pragma once

#include <memory>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"
#include "ui/personal/VLMWaitingIndicator.h"

// On a device that is not the account's main device: applies to become it. The service then sends the
// code by SMS, and the code screen opens over the personal centre while this screen leaves the stack.
// One request at a time. Main loop only.
class VLMRequireMainDeviceViewController : public plat::ViewController {
public:
    static constexpr double kFailureMessage = 3.0;

    void setPersonalViewController(const std::shared_ptr<plat::ViewController>& controller) {
        personalViewController = controller;
    }
    void viewDidLoad() override;
    void onRegisterButtonPressed();
    void showActivityView();
    void stopActivityView();

    // The screen that presents the code screen (the personal centre).
    std::weak_ptr<plat::ViewController> personalViewController;
    std::shared_ptr<plat::Label> infoLabel;
    std::shared_ptr<plat::Label> hintLabel;
    std::shared_ptr<plat::Button> registerButton;
    VLMWaitingIndicator activityView;

private:
};
