#include "ui/wifi/VLMWifiLocationViewController.h"

#include "module/resources/VLMResourceManager.h"
#include "platform/core/RunLoop.h"
#include "platform/core/WeakSelf.h"
#include "platform/text/Localization.h"
#include "platform/ui/Indicators.h"
#include "platform/ui/SegmentedControl.h"
#include "ui/shell/Palette.h"
#include "ui/wifi/VLMWifiListViewController.h"
#include "ui/wifi/VLMWifiMapViewController.h"

void VLMWifiLocationViewController::viewDidLoad() {
    VLMViewController::viewDidLoad();
    auto self = plat::sharedSelf(this);
    std::weak_ptr<VLMWifiLocationViewController> weak = self;

    segmentControl = std::make_shared<plat::SegmentedControl>(
        std::vector<std::string>{plat::localized("hot_map"), plat::localized("nearby_hot")});
    segmentControl->setSelectedSegmentIndex(0);
    segmentControl->tint = paletteWhiteColor();
    // The selected segment is filled white: its title takes the bar's colour.
    plat::TextAttributes selected;
    selected.foregroundColor = paletteThemeRedColor();
    segmentControl->setTitleTextAttributes(selected, plat::ControlStateSelected);
    segmentControl->setFrame({0, 0, 240, 30});
    segmentControl->addTarget(
        [weak](plat::Control& sender) {
            if (auto s = weak.lock()) s->onSegValueChanged(sender);
        },
        plat::ControlEventValueChanged, self);
    if (customNavigationBar()) customNavigationBar()->setTitleView(segmentControl);

    mapViewController = std::make_shared<VLMWifiMapViewController>();
    listViewController = std::make_shared<VLMWifiListViewController>();
    mapViewController->wifiViewController = self;
    listViewController->wifiViewController = self;
    showChild(mapViewController);

    VLMResourceManager::sharedManager().retrieveWifiInfoFromLocalStorage([weak](auto list) {
        auto s = weak.lock();
        if (!s) return;
        if (!list) {
            s->offerDownload("no_hot_data", "download_hot_data_message");
            return;
        }
        s->giveEntities(std::move(*list));
        VLMResourceManager::sharedManager().checkWifiUpdate([weak](bool needsUpdate) {
            auto s = weak.lock();
            if (s && needsUpdate) s->offerDownload("hot_data_can_update", "update_hot_data_message");
        });
    });
}

void VLMWifiLocationViewController::giveEntities(std::vector<VLMWiFiInfo> list) {
    auto shared = std::make_shared<const VLMWiFiInfoList>(std::move(list));
    mapViewController->setEntities(shared);
    listViewController->entities = shared;
}

void VLMWifiLocationViewController::offerDownload(const char* title, const char* message) {
    auto alert = std::make_shared<plat::AlertView>(
        plat::localized(title), plat::localized(message),
        std::weak_ptr<plat::AlertViewDelegate>(plat::sharedSelf(this)), plat::localized("cancel"),
        std::vector<std::string>{plat::localized("download")});
    alert->show();
}

void VLMWifiLocationViewController::showChild(const std::shared_ptr<plat::ViewController>& child) {
    addChildViewController(child);
    auto childView = child->view();
    childView->setFrame(view()->bounds());
    childView->autoresizingMask = plat::FlexibleWidth | plat::FlexibleHeight;
    // Under the screen's own navigation bar, which stays on top.
    if (customNavigationBar())
        view()->insertSubviewBelow(childView, customNavigationBar());
    else
        view()->addSubview(childView);
    child->didMoveToParentViewController(this);
}

void VLMWifiLocationViewController::onSegValueChanged(plat::Control&) {
    if (childViewControllers().empty()) return;
    const auto current = childViewControllers().front();
    const std::shared_ptr<plat::ViewController> other =
        current == mapViewController ? std::static_pointer_cast<plat::ViewController>(listViewController)
                                     : std::static_pointer_cast<plat::ViewController>(mapViewController);
    current->willMoveToParentViewController(nullptr);
    current->view()->removeFromSuperview();
    current->removeFromParentViewController();
    showChild(other);
}

void VLMWifiLocationViewController::showMapView() {
    if (childViewControllers().empty() || childViewControllers().front() != mapViewController) {
        plat::Control& sender = *segmentControl;
        onSegValueChanged(sender);
    }
    segmentControl->setSelectedSegmentIndex(0);
}

void VLMWifiLocationViewController::clickedButtonAtIndex(plat::AlertView& alertView, int buttonIndex) {
    if (buttonIndex != alertView.firstOtherButtonIndex()) return;
    startIndicator();
    std::weak_ptr<VLMWifiLocationViewController> weak = plat::weakSelf(this);
    VLMResourceManager::sharedManager().downloadWifiInfo([weak](bool success, bool, bool) {
        auto s = weak.lock();
        if (!s) return;
        s->stopIndicator();
        if (success) s->updateData();
    });
}

void VLMWifiLocationViewController::updateData() {
    std::weak_ptr<VLMWifiLocationViewController> weak = plat::weakSelf(this);
    VLMResourceManager::sharedManager().retrieveWifiInfoFromLocalStorage([weak](auto list) {
        auto s = weak.lock();
        if (s && list) s->giveEntities(std::move(*list));
    });
}

void VLMWifiLocationViewController::startIndicator() {
    if (activityIndicator) return;
    activityIndicator =
        std::make_shared<plat::ActivityIndicatorView>(plat::ActivityIndicatorView::Style::WhiteLarge);
    activityIndicator->color = paletteBlackColor();
    activityIndicator->sizeToFit();
    const plat::Rect b = view()->bounds();
    activityIndicator->setCenter({b.midX(), b.midY()});
    view()->addSubview(activityIndicator);
    activityIndicator->startAnimating();
}

void VLMWifiLocationViewController::stopIndicator() {
    if (!activityIndicator) return;
    activityIndicator->stopAnimating();
    activityIndicator->removeFromSuperview();
    activityIndicator.reset();
}

void VLMWifiLocationViewController::showLocationOnMap(const VLMWiFiInfo& entry) {
    showMapView();
    std::weak_ptr<VLMWifiLocationViewController> weak = plat::weakSelf(this);
    plat::dispatchAfter(plat::Seconds(kShowOnMapDelay), [weak, entry] {
        if (auto s = weak.lock()) s->mapViewController->showLocationOnMap(entry);
    });
}
