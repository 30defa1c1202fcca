#pragma once

#include <memory>

#include "platform/ui/ViewController.h"

class VLMViewController;

// The city dashboard page of the home pager, standing in until the dashboard is built: its title and
// the automatic refresh it is asked for (counted, no feeds are loaded).
class VLMKessmontViewController : public plat::ViewController {
public:
    static std::shared_ptr<VLMKessmontViewController> initWithContainerViewController(
        const std::shared_ptr<VLMViewController>& container);

    void viewDidLoad() override;
    void updateWithIndicator() { ++updateRequests; }

    // The screen on whose navigation stack the dashboard pushes its screens.
    std::weak_ptr<VLMViewController> containerViewController;
    int updateRequests = 0;
};
