#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/MapView.h"

namespace plat {
class Label;
}

// The orange bubble of a grid cell's marker with the number of its hotspots; grows with the count.
class TBClusterAnnotationView : public plat::AnnotationView {
public:
    TBClusterAnnotationView(std::shared_ptr<plat::MapAnnotation> annotation, std::string reuseIdentifier);
    // The label needs the view in its shared_ptr: make views through here.
    static std::shared_ptr<TBClusterAnnotationView> make(std::shared_ptr<plat::MapAnnotation> annotation,
                                                         std::string reuseIdentifier);

    void setupLabel();
    // Also makes the bubble's and the count's looks for the next frame, so that the frame only copies
    // them.
    void setCount(std::uint64_t count);
    void draw(plat::GraphicsContext& context, const plat::Rect& rect) override;

    std::uint64_t count() const { return count_; }
    const std::shared_ptr<plat::Label>& countLabel() const { return countLabel_; }

    // Side of the bubble for a count: 25 for one hotspot up to 38 below a hundred, 44 from a hundred.
    static int diameterForCount(std::uint64_t count);

private:
    void prepareLooks();

    std::uint64_t count_ = 0;
    std::shared_ptr<plat::Label> countLabel_;
};
