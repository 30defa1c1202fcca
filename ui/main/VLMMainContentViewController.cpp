/*
 * Runs the home pager: three pages, a strip of titles and a radio button. The place of a page in
 * contentViewControllers is the index used by the neighbour lookups, the titles and the log.
 * Swipes are answered by the data source methods and end in didFinishAnimating, title taps arrive
 * in onTopButtonSelected, and both bring the strip into line with the page shown. The radio icon
 * follows the player's notification and is read afresh at each appearance.
 */
#include "ui/main/VLMMainContentViewController.h"

#include "module/fm/VLMFMPlayerManager.h"
#include "platform/core/Log.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/WeakSelf.h"
#include "platform/text/Localization.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "ui/city/VLMKessmontViewController.h"
#include "ui/common/Palette.h"
#include "ui/common/VLMViewController.h"
#include "ui/finance/VLMFinanceViewController.h"
#include "ui/fm/VLMFMRootViewController.h"
#include "ui/portal/VLMDistrictsViewController.h"

VLMMainContentViewController::~VLMMainContentViewController() = default;

void VLMMainContentViewController::viewDidLoad() {
    plat::PageViewController::viewDidLoad();
    auto main = mainViewController.lock();
    // The order must match the titles given to topBar below, since a title's index picks the page.
    // The main screen is read once here, so setting mainViewController after loading does not
    // reach the pages.
    contentViewControllers = {VLMKessmontViewController::initWithContainerViewController(main),
                              VLMFinanceViewController::initWithContainerViewController(main),
                              VLMDistrictsViewController::initWithContainerViewController(main)};

    auto self = plat::sharedSelf(this);
    setViewControllers({contentViewControllers.front()}, plat::PageViewControllerNavigationDirection::Forward,
                       false);
    dataSource = self;
    delegate = self;

    const double width = view()->bounds().width();
    topBar = VLMMainContentTopBar::make({0, 0, width, kTopBarHeight});
    // Keeps the titles clear of the first 44 points, which the radio button covers. Its icon, 32
    // points from x 10, ends at 42, while the whole 44 by 64 area takes the tap.
    topBar->setOffset(kTopBarOffset);
    topBar->setItems(
        {plat::localized("kessmont"), plat::localized("finance_and_economics"), plat::localized("districts")},
        0);
    topBar->setSelectedIndex(0);
    topBar->delegate = self;
    view()->addSubview(topBar);

    radioButton = std::make_shared<plat::View>(plat::Rect{0, 0, kTopBarOffset, kTopBarHeight});
    radioButton->setBackgroundColor(paletteClearColor());
    // The pager owns the radio button and so its recognizer; a strong pointer in the handler would
    // close a cycle and the pager would never be freed.
    std::weak_ptr<VLMMainContentViewController> weak = self;
    radioButton->addGestureRecognizer(plat::TapGestureRecognizer::make(
        [weak](plat::GestureRecognizer& recognizer) {
            if (recognizer.state() != plat::GestureState::Ended) return;
            if (auto pager = weak.lock()) pager->fmAction();
        },
        weak));
    radioView = std::make_shared<plat::ImageView>(plat::Rect{10, 26, 32, 32});
    radioView->setImage(plat::Image::named("icon_radio01"));
    for (const char* name : {"icon_radio01", "icon_radio02", "icon_radio03", "icon_radio04", "icon_radio05"})
        radioView->animationImages.push_back(plat::Image::named(name));
    // Five frames in one second give each 0.2 seconds.
    radioView->animationDuration = 1.0;
    radioButton->addSubview(radioView);
    view()->addSubview(radioButton);

    isplayingChanged_ = plat::NotificationCenter::defaultCenter().addObserver(
        kVLMFMPlayerIsplayingDidChangeNotification, [weak](const plat::Notification& note) {
            auto pager = weak.lock();
            const auto value = note.userInfo.find("new");
            // A notification without a boolean under "new" is ignored, and the icon stays as it
            // is.
            if (pager && value != note.userInfo.end() && value->is_boolean())
                pager->observeIsplaying(value->get<bool>());
        });
}

void VLMMainContentViewController::viewDidAppear(bool animated) {
    plat::PageViewController::viewDidAppear(animated);
    // The notification tells only of changes, so a pager made while audio is already playing
    // learns of it here.
    updateRadioIcon(VLMFMPlayerManager::sharedInstance().isplaying());
}

void VLMMainContentViewController::observeIsplaying(bool isplaying) {
    updateRadioIcon(isplaying);
}

void VLMMainContentViewController::updateRadioIcon(bool playing) {
    if (playing) {
        radioView->startAnimating();
        return;
    }
    radioView->stopAnimating();
    radioView->setImage(plat::Image::named("icon_radio01"));
}

void VLMMainContentViewController::fmAction() {
    // Each tap makes a new home and a new navigation stack, so no screens remain from an earlier
    // visit; the player is a shared instance apart from them.
    auto home = VLMFMRootViewController::initWithNibName("VLMFMRootViewController");
    home->view()->setFrame(view()->bounds());
    auto navigation = std::make_shared<plat::NavigationController>(home);
    navigation->navigationBar()->setBackgroundImage(plat::Image::named("btn_gray_normal"));
    presentViewController(navigation, true, [] {});
}

void VLMMainContentViewController::viewDidLayoutSubviews() {
    // Layout may come before viewDidLoad has made the strip. Only its width follows the view.
    if (topBar) {
        const plat::Rect strip = topBar->frame();
        topBar->setFrame({strip.x(), strip.y(), view()->bounds().width(), strip.height()});
    }
    plat::PageViewController::viewDidLayoutSubviews();
}

long VLMMainContentViewController::indexOf(const plat::ViewController& page) const {
    for (std::size_t i = 0; i < contentViewControllers.size(); ++i)
        if (contentViewControllers[i].get() == &page) return static_cast<long>(i);
    return -1;
}

long VLMMainContentViewController::currentIndex() const {
    const auto& shown = viewControllers();
    return shown.empty() ? -1 : indexOf(*shown.front());
}

std::shared_ptr<plat::ViewController> VLMMainContentViewController::viewControllerAfterViewController(
    plat::PageViewController&, plat::ViewController& page) {
    const long index = indexOf(page);
    // The test for -1 must stay: an unknown page would otherwise give -1 + 1 = 0 and be followed
    // by the first page. After the last page, 2 + 1 reaches the size 3 and there is no neighbour.
    if (index < 0 || index + 1 >= static_cast<long>(contentViewControllers.size())) return nullptr;
    return contentViewControllers[static_cast<std::size_t>(index + 1)];
}

std::shared_ptr<plat::ViewController> VLMMainContentViewController::viewControllerBeforeViewController(
    plat::PageViewController&, plat::ViewController& page) {
    const long index = indexOf(page);
    // One test covers both the first page, 0, and an unknown one, -1.
    if (index <= 0) return nullptr;
    return contentViewControllers[static_cast<std::size_t>(index - 1)];
}

void VLMMainContentViewController::didFinishAnimating(
    plat::PageViewController&, bool, const std::vector<std::shared_ptr<plat::ViewController>>&,
    bool completed) {
    // Read from the pager instead of assumed, so after an abandoned swipe the strip returns to the
    // title of the page that stayed.
    const long index = currentIndex();
    if (completed) LOG_INFO("home pager: selected page {}", index);
    topBar->setSelectedIndex(index);
}

void VLMMainContentViewController::onTopButtonSelected(long index) {
    if (index < 0 || index >= static_cast<long>(contentViewControllers.size())) return;
    LOG_INFO("home pager: selected page {}", index);
    if (index == currentIndex()) return;
    // Without animation the direction is not seen, so Forward also serves for going back to an
    // earlier page.
    setViewControllers({contentViewControllers[static_cast<std::size_t>(index)]},
                       plat::PageViewControllerNavigationDirection::Forward, false);
    topBar->setSelectedIndex(index);
}

void VLMMainContentViewController::updateInitialValue() {
    const auto& shown = viewControllers();
    if (shown.empty()) return;
    // Only the city page has this refresh; with another page in front the cast gives null and
    // nothing happens.
    if (auto dashboard = std::dynamic_pointer_cast<VLMKessmontViewController>(shown.front()))
        dashboard->updateWithIndicator();
}
