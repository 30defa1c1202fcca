#pragma once

#include <memory>
#include <string>

#include "platform/ui/TableView.h"
#include "ui/common/VLMViewController.h"

// The full-screen lists the dashboard's lottery and road-closure cards push. Rows read the feed's
// stored values when they are drawn: a feed answer that arrives while the list is shown reaches only
// the rows drawn after it.

// The latest draw of the seven lottery games, one row each, whatever the feed holds.
class VLMLotteryDetailViewController : public VLMViewController,
                                       public plat::TableViewDataSource,
                                       public plat::TableViewDelegate {
public:
    static constexpr const char* kPageName = "LotteryBoardView";
    static constexpr double kTopInset = 64;
    static constexpr double kRowHeight = 70;
    static constexpr int kRowCount = 7;

    VLMLotteryDetailViewController() { setPageName(kPageName); }
    void viewDidLoad() override;
    int numberOfRowsInSection(plat::TableView&, int section) override;
    std::shared_ptr<plat::TableViewCell> cellForRowAtIndexPath(plat::TableView&,
                                                               const plat::IndexPath& indexPath) override;
    double heightForRowAtIndexPath(plat::TableView&, const plat::IndexPath&) override { return kRowHeight; }

    // The game code a row shows: SSQ, 3D, QLC, DLT, PL3, PL5, then QXC for any further row.
    static long gameForRow(int row);

    std::shared_ptr<plat::TableView> tableview;
};

// Every current road closure, one row per road and side, in the feed's order.
class VLMRoadClosureDetailViewController : public VLMViewController,
                                           public plat::TableViewDataSource,
                                           public plat::TableViewDelegate {
public:
    static constexpr double kTopInset = 64;

    void viewDidLoad() override;
    int numberOfRowsInSection(plat::TableView&, int section) override;
    std::shared_ptr<plat::TableViewCell> cellForRowAtIndexPath(plat::TableView&,
                                                               const plat::IndexPath& indexPath) override;
    double heightForRowAtIndexPath(plat::TableView&, const plat::IndexPath& indexPath) override;

    // 80 points for three or more closed sections, 65 for two, 50 for one or none.
    static double heightForSections(std::size_t sections);

    std::shared_ptr<plat::TableView> tableview;
};
