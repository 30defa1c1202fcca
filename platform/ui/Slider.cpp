/*
 * Maps a value in a range to a thumb position and back, and draws the track in two parts that meet
 * at the thumb's middle. thumbRect turns the value into a position and valueAt does the reverse,
 * both over the bounds width less the thumb width, so they have to change together. A drag begins
 * by storing where the thumb was gripped; later touches subtract that offset, pass through valueAt
 * and setValue, and send an event depending on the continuous flag.
 */
#include "platform/ui/Slider.h"

#include <algorithm>

#include "platform/graphics/GraphicsContext.h"

namespace plat {

namespace {
// Falls back to the image for the normal state, so setting that one alone serves the other states
// too. Null means no image at all, and the caller then draws with colours or uses default sizes.
ImagePtr find(const std::map<unsigned, ImagePtr>& m, unsigned state) {
    if (auto it = m.find(state); it != m.end()) return it->second;
    if (auto it = m.find(ControlStateNormal); it != m.end()) return it->second;
    return nullptr;
}
// A null image removes the entry instead of storing null, which lets find fall back to the normal
// state again.
void put(std::map<unsigned, ImagePtr>& m, ImagePtr image, unsigned state) {
    if (image)
        m[state] = std::move(image);
    else
        m.erase(state);
}
}  // namespace

Slider::Slider() : Slider(Rect{}) {}
Slider::Slider(const Rect& frame) : Control(frame) {}

void Slider::setValue(double v, bool) {
    // The limits are put in order first because std::clamp needs the lower bound not to exceed the
    // upper; the slider may have its minimum above its maximum.
    double lo = std::min(minimumValue, maximumValue), hi = std::max(minimumValue, maximumValue);
    value_ = std::clamp(v, lo, hi);
    setNeedsDisplay();
}

void Slider::setThumbImage(ImagePtr image, unsigned state) {
    put(thumbs_, std::move(image), state);
    setNeedsDisplay();
}
ImagePtr Slider::thumbImageForState(unsigned state) const {
    return find(thumbs_, state);
}
void Slider::setMinimumTrackImage(ImagePtr image, unsigned state) {
    put(minTracks_, std::move(image), state);
    setNeedsDisplay();
}
void Slider::setMaximumTrackImage(ImagePtr image, unsigned state) {
    put(maxTracks_, std::move(image), state);
    setNeedsDisplay();
}
ImagePtr Slider::minimumTrackImageForState(unsigned state) const {
    return find(minTracks_, state);
}
ImagePtr Slider::maximumTrackImageForState(unsigned state) const {
    return find(maxTracks_, state);
}

Size Slider::thumbSize() const {
    if (auto image = thumbImageForState(state())) return image->size();
    return {28, 28};
}

Rect Slider::trackRectForBounds(const Rect& b) const {
    return {b.x(), b.midY() - 1, b.width(), 2};
}

Rect Slider::thumbRect() const {
    Rect b = bounds();
    Size t = thumbSize();
    double range = maximumValue - minimumValue;
    // An empty range would divide by zero, so the thumb then rests at the left end. For bounds 128
    // wide and a thumb of 28 the travel is 100, and a value of 0.25 in the range 0 to 1 puts the
    // thumb's left edge at 25.
    double f = range != 0 ? (value_ - minimumValue) / range : 0;
    double x = b.x() + f * std::max(0.0, b.width() - t.width);
    return {x, b.midY() - t.height / 2, t.width, t.height};
}

double Slider::valueAt(double x) const {
    Rect b = bounds();
    // The tiny floor avoids dividing by zero when the thumb fills the bounds. Here x is the
    // thumb's left edge, not the finger: 25 over a travel of 100 gives 0.25.
    double travel = std::max(1e-9, b.width() - thumbSize().width);
    double f = std::clamp((x - b.x()) / travel, 0.0, 1.0);
    return minimumValue + f * (maximumValue - minimumValue);
}

bool Slider::beginTracking(const Touch& touch) {
    Point p = touch.locationInView(this);
    // The negative inset widens the touch target by 10 points on each side, so a 28-point thumb
    // can be caught within 48 points.
    Rect thumb = thumbRect().insetBy(-10, -10);
    if (!thumb.contains(p)) return false;
    // Measured from the real thumb rather than the widened one, and so possibly negative.
    // Subtracting it later keeps the thumb from jumping under the finger when the drag starts.
    grabOffset_ = p.x - thumbRect().x();
    return true;
}

bool Slider::continueTracking(const Touch& touch) {
    Point p = touch.locationInView(this);
    double old = value_;
    setValue(valueAt(p.x - grabOffset_));
    // The comparison uses the clamped value, so dragging on past an end of the track sends nothing
    // more.
    if (continuous && old != value_) sendActionsForControlEvents(ControlEventValueChanged);
    return true;
}

void Slider::endTracking(const Touch& touch) {
    Point p = touch.locationInView(this);
    double old = value_;
    setValue(valueAt(p.x - grabOffset_));
    // With continuous off, the release always sends the one event of the drag, even if the value
    // ended where it began. With it on, an event follows only if this last touch moved the value.
    if (!continuous || old != value_) sendActionsForControlEvents(ControlEventValueChanged);
}

Size Slider::sizeThatFits(Size size) const {
    return {size.width > 0 ? size.width : 100, std::max(31.0, thumbSize().height)};
}

void Slider::draw(GraphicsContext& ctx, const Rect&) {
    Rect track = trackRectForBounds(bounds());
    Rect thumb = thumbRect();
    Rect minPart{track.x(), track.y(), thumb.midX() - track.x(), track.height()};
    Rect maxPart{thumb.midX(), track.y(), track.maxX() - thumb.midX(), track.height()};
    if (auto image = minimumTrackImageForState(state()))
        ctx.drawImage(*image, minPart);
    else {
        ctx.setFillColor(minimumTrackTintColor.value_or(Color::rgb(0, 122, 255)));
        ctx.fillRect(minPart);
    }
    if (auto image = maximumTrackImageForState(state()))
        ctx.drawImage(*image, maxPart);
    else {
        ctx.setFillColor(maximumTrackTintColor.value_or(Color::white(0.72)));
        ctx.fillRect(maxPart);
    }
    if (auto image = thumbImageForState(state())) {
        ctx.drawImage(*image, thumb);
    } else {
        ctx.setFillColor(thumbTintColor.value_or(Color::whiteColor()));
        ctx.fillEllipse(thumb);
        ctx.setStrokeColor(Color::white(0.75));
        ctx.setLineWidth(0.5);
        ctx.strokeEllipse(thumb);
    }
}

}  // namespace plat
