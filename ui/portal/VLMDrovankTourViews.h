#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/core/Observation.h"
#include "platform/graphics/Image.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Indicators.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "ui/common/VLMCollectionViewCell.h"

// The filled triangle that points an inline card up at its tile: bottom-left corner, middle of the top
// edge, bottom-right corner. Nothing is filled until `color` is set; whoever changes it redraws it.
class VLMTriangleView : public plat::View {
public:
    using plat::View::View;
    void draw(plat::GraphicsContext& context, const plat::Rect& rect) override;

    std::optional<plat::Color> color;
};

// A category tile of the tourism guide: its picture over its title; kind 8 is the grey filler.
class VLMDrovankTourItemCollectionViewCell : public VLMCollectionViewCell {
public:
    static constexpr const char* kReuseIdentifier = "VLMDrovankTourItemCollectionViewCell";
    static constexpr std::int64_t kFillerKind = 8;
    static std::shared_ptr<VLMDrovankTourItemCollectionViewCell> loadFromNib() {
        return VLMCollectionViewCell::loadFromNib<VLMDrovankTourItemCollectionViewCell>();
    }
    void buildInterface() override;
    void layoutSubviews() override;
    // Draws the tile of `kind` (0 to 7 the categories, 8 the filler); the cell does not keep it.
    void setItem(std::int64_t kind);

    std::shared_ptr<plat::Label> titleLabel;
    std::shared_ptr<plat::ImageView> imageView;
};

// The picture banner over the guide's tiles.
class VLMDrovankTourPictureCollectionViewCell : public plat::CollectionViewCell {
public:
    static constexpr const char* kReuseIdentifier = "VLMDrovankTourPictureCollectionViewCell";
    static std::shared_ptr<VLMDrovankTourPictureCollectionViewCell> loadFromNib();
    void layoutSubviews() override;

    std::shared_ptr<plat::ImageView> imageView;
};

// A spinner above a scroll view's content that refreshes it: pulled down past its height and let go,
// or begun by code. While it refreshes by a pull it holds the content below itself; when refreshing
// ends the scroll view's top inset goes back to what it was before the refresh began.
class VLMSpinnerRefreshControl : public plat::Control {
public:
    static constexpr double kHeight = 60;

    VLMSpinnerRefreshControl();
    // Joins `scrollView` (added to it) and follows its offset.
    void attachTo(const std::shared_ptr<plat::ScrollView>& scrollView);
    // Told by the scroll view's delegate: a drag let go past the control starts a refresh.
    void scrollViewDidEndDragging(plat::ScrollView& scrollView);

    bool isRefreshing() const { return refreshing_; }
    void beginRefreshing();
    void endRefreshing();
    void setTintColor(const plat::Color& color);
    // The scroll view's top inset when no refresh holds it.
    double restingTopInset() const { return restingTopInset_; }

    void layoutSubviews() override;

private:
    void place();
    std::weak_ptr<plat::ScrollView> scrollView_;
    plat::Subscription offsetObserver_;
    std::shared_ptr<plat::ActivityIndicatorView> spinner_;
    bool refreshing_ = false;
    double restingTopInset_ = 0;
};

// The part of `image` inside `rect` (in the image's pixels, clipped to it), at scale 1.
plat::ImagePtr croppIngimageByImageName(const plat::ImagePtr& image, const plat::Rect& rect);
