/*
 * Declares a header view that is made through loadFromNib, which returns it with its label built
 * and coloured.
 */
#pragma once

#include <memory>

#include "platform/ui/CollectionView.h"
#include "platform/ui/Label.h"

// The titled section header of the shortcuts grid.
class VLMShortCutHeadCollectionReusableView : public plat::CollectionReusableView {
public:
    static constexpr const char* kReuseIdentifier = "VLMShortCutHeadCollectionReusableView";
    static std::shared_ptr<VLMShortCutHeadCollectionReusableView> loadFromNib();

    VLMShortCutHeadCollectionReusableView();
    void buildInterface();
    void awakeFromNib();
    void layoutSubviews() override;

    // Null until buildInterface has run; callers set the text here.
    std::shared_ptr<plat::Label> titleLabel;
};
