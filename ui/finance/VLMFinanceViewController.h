#pragma once

#include <memory>

#include "platform/ui/ViewController.h"

class VLMViewController;

// The finance page of the home pager, standing in until the finance screens are built.
class VLMFinanceViewController : public plat::ViewController {
public:
    static std::shared_ptr<VLMFinanceViewController> initWithContainerViewController(
        const std::shared_ptr<VLMViewController>& container);

    void viewDidLoad() override;

    std::weak_ptr<VLMViewController> containerViewController;
};
