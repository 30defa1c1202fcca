/*
 * Settles pending layout before drawing, so the image shows the subviews at their current frames.
 */
#include "ui/common/ViewScreenShot.h"

#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/Renderer.h"

plat::ImagePtr convertViewToImage(plat::View& view) {
    view.layoutIfNeeded();
    plat::GraphicsContext context(view.bounds().size, 1.0, false);
    plat::renderView(view, context);
    return context.makeImage();
}
