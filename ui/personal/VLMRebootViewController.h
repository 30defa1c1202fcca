#pragma once

#include <memory>
#include <string>

#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"

// The connection troubleshooting guide: steps to try, the phone's settings, a help page in the
// browser and the hotline. Shown modally in a navigation controller; nothing in the application
// opens it.
class VLMRebootViewController : public plat::ViewController, public plat::AlertViewDelegate {
public:
    static constexpr const char* kSettingsAddress = "app-settings:";

    void viewDidLoad() override;
    void onButtonPressed();
    void onOpenSettingsButtonPressed();
    void onOpenSafariButtonPressed();
    void onTapGestureRecognized();
    void didDismissWithButtonIndex(plat::AlertView& alertView, int buttonIndex) override;

    // The build's "hotlineDisplayNumber" (digit groups spaced) and its "troubleshootingURL".
    static std::string hotlineDisplayNumber();
    static std::string helpPageAddress();

    std::shared_ptr<plat::Label> stepsLabel;
    std::shared_ptr<plat::Button> openSettingButton;
    std::shared_ptr<plat::Button> openSafariButton;
    std::shared_ptr<plat::Button> closeButton;
    std::shared_ptr<plat::Label> serviceLabel;
    // The call prompt on screen, while it is.
    std::shared_ptr<plat::AlertView> callAlert;
};
