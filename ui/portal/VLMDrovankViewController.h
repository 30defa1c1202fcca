#pragma once

#include <memory>

#include "platform/ui/ViewController.h"

class VLMViewController;

// The district home of Drovank, standing in until the district guide is built.
class VLMDrovankViewController : public plat::ViewController {
public:
    static std::shared_ptr<VLMDrovankViewController> initWithContainerViewController(
        const std::shared_ptr<VLMViewController>& container);

    void viewDidLoad() override;

    std::weak_ptr<VLMViewController> containerViewController;
};
