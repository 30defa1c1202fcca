/*
 * Draws the label as usual, then strokes an ellipse inset by half the line width to keep the
 * stroke inside rect.
 */
#include "ui/common/VLMCircleLabel.h"

#include "platform/graphics/GraphicsContext.h"

void VLMCircleLabel::draw(plat::GraphicsContext& context, const plat::Rect& rect) {
    plat::Label::draw(context, rect);
    if (!roundedColor) return;
    context.save();
    context.setLineWidth(1.0);
    context.setStrokeColor(*roundedColor);
    context.strokeEllipse(rect.insetBy(0.5, 0.5));
    context.restore();
}
