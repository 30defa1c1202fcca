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
