/*
 * Fills two list screens, one of lottery games and one of road closures, whose rows alternate
 * between grey and white. The lottery screen turns a row into a game number and leaves the content
 * to the cell. The closure screen keeps no copy of its list: row count, heights and cells each
 * read the shared road getter afresh, so they can see different lists if it is replaced between
 * calls.
 */
#include "ui/city/VLMCityListViewControllers.h"

#include "module/city/VLMLotteryDataGetter.h"
#include "module/city/VLMRoadDataGetter.h"
#include "platform/text/Localization.h"
#include "ui/city/VLMCityTableCells.h"
#include "ui/common/Palette.h"
#include "ui/common/VLMBackgroundedTableViewController.h"

namespace {

// Gives null when the table's cell is not a Cell, so callers test the result before using it.
template <class Cell>
std::shared_ptr<Cell> dequeue(plat::TableView& table, const plat::IndexPath& indexPath) {
    return std::dynamic_pointer_cast<Cell>(table.dequeueReusableCell(Cell::kReuseIdentifier, indexPath));
}

// Sets a colour in both cases, because a reused cell still has the one of its former row.
void paintContent(plat::TableViewCell& cell, bool grey) {
    cell.contentView()->setBackgroundColor(grey ? paletteBackgroundGrayColor() : paletteWhiteColor());
}

}  // namespace

// ---- lottery --------------------------------------------------------------------------------------

void VLMLotteryDetailViewController::viewDidLoad() {
    VLMViewController::viewDidLoad();
    view()->setBackgroundColor(paletteWhiteColor());
    setTitle(plat::localized("lottery_board"));
    tableview = addPlainListTable<VLMLotteryTableViewCell>(*this, kTopInset);
}

int VLMLotteryDetailViewController::numberOfRowsInSection(plat::TableView&, int) {
    return kRowCount;
}

// Rows 1 and 2 trade places: row 1 shows game 2 and row 2 shows game 1. Rows 0, 3, 4 and 5 keep
// their own number, and any other row gives 6.
long VLMLotteryDetailViewController::gameForRow(int row) {
    switch (row) {
        case 0:
            return 0;
        case 1:
            return 2;
        case 2:
            return 1;
        case 3:
        case 4:
        case 5:
            return row;
        default:
            return 6;
    }
}

std::shared_ptr<plat::TableViewCell> VLMLotteryDetailViewController::cellForRowAtIndexPath(
    plat::TableView& table, const plat::IndexPath& indexPath) {
    auto cell = dequeue<VLMLotteryTableViewCell>(table, indexPath);
    if (!cell) return table.dequeueReusableCell("", indexPath);
    paintContent(*cell, indexPath.row % 2 == 0);
    cell->updateCell(gameForRow(indexPath.row));
    cell->selectionStyle = plat::TableViewCellSelectionStyle::None;
    return cell;
}

// ---- road closures --------------------------------------------------------------------------------

void VLMRoadClosureDetailViewController::viewDidLoad() {
    VLMViewController::viewDidLoad();
    setTitle(plat::localized("road_closure_plan"));
    tableview = addPlainListTable<VLMRoadClosureTableViewCell>(*this, kTopInset);
}

namespace {

// The pointer leads into the getter's own list, so use it at once and don't store it. With three
// closures, rows 0 to 2 give an entry, while row 3, a negative row or an absent list gives null.
const VLMRoadClosure* closureAt(int row) {
    const auto& closures = VLMRoadDataGetter::sharedInstance().closedRoads;
    if (!closures || row < 0 || static_cast<std::size_t>(row) >= closures->size()) return nullptr;
    return &(*closures)[static_cast<std::size_t>(row)];
}

}  // namespace

int VLMRoadClosureDetailViewController::numberOfRowsInSection(plat::TableView&, int) {
    const auto& closures = VLMRoadDataGetter::sharedInstance().closedRoads;
    return closures ? static_cast<int>(closures->size()) : 0;
}

std::shared_ptr<plat::TableViewCell> VLMRoadClosureDetailViewController::cellForRowAtIndexPath(
    plat::TableView& table, const plat::IndexPath& indexPath) {
    auto cell = dequeue<VLMRoadClosureTableViewCell>(table, indexPath);
    if (!cell) return table.dequeueReusableCell("", indexPath);
    // Here the first row is white and the second grey, the reverse of the lottery list.
    paintContent(*cell, indexPath.row % 2 == 1);
    // A row past the end of a list replaced since the table counted it is blank, not a reused row.
    const VLMRoadClosure* closure = closureAt(indexPath.row);
    cell->roadLabel->setText(closure ? closure->road.value_or("") : "");
    cell->sideLabel->setText(closure ? closure->side.value_or("") : "");
    cell->partsLabel->setText(closure ? closure->combinedParts() : "");
    return cell;
}

// Height grows by 15 points for the second and third part, then stops: five parts still get 80.
double VLMRoadClosureDetailViewController::heightForSections(std::size_t sections) {
    if (sections >= 3) return 80;
    if (sections == 2) return 65;
    return 50;
}

double VLMRoadClosureDetailViewController::heightForRowAtIndexPath(plat::TableView&,
                                                                   const plat::IndexPath& indexPath) {
    const VLMRoadClosure* closure = closureAt(indexPath.row);
    // A row without a closure counts as zero parts and gets 50 points, like a closure with one
    // part.
    return heightForSections(closure ? closure->parts.size() : 0);
}
