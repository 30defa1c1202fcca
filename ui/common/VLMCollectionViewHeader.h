#pragma once

#include "platform/ui/CollectionView.h"

// The plain grey section header of the card grids.
class VLMCollectionViewHeader : public plat::CollectionReusableView {
public:
    static constexpr const char* kReuseIdentifier = "VLMCollectionViewHeader";
    VLMCollectionViewHeader();
    explicit VLMCollectionViewHeader(const plat::Rect& frame);
};
