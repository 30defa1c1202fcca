#include "ui/portal/VLMDistrictsViewController.h"

#include "platform/text/Localization.h"
#include "ui/shell/VLMStandIn.h"
#include "ui/shell/VLMViewController.h"

std::shared_ptr<VLMDistrictsViewController> VLMDistrictsViewController::initWithContainerViewController(
    const std::shared_ptr<VLMViewController>& container) {
    auto page = std::make_shared<VLMDistrictsViewController>();
    page->containerViewController = container;
    return page;
}

void VLMDistrictsViewController::viewDidLoad() {
    plat::ViewController::viewDidLoad();
    showStandInTitle(*this, plat::localized("districts"));
}
