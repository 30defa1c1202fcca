#pragma once

#include <memory>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "ui/common/VLMCollectionItemShortCut.h"
#include "ui/common/VLMCollectionViewCell.h"

// A tile of the shortcuts grid with the app's icon and name.
class VLMAppShortCutCollectionViewCell : public VLMCollectionViewCell {
public:
    static constexpr const char* kReuseIdentifier = "VLMAppShortCutCollectionViewCell";
    static std::shared_ptr<VLMAppShortCutCollectionViewCell> loadFromNib() {
        return VLMCollectionViewCell::loadFromNib<VLMAppShortCutCollectionViewCell>();
    }

    void buildInterface() override;
    void layoutSubviews() override;
    // Shows the item's icon and name; what the item lacks shows empty, never the previous tile's.
    void updateWithItem(const VLMCollectionItemShortCut& item);

    std::shared_ptr<plat::ImageView> imageView;
    std::shared_ptr<plat::Label> titleLabel;
};
