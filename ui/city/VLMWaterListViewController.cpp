/*
 * Lists the water feed as a three-column table with a caption row on top. The controller keeps no
 * copy of the data: row count and row contents are both read from the shared getter when the table
 * asks. Rows and captions get their frames from one shared function, which keeps the columns
 * aligned. Cells are reused, so filling a row sets its texts and its background again.
 */
#include "ui/city/VLMWaterListViewController.h"

#include <cstdio>

#include "platform/core/WeakSelf.h"
#include "platform/text/Localization.h"
#include "ui/city/VLMCityViews.h"
#include "ui/common/Palette.h"
#include "ui/common/VLMBackgroundedTableViewController.h"

namespace {

// Name, limit and average side by side, as the header and the rows share them.
void layoutColumns(const plat::Rect& b, plat::Label& name, plat::Label& limit, plat::Label& average) {
    // A 15-point margin on each side leaves three equal columns. At a width of 390 each is 120
    // wide, starting at 15, 135 and 255 and ending at 375. A change here moves rows and captions
    // together.
    const double column = (b.width() - 30) / 3;
    name.setFrame({15, 0, column, b.height()});
    limit.setFrame({15 + column, 0, column, b.height()});
    average.setFrame({15 + 2 * column, 0, column, b.height()});
}

}  // namespace

// ---- row ------------------------------------------------------------------------------------------

VLMWaterInfoTableViewCell::VLMWaterInfoTableViewCell(const std::string& reuseIdentifier)
    : plat::TableViewCell(plat::TableViewCellStyle::Default, reuseIdentifier) {
    nameLabel = vlm_label(15, paletteDarkTextColor());
    // The alignments match those of the captions in loadFromNib: name at the default, limit
    // centred, average to the right. Change both places together, or the captions drift from their
    // columns.
    limitLabel = vlm_label(14, paletteGrayTextColor(), false, plat::TextAlignment::Center);
    averageLabel = vlm_label(15, paletteBlueColor(), true, plat::TextAlignment::Right);
    contentView()->addSubview(nameLabel);
    contentView()->addSubview(limitLabel);
    contentView()->addSubview(averageLabel);
}

void VLMWaterInfoTableViewCell::layoutSubviews() {
    plat::TableViewCell::layoutSubviews();
    layoutColumns(contentView()->bounds(), *nameLabel, *limitLabel, *averageLabel);
}

// ---- header ---------------------------------------------------------------------------------------

std::shared_ptr<VLMWaterInfoHeaderView> VLMWaterInfoHeaderView::loadFromNib() {
    // The labels are created here and not in a constructor, so a header made any other way has
    // null labels, and its layoutSubviews would dereference them.
    auto header = std::make_shared<VLMWaterInfoHeaderView>();
    header->setBackgroundColor(paletteBlueColor());
    header->nameLabel = vlm_label(14, paletteWhiteColor(), true);
    header->nameLabel->setText("检测项目");
    header->limitLabel = vlm_label(14, paletteWhiteColor(), true, plat::TextAlignment::Center);
    header->limitLabel->setText("标准限值");
    header->averageLabel = vlm_label(14, paletteWhiteColor(), true, plat::TextAlignment::Right);
    header->averageLabel->setText("平均值");
    header->addSubview(header->nameLabel);
    header->addSubview(header->limitLabel);
    header->addSubview(header->averageLabel);
    return header;
}

void VLMWaterInfoHeaderView::layoutSubviews() {
    plat::View::layoutSubviews();
    layoutColumns(bounds(), *nameLabel, *limitLabel, *averageLabel);
}

// ---- list -----------------------------------------------------------------------------------------

void VLMWaterListViewController::viewDidLoad() {
    VLMViewController::viewDidLoad();
    setTitle(plat::localized("water_detail"));
    // The cell class given here has to be the one cellForRowAtIndexPath casts to.
    tableview = addPlainListTable<VLMWaterInfoTableViewCell>(*this);
}

int VLMWaterListViewController::numberOfSectionsInTableView(plat::TableView&) {
    return 1;
}

int VLMWaterListViewController::numberOfRowsInSection(plat::TableView&, int) {
    const auto& infos = VLMWaterQualityDataGetter::sharedInstance().waterInfos;
    // A feed that hasn't been set counts as empty, so the table shows only its captions.
    return infos ? static_cast<int>(infos->size()) : 0;
}

std::shared_ptr<plat::TableViewCell> VLMWaterListViewController::cellForRowAtIndexPath(
    plat::TableView& tableView, const plat::IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<VLMWaterInfoTableViewCell>(
        tableView.dequeueReusableCell(VLMWaterInfoTableViewCell::kReuseIdentifier, indexPath));
    // Covers both a null cell and one of another type, so the code below always has a row cell to
    // fill.
    if (!cell) cell = std::make_shared<VLMWaterInfoTableViewCell>();
    const auto& infos = VLMWaterQualityDataGetter::sharedInstance().waterInfos;
    const auto row = static_cast<std::size_t>(indexPath.row);
    // The feed is read again after the rows were counted and may have become shorter since, so the
    // index is checked before use. The cast to an unsigned type also turns a negative row into a
    // huge number, which fails the same test.
    if (infos && row < infos->size()) {
        const VLMWaterQualityInfo& entry = (*infos)[row];
        // A missing name or limit is written as empty text, which also clears what a reused cell
        // showed for its former row.
        cell->nameLabel->setText(entry.name.value_or(""));
        cell->limitLabel->setText(entry.limit.value_or(""));
        char average[64];
        // Four decimals, so 0.5 reads "0.5000"; the water tile shows its average with two.
        std::snprintf(average, sizeof average, "%.4f", entry.average);
        cell->averageLabel->setText(average);
    }
    // Even rows are white and odd ones gray. The colour is set on every call, because a reused
    // cell may come from a row of the other parity.
    cell->contentView()->setBackgroundColor(indexPath.row % 2 == 0 ? paletteWhiteColor()
                                                                   : paletteBackgroundGrayColor());
    return cell;
}

std::shared_ptr<plat::View> VLMWaterListViewController::viewForHeaderInSection(plat::TableView&, int) {
    return VLMWaterInfoHeaderView::loadFromNib();
}

double VLMWaterListViewController::heightForHeaderInSection(plat::TableView&, int) {
    return kHeaderHeight;
}

double VLMWaterListViewController::heightForRowAtIndexPath(plat::TableView&, const plat::IndexPath&) {
    return kRowHeight;
}
