#pragma once

#include <memory>

#include "platform/graphics/Image.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScrollView.h"

// A full-screen image viewer that grows out of a thumbnail's place on screen, zooms from 1x to 3x
// and shrinks back into the thumbnail when tapped.
class VLMZoomImageView : public plat::ScrollView, public plat::ScrollViewDelegate {
public:
    static constexpr double kAnimationDuration = 0.5;

    // initWithFrame:image:rect: — `rect` is where the thumbnail sits on screen.
    static std::shared_ptr<VLMZoomImageView> make(const plat::Rect& frame, plat::ImagePtr image,
                                                  const plat::Rect& rect);
    explicit VLMZoomImageView(const plat::Rect& frame) : plat::ScrollView(frame) {}

    void layoutSubviews() override { plat::ScrollView::layoutSubviews(); }
    // The caller adds the viewer to a view (the window) first.
    void present();
    void dismiss();
    void handleTapGesture(plat::GestureRecognizer& recognizer);
    void scrollViewDidZoom(plat::ScrollView& scrollView) override;
    std::shared_ptr<plat::View> viewForZoomingInScrollView(plat::ScrollView& scrollView) override;
    void scrollViewDidEndZooming(plat::ScrollView&, plat::View*, double) override {}

    std::shared_ptr<plat::ImageView> imageView;
    plat::ImagePtr awardImage;
    plat::Rect originalRect;
    plat::Rect unscaledFrame;

private:
    void setUp(plat::ImagePtr image, const plat::Rect& rect);
};
