#pragma once

#include <memory>
#include <vector>

#include "platform/ui/IndexPath.h"
#include "platform/ui/TableViewCell.h"

// The kept cells of a static table, by section: the personal centre's tables make their cells once
// and serve them without reuse.
using VLMCellSections = std::vector<std::vector<std::shared_ptr<plat::TableViewCell>>>;

// 0 for a section outside the table.
int rowCountOf(const VLMCellSections& sections, int section);
// Null outside the table.
std::shared_ptr<plat::TableViewCell> cellOf(const VLMCellSections& sections, const plat::IndexPath& path);
