/*
 * Chooses which image to show and where it lands in the view. draw asks displayedImage for the
 * current picture, then rectForContentMode for its rectangle. An animation keeps no frame counter:
 * startAnimating stores a start time, and the frame follows from the clock at each call. With a
 * finite repeat count, a timer on the main run loop ends the animation by clearing the same flag
 * that stopAnimating clears.
 */
#include "platform/ui/ImageView.h"

#include <algorithm>
#include <cmath>

#include "platform/core/WeakSelf.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/Animation.h"

namespace plat {

ImageView::ImageView() : ImageView(Rect{}) {}

ImageView::ImageView(const Rect& frame) : View(frame) {
    userInteractionEnabled = false;
}

ImageView::ImageView(ImagePtr image) : ImageView(Rect{}) {
    // The size has to be read before the pointer is moved away on the next line. A null image
    // leaves the frame empty.
    if (image) setFrame({0, 0, image->size().width, image->size().height});
    image_ = std::move(image);
}

// The intrinsic size comes from the image, so layout is told as well as drawing. The frame itself
// is not changed.
void ImageView::setImage(ImagePtr image) {
    image_ = std::move(image);
    setNeedsDisplay();
    invalidateIntrinsicContentSize();
}

// Seconds for one pass through the frames: 15 frames with no duration set take 0.5 s. Without
// frames it is 0, which displayedImage guards against before dividing.
double ImageView::cycleDuration() const {
    if (animationDuration > 0) return animationDuration;
    return animationImages.size() / 30.0;
}

void ImageView::startAnimating() {
    if (animationImages.empty()) {
        // Nothing to play: still reports animating, as the platform does.
        animating_ = true;
        return;
    }
    animating_ = true;
    animationStart_ = currentMediaTime();
    // A timer left from an earlier start would otherwise end this new run too soon.
    animationEnd_.cancel();
    // The end time is fixed here: 12 frames at the default rate, repeated 3 times, stop after 0.4
    // * 3 = 1.2 s. The weak pointer keeps the timer from holding the view alive.
    if (animationRepeatCount > 0) {
        auto weak = weakSelf(this);
        animationEnd_ =
            RunLoop::main().dispatchAfter(Seconds(cycleDuration() * animationRepeatCount), [weak] {
                if (auto self = weak.lock()) self->animating_ = false;
            });
    }
}

void ImageView::stopAnimating() {
    animating_ = false;
    animationEnd_.cancel();
}

// The phase is the fraction of the current pass, from 0 to below 1. With 4 frames, a 2 s cycle and
// 2.6 s elapsed it is 0.6 / 2 = 0.3, so frame 1 is shown.
ImagePtr ImageView::displayedImage() const {
    if (animating_ && !animationImages.empty()) {
        double cycle = cycleDuration();
        double elapsed = currentMediaTime() - animationStart_;
        double phase = cycle > 0 ? std::fmod(elapsed, cycle) / cycle : 0;
        auto index =
            std::min(animationImages.size() - 1, static_cast<std::size_t>(phase * animationImages.size()));
        return animationImages[index];
    }
    if (highlighted && highlightedImage_) return highlightedImage_;
    return image_;
}

Size ImageView::sizeThatFits(Size) const {
    return image_ ? image_->size() : Size{0, 0};
}
// Without an image this reports -1 each way, whereas sizeThatFits reports 0. Animation frames
// count in neither.
Size ImageView::intrinsicContentSize() const {
    return image_ ? image_->size() : Size{-1, -1};
}

Rect ImageView::rectForContentMode(ContentMode mode, Size s, const Rect& b) {
    switch (mode) {
        case ContentMode::ScaleToFill:
        case ContentMode::Redraw:
            return b;
        // Fit takes the smaller factor, fill the larger. A 200 x 100 image in 100 x 100 bounds at
        // the origin gives {0, 25, 100, 50} for fit and {-50, 0, 200, 100} for fill, which reaches
        // past the bounds.
        case ContentMode::ScaleAspectFit:
        case ContentMode::ScaleAspectFill: {
            // Avoids dividing by zero for an image without extent.
            if (s.width <= 0 || s.height <= 0) return b;
            double sx = b.width() / s.width, sy = b.height() / s.height;
            double k = mode == ContentMode::ScaleAspectFit ? std::min(sx, sy) : std::max(sx, sy);
            double w = s.width * k, h = s.height * k;
            return {b.midX() - w / 2, b.midY() - h / 2, w, h};
        }
        // The remaining modes keep the image's size and only align it, so a large image may extend
        // beyond the bounds.
        case ContentMode::Center:
            return {b.midX() - s.width / 2, b.midY() - s.height / 2, s.width, s.height};
        case ContentMode::Top:
            return {b.midX() - s.width / 2, b.minY(), s.width, s.height};
        case ContentMode::Bottom:
            return {b.midX() - s.width / 2, b.maxY() - s.height, s.width, s.height};
        case ContentMode::Left:
            return {b.minX(), b.midY() - s.height / 2, s.width, s.height};
        case ContentMode::Right:
            return {b.maxX() - s.width, b.midY() - s.height / 2, s.width, s.height};
        case ContentMode::TopLeft:
            return {b.minX(), b.minY(), s.width, s.height};
        case ContentMode::TopRight:
            return {b.maxX() - s.width, b.minY(), s.width, s.height};
        case ContentMode::BottomLeft:
            return {b.minX(), b.maxY() - s.height, s.width, s.height};
        case ContentMode::BottomRight:
            return {b.maxX() - s.width, b.maxY() - s.height, s.width, s.height};
    }
    return b;
}

void ImageView::draw(GraphicsContext& ctx, const Rect&) {
    auto image = displayedImage();
    if (!image) return;
    Rect b = bounds();
    // A stretchable image fills the view whatever the mode.
    Rect r = image->isResizable() ? b : rectForContentMode(contentMode, image->size(), b);
    ctx.drawImage(*image, r);
}

}  // namespace plat
