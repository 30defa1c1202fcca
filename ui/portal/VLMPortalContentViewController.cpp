/*
 * Runs the pager of portal pages and keeps three things in step: the page on screen, the selected
 * title in the top bar and the entry marked in the rear menu. A choice from the menu, a title, a
 * link or a swipe is turned into an index in the current menu, and the page for it comes from a
 * small cache or is made. The main page stands outside this scheme: it has no current menu, so
 * index lookups fail and swipes and title taps do nothing. Switching menus empties the cache, so
 * cached pages belong to the current menu.
 */
#include "ui/portal/VLMPortalContentViewController.h"

#include "module/common/NotificationHelpers.h"
#include "module/portal/VLMPortalListFetcher.h"
#include "platform/core/Log.h"
#include "platform/core/WeakSelf.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Animation.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Layer.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/RevealViewController.h"
#include "ui/common/VLMBottomBarVisibility.h"
#include "ui/common/VLMViewController.h"
#include "ui/portal/VLMDistrictsViewController.h"
#include "ui/portal/VLMPortalDetailViewController.h"
#include "ui/portal/VLMPortalSubmenuViewController.h"

VLMPortalContentViewController::VLMPortalContentViewController() {
    cachedViewControllers.reserve(kCacheCapacity);
}

VLMPortalContentViewController::~VLMPortalContentViewController() {
    LOG_DEBUG("-[VLMPortalContentViewController dealloc]");
}

void VLMPortalContentViewController::didReceiveMemoryWarning() {
    // Gives up the cached pages; pageAt makes them again when they are next asked for.
    cachedViewControllers.clear();
}

bool VLMPortalContentViewController::isDistrictsRoute(const VLMPortalSubMenu& submenu) {
    return submenu.isLocal() && submenu.url() == kDistrictsRoute;
}

void VLMPortalContentViewController::viewDidLoad() {
    plat::PageViewController::viewDidLoad();
    auto self = plat::sharedSelf(this);
    dataSource = self;
    delegate = self;
    auto root = view();
    root->setBackgroundColor(plat::Color::whiteColor());
    const plat::Rect bounds = root->bounds();
    // The reveal controller is looked up through this controller, and the drag strip gets no
    // recognizer when there is none.
    auto reveal = plat::revealViewController(*this);

    // A clear strip along the left edge, below the top bar. It carries the reveal controller's own
    // pan recognizer, so a drag that starts here moves the menu.
    slideView =
        std::make_shared<plat::View>(plat::Rect{0, kTopBarHeight, 60, bounds.height() - kTopBarHeight});
    slideView->setBackgroundColor(plat::Color::clearColor());
    root->addSubview(slideView);
    if (reveal) slideView->addGestureRecognizer(reveal->panGestureRecognizer());

    topBar = VLMMainContentTopBar::make({0, 0, bounds.width(), kTopBarHeight});
    topBar->setOffset(kTopBarOffset);
    topBar->delegate = self;
    root->addSubview(topBar);

    naviButton = plat::Button::make();
    naviButton->setFrame({0, 20, 44, 44});
    naviButton->setImage(plat::Image::named("icon_menu_more"), plat::ControlStateNormal);
    // Held weakly so that the button's handler does not keep the side menu alive.
    std::weak_ptr<plat::RevealViewController> weakReveal = reveal;
    naviButton->addTarget(
        [weakReveal](plat::Control&) {
            if (auto container = weakReveal.lock()) container->revealToggleAnimated(true);
        },
        plat::ControlEventTouchUpInside, self);
    root->addSubview(naviButton);

    auto layer = root->layer();
    layer->shadowColor = plat::Color::rgb(153, 153, 153);
    layer->shadowOffset = {-5, 5};
    layer->shadowOpacity = 1.0;
    layer->shadowRadius = 3.0;
}

// ---- pages and their cache

std::shared_ptr<plat::ViewController> VLMPortalContentViewController::createViewControllerFromSubmenu(
    const std::shared_ptr<VLMPortalSubMenu>& submenu) {
    // Making a page does not cache it; the callers do that. The districts page is given the main
    // screen and no submenu, which is why findCachedVC and getViewControllerIndex recognise it by
    // its type.
    if (submenu && isDistrictsRoute(*submenu))
        return VLMDistrictsViewController::initWithContainerViewController(mainViewController.lock());
    auto page = std::make_shared<VLMPortalSubmenuViewController>();
    page->contentViewController = plat::weakSelf(this);
    page->submenu = submenu;
    return page;
}

std::shared_ptr<plat::ViewController> VLMPortalContentViewController::findCachedVC(
    const std::shared_ptr<VLMPortalSubMenu>& submenu) const {
    const bool districts = submenu && isDistrictsRoute(*submenu);
    for (const auto& page : cachedViewControllers) {
        if (auto web = std::dynamic_pointer_cast<VLMPortalSubmenuViewController>(page)) {
            // Web pages match by the identity of their submenu object, so an equal submenu from
            // another list does not count as a hit.
            if (web->submenu == submenu) return page;
        } else if (districts && std::dynamic_pointer_cast<VLMDistrictsViewController>(page)) {
            return page;
        }
    }
    return nullptr;
}

void VLMPortalContentViewController::updateCachedViewControllers(
    const std::shared_ptr<plat::ViewController>& page) {
    // A page already cached keeps its place, so the order is that of insertion and not of last
    // use.
    if (std::find(cachedViewControllers.begin(), cachedViewControllers.end(), page) !=
        cachedViewControllers.end())
        return;
    // With pages A to E cached, adding F drops A, even if A was shown a moment ago. Going back to
    // A then makes a new page, which loads afresh.
    if (cachedViewControllers.size() >= kCacheCapacity)
        cachedViewControllers.erase(cachedViewControllers.begin());
    cachedViewControllers.push_back(page);
}

std::size_t VLMPortalContentViewController::getViewControllerIndex(const plat::ViewController& page) const {
    // The main page is shown without a current menu and so has no index.
    if (!currentMenu) return kVLMPortalNotFound;
    if (auto web = dynamic_cast<const VLMPortalSubmenuViewController*>(&page))
        return currentMenu->indexOfSubMenu(web->submenu.get());
    // The districts page does not know its submenu, so the first entry with the districts route
    // gives its index.
    if (dynamic_cast<const VLMDistrictsViewController*>(&page))
        for (std::size_t i = 0; i < currentMenu->subMenus.size(); ++i)
            if (isDistrictsRoute(*currentMenu->subMenus[i])) return i;
    return kVLMPortalNotFound;
}

std::size_t VLMPortalContentViewController::getCurrentVCIndex() const {
    const auto& shown = viewControllers();
    return shown.empty() ? kVLMPortalNotFound : getViewControllerIndex(*shown.front());
}

std::shared_ptr<plat::ViewController> VLMPortalContentViewController::pageAt(std::size_t index) {
    // Callers must have checked that there is a current menu and that the index lies inside it;
    // neither is tested here.
    const auto& submenu = currentMenu->subMenus[index];
    auto page = findCachedVC(submenu);
    if (!page) page = createViewControllerFromSubmenu(submenu);
    updateCachedViewControllers(page);
    return page;
}

void VLMPortalContentViewController::show(const std::shared_ptr<plat::ViewController>& page) {
    // Replaces the page without animation. The callers bring the title bar up to date themselves.
    setViewControllers({page}, plat::PageViewControllerNavigationDirection::Forward, false);
}

void VLMPortalContentViewController::closeRearMenu() {
    if (auto reveal = plat::revealViewController(*this))
        reveal->setFrontViewPosition(plat::FrontViewPosition::Left, true);
}

// ---- selection

void VLMPortalContentViewController::selectMainMenu() {
    // Dropping the menu also makes the next selectSubmenu take its full path, even for the menu
    // shown before, so the titles are set again.
    currentMenu.reset();
    cachedViewControllers.clear();
    topBar->setItems({"门户"}, 0);
    auto page = std::make_shared<VLMPortalSubmenuViewController>();
    // Without a fetched list the page is shown with no address set.
    if (const auto& list = VLMPortalListFetcher::sharedInstance().portalList) page->urlString = list->mainUrl;
    page->contentViewController = plat::weakSelf(this);
    show(page);
    closeRearMenu();
}

void VLMPortalContentViewController::selectSubmenu(const std::shared_ptr<VLMPortalSubMenu>& submenu,
                                                   const std::shared_ptr<VLMPortalMenu>& menu) {
    if (!menu) return;
    // Menus are compared by identity. A different one needs new titles and an empty cache, while
    // the same one needs at most a change of page.
    if (menu != currentMenu) {
        cachedViewControllers.clear();
        currentMenu = menu;
        std::vector<std::string> titles;
        for (const auto& entry : menu->subMenus) titles.push_back(entry->name.value_or(""));
        std::size_t index = menu->indexOfSubMenu(submenu.get());
        // A submenu the menu does not list falls back to the first page.
        if (index == kVLMPortalNotFound) index = 0;
        topBar->setItems(titles, static_cast<long>(index));
        LOG_INFO("portal pager: selected page {}", index);
        // False only for a menu without submenus: the titles are emptied and the page on screen
        // stays.
        if (index < menu->subMenus.size()) {
            // The cache was emptied above, so there is nothing to look up and the page is made
            // directly.
            auto page = createViewControllerFromSubmenu(menu->subMenus[index]);
            show(page);
            updateCachedViewControllers(page);
        }
    } else {
        const std::size_t index = menu->indexOfSubMenu(submenu.get());
        // Choosing the entry whose title is already selected leaves the page as it is and just
        // closes the menu. With title 1 selected, index 1 stops here and index 2 goes on to change
        // the page.
        if (index != kVLMPortalNotFound && static_cast<long>(index) != topBar->selectedIndex()) {
            LOG_INFO("portal pager: selected page {}", index);
            show(pageAt(index));
            topBar->setSelectedIndex(static_cast<long>(index));
        }
    }
    closeRearMenu();
}

void VLMPortalContentViewController::navigateToSubmenu(const std::shared_ptr<VLMPortalSubMenu>& submenu) {
    if (!submenu) return;
    selectSubmenu(submenu, submenu->parentMenu.lock());
    // selectSubmenu does not report back, since the rear menu is its usual caller. A link starts
    // in a page, so the menu has to be told here.
    if (auto menu = reverseDelegate.lock()) menu->navigatedToSubmenu(submenu);
}

void VLMPortalContentViewController::onTopButtonSelected(long index) {
    // The sign is tested before the cast, because a negative index would become a huge unsigned
    // one.
    if (!currentMenu || index < 0 || static_cast<std::size_t>(index) >= currentMenu->subMenus.size()) return;
    const auto position = static_cast<std::size_t>(index);
    // Tapping the title of the page on screen must not set the same page again.
    if (position == getCurrentVCIndex()) return;
    LOG_INFO("portal pager: selected page {}", position);
    show(pageAt(position));
    topBar->setSelectedIndex(index);
    if (auto menu = reverseDelegate.lock()) menu->navigatedToSubmenu(currentMenu->subMenus[position]);
}

// ---- swiping

std::shared_ptr<plat::ViewController> VLMPortalContentViewController::viewControllerAfterViewController(
    plat::PageViewController&, plat::ViewController& page) {
    const std::size_t index = getViewControllerIndex(page);
    // With three submenus, index 2 gives 3 >= 3 and ends the swipe at the last page; the pages do
    // not wrap round.
    if (!currentMenu || index == kVLMPortalNotFound || index + 1 >= currentMenu->subMenus.size())
        return nullptr;
    return pageAt(index + 1);
}

std::shared_ptr<plat::ViewController> VLMPortalContentViewController::viewControllerBeforeViewController(
    plat::PageViewController&, plat::ViewController& page) {
    const std::size_t index = getViewControllerIndex(page);
    if (!currentMenu || index == kVLMPortalNotFound || index == 0) return nullptr;
    // The neighbour goes into the cache when the pager asks for it, before the user has settled on
    // it, and may push out the oldest page.
    return pageAt(index - 1);
}

void VLMPortalContentViewController::didFinishAnimating(
    plat::PageViewController&, bool, const std::vector<std::shared_ptr<plat::ViewController>>&,
    bool completed) {
    // The index is read from the page now on screen, so a swipe that was let go halfway puts the
    // title and the menu entry back on the page that stayed. The completed flag decides only
    // whether the change is logged.
    const std::size_t index = getCurrentVCIndex();
    if (index == kVLMPortalNotFound) return;
    if (completed) LOG_INFO("portal pager: selected page {}", index);
    topBar->setSelectedIndex(static_cast<long>(index));
    if (currentMenu && index < currentMenu->subMenus.size())
        if (auto menu = reverseDelegate.lock()) menu->navigatedToSubmenu(currentMenu->subMenus[index]);
}

// ---- detail page and drag strip

void VLMPortalContentViewController::showDetailWithURL(const std::optional<std::string>& urlString) {
    // The page is attached to the parent and not to the pager, so it covers more than the pager's
    // own area and is not one of its pages.
    auto parent = parentViewController();
    if (!parent) return;
    auto detail = std::make_shared<VLMPortalDetailViewController>();
    // Set before the view is first used, because the detail page reads its address once, while its
    // view loads.
    detail->urlString = urlString;
    auto navigation = std::make_shared<plat::NavigationController>(detail);
    const plat::Rect bounds = parent->view()->bounds();
    parent->addChildViewController(navigation);
    parent->view()->addSubview(navigation->view());
    navigation->view()->setFrame(bounds);
    navigation->didMoveToParentViewController(parent.get());
    // Starts one full width to the right and slides in: on a 375 point wide parent, x runs from
    // 375 to 0.
    navigation->view()->setFrame(bounds.offsetBy(bounds.width(), 0));
    plat::View::animate(plat::Seconds(kDetailSlideDuration), plat::Seconds(0), 0,
                        [&] { navigation->view()->setFrame(bounds); }, {});
    // The detail page posts the same notification with true once it has slid out, which brings the
    // bar back.
    postNotificationNamedWithFlag(VLM_BOTTOM_BAR_CHANGED_NOTIFICATION, false);
}

void VLMPortalContentViewController::updateLeftDetectionAreaSize(bool narrow) {
    // The menu may move before the view has loaded, when there is no strip to resize.
    if (!slideView) return;
    const plat::Rect frame = slideView->frame();
    slideView->setFrame({frame.x(), frame.y(), narrow ? 30.0 : 60.0, frame.height()});
}
