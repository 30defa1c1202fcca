/*
 * Draws and lays out the views of the tourism guide, and runs the spinner control that refreshes
 * it. The cells build their subviews once and take their frames from the content view's bounds at
 * each layout. The refresh control must be attached first, which records the scroll view and its
 * resting top inset. A long enough pull or a call from code then starts it, and ending it puts
 * that inset back. Its frame and visibility are worked out again after every such change and every
 * scroll.
 */
#include "ui/portal/VLMDrovankTourViews.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/core/WeakSelf.h"
#include "platform/graphics/BezierPath.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/text/Localization.h"
#include "ui/common/Palette.h"

namespace {

struct TileKind {
    const char* titleKey;
    const char* imageName;
};

// The index is the tile's kind, so the order is fixed: kind 3 is the history tile. The eight
// entries end just below kFillerKind, and a ninth would take over the filler's number.
constexpr TileKind kTileKinds[] = {
    {"drovanktour_wenbo", "icon_drovank_wenbo"},
    {"drovanktour_shopping", "icon_drovank_shopping"},
    {"drovanktour_wenchuang", "icon_drovank_culture"},
    {"drovanktour_history", "icon_drovank_history_building"},
    {"drovanktour_travelmap", "icon_drovank_weiyou"},
    {"drovanktour_travelagency", "icon_drovank_agency"},
    {"drovanktour_hotel", "icon_drovank_hotels"},
    {"drovanktour_spot", "icon_drovank_A_spots"},
};

}  // namespace

void VLMTriangleView::draw(plat::GraphicsContext& context, const plat::Rect& rect) {
    plat::View::draw(context, rect);
    if (!color) return;
    // Saving and restoring keeps the fill colour from leaking into later drawing in the same
    // context.
    context.save();
    plat::BezierPath path;
    path.moveTo({rect.minX(), rect.maxY()});
    path.addLineTo({rect.midX(), rect.minY()});
    path.addLineTo({rect.maxX(), rect.maxY()});
    path.closePath();
    context.setFillColor(*color);
    context.fillPath(path);
    context.restore();
}

void VLMDrovankTourItemCollectionViewCell::buildInterface() {
    imageView = std::make_shared<plat::ImageView>();
    imageView->contentMode = plat::ContentMode::Center;
    titleLabel = std::make_shared<plat::Label>();
    titleLabel->setFont(plat::Font::systemFont(14));
    titleLabel->setTextColor(paletteDarkTextColor());
    titleLabel->setTextAlignment(plat::TextAlignment::Center);
    contentView()->addSubview(imageView);
    contentView()->addSubview(titleLabel);
}

void VLMDrovankTourItemCollectionViewCell::layoutSubviews() {
    VLMCollectionViewCell::layoutSubviews();
    const plat::Rect b = contentView()->bounds();
    // In a tile 100 points high the picture spans 18 to 60 and the title 64 to 86.
    imageView->setFrame({0, b.height() * 0.18, b.width(), b.height() * 0.42});
    titleLabel->setFrame({4, b.height() * 0.64, b.width() - 8, 22});
}

void VLMDrovankTourItemCollectionViewCell::setItem(std::int64_t kind) {
    // Set first for every kind, because a reused cell may still have the filler's grey.
    setBackgroundColor(paletteWhiteColor());
    if (kind >= 0 && kind < static_cast<std::int64_t>(std::size(kTileKinds))) {
        const TileKind& tile = kTileKinds[kind];
        titleLabel->setText(plat::localized(tile.titleKey));
        imageView->setImage(plat::Image::named(tile.imageName));
    } else if (kind == kFillerKind) {
        titleLabel->setText("");
        imageView->setImage(nullptr);
        setBackgroundColor(paletteBackgroundGrayColor());
    }
}

std::shared_ptr<VLMDrovankTourPictureCollectionViewCell>
VLMDrovankTourPictureCollectionViewCell::loadFromNib() {
    auto cell = std::make_shared<VLMDrovankTourPictureCollectionViewCell>();
    cell->imageView = std::make_shared<plat::ImageView>();
    cell->imageView->contentMode = plat::ContentMode::ScaleAspectFill;
    // Aspect fill can make the picture larger than the view, so the overflow is cut off.
    cell->imageView->setClipsToBounds(true);
    cell->contentView()->addSubview(cell->imageView);
    return cell;
}

void VLMDrovankTourPictureCollectionViewCell::layoutSubviews() {
    plat::CollectionViewCell::layoutSubviews();
    imageView->setFrame(contentView()->bounds());
}

VLMSpinnerRefreshControl::VLMSpinnerRefreshControl() {
    spinner_ = std::make_shared<plat::ActivityIndicatorView>(plat::ActivityIndicatorView::Style::Gray);
    // place() hides the whole control instead, so a spinner at rest can already be seen during a
    // pull.
    spinner_->hidesWhenStopped = false;
    setBackgroundColor(plat::Color::clearColor());
}

void VLMSpinnerRefreshControl::attachTo(const std::shared_ptr<plat::ScrollView>& scrollView) {
    scrollView_ = scrollView;
    if (!spinner_->superview()) addSubview(spinner_);
    // shared_from_this() needs the control to be owned by a shared_ptr already.
    scrollView->addSubview(shared_from_this());
    restingTopInset_ = scrollView->contentInset().top;
    offsetObserver_ =
        scrollView->addContentOffsetObserver([weak = plat::weakSelf(this)](plat::ScrollView&, plat::Point) {
            if (auto control = weak.lock()) control->place();
        });
    place();
}

void VLMSpinnerRefreshControl::place() {
    auto scroll = scrollView_.lock();
    if (!scroll) return;
    setFrame({0, -kHeight, scroll->bounds().width(), kHeight});
    // Seen only while pulled down or refreshing.
    const double pulled = -scroll->contentOffset().y - scroll->contentInset().top;
    // With a top inset of 64, an offset of -64 gives a pull of 0 and hides the control, while -100
    // gives 36 and shows it.
    setHidden(!refreshing_ && pulled <= 0 && !(scroll->contentInset().top > restingTopInset_));
}

void VLMSpinnerRefreshControl::layoutSubviews() {
    plat::Control::layoutSubviews();
    const plat::Size size = spinner_->sizeThatFits({});
    spinner_->setFrame(
        {(bounds().width() - size.width) / 2, (kHeight - size.height) / 2, size.width, size.height});
}

void VLMSpinnerRefreshControl::scrollViewDidEndDragging(plat::ScrollView& scrollView) {
    if (refreshing_) return;
    const double pulled = -scrollView.contentOffset().y - scrollView.contentInset().top;
    if (pulled < kHeight) return;
    // Must come before the inset grows, because it records the current inset as the resting one.
    // With a resting inset of 64, the content is then held at 124.
    beginRefreshing();
    plat::EdgeInsets inset = scrollView.contentInset();
    inset.top = restingTopInset_ + kHeight;
    scrollView.setContentInset(inset);
    // Sent last, so handlers find the control refreshing and the inset raised. A refresh begun by
    // code sends no event.
    sendActionsForControlEvents(plat::ControlEventValueChanged);
}

void VLMSpinnerRefreshControl::beginRefreshing() {
    if (refreshing_) return;
    if (auto scroll = scrollView_.lock()) restingTopInset_ = scroll->contentInset().top;
    refreshing_ = true;
    spinner_->startAnimating();
    place();
}

void VLMSpinnerRefreshControl::endRefreshing() {
    if (!refreshing_) return;
    refreshing_ = false;
    spinner_->stopAnimating();
    if (auto scroll = scrollView_.lock()) {
        plat::EdgeInsets inset = scroll->contentInset();
        inset.top = restingTopInset_;
        scroll->setContentInset(inset);
        // Only content still pulled below its resting place slides back, say from -124 to -64; a
        // list scrolled further down stays put.
        if (scroll->contentOffset().y < -restingTopInset_)
            scroll->setContentOffset({scroll->contentOffset().x, -restingTopInset_}, true);
    }
    place();
}

void VLMSpinnerRefreshControl::setTintColor(const plat::Color& color) {
    spinner_->color = color;
}

plat::ImagePtr croppIngimageByImageName(const plat::ImagePtr& image, const plat::Rect& rect) {
    if (!image) return nullptr;
    const double scale = image->scale();
    // At scale 2, a rect 100 pixels wide becomes 50 points for the crop.
    const plat::Rect points{rect.x() / scale, rect.y() / scale, rect.width() / scale, rect.height() / scale};
    auto part = image->cropped(points);
    return part ? part->withScale(1.0) : nullptr;
}
