/*
 * Declares a table screen that is its own data source and delegate and answers the table from a
 * fixed array of cells, so rows are neither created on demand nor reused. The array is filled when
 * the view loads; until then the table would be told of no sections.
 */
#pragma once

#include <memory>
#include <vector>

#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"
#include "ui/personal/VLMStaticCells.h"

class VLMSettingTableViewCell;

// The profile's further fields (e-mail, real name, age, gender) with their state; a row opens its
// editor. Re-read each time it is about to appear. Main loop only.
class VLMPersonalDetailInfoViewController : public plat::ViewController,
                                            public plat::TableViewDataSource,
                                            public plat::TableViewDelegate {
public:
    // The spacing stays just above zero, so the header and footer take practically no room: four
    // rows give 0.1 + 4 * 44 + 0.1 = 176.2 in all.
    static constexpr double kRowHeight = 44, kSectionSpacing = 0.1;

    VLMPersonalDetailInfoViewController();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void updateView();

    int numberOfSectionsInTableView(plat::TableView&) override { return static_cast<int>(cellArray.size()); }
    int numberOfRowsInSection(plat::TableView&, int section) override;
    std::shared_ptr<plat::TableViewCell> cellForRowAtIndexPath(plat::TableView&,
                                                               const plat::IndexPath&) override;
    double heightForRowAtIndexPath(plat::TableView&, const plat::IndexPath&) override { return kRowHeight; }
    double heightForHeaderInSection(plat::TableView&, int) override { return kSectionSpacing; }
    double heightForFooterInSection(plat::TableView&, int) override { return kSectionSpacing; }
    void didSelectRowAtIndexPath(plat::TableView& tableView, const plat::IndexPath& indexPath) override;

    std::shared_ptr<plat::TableView> tableView;
    // The same objects that cellArray holds, kept by name so that updateView can write their texts
    // and a tap can be matched to its editor. Replacing one means replacing it in both places.
    std::shared_ptr<VLMSettingTableViewCell> emailCell, realNameCell, ageCell, genderCell;
    VLMCellSections cellArray;
};
