/*
 * Converts a tile's grid units to points; on a 375-point screen the unit is 125, so one row is
 * floor(137.5) = 137.
 */
#include "ui/common/VLMCollectionItem.h"

#include <cmath>

#include "platform/graphics/Screen.h"

double collectionItemUnitWidth() {
    return plat::Screen::bounds().width() / 3;
}

double VLMCollectionItem::widthPoint() const {
    return customWidth > 0 ? customWidth : width * collectionItemUnitWidth();
}

double VLMCollectionItem::heightPoint() const {
    return customHeight > 0 ? customHeight : height * std::floor(collectionItemUnitWidth() * 1.1);
}
