/*
 * Fills the table of nearby hotspots. Each appearance asks the index for the entries around the
 * container's user location; the answer arrives in showNearest, which replaces the rows and
 * reloads the table. The container, the entries and the index are set from outside, and updateData
 * returns early until all three and a position are there. A tap on a row hands its entry back to
 * the container, which shows it on the map.
 */
#include "ui/wifi/VLMWifiListViewController.h"

#include <cmath>
#include <utility>

#include "platform/core/WeakSelf.h"
#include "platform/system/Application.h"
#include "platform/text/Localization.h"
#include "platform/ui/Label.h"
#include "platform/ui/MapView.h"
#include "ui/common/Palette.h"
#include "ui/common/VLMBackgroundedTableViewController.h"
#include "ui/wifi/VLMWifiLocationViewController.h"
#include "ui/wifi/VLMWifiTableViewCell.h"

void VLMWifiListViewController::viewDidLoad() {
    plat::ViewController::viewDidLoad();
    nearest.clear();
    tableview = makePlainListTable(view()->bounds(), plat::sharedSelf(this));
    view()->addSubview(tableview);
    tableview->registerCell(VLMWifiTableViewCell::kReuseIdentifier, [](const std::string& identifier) {
        return std::make_shared<VLMWifiTableViewCell>(identifier);
    });
}

void VLMWifiListViewController::viewDidAppear(bool animated) {
    plat::ViewController::viewDidAppear(animated);
    updateData();
}

void VLMWifiListViewController::updateData() {
    // Without a position the table keeps what it shows.
    auto container = wifiViewController.lock();
    if (!container || !container->userLocation || !container->userLocation->location) return;
    const plat::LocationCoordinate user = container->userLocation->coordinate();
    // The entries stay null until the container has loaded the stored list.
    if (!entities || !hotspots) return;
    // The callback is bound weakly, so a pending computation does not keep this page alive.
    hotspots->nearestEntries(entities, user, kNearbyDistance,
                             plat::bindWeak(this, &VLMWifiListViewController::showNearest));
}

void VLMWifiListViewController::showNearest(plat::Expected<VLMWiFiInfoList> list) {
    // Nothing when a later computation (a newer fix or list) has begun.
    if (!list) return;
    // The rows are replaced before the reload, because the table then asks this object for the new
    // count and cells. On an error the old rows stay.
    nearest = std::move(*list);
    if (tableview) tableview->reloadData();
}

int VLMWifiListViewController::numberOfRowsInSection(plat::TableView&, int) {
    return static_cast<int>(nearest.size());
}

std::string VLMWifiListViewController::distanceText(double meters) {
    const double whole = std::trunc(meters);
    // Infinity and NaN become "0m", since casting them to an integer is undefined. 0.9 also gives
    // "0m".
    return std::to_string(std::isfinite(whole) ? static_cast<long long>(whole) : 0) + "m";
}

std::shared_ptr<plat::TableViewCell> VLMWifiListViewController::cellForRowAtIndexPath(
    plat::TableView& tableView, const plat::IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<VLMWifiTableViewCell>(
        tableView.dequeueReusableCell(VLMWifiTableViewCell::kReuseIdentifier, indexPath));
    // Covers a dequeued cell that is missing or of another type.
    if (!cell) cell = std::make_shared<VLMWifiTableViewCell>();
    // A negative row turns into a huge unsigned value, so the one comparison below rejects it too.
    const std::size_t row = static_cast<std::size_t>(indexPath.row);
    if (row < nearest.size()) {
        const VLMWiFiInfo& entry = nearest[row];
        // The cell's labels are held weakly, so each is locked and skipped when gone.
        if (auto l = cell->nameLabel.lock()) l->setText(entry.name);
        if (auto l = cell->addressLabel.lock()) l->setText(entry.address);
        if (auto l = cell->distanceLabel.lock()) l->setText(distanceText(entry.distance));
    }
    // Set on every pass, because a reused cell keeps the colour of its former row. Row 0 is gray,
    // row 1 white.
    cell->setBackgroundColor(indexPath.row % 2 == 1 ? paletteWhiteColor() : paletteBackgroundGrayColor());
    return cell;
}

double VLMWifiListViewController::heightForRowAtIndexPath(plat::TableView&, const plat::IndexPath&) {
    return 44;
}

void VLMWifiListViewController::didSelectRowAtIndexPath(plat::TableView&, const plat::IndexPath& indexPath) {
    // The signed test comes first, so the cast only sees values from zero up.
    if (indexPath.row < 0 || static_cast<std::size_t>(indexPath.row) >= nearest.size()) return;
    if (auto container = wifiViewController.lock()) container->showLocationOnMap(nearest[indexPath.row]);
}

void VLMWifiListViewController::clickedButtonAtIndex(plat::AlertView&, int buttonIndex) {
    if (buttonIndex == 0) plat::ApplicationCore::shared().openURL("app-settings:");
}
