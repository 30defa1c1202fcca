/*
 * Drives a frame animation from the refresh state and the pull distance. prepare() loads the
 * frames into stateImages, keyed by state. While the header is idle, setPullingPercent() picks a
 * still frame from them; on Pulling or Refreshing, setState() starts a loop. Both draw into the
 * one image view that gifView() supplies.
 */
#include "ui/common/VLMRefreshHeader.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/ui/Label.h"

namespace {

std::vector<plat::ImagePtr> framesNamed(const std::string& prefix, int count) {
    std::vector<plat::ImagePtr> images;
    // Frame names count from 1 without zero padding: a count of 15 gives the suffixes 1 to 15.
    for (int i = 1; i <= count; ++i) images.push_back(plat::Image::named(prefix + std::to_string(i)));
    return images;
}

void setHeight(plat::View& view, double height) {
    const plat::Rect f = view.frame();
    view.setFrame({f.x(), f.y(), f.width(), height});
}

}  // namespace

std::shared_ptr<VLMRefreshHeader> VLMRefreshHeader::headerWithRefreshingBlock(RefreshingBlock block,
                                                                              Style style) {
    auto header = std::make_shared<VLMRefreshHeader>(style);
    header->refreshingBlock = std::move(block);
    header->prepareIfNeeded();
    return header;
}

std::shared_ptr<plat::ImageView> VLMRefreshHeader::gifView() {
    auto view = gifView_.lock();
    if (!view) {
        view = std::make_shared<plat::ImageView>();
        // gifView_ is weak, so the subview list is what keeps the image view alive; it must be
        // added before the local pointer goes away.
        addSubview(view);
        gifView_ = view;
    }
    return view;
}

void VLMRefreshHeader::setImages(const std::vector<plat::ImagePtr>& images, double duration,
                                 plat::RefreshState state) {
    if (images.empty()) return;
    stateImages[state] = images;
    stateDurations[state] = duration;
    // Only the first image is measured, and the header grows but does not shrink here.
    if (images.front() && images.front()->size().height > frame().height())
        setHeight(*this, images.front()->size().height);
}

void VLMRefreshHeader::setImages(const std::vector<plat::ImagePtr>& images, plat::RefreshState state) {
    // The 12 loading frames thus loop in 1.2 s.
    setImages(images, kFrameDuration * static_cast<double>(images.size()), state);
}

void VLMRefreshHeader::prepare() {
    plat::RefreshStateHeader::prepare();
    // The height is set before the images, because setImages() may raise it for tall frames and a
    // later reset would undo that.
    setHeight(*this, kHeaderHeight);
    if (auto label = lastUpdatedTimeLabel()) label->setHidden(true);
    if (auto label = stateLabel()) label->setHidden(true);
    const bool gray = style == Style::Gray;
    const std::string animation = gray ? "img_refresh_anim_gray_" : "img_refresh_anim_";
    const std::string loading = gray ? "img_refresh_loading_gray_" : "img_refresh_loading_";
    setImages(framesNamed(animation, kIdleFrameCount), plat::RefreshState::Idle);
    const auto loadingFrames = framesNamed(loading, kLoadingFrameCount);
    setImages(loadingFrames, plat::RefreshState::Refreshing);
    // Pulling shares the loading frames, so the loop already runs once the pull passes the
    // threshold, before refreshing starts.
    setImages(loadingFrames, plat::RefreshState::Pulling);
}

void VLMRefreshHeader::setPullingPercent(double percent) {
    plat::RefreshStateHeader::setPullingPercent(percent);
    auto found = stateImages.find(plat::RefreshState::Idle);
    if (found == stateImages.end() || found->second.empty() || state() != plat::RefreshState::Idle) return;
    const auto& images = found->second;
    auto view = gifView();
    // A loop still running from an earlier state would hide the still frame set below.
    view->stopAnimating();
    // A pull past the threshold shows the last frame; a push (negative) the first.
    const double position = std::floor(static_cast<double>(images.size()) * std::max(0.0, percent));
    // With 15 images, 0.5 gives floor(7.5) = 7, the eighth frame, and 1.0 gives 15, which is cut
    // to 14. The 1e9 cap comes before the cast because converting a double too large for size_t is
    // undefined.
    const auto index = std::min(static_cast<std::size_t>(std::min(position, 1e9)), images.size() - 1);
    view->setImage(images[index]);
}

void VLMRefreshHeader::setState(plat::RefreshState newState) {
    // Setting the same state again would restart the loop from its first frame.
    if (newState == state()) return;
    plat::RefreshStateHeader::setState(newState);
    // Other states leave the picture as it is; once the header is idle, the next
    // setPullingPercent() stops the loop.
    if (newState != plat::RefreshState::Pulling && newState != plat::RefreshState::Refreshing) return;
    auto found = stateImages.find(newState);
    if (found == stateImages.end() || found->second.empty()) return;
    const auto& images = found->second;
    auto view = gifView();
    view->stopAnimating();
    if (images.size() == 1) {
        view->setImage(images.front());
    } else {
        view->animationImages = images;
        view->animationDuration = stateDurations[newState];
        view->startAnimating();
    }
}

void VLMRefreshHeader::placeSubviews() {
    plat::RefreshStateHeader::placeSubviews();
    placeSelfView();
    auto view = gifView();
    const plat::Rect b = bounds();
    view->setFrame({b.x(), kImageTopInset, b.width(), frame().height() - kImageTopInset});
    // The frames are not scaled; they hang from the top of the image area.
    view->contentMode = plat::ContentMode::Top;
}

void VLMRefreshHeader::placeSelfView() {
    auto scroll = scrollView();
    // There is nothing to pin to until the header sits in a scroll view.
    if (!scroll) return;
    const plat::Rect f = frame();
    // The frame is in content coordinates, so adding the offset cancels the scrolling. With a top
    // inset of 64 and an offset of -114, y is -50, which is 64 points below the scroll view's top
    // edge.
    setFrame({f.x(), scrollViewOriginalInset().top + scroll->contentOffset().y, f.width(), f.height()});
}
