#pragma once

#include <memory>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "ui/city/VLMIndexTemplateDataSource.h"
#include "ui/common/VLMCollectionViewCell.h"

// The dashboard's tile: a title with its icon, a value in the value colour, and a detail at either
// side (an image in place of the right one when the source gives one). Every update writes every
// view, so a reused tile shows nothing of the tile it was before.
class VLMIndexTemplateCollectionViewCell : public VLMCollectionViewCell {
public:
    static constexpr const char* kReuseIdentifier = "VLMIndexTemplateCollectionViewCell";
    static std::shared_ptr<VLMIndexTemplateCollectionViewCell> loadFromNib() {
        return VLMCollectionViewCell::loadFromNib<VLMIndexTemplateCollectionViewCell>();
    }

    void buildInterface() override;
    void awakeFromNib() override;
    void layoutSubviews() override;
    // Copies `datasource` into the views; nothing without one.
    void updateUI();
    // The selection bar stays hidden whatever it is told.
    void setIndicatorVisible(bool visible);

    std::shared_ptr<VLMIndexTemplateDataSource> datasource;
    std::shared_ptr<plat::Label> titleLabel, valueLabel, leftDetailLabel, rightDetailLabel;
    std::shared_ptr<plat::ImageView> titleImageView, rightImageView;
    std::shared_ptr<plat::View> selectedIndicator;
};
