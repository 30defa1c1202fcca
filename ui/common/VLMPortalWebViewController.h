#pragma once

#include <memory>

#include "ui/common/VLMWebContentViewController.h"

// The in-app web page screen that always shows the product's public web site (the build setting
// "publicWebSiteURL"), whatever address it is given; it knows the screen hosting it and reports no
// page views.
class VLMPortalWebViewController : public VLMWebContentViewController {
public:
    static std::shared_ptr<VLMPortalWebViewController> initWithContainerViewController(
        const std::shared_ptr<VLMViewController>& container);
    VLMPortalWebViewController() = default;

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    std::shared_ptr<VLMViewController> containerViewController() const {
        return containerViewController_.lock();
    }

private:
    std::weak_ptr<VLMViewController> containerViewController_;
};
