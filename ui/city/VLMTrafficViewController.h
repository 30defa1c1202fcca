#pragma once

#include <memory>
#include <vector>

#include "platform/ui/CollectionView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"
#include "ui/common/VLMCardGridPage.h"
#include "ui/common/VLMCollectionItem.h"
#include "ui/common/VLMCollectionViewCell.h"
#include "ui/common/VLMCustomFlowLayout.h"

// The traffic page: a round map card over four link cards, on a header picture that follows the
// scrolling. The cards have no tap action.

// The map card: a round picture of the city's roads.
class VLMTrafficMapCollectionViewCell : public VLMCollectionViewCell {
public:
    static constexpr const char* kReuseIdentifier = "VLMTrafficMapCollectionViewCell";
    static constexpr double kImageSide = 180;
    static std::shared_ptr<VLMTrafficMapCollectionViewCell> loadFromNib() {
        return VLMCollectionViewCell::loadFromNib<VLMTrafficMapCollectionViewCell>();
    }
    void buildInterface() override;
    void awakeFromNib() override;
    void layoutSubviews() override;

    std::shared_ptr<plat::ImageView> imageView;
};

// A link card: an icon over its title.
class VLMTrafficGeneralCollectionViewCell : public VLMCollectionViewCell {
public:
    static constexpr const char* kReuseIdentifier = "VLMTrafficGeneralCollectionViewCell";
    static std::shared_ptr<VLMTrafficGeneralCollectionViewCell> loadFromNib() {
        return VLMCollectionViewCell::loadFromNib<VLMTrafficGeneralCollectionViewCell>();
    }
    void buildInterface() override;
    void layoutSubviews() override;

    std::shared_ptr<plat::ImageView> imageView;
    std::shared_ptr<plat::Label> label;
};

class VLMTrafficViewController : public VLMCardGridPage<> {
public:
    enum ItemType : long { MapCard = 20, TrafficInfo = 21, Violations = 22, Vehicles = 23, Weibo = 24 };
    // The header picture's width as a share of the view's, and the pull that doubles its scale.
    static constexpr double kHeaderWidthRatio = 1.38;
    static constexpr double kHeaderScaleDistance = 240;

    void loadData();
    void viewDidLoad() override;
    double headerHeightForSection(long section) override;
    std::shared_ptr<plat::CollectionViewCell> cellForItemAtIndexPath(
        plat::CollectionView&, const plat::IndexPath& indexPath) override;
    void updateOffset(double offset) override;
    void scrollViewDidScroll(plat::ScrollView& scrollView) override;
    void scrollViewDidEndDecelerating(plat::ScrollView& scrollView) override;

    // The header's transform for a vertical content offset.
    static plat::AffineTransform headerTransformForOffset(double offset);

    std::shared_ptr<plat::ImageView> titleImageView;
};
