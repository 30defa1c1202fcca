#include "ui/common/VLMBackgroundedTableViewController.h"

#include "ui/common/Palette.h"

void VLMBackgroundedTableViewController::viewDidLoad() {
    plat::ViewController::viewDidLoad();
    tableView = std::make_shared<plat::TableView>(view()->bounds(), style);
    tableView->setBackgroundColor(paletteBackgroundGrayColor());
    auto self = std::dynamic_pointer_cast<VLMBackgroundedTableViewController>(shared_from_this());
    tableView->setDataSource(std::weak_ptr<plat::TableViewDataSource>(self));
    tableView->setDelegate(std::weak_ptr<plat::TableViewDelegate>(self));
    view()->addSubview(tableView);
}
