#include "ui/city/VLMKessmontViewController.h"

#include "platform/text/Localization.h"
#include "ui/shell/VLMStandIn.h"
#include "ui/shell/VLMViewController.h"

std::shared_ptr<VLMKessmontViewController> VLMKessmontViewController::initWithContainerViewController(
    const std::shared_ptr<VLMViewController>& container) {
    auto page = std::make_shared<VLMKessmontViewController>();
    page->containerViewController = container;
    return page;
}

void VLMKessmontViewController::viewDidLoad() {
    plat::ViewController::viewDidLoad();
    showStandInTitle(*this, plat::localized("kessmont"));
}
