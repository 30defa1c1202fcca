/*
 * Builds the portal tab's side menu and joins its two halves: the pager in front and the menu list
 * behind get each other as delegates, then go into a reveal controller that becomes a child of
 * this one. Choices and page changes then travel directly between the two. This class passes on
 * requests for the main page and, when the front moves, resizes the pager's drag strip. The main
 * screen must be set before the view loads, because the pager gets its copy there.
 */
#include "ui/portal/VLMPortalContainerViewController.h"

#include "platform/core/Log.h"
#include "platform/core/WeakSelf.h"
#include "platform/graphics/Screen.h"
#include "ui/portal/VLMPortalContentViewController.h"
#include "ui/portal/VLMPortalListViewController.h"

void VLMPortalContainerViewController::viewDidLoad() {
    plat::ViewController::viewDidLoad();
    portalContentViewController = std::make_shared<VLMPortalContentViewController>();
    portalContentViewController->mainViewController = mainViewController;

    portalListViewController = std::make_shared<VLMPortalListViewController>();
    portalListViewController->delegate = portalContentViewController;
    portalContentViewController->reverseDelegate = portalListViewController;

    revealController =
        std::make_shared<plat::RevealViewController>(portalListViewController, portalContentViewController);
    revealController->toggleAnimationDuration = kToggleAnimationDuration;
    // On a screen 375 points wide the menu opens to 325, which leaves the 50 point strip of pager.
    revealController->rearViewRevealWidth = plat::Screen::bounds().width() - kPagerStripWidth;
    revealController->draggableBorderWidth = kDraggableBorderWidth;
    revealController->delegate = plat::weakSelf(this);

    // Adding the view sets up the front, so the pager exists before the rear menu selects its home
    // entry and talks to the pager's strip.
    addChildViewController(revealController);
    view()->addSubview(revealController->view());
    revealController->view()->setFrame(view()->bounds());
    revealController->didMoveToParentViewController(this);
    revealController->panGestureRecognizer();
    portalListViewController->view()->setFrame(view()->bounds());
}

void VLMPortalContainerViewController::resetToMainMenu() {
    // Before the view has loaded there is no list yet, and the request is dropped.
    if (portalListViewController) portalListViewController->resetToMainMenu();
}

void VLMPortalContainerViewController::didMoveToPosition(plat::RevealViewController&,
                                                         plat::FrontViewPosition position) {
    LOG_INFO("portal menu: {}", position == plat::FrontViewPosition::Right ? "open" : "closed");
    if (portalContentViewController)
        portalContentViewController->updateLeftDetectionAreaSize(position != plat::FrontViewPosition::Right);
}
