#pragma once

#include <memory>

#include "platform/ui/ViewController.h"

class VLMViewController;

// The promotions tab, standing in until the promotions screen is built.
class VLMActivityTempViewController : public plat::ViewController {
public:
    void viewDidLoad() override;
    void setContainerViewController(const std::shared_ptr<VLMViewController>& container) {
        containerViewController = container;
    }

    // The screen on whose navigation stack the tab pushes its screens.
    std::weak_ptr<VLMViewController> containerViewController;
};
