/*
 * Builds a table over the parent's current bounds, connects its data source and delegate, and
 * returns it already added to the parent.
 */
#include "ui/city/VLMCityListTable.h"

std::shared_ptr<plat::TableView> vlm_cityListTable(plat::View& parent,
                                                   std::weak_ptr<plat::TableViewDataSource> dataSource,
                                                   std::weak_ptr<plat::TableViewDelegate> delegate,
                                                   double topInset) {
    auto table = std::make_shared<plat::TableView>(parent.bounds(), plat::TableViewStyle::Plain);
    table->autoresizingMask = plat::FlexibleWidth | plat::FlexibleHeight;
    table->setContentInset({topInset, 0, 0, 0});
    // The first row starts below the bar, not under it.
    table->setContentOffset({0, -topInset}, false);
    table->setSeparatorStyle(plat::TableViewCellSeparatorStyle::None);
    // The empty footer is what stops a plain table from drawing filler rows.
    table->setTableFooterView(std::make_shared<plat::View>());
    // Both arrive as weak pointers, so their owner must keep them alive.
    table->setDataSource(std::move(dataSource));
    table->setDelegate(std::move(delegate));
    parent.addSubview(table);
    return table;
}
