#pragma once

#include <memory>

#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

// Base of the plain table screens: a table over the whole view on the grey page background, with the
// screen as data source and delegate. Subclasses that report rows supply their cells.
class VLMBackgroundedTableViewController : public plat::ViewController,
                                           public plat::TableViewDataSource,
                                           public plat::TableViewDelegate {
public:
    // initWithStyle:
    explicit VLMBackgroundedTableViewController(plat::TableViewStyle style = plat::TableViewStyle::Plain)
        : style(style) {}

    void didReceiveMemoryWarning() {}
    void viewDidLoad() override;
    int numberOfRowsInSection(plat::TableView&, int) override { return 0; }
    std::shared_ptr<plat::TableViewCell> cellForRowAtIndexPath(plat::TableView&,
                                                               const plat::IndexPath&) override {
        return nullptr;
    }

    std::shared_ptr<plat::TableView> tableView;
    plat::TableViewStyle style;
};

// The list screens' table: plain, filling `bounds` and resizing with it, its first row 64 points down
// (under the screen's own bar), no separator lines, no filler rows; `owner` is its data source and
// delegate.
template <class Owner>
std::shared_ptr<plat::TableView> makePlainListTable(const plat::Rect& bounds,
                                                    const std::shared_ptr<Owner>& owner) {
    auto table = std::make_shared<plat::TableView>(bounds, plat::TableViewStyle::Plain);
    table->autoresizingMask = plat::FlexibleWidth | plat::FlexibleHeight;
    table->setContentInset({64, 0, 0, 0});
    table->setContentOffset({0, -64}, false);
    table->setSeparatorStyle(plat::TableViewCellSeparatorStyle::None);
    table->setTableFooterView(std::make_shared<plat::View>());
    table->setDataSource(std::weak_ptr<plat::TableViewDataSource>(owner));
    table->setDelegate(std::weak_ptr<plat::TableViewDelegate>(owner));
    return table;
}
