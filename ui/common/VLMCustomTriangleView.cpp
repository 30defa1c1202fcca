/*
 * Draws the base view first, then fills the path (0, 0), (width, 0), (width, height) over it,
 * between save and restore so the fill colour does not reach later drawing.
 */
#include "ui/common/VLMCustomTriangleView.h"

#include "platform/graphics/BezierPath.h"
#include "platform/graphics/GraphicsContext.h"

void VLMCustomTriangleView::draw(plat::GraphicsContext& context, const plat::Rect& rect) {
    plat::View::draw(context, rect);
    if (!color) return;
    context.save();
    plat::BezierPath path;
    path.moveTo({0, 0});
    path.addLineTo({rect.width(), 0});
    path.addLineTo({rect.width(), rect.height()});
    path.closePath();
    context.setFillColor(*color);
    context.fillPath(path);
    context.restore();
}
