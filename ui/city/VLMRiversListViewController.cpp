/*
 * Lists the river monitoring points and passes a tapped one to the containing river screen, which
 * shows it on the map. The points arrive through setEntities, but the table reads from nearest,
 * which updateData fills by copying entities before it reloads. viewDidAppear calls updateData, so
 * points set while the page is hidden show up when it appears. The container is held weakly, and a
 * tap does nothing once it is gone.
 */
#include "ui/city/VLMRiversListViewController.h"

#include "platform/core/WeakSelf.h"
#include "ui/city/VLMCityColors.h"
#include "ui/city/VLMCityViews.h"
#include "ui/city/VLMRiversLocationViewController.h"
#include "ui/common/Palette.h"
#include "ui/common/VLMBackgroundedTableViewController.h"

// ---- row ------------------------------------------------------------------------------------------

VLMRiversTableViewCell::VLMRiversTableViewCell(const std::string& reuseIdentifier)
    : plat::TableViewCell(plat::TableViewCellStyle::Default, reuseIdentifier) {
    nameLabel = vlm_label(15, paletteDarkTextColor());
    valueLabel = vlm_label(15, paletteLightTextColor(), true, plat::TextAlignment::Right);
    contentView()->addSubview(nameLabel);
    contentView()->addSubview(valueLabel);
}

void VLMRiversTableViewCell::layoutSubviews() {
    plat::TableViewCell::layoutSubviews();
    const plat::Rect b = contentView()->bounds();
    // The name takes 65% of the width and the class 35%, with 15 points of margin at either side:
    // at 320 wide, the name runs from 15 to 208 and the class from 208 to 305.
    nameLabel->setFrame({15, 0, b.width() * 0.65 - 15, b.height()});
    valueLabel->setFrame({b.width() * 0.65, 0, b.width() * 0.35 - 15, b.height()});
}

void VLMRiversTableViewCell::updateData(const VLMRiversQualityInfo& point) {
    nameLabel->setText(point.name.value_or(""));
    valueLabel->setText(point.quality);
    // Set along with the text, because a reused row still has the colour of its previous point.
    valueLabel->setTextColor(qualityTextColor(point.quality));
}

// ---- list page ------------------------------------------------------------------------------------

VLMRiversListViewController::VLMRiversListViewController() {
    // A page inside the river screen, whose bar serves both pages.
    isRoot = true;
    setPageName(kPageName);
}

void VLMRiversListViewController::viewDidLoad() {
    VLMViewController::viewDidLoad();
    nearest.clear();
    tableview = addPlainListTable<VLMRiversTableViewCell>(*this);
}

void VLMRiversListViewController::viewDidAppear(bool animated) {
    VLMViewController::viewDidAppear(animated);
    updateData();
}

void VLMRiversListViewController::updateData() {
    // Copied just before the reload, so row counts, cells and taps work on the same points even if
    // setEntities is called in between.
    nearest = entities;
    if (tableview) tableview->reloadData();
}

int VLMRiversListViewController::numberOfRowsInSection(plat::TableView&, int) {
    return static_cast<int>(nearest.size());
}

std::shared_ptr<plat::TableViewCell> VLMRiversListViewController::cellForRowAtIndexPath(
    plat::TableView& tableView, const plat::IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<VLMRiversTableViewCell>(
        tableView.dequeueReusableCell(VLMRiversTableViewCell::kReuseIdentifier, indexPath));
    if (!cell) cell = std::make_shared<VLMRiversTableViewCell>();
    const auto row = static_cast<std::size_t>(indexPath.row);
    // A negative row becomes a huge number in the cast, so this one comparison rejects it too.
    if (row < nearest.size()) cell->updateData(nearest[row]);
    cell->setBackgroundColor(indexPath.row % 2 == 1 ? paletteWhiteColor() : paletteBackgroundGrayColor());
    return cell;
}

double VLMRiversListViewController::heightForRowAtIndexPath(plat::TableView&, const plat::IndexPath&) {
    return kRowHeight;
}

void VLMRiversListViewController::didSelectRowAtIndexPath(plat::TableView&,
                                                          const plat::IndexPath& indexPath) {
    if (indexPath.row < 0 || static_cast<std::size_t>(indexPath.row) >= nearest.size()) return;
    const auto row = static_cast<std::size_t>(indexPath.row);
    // The row goes along with the point because names can repeat; the map page uses it to pick the
    // right badge.
    if (auto container = riversViewController.lock()) container->showLocationOnMap(nearest[row], row);
}
