#pragma once

#include <map>

#include "platform/graphics/Image.h"
#include "platform/ui/Control.h"

namespace plat {

// A value between a minimum and a maximum chosen by dragging the thumb. A touch must start on the
// thumb; dragging sends value-changed (continuously unless `continuous` is off, then on release).
class Slider : public Control {
public:
    Slider();
    explicit Slider(const Rect& frame);

    double value() const { return value_; }
    void setValue(double value, bool animated = false);
    double minimumValue = 0, maximumValue = 1;
    bool continuous = true;
    std::optional<Color> minimumTrackTintColor, maximumTrackTintColor, thumbTintColor;

    void setThumbImage(ImagePtr image, unsigned state);
    ImagePtr thumbImageForState(unsigned state) const;
    void setMinimumTrackImage(ImagePtr image, unsigned state);
    void setMaximumTrackImage(ImagePtr image, unsigned state);
    ImagePtr minimumTrackImageForState(unsigned state) const;
    ImagePtr maximumTrackImageForState(unsigned state) const;

    Rect trackRectForBounds(const Rect& bounds) const;
    Rect thumbRect() const;

    bool beginTracking(const Touch& touch) override;
    bool continueTracking(const Touch& touch) override;
    void endTracking(const Touch& touch) override;
    Size sizeThatFits(Size size) const override;
    void draw(GraphicsContext& context, const Rect& rect) override;
    bool allowsAncestorGesture(const GestureRecognizer&) const override { return !isEnabled(); }

private:
    Size thumbSize() const;
    double valueAt(double x) const;
    double value_ = 0;
    double grabOffset_ = 0;
    std::map<unsigned, ImagePtr> thumbs_, minTracks_, maxTracks_;
};

}  // namespace plat
