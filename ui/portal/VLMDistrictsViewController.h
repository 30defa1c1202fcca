#pragma once

#include <memory>

#include "platform/ui/ViewController.h"

class VLMViewController;

// The districts page of the home pager, standing in until the district guide is built.
class VLMDistrictsViewController : public plat::ViewController {
public:
    static std::shared_ptr<VLMDistrictsViewController> initWithContainerViewController(
        const std::shared_ptr<VLMViewController>& container);

    void viewDidLoad() override;

    std::weak_ptr<VLMViewController> containerViewController;
};
