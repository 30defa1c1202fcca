/*
 * Rebuilds the layer's shadow outline on layout from the frames of the bar and the image.
 */
#include "ui/common/VLMShadowView.h"

#include <numbers>

#include "platform/ui/Layer.h"

void VLMShadowView::layoutSubviews() {
    plat::View::layoutSubviews();
    // Both views are set from outside; until they are, no shadow path is made.
    if (!imageView || !botView) return;
    const plat::Rect bar = botView->frame();
    const plat::Rect image = imageView->frame();
    const double y = bar.minY();
    plat::BezierPath path;
    // The outline is a 3-point strip along the bar's top edge, broken by a half circle around the
    // image.
    path.moveTo({0, y + 3});
    path.addLineTo({0, y});
    path.addLineTo({image.minX(), y});
    path.addArc(image.center(), image.width() / 2, std::numbers::pi, 0, true);
    path.addLineTo({bar.maxX(), y});
    path.addLineTo({bar.maxX(), y + 3});
    path.closePath();
    layer()->shadowPath = path;
    layer()->shadowColor = plat::Color::grayColor();
    layer()->shadowOpacity = 1.0;
    layer()->shadowRadius = 3.0;
    layer()->shadowOffset = {0, 0};
}
