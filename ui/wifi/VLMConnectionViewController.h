#pragma once

#include <memory>

#include "captive/VLMAuthenticationCoordinator.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"

// The login screen, standing in until the login screen is built: its texts for a Wi-Fi login or for
// general use, and a button with which the user gives up.
class VLMConnectionViewController : public plat::ViewController {
public:
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    // Tells the delegate, then asks the coordinator to take the screen away.
    void giveup();

    // Set before the screen shows; cleared once it has shown.
    bool passwordChange = false;
    bool forAuthen = false;
    std::weak_ptr<VLMConnectionVCDelegate> delegate;

    std::shared_ptr<plat::Label> infoLabel, descLabel;
    std::shared_ptr<plat::Button> giveupButton;
};
