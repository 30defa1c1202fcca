/*
 * Sets up tables for list screens in two ways: a base screen that creates its own table on
 * loading, and a function that returns a configured plain table for the caller to place. Both hand
 * the table weak links to its data source and delegate.
 */
#include "ui/common/VLMBackgroundedTableViewController.h"

#include "platform/core/WeakSelf.h"
#include "ui/common/Palette.h"

void VLMBackgroundedTableViewController::viewDidLoad() {
    plat::ViewController::viewDidLoad();
    tableView = std::make_shared<plat::TableView>(view()->bounds(), style);
    tableView->setBackgroundColor(paletteBackgroundGrayColor());
    // Needs the screen to be held by a shared pointer already. The links are weak because the
    // screen owns the table, and strong ones would form a cycle.
    auto self = plat::sharedSelf(this);
    tableView->setDataSource(std::weak_ptr<plat::TableViewDataSource>(self));
    tableView->setDelegate(std::weak_ptr<plat::TableViewDelegate>(self));
    view()->addSubview(tableView);
}

std::shared_ptr<plat::TableView> makePlainListTable(const plat::Rect& bounds,
                                                    std::weak_ptr<plat::TableViewDataSource> dataSource,
                                                    std::weak_ptr<plat::TableViewDelegate> delegate,
                                                    double topInset) {
    auto table = std::make_shared<plat::TableView>(bounds, plat::TableViewStyle::Plain);
    table->autoresizingMask = plat::FlexibleWidth | plat::FlexibleHeight;
    table->setContentInset({topInset, 0, 0, 0});
    // The first row starts below the bar, not under it.
    table->setContentOffset({0, -topInset}, false);
    table->setSeparatorStyle(plat::TableViewCellSeparatorStyle::None);
    // An empty footer ends the table after its last row, so no blank rows fill the remaining
    // space.
    table->setTableFooterView(std::make_shared<plat::View>());
    table->setDataSource(std::move(dataSource));
    table->setDelegate(std::move(delegate));
    return table;
}
