#pragma once

#include <optional>

#include "platform/ui/View.h"

// Fills the right triangle with its right angle in the top-right corner of the view.
class VLMCustomTriangleView : public plat::View {
public:
    using plat::View::View;
    void draw(plat::GraphicsContext& context, const plat::Rect& rect) override;

    // Drawn with at the next redraw; nothing is filled until it is set.
    std::optional<plat::Color> color;
};
