#pragma once

#include <memory>

#include "platform/ui/RevealViewController.h"
#include "platform/ui/ViewController.h"

class VLMViewController;
class VLMPortalListViewController;
class VLMPortalContentViewController;

// The portal tab: a side menu whose front is the pager of portal pages and whose rear is the portal
// menu. The main screen makes a new one at every switch to the tab.
class VLMPortalContainerViewController : public plat::ViewController,
                                         public plat::RevealViewControllerDelegate {
public:
    static constexpr double kToggleAnimationDuration = 0.5;
    // The open menu leaves this much of the pager on screen.
    static constexpr double kPagerStripWidth = 50;
    static constexpr double kDraggableBorderWidth = 60;

    void viewDidLoad() override;
    // Presses the rear menu's home entry: the main page, the menu closed.
    void resetToMainMenu();
    void didMoveToPosition(plat::RevealViewController& reveal, plat::FrontViewPosition position) override;

    void setMainViewController(const std::shared_ptr<VLMViewController>& main) { mainViewController = main; }

    std::weak_ptr<VLMViewController> mainViewController;
    std::shared_ptr<plat::RevealViewController> revealController;
    std::shared_ptr<VLMPortalListViewController> portalListViewController;
    std::shared_ptr<VLMPortalContentViewController> portalContentViewController;
};
