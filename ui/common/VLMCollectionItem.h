#pragma once

#include <memory>
#include <vector>

#include "platform/ui/IndexPath.h"

// One grid unit: a third of the main screen's width, read anew at every call.
double collectionItemUnitWidth();

// One tile of a card grid, sized in grid units or in points. Rows are 10 % taller than a column
// unit, rounded down to a whole point.
class VLMCollectionItem {
public:
    VLMCollectionItem() = default;
    // initWithWidth:height: (grid units).
    VLMCollectionItem(double width, double height) : width(width), height(height) {}
    virtual ~VLMCollectionItem() = default;

    // customWidth when set (above 0), else width x unit.
    double widthPoint() const;
    // customHeight when set (above 0), else height x floor(unit x 1.1).
    double heightPoint() const;

    double width = 0;
    double height = 0;
    double customWidth = -1;  // points; -1 (or anything up to 0) means not set
    double customHeight = -1;
    long type = 0;  // the tile kind, chosen by the screen that owns the grid
};

// A card grid's tiles, section by section, as the grid screens keep them.
template <class Item>
using VLMItemSections = std::vector<std::vector<std::shared_ptr<Item>>>;

// The number of tiles of a section; 0 for a section that does not exist.
template <class Item>
int vlm_itemCount(const VLMItemSections<Item>& sections, int section) {
    if (section < 0 || section >= static_cast<int>(sections.size())) return 0;
    return static_cast<int>(sections[static_cast<std::size_t>(section)].size());
}

// The tile at an index path; nothing outside the sections.
template <class Item>
std::shared_ptr<Item> vlm_itemAt(const VLMItemSections<Item>& sections, const plat::IndexPath& indexPath) {
    if (indexPath.item() < 0 || indexPath.item() >= vlm_itemCount(sections, indexPath.section))
        return nullptr;
    return sections[static_cast<std::size_t>(indexPath.section)][static_cast<std::size_t>(indexPath.item())];
}
