#include "ui/finance/VLMFinanceViewController.h"

#include "platform/text/Localization.h"
#include "ui/shell/VLMStandIn.h"
#include "ui/shell/VLMViewController.h"

std::shared_ptr<VLMFinanceViewController> VLMFinanceViewController::initWithContainerViewController(
    const std::shared_ptr<VLMViewController>& container) {
    auto page = std::make_shared<VLMFinanceViewController>();
    page->containerViewController = container;
    return page;
}

void VLMFinanceViewController::viewDidLoad() {
    plat::ViewController::viewDidLoad();
    showStandInTitle(*this, plat::localized("finance_and_economics"));
}
