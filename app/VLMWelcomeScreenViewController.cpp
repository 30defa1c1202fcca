/*
 * Supplies the pager with its neighbours by looking at the type of the page given, so no index is
 * kept. A page is made anew for each request and carries no state over from an earlier visit.
 */
#include "app/VLMWelcomeScreenViewController.h"

#include "app/VLMWelSecondViewController.h"
#include "platform/core/WeakSelf.h"

void VLMWelcomeScreenViewController::viewDidLoad() {
    plat::PageViewController::viewDidLoad();
    dataSource = plat::sharedSelf(this);
    setViewControllers({std::make_shared<VLMWelFirstViewController>()},
                       plat::PageViewControllerNavigationDirection::Forward, true);
}

std::shared_ptr<plat::ViewController> VLMWelcomeScreenViewController::viewControllerAfterViewController(
    plat::PageViewController&, plat::ViewController& page) {
    if (dynamic_cast<VLMWelFirstViewController*>(&page))
        return std::make_shared<VLMWelSecondViewController>();
    // Null marks the end: nothing follows the second page.
    return nullptr;
}

std::shared_ptr<plat::ViewController> VLMWelcomeScreenViewController::viewControllerBeforeViewController(
    plat::PageViewController&, plat::ViewController& page) {
    if (dynamic_cast<VLMWelSecondViewController*>(&page))
        return std::make_shared<VLMWelFirstViewController>();
    // Likewise nothing comes before the first page.
    return nullptr;
}
