/*
 * Holds the map page and the list page of the river screen and shows one of them at a time as its
 * child. viewDidLoad makes both pages, gives them a way back to this screen and puts the map up
 * first. The segment bar swaps the pages through onSegValueChanged, while a tapped list row comes
 * in through showLocationOnMap, which brings the map forward and then selects the point. These
 * methods need the pages and the bar that viewDidLoad creates.
 */
#include "ui/city/VLMRiversLocationViewController.h"

#include "platform/core/RunLoop.h"
#include "platform/core/WeakSelf.h"
#include "platform/text/Localization.h"
#include "platform/ui/SegmentedControl.h"
#include "ui/city/VLMRiversListViewController.h"
#include "ui/city/VLMRiversMapViewController.h"
#include "ui/common/VLMMapListPages.h"

void VLMRiversLocationViewController::viewDidLoad() {
    VLMViewController::viewDidLoad();
    auto self = plat::sharedSelf(this);
    segmentControl = vlm_makeSegmentTitleView(
        *this, plat::localized("分布"), plat::localized("列表"),
        plat::bindWeak(this, &VLMRiversLocationViewController::onSegValueChanged), self);

    mapViewController = std::make_shared<VLMRiversMapViewController>();
    listViewController = std::make_shared<VLMRiversListViewController>();
    // Set before a page is shown, since the pages report back through it: the map with the user's
    // location, the list with taps.
    mapViewController->riversViewController = self;
    listViewController->riversViewController = self;
    vlm_showChildPage(*this, mapViewController);

    // What the feed holds now, for as long as the screen lives.
    const auto points = VLMRiversDataGetter::sharedInstance().riversInfos;
    mapViewController->setEntities(points);
    listViewController->setEntities(points);
}

void VLMRiversLocationViewController::onSegValueChanged(plat::Control&) {
    // The page to show follows from the child in front, not from the selected segment, so a change
    // of the bar is a plain toggle.
    const bool mapShown =
        !childViewControllers().empty() && childViewControllers().front() == mapViewController;
    if (mapShown)
        vlm_replaceChildPage(*this, listViewController);
    else
        vlm_replaceChildPage(*this, mapViewController);
}

void VLMRiversLocationViewController::showMapView() {
    if (!childViewControllers().empty() && childViewControllers().front() == mapViewController) return;
    vlm_replaceChildPage(*this, mapViewController);
    // The bar did not start this switch, so its selection is brought into line here.
    segmentControl->setSelectedSegmentIndex(0);
}

void VLMRiversLocationViewController::clickedButtonAtIndex(plat::AlertView&, int) {}

void VLMRiversLocationViewController::startIndicator() {
    vlm_startIndicator(*view(), activityIndicator);
}

void VLMRiversLocationViewController::stopIndicator() {
    vlm_stopIndicator(activityIndicator);
}

void VLMRiversLocationViewController::showLocationOnMap(const VLMRiversQualityInfo& point,
                                                        std::optional<std::size_t> row) {
    showMapView();
    std::weak_ptr<VLMRiversLocationViewController> weak = plat::weakSelf(this);
    // Captures copies of the point and the row, because the caller's reference into the list may
    // not last until the delay is over. The weak pointer lets the screen go away meanwhile; the
    // selection is then dropped.
    plat::dispatchAfter(plat::Seconds(kShowOnMapDelay), [weak, point, row] {
        if (auto s = weak.lock()) s->mapViewController->showLocationOnMap(point, row);
    });
}
