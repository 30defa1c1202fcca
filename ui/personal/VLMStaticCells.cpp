/*
 * Bounds-checked reads of a static table's kept cells.
 */
#include "ui/personal/VLMStaticCells.h"

int rowCountOf(const VLMCellSections& sections, int section) {
    if (section < 0 || section >= static_cast<int>(sections.size())) return 0;
    return static_cast<int>(sections[section].size());
}

std::shared_ptr<plat::TableViewCell> cellOf(const VLMCellSections& sections, const plat::IndexPath& path) {
    // A section out of range counts 0 rows, so this test also guards the section index below.
    if (path.row < 0 || path.row >= rowCountOf(sections, path.section)) return nullptr;
    return sections[path.section][path.row];
}
