#pragma once

#include <memory>

#include "platform/ui/TableView.h"

// The table every city list screen shows: plain, filling `parent` and resizing with it, its first row
// `topInset` points down under the screen's bar, no separator lines, no filler rows below the last one.
std::shared_ptr<plat::TableView> vlm_cityListTable(plat::View& parent,
                                                   std::weak_ptr<plat::TableViewDataSource> dataSource,
                                                   std::weak_ptr<plat::TableViewDelegate> delegate,
                                                   double topInset = 64);
