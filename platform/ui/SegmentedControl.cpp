/*
 * Lays a row of equal-width segments across the control and turns a finished touch into a
 * selection. Edits to the segment list also correct the selected index, so it keeps pointing at
 * the same segment or falls back to kNoSegment. Hit testing and drawing each divide the width by
 * the segment count, with drawing working inside a half-point inset. A release goes through
 * segmentAt, updates the selection, asks for a redraw and then sends the value-changed event.
 */
#include "platform/ui/SegmentedControl.h"

#include <algorithm>

#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Text.h"

namespace plat {

SegmentedControl::SegmentedControl() : Control(Rect{0, 0, 0, 29}) {}

// Delegates first to get the fixed height of 29, then fills the segments before measuring, because
// sizeThatFits works from the segment list. The frame sits at the origin.
SegmentedControl::SegmentedControl(const std::vector<std::string>& titles) : SegmentedControl() {
    for (const auto& t : titles) segments_.push_back({t, nullptr, true});
    Size s = sizeThatFits({0, 0});
    setFrame({0, 0, s.width, s.height});
}

void SegmentedControl::insertSegment(const std::string& title, int index) {
    index = std::clamp(index, 0, numberOfSegments());
    segments_.insert(segments_.begin() + index, {title, nullptr, true});
    // Inserting at or before the selected segment pushes it one place right: with segment 2
    // selected, an insert at 1 makes the selection 3. With nothing selected the value is -1, which
    // is below any clamped index, so it stays put.
    if (selected_ >= index) ++selected_;
    setNeedsDisplay();
}

void SegmentedControl::insertSegment(ImagePtr image, int index) {
    index = std::clamp(index, 0, numberOfSegments());
    segments_.insert(segments_.begin() + index, {"", std::move(image), true});
    if (selected_ >= index) ++selected_;
    setNeedsDisplay();
}

void SegmentedControl::removeSegment(int index) {
    if (index < 0 || index >= numberOfSegments()) return;
    segments_.erase(segments_.begin() + index);
    // Removing the selected segment clears the selection instead of passing it to a neighbour.
    // Removing an earlier one shifts the index down so that the same segment stays selected.
    if (selected_ == index)
        selected_ = kNoSegment;
    else if (selected_ > index)
        --selected_;
    setNeedsDisplay();
}

void SegmentedControl::removeAllSegments() {
    segments_.clear();
    selected_ = kNoSegment;
    setNeedsDisplay();
}

void SegmentedControl::setTitle(const std::string& title, int i) {
    if (i >= 0 && i < numberOfSegments()) {
        segments_[i].title = title;
        // The image has to go, because draw and sizeThatFits prefer an image over a title and the
        // new title would not show.
        segments_[i].image = nullptr;
        setNeedsDisplay();
    }
}
std::string SegmentedControl::titleForSegment(int i) const {
    return i >= 0 && i < numberOfSegments() ? segments_[i].title : std::string();
}
void SegmentedControl::setImage(ImagePtr image, int i) {
    if (i >= 0 && i < numberOfSegments()) {
        segments_[i].image = std::move(image);
        setNeedsDisplay();
    }
}
ImagePtr SegmentedControl::imageForSegment(int i) const {
    return i >= 0 && i < numberOfSegments() ? segments_[i].image : nullptr;
}
void SegmentedControl::setEnabledForSegment(bool enabled, int i) {
    if (i >= 0 && i < numberOfSegments()) segments_[i].enabled = enabled;
}
bool SegmentedControl::isEnabledForSegment(int i) const {
    return i >= 0 && i < numberOfSegments() && segments_[i].enabled;
}

void SegmentedControl::setSelectedSegmentIndex(int index) {
    // An index out of range clears the selection. No event is sent here; only a touch reports a
    // change.
    selected_ = (index >= 0 && index < numberOfSegments()) ? index : kNoSegment;
    setNeedsDisplay();
}

TextAttributes SegmentedControl::titleTextAttributes(unsigned state) const {
    if (auto it = attributes_.find(state); it != attributes_.end()) return it->second;
    return {};
}

int SegmentedControl::segmentAt(Point p) const {
    Rect b = bounds();
    if (segments_.empty() || !b.contains(p)) return kNoSegment;
    // With three segments across 300 points each is 100 wide, so x = 150 gives 1.5 and truncates
    // to segment 1. The clamp keeps rounding at the right edge from producing an index past the
    // last segment.
    int i = static_cast<int>((p.x - b.x()) / (b.width() / segments_.size()));
    return std::clamp(i, 0, numberOfSegments() - 1);
}

void SegmentedControl::endTracking(const Touch& touch) {
    int i = segmentAt(touch.locationInView(this));
    if (i == kNoSegment || !segments_[i].enabled) return;
    // A momentary control reports every tap on an enabled segment and keeps no selection.
    // Otherwise tapping the segment that is already selected sends nothing.
    bool changed = momentary || i != selected_;
    selected_ = momentary ? kNoSegment : i;
    setNeedsDisplay();
    if (changed) sendActionsForControlEvents(ControlEventValueChanged);
}

Size SegmentedControl::sizeThatFits(Size) const {
    double widest = 0;
    TextStyle style;
    style.font = Font::systemFont(13);
    for (auto& s : segments_) {
        double w = s.image ? s.image->size().width : measureText(AttributedString(s.title), style).width;
        // Each segment gets the width of the widest one plus 20 points of room, so contents of 30
        // and 50 points make two segments of 70, 140 in total.
        widest = std::max(widest, w + 20);
    }
    return {widest * segments_.size(), 29};
}

void SegmentedControl::draw(GraphicsContext& ctx, const Rect&) {
    // The border is stroked one point wide and centred on its path, so a half-point inset keeps
    // the whole line inside the bounds.
    Rect b = bounds().insetBy(0.5, 0.5);
    if (segments_.empty()) return;
    double w = b.width() / segments_.size();
    for (int i = 0; i < numberOfSegments(); ++i) {
        Rect r{b.x() + i * w, b.y(), w, b.height()};
        bool sel = i == selected_;
        if (sel) {
            ctx.setFillColor(tint);
            ctx.fillRect(r);
        }
        const auto& s = segments_[i];
        if (s.image) {
            Size is = s.image->size();
            ctx.drawImage(*s.image, {r.midX() - is.width / 2, r.midY() - is.height / 2, is.width, is.height});
        } else {
            TextAttributes a = titleTextAttributes(sel ? ControlStateSelected : ControlStateNormal);
            TextStyle style;
            style.font = a.font.value_or(Font::systemFont(13));
            // Without a colour set for the state, the selected title is white against its
            // tint-filled background and the others take the tint.
            style.color = a.foregroundColor.value_or(sel ? Color::whiteColor() : tint);
            style.alignment = TextAlignment::Center;
            double h = measureText(AttributedString(s.title), style).height;
            ctx.drawText(AttributedString(s.title), {r.x(), r.midY() - h / 2, r.width(), h}, style);
        }
    }
    ctx.setStrokeColor(tint);
    ctx.setLineWidth(1);
    BezierPath border = BezierPath::roundedRect(b, 4);
    ctx.strokePath(border);
    for (int i = 1; i < numberOfSegments(); ++i)
        ctx.strokeLine({b.x() + i * w, b.y()}, {b.x() + i * w, b.maxY()});
}

}  // namespace plat
