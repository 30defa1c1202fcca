#pragma once

#include "platform/graphics/BezierPath.h"
#include "platform/ui/Control.h"

// A square box with a rounded blue border that shows a drawn blue check mark while selected. The
// owner sets its frame.
class MyCheckBox : public plat::Control {
public:
    MyCheckBox();
    void draw(plat::GraphicsContext& context, const plat::Rect& rect) override;
    // The check mark scaled by the height of the bounds (drawn for a square box).
    plat::BezierPath getDefaultShape() const;
};
