#pragma once

#include <memory>

#include "module/portal/VLMDrovankCreativityDataGetter.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "ui/common/VLMCollectionViewCell.h"

// The cells and section views of the district home's grid; the tourism guide uses the section views
// too. Each is made as its interface file makes it (loadFromNib) and registered under its class name.

// The banner: clear, so that the district's title picture behind the grid shows through.
class VLMDrovankTopCollectionViewCell : public plat::CollectionViewCell {
public:
    static constexpr const char* kReuseIdentifier = "VLMDrovankTopCollectionViewCell";
    static std::shared_ptr<VLMDrovankTopCollectionViewCell> loadFromNib();
};

// A service tile: a picture over its title.
class VLMDrovankItemCollectionViewCell : public VLMCollectionViewCell {
public:
    static constexpr const char* kReuseIdentifier = "VLMDrovankItemCollectionViewCell";
    static constexpr long kEntryCount = 7;
    static std::shared_ptr<VLMDrovankItemCollectionViewCell> loadFromNib() {
        return VLMCollectionViewCell::loadFromNib<VLMDrovankItemCollectionViewCell>();
    }

    void buildInterface() override;
    void layoutSubviews() override;
    // Shows entry `item` of the tile table; a number outside it changes nothing.
    void setItem(long item);

    std::shared_ptr<plat::Label> titleLabel;
    std::shared_ptr<plat::ImageView> imageView;
};

// A row of an active activity: its title, a time line and an arrow.
class VLMDrovankHotActivityCollectionViewCell : public VLMCollectionViewCell {
public:
    static constexpr const char* kReuseIdentifier = "VLMDrovankHotActivityCollectionViewCell";
    static std::shared_ptr<VLMDrovankHotActivityCollectionViewCell> loadFromNib() {
        return VLMCollectionViewCell::loadFromNib<VLMDrovankHotActivityCollectionViewCell>();
    }

    void buildInterface() override;
    void awakeFromNib() override;
    void layoutSubviews() override;
    void loadData(const VLMDVKCreativityInfo& info);

    std::shared_ptr<plat::Label> titleLabel;
    std::shared_ptr<plat::Label> timeLabel;
    std::shared_ptr<plat::ImageView> arrowImageView;
};

// A section header: a small coloured marker before the title. Its users set the title's text and
// font and the marker's colour.
class VLMDrovankTourHeadCollectionReusableView : public plat::CollectionReusableView {
public:
    static constexpr const char* kReuseIdentifier = "VLMDrovankTourHeadCollectionReusableView";
    static std::shared_ptr<VLMDrovankTourHeadCollectionReusableView> loadFromNib();

    void layoutSubviews() override;

    std::shared_ptr<plat::View> colorView;
    std::shared_ptr<plat::Label> titleLabel;
};

// A section footer; its users set its background.
class VLMDrovankTourFootCollectionReusableView : public plat::CollectionReusableView {
public:
    static constexpr const char* kReuseIdentifier = "VLMDrovankTourFootCollectionReusableView";
    static std::shared_ptr<VLMDrovankTourFootCollectionReusableView> loadFromNib();
};
