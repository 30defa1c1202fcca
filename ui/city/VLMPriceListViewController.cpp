/*
 * Lists the food prices held by VLMFoodPriceDataGetter in a plain striped table. viewDidLoad adds
 * the table, which then asks this controller for the row count, the cells and the row height. The
 * rows are read from the shared getter at the time of the call, not from a copy kept here.
 */
#include "ui/city/VLMPriceListViewController.h"

#include "module/city/VLMFoodPriceDataGetter.h"
#include "platform/core/WeakSelf.h"
#include "platform/text/Localization.h"
#include "ui/city/VLMCityTableCells.h"
#include "ui/common/Palette.h"
#include "ui/common/VLMBackgroundedTableViewController.h"

void VLMPriceListViewController::viewDidLoad() {
    VLMViewController::viewDidLoad();
    setTitle(plat::localized("price_detail"));
    tableview = addPlainListTable<VLMFoodPriceTableViewCell>(*this);
}

int VLMPriceListViewController::numberOfRowsInSection(plat::TableView&, int) {
    const auto& foods = VLMFoodPriceDataGetter::sharedInstance().foods;
    // No price list yet means an empty table.
    return foods ? static_cast<int>(foods->size()) : 0;
}

std::shared_ptr<plat::TableViewCell> VLMPriceListViewController::cellForRowAtIndexPath(
    plat::TableView& tableView, const plat::IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<VLMFoodPriceTableViewCell>(
        tableView.dequeueReusableCell(VLMFoodPriceTableViewCell::kReuseIdentifier, indexPath));
    if (!cell) cell = std::make_shared<VLMFoodPriceTableViewCell>();
    const auto& foods = VLMFoodPriceDataGetter::sharedInstance().foods;
    const auto row = static_cast<std::size_t>(indexPath.row);
    // The shared list may have changed since the rows were counted, so the index is checked again;
    // a negative row is ruled out before the cast value is used.
    if (foods && indexPath.row >= 0 && row < foods->size()) cell->updateWithPrice((*foods)[row]);
    cell->contentView()->setBackgroundColor(indexPath.row % 2 == 1 ? paletteBackgroundGrayColor()
                                                                   : paletteWhiteColor());
    return cell;
}

double VLMPriceListViewController::heightForRowAtIndexPath(plat::TableView&, const plat::IndexPath&) {
    return kRowHeight;
}
