#include "ui/portal/VLMDrovankViewController.h"

#include "platform/text/Localization.h"
#include "ui/shell/VLMStandIn.h"
#include "ui/shell/VLMViewController.h"

std::shared_ptr<VLMDrovankViewController> VLMDrovankViewController::initWithContainerViewController(
    const std::shared_ptr<VLMViewController>& container) {
    auto home = std::make_shared<VLMDrovankViewController>();
    home->containerViewController = container;
    return home;
}

void VLMDrovankViewController::viewDidLoad() {
    plat::ViewController::viewDidLoad();
    showStandInTitle(*this, plat::localized("drovank"));
}
