/*
 * Sets the grey background in both constructors, so a header looks the same with or without an
 * initial frame.
 */
#include "ui/common/VLMCollectionViewHeader.h"

#include "ui/common/Palette.h"

VLMCollectionViewHeader::VLMCollectionViewHeader() {
    setBackgroundColor(paletteBackgroundGrayColor());
}

VLMCollectionViewHeader::VLMCollectionViewHeader(const plat::Rect& frame)
    : plat::CollectionReusableView(frame) {
    setBackgroundColor(paletteBackgroundGrayColor());
}
