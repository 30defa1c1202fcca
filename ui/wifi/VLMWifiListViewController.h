/*
 * Declares the list page of the hotspot finder, which serves as data source and delegate of its
 * own table. Its owner sets the container, the entries and the index; the page derives its rows
 * from them and keeps the rows apart from the full list.
 */
#pragma once

#include <memory>
#include <vector>

#include "module/hotspots/VLMHotspotIndex.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

class VLMWifiLocationViewController;

// The hotspots within 1500 m of the user, nearest first, computed anew each time the list shows.
class VLMWifiListViewController : public plat::ViewController,
                                  public plat::TableViewDataSource,
                                  public plat::TableViewDelegate,
                                  public plat::AlertViewDelegate {
public:
    // In metres, and handed to the index as the search distance.
    static constexpr double kNearbyDistance = 1500.0;
    static constexpr const char* kPageName = "NearestHotspotView";

    VLMWifiListViewController() { setPageName(kPageName); }

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void updateData();
    int numberOfRowsInSection(plat::TableView& tableView, int section) override;
    std::shared_ptr<plat::TableViewCell> cellForRowAtIndexPath(plat::TableView& tableView,
                                                               const plat::IndexPath& indexPath) override;
    double heightForRowAtIndexPath(plat::TableView& tableView, const plat::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(plat::TableView& tableView, const plat::IndexPath& indexPath) override;
    void clickedButtonAtIndex(plat::AlertView& alertView, int buttonIndex) override;

    // The distance text: whole metres, cut towards zero ("1499m").
    static std::string distanceText(double meters);

    std::shared_ptr<plat::TableView> tableview;
    // Shared with the map page and const, so neither page can change the list under the other.
    std::shared_ptr<const VLMWiFiInfoList> entities;
    // The rows on show, in table order: the row number is the index into this vector.
    std::vector<VLMWiFiInfo> nearest;
    // Weak because the container owns this page; a strong pointer back would keep both alive for
    // good.
    std::weak_ptr<VLMWifiLocationViewController> wifiViewController;
    // The finder's hotspot index, which measures the distances.
    std::shared_ptr<VLMHotspotIndex> hotspots;

private:
    // Takes the index's answer, either a list or an error.
    void showNearest(plat::Expected<VLMWiFiInfoList> list);
};
