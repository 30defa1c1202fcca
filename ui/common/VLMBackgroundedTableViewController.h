#pragma once

#include <memory>

#include "platform/core/WeakSelf.h"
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

// The list screens' table: plain, filling `bounds` and resizing with it, its first row `topInset` points
// down (under the screen's own bar), no separator lines, no filler rows.
std::shared_ptr<plat::TableView> makePlainListTable(const plat::Rect& bounds,
                                                    std::weak_ptr<plat::TableViewDataSource> dataSource,
                                                    std::weak_ptr<plat::TableViewDelegate> delegate,
                                                    double topInset = 64);
// The same with `owner` as its data source and delegate.
template <class Owner>
std::shared_ptr<plat::TableView> makePlainListTable(const plat::Rect& bounds,
                                                    const std::shared_ptr<Owner>& owner,
                                                    double topInset = 64) {
    return makePlainListTable(bounds, std::weak_ptr<plat::TableViewDataSource>(owner),
                              std::weak_ptr<plat::TableViewDelegate>(owner), topInset);
}
// The same over the whole view of `owner`, which feeds it rows of `Cell` (made for its own reuse
// identifier). Not in a constructor.
//   tableview = addPlainListTable<VLMLotteryTableViewCell>(*this, kTopInset);
template <class Cell, class Owner>
std::shared_ptr<plat::TableView> addPlainListTable(Owner& owner, double topInset = 64) {
    auto table = makePlainListTable(owner.view()->bounds(), plat::sharedSelf(&owner), topInset);
    table->registerCell(Cell::kReuseIdentifier,
                        [](const std::string& id) { return std::make_shared<Cell>(id); });
    owner.view()->addSubview(table);
    return table;
}
