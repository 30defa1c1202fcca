#pragma once

#include <optional>

#include "platform/ui/Label.h"

// A label with a one-point ring around its text (a circle for a square label) when roundedColor is set.
class VLMCircleLabel : public plat::Label {
public:
    using plat::Label::Label;
    void draw(plat::GraphicsContext& context, const plat::Rect& rect) override;

    std::optional<plat::Color> roundedColor;
};
