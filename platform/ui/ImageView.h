#pragma once

#include <vector>

#include "platform/core/RunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/ui/View.h"

namespace plat {

// Shows an image by its content mode, or plays a sequence of images.
class ImageView : public View {
public:
    ImageView();
    explicit ImageView(const Rect& frame);
    explicit ImageView(ImagePtr image);

    ImagePtr image() const { return image_; }
    void setImage(ImagePtr image);
    ImagePtr highlightedImage() const { return highlightedImage_; }
    void setHighlightedImage(ImagePtr image) {
        highlightedImage_ = std::move(image);
        setNeedsDisplay();
    }
    bool highlighted = false;

    // Frames shown one after the other, all of them once per `animationDuration` (0: 1/30 s each),
    // `animationRepeatCount` times (0: for ever).
    std::vector<ImagePtr> animationImages;
    double animationDuration = 0;
    int animationRepeatCount = 0;
    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return animating_; }
    // What is on show now: the current frame while animating, else the (highlighted) image.
    ImagePtr displayedImage() const;

    Size sizeThatFits(Size size) const override;
    Size intrinsicContentSize() const override;
    void draw(GraphicsContext& context, const Rect& rect) override;

    // Where an image of `imageSize` lands in `bounds` for a content mode.
    static Rect rectForContentMode(ContentMode mode, Size imageSize, const Rect& bounds);

private:
    double cycleDuration() const;
    ImagePtr image_, highlightedImage_;
    bool animating_ = false;
    double animationStart_ = 0;
    TimerHandle animationEnd_;
};

}  // namespace plat
