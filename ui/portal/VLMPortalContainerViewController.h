#pragma once

#include <memory>

#include "platform/ui/ViewController.h"

class VLMViewController;

// The portal tab, standing in until the portal is built: its title, and the count of the returns to
// the main menu it was asked for.
class VLMPortalContainerViewController : public plat::ViewController {
public:
    void viewDidLoad() override;
    void setMainViewController(const std::shared_ptr<VLMViewController>& main) { mainViewController = main; }
    void resetToMainMenu() { ++menuResets; }

    std::weak_ptr<VLMViewController> mainViewController;
    int menuResets = 0;
};
