/*
 * Runs the hotspot finder around two child pages, a map and a list, of which one is shown at a
 * time. The stored hotspots are loaded once the pages are wired, and giveEntities hands the result
 * to both. A missing file or a newer one leads to a download offer; accepting it starts the
 * download, and a successful end loads the stored file again. The callbacks hold the screen
 * weakly, so it may close while work is pending.
 */
#include "ui/wifi/VLMWifiLocationViewController.h"

#include "module/resources/VLMResourceManager.h"
#include "platform/core/RunLoop.h"
#include "platform/core/WeakSelf.h"
#include "platform/text/Localization.h"
#include "platform/ui/Indicators.h"
#include "platform/ui/SegmentedControl.h"
#include "ui/common/VLMMapListPages.h"
#include "ui/wifi/VLMWifiListViewController.h"
#include "ui/wifi/VLMWifiMapViewController.h"

void VLMWifiLocationViewController::viewDidLoad() {
    VLMViewController::viewDidLoad();
    auto self = plat::sharedSelf(this);
    segmentControl = vlm_makeSegmentTitleView(
        *this, plat::localized("hot_map"), plat::localized("nearby_hot"),
        plat::bindWeak(this, &VLMWifiLocationViewController::onSegValueChanged), self);

    mapViewController = std::make_shared<VLMWifiMapViewController>();
    listViewController = std::make_shared<VLMWifiListViewController>();
    mapViewController->wifiViewController = self;
    listViewController->wifiViewController = self;
    // Both pages work on one index object, which the map page has to have made by the time it is
    // constructed. The links are set before the first page goes on show, so it finds them in
    // place.
    listViewController->hotspots = mapViewController->quadTree;
    vlm_showChildPage(*this, mapViewController);

    mapViewController->quadTree->loadStoredHotspots([weak = plat::weakSelf(this)](auto list) {
        auto s = weak.lock();
        if (!s) return;
        // Without a stored list only the download is offered. The update check runs after a
        // successful load, so one opening does not raise both offers.
        if (!list) {
            s->offerDownload("no_hot_data", "download_hot_data_message");
            return;
        }
        s->giveEntities(std::move(*list));
        VLMResourceManager::sharedManager().checkWifiUpdate(
            plat::bindWeak(weak, &VLMWifiLocationViewController::offerUpdate));
    });
}

void VLMWifiLocationViewController::giveEntities(std::shared_ptr<const VLMWiFiInfoList> list) {
    // The map page gets its copy of the pointer before the move; in the reverse order it would
    // receive null.
    mapViewController->setEntities(list);
    listViewController->entities = std::move(list);
}

void VLMWifiLocationViewController::offerUpdate(bool needsUpdate) {
    if (needsUpdate) offerDownload("hot_data_can_update", "update_hot_data_message");
}

void VLMWifiLocationViewController::offerDownload(const char* title, const char* message) {
    // Title and message are localization keys. Both offers share the one download button, so a
    // single handler serves them.
    auto alert = std::make_shared<plat::AlertView>(
        plat::localized(title), plat::localized(message),
        std::weak_ptr<plat::AlertViewDelegate>(plat::sharedSelf(this)), plat::localized("cancel"),
        std::vector<std::string>{plat::localized("download")});
    alert->show();
}

void VLMWifiLocationViewController::onSegValueChanged(plat::Control&) {
    if (childViewControllers().empty()) return;
    // Works as a toggle: it goes by the page in front, not by the selected segment. With the map
    // in front it brings the list, otherwise the map.
    if (childViewControllers().front() == mapViewController)
        vlm_replaceChildPage(*this, listViewController);
    else
        vlm_replaceChildPage(*this, mapViewController);
}

void VLMWifiLocationViewController::showMapView() {
    // The toggle runs only when the map is not in front; called with the map showing, it would
    // switch to the list.
    if (childViewControllers().empty() || childViewControllers().front() != mapViewController) {
        plat::Control& sender = *segmentControl;
        onSegValueChanged(sender);
    }
    // Selected here because the toggle swaps pages without setting the segment, for instance after
    // a tap on a list row.
    segmentControl->setSelectedSegmentIndex(0);
}

void VLMWifiLocationViewController::clickedButtonAtIndex(plat::AlertView& alertView, int buttonIndex) {
    // Any button other than download, such as cancel, leaves the stored data as it is.
    if (buttonIndex != alertView.firstOtherButtonIndex()) return;
    startIndicator();
    VLMResourceManager::sharedManager().downloadWifiInfo(
        plat::bindWeak(this, &VLMWifiLocationViewController::downloadDidEnd));
}

void VLMWifiLocationViewController::downloadDidEnd(bool success, bool, bool) {
    // Stopped on failure as well, so the indicator does not outlast the download. Only a success
    // reloads the file.
    stopIndicator();
    if (success) updateData();
}

void VLMWifiLocationViewController::updateData() {
    mapViewController->quadTree->loadStoredHotspots([weak = plat::weakSelf(this)](auto list) {
        auto s = weak.lock();
        // If the file cannot be read, the pages keep the list they have. Unlike the first load,
        // this raises no offer, so a download cannot lead straight into another one.
        if (s && list) s->giveEntities(std::move(*list));
    });
}

void VLMWifiLocationViewController::startIndicator() {
    vlm_startIndicator(*view(), activityIndicator);
}

void VLMWifiLocationViewController::stopIndicator() {
    vlm_stopIndicator(activityIndicator);
}

void VLMWifiLocationViewController::showLocationOnMap(const VLMWiFiInfo& entry) {
    showMapView();
    // The map page is brought to the front first and receives the entry half a second later. The
    // entry is captured by value, because the reference may point into the list page's rows, which
    // can be replaced during the wait.
    plat::dispatchAfter(plat::Seconds(kShowOnMapDelay), [weak = plat::weakSelf(this), entry] {
        if (auto s = weak.lock()) s->mapViewController->showLocationOnMap(entry);
    });
}
