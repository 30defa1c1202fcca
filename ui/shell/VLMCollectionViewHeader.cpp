/*
 * Paints a reusable collection view in the palette's gray background, whichever of the two
 * constructors creates it.
 */
#include "ui/shell/VLMCollectionViewHeader.h"

#include "ui/shell/Palette.h"

VLMCollectionViewHeader::VLMCollectionViewHeader() {
    setBackgroundColor(paletteBackgroundGrayColor());
}

VLMCollectionViewHeader::VLMCollectionViewHeader(const plat::Rect& frame)
    : plat::CollectionReusableView(frame) {
    setBackgroundColor(paletteBackgroundGrayColor());
}
