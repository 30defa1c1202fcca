/*
 * Declares a control that owns its list of segments, the text attributes per state and one
 * selected index. The per-segment calls take zero-based indices and ignore one that is out of
 * range, or answer with an empty value, while the inserts clamp theirs to the nearest end.
 */
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/graphics/AttributedString.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Control.h"

namespace plat {

// Equal-width segments with a title or an image each; a tap selects one and sends value-changed.
class SegmentedControl : public Control {
public:
    // Stands for no selection and for a point outside the segments. Being negative, it can never
    // equal a real index.
    static constexpr int kNoSegment = -1;
    SegmentedControl();
    explicit SegmentedControl(const std::vector<std::string>& titles);

    int numberOfSegments() const { return static_cast<int>(segments_.size()); }
    void insertSegment(const std::string& title, int index);
    void insertSegment(ImagePtr image, int index);
    void removeSegment(int index);
    void removeAllSegments();
    void setTitle(const std::string& title, int segment);
    std::string titleForSegment(int segment) const;
    void setImage(ImagePtr image, int segment);
    ImagePtr imageForSegment(int segment) const;
    void setEnabledForSegment(bool enabled, int segment);
    bool isEnabledForSegment(int segment) const;

    int selectedSegmentIndex() const { return selected_; }
    void setSelectedSegmentIndex(int index);
    // When set, a tap sends the event but leaves no segment selected.
    bool momentary = false;
    Color tint = Color::rgb(0, 122, 255);
    // Text attributes per state (normal, selected).
    void setTitleTextAttributes(const TextAttributes& attributes, unsigned state) {
        attributes_[state] = attributes;
        setNeedsDisplay();
    }
    TextAttributes titleTextAttributes(unsigned state) const;

    // The segment under a point in bounds coordinates, or kNoSegment.
    int segmentAt(Point p) const;
    void endTracking(const Touch& touch) override;
    Size sizeThatFits(Size size) const override;
    void draw(GraphicsContext& context, const Rect& rect) override;

private:
    // A segment shows its image if it has one and its title otherwise.
    struct Segment {
        std::string title;
        ImagePtr image;
        bool enabled = true;
    };
    std::vector<Segment> segments_;
    // A state without an entry yields empty attributes, and draw then supplies its own font and
    // colour.
    std::map<unsigned, TextAttributes> attributes_;
    int selected_ = kNoSegment;
};

}  // namespace plat
