#pragma once

#include <memory>

#include "platform/ui/ImageView.h"
#include "ui/common/VLMCollectionItemShortCut.h"
#include "ui/common/VLMCollectionViewCell.h"

// An icon-only tile of the shortcuts grid.
class VLMShortCutCollectionViewCell : public VLMCollectionViewCell {
public:
    static constexpr const char* kReuseIdentifier = "VLMShortCutCollectionViewCell";
    static std::shared_ptr<VLMShortCutCollectionViewCell> loadFromNib() {
        return VLMCollectionViewCell::loadFromNib<VLMShortCutCollectionViewCell>();
    }

    void buildInterface() override;
    void layoutSubviews() override;
    // Shows the item's icon; an item without one shows none (a reused cell keeps nothing of its
    // previous tile).
    void updateWithItem(const VLMCollectionItemShortCut& item);

    std::shared_ptr<plat::ImageView> imageView;
};
