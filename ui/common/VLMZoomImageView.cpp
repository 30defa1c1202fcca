/*
 * Shows one picture in a zoomable scroll view that opens from, and closes back to, a given
 * rectangle. make works out the full-width frame in setUp, but the image view joins the scroll
 * view in present, which must therefore come before any zooming or dismissal. A tap leads to
 * dismiss, which undoes the zoom, animates back to originalRect and then takes the viewer off its
 * parent.
 */
#include "ui/common/VLMZoomImageView.h"

#include <algorithm>

#include "platform/core/WeakSelf.h"
#include "ui/common/Palette.h"

namespace {

void springAnimation(const std::function<void()>& animations, plat::View::Completion completion = {}) {
    plat::View::animateWithSpring(plat::Seconds(VLMZoomImageView::kAnimationDuration), plat::Seconds(0), 1.0,
                                  0, plat::AnimationOptionNone, animations, std::move(completion));
}

}  // namespace

std::shared_ptr<VLMZoomImageView> VLMZoomImageView::make(const plat::Rect& frame, plat::ImagePtr image,
                                                         const plat::Rect& rect) {
    // setUp needs a shared pointer to the viewer for its delegate and tap handler, so it runs once
    // make_shared has finished, not in the constructor.
    auto viewer = std::make_shared<VLMZoomImageView>(frame);
    viewer->setUp(std::move(image), rect);
    return viewer;
}

void VLMZoomImageView::setUp(plat::ImagePtr image, const plat::Rect& rect) {
    setBackgroundColor(paletteBlackColor());
    showsHorizontalScrollIndicator = false;
    showsVerticalScrollIndicator = false;
    minimumZoomScale = 1.0;
    maximumZoomScale = 3.0;
    bounces = true;
    auto self = plat::sharedSelf(this);
    setDelegate(std::weak_ptr<plat::ScrollViewDelegate>(self));
    awardImage = image;
    originalRect = rect;
    const plat::Rect f = frame();
    // The image at full width with the thumbnail's aspect ratio; a thumbnail without width gives no
    // ratio, so the image then takes the whole height.
    const double height = rect.width() > 0 ? f.width() * rect.height() / rect.width() : f.height();
    // Centred vertically: a 100 by 50 thumbnail in a 320 by 480 viewer gives a height of 160 and a
    // top of 160.
    unscaledFrame = {0, (f.height() - height) / 2, f.width(), height};
    imageView = std::make_shared<plat::ImageView>(unscaledFrame);
    imageView->setImage(image);
    imageView->contentMode = plat::ContentMode::ScaleAspectFill;
    imageView->setClipsToBounds(true);
    std::weak_ptr<VLMZoomImageView> weak = self;
    addGestureRecognizer(
        plat::TapGestureRecognizer::make(plat::bindWeak(weak, &VLMZoomImageView::handleTapGesture), weak));
}

void VLMZoomImageView::present() {
    imageView->setFrame(originalRect);
    addSubview(imageView);
    setBackgroundColor(paletteBlackColor().withAlpha(0));
    auto image = imageView;
    const plat::Rect target = unscaledFrame;
    springAnimation([this, image, target] {
        setBackgroundColor(paletteBlackColor());
        image->setFrame(target);
    });
}

void VLMZoomImageView::dismiss() {
    // Back to 1x first, so that originalRect is applied to an unscaled image view.
    setZoomScale(1.0);
    auto self = plat::sharedSelf(this);
    auto image = imageView;
    const plat::Rect target = originalRect;
    // Both closures hold self, which keeps the viewer alive until the completion has removed it,
    // even if the caller lets go earlier.
    springAnimation(
        [self, image, target] {
            image->setFrame(target);
            self->setBackgroundColor(paletteBlackColor().withAlpha(0));
        },
        [self](bool) { self->removeFromSuperview(); });
}

void VLMZoomImageView::handleTapGesture(plat::GestureRecognizer&) {
    dismiss();
}

void VLMZoomImageView::scrollViewDidZoom(plat::ScrollView& scrollView) {
    if (scrollView.subviews().empty()) return;
    const plat::Size content = scrollView.contentSize();
    const plat::Rect b = scrollView.bounds();
    // Content smaller than the bounds is centred and larger content starts at the origin: 320 by
    // 160 content in 320 by 480 bounds gives offsets 0 and 160, so the centre is (160, 240).
    const double offsetX = std::max((b.width() - content.width) / 2, 0.0);
    const double offsetY = std::max((b.height() - content.height) / 2, 0.0);
    scrollView.subviews().front()->setCenter({content.width / 2 + offsetX, content.height / 2 + offsetY});
}

std::shared_ptr<plat::View> VLMZoomImageView::viewForZoomingInScrollView(plat::ScrollView&) {
    return imageView;
}
