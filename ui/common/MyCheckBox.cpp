/*
 * Draws a check box from two separate parts. The border belongs to the layer and is set once in
 * the constructor, so it shows in either state; the check mark is filled in draw only while the
 * control is selected.
 */
#include "ui/common/MyCheckBox.h"

#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/Layer.h"
#include "ui/common/Palette.h"

MyCheckBox::MyCheckBox() {
    layer()->cornerRadius = 2.0;
    layer()->borderColor = paletteBlueColor();
    layer()->borderWidth = 1.5;
    layer()->shadowColor = paletteClearColor();
    setBackgroundColor(paletteClearColor());
}

void MyCheckBox::draw(plat::GraphicsContext& context, const plat::Rect& rect) {
    // The base draws first so that the mark lies on top.
    plat::Control::draw(context, rect);
    if (!isSelected()) return;
    context.setFillColor(paletteBlueColor());
    context.fillPath(getDefaultShape());
}

plat::BezierPath MyCheckBox::getDefaultShape() const {
    const double h = bounds().height();
    // Coordinates are fractions of the height, used for both axes so the mark keeps its
    // proportions. At height 16 the starting point is about (2.8, 5.9).
    auto p = [h](double x, double y) { return plat::Point{x * h, y * h}; };
    plat::BezierPath path;
    // The outline goes down the short arm, round the bottom, up the long arm, round its tip and
    // back along the inner edge. It ends on its starting point, so closing adds no visible edge.
    path.moveTo(p(0.17625, 0.368125));
    path.addCurveTo(p(0.17625, 0.46375), p(0.13125, 0.418125), p(0.17625, 0.46375));
    path.addLineTo(p(0.4, 0.719375));
    path.addCurveTo(p(0.45375, 0.756875), p(0.4, 0.719375), p(0.4275, 0.756875));
    path.addCurveTo(p(0.505625, 0.719375), p(0.480625, 0.75625), p(0.505625, 0.719375));
    path.addLineTo(p(0.978125, 0.145625));
    path.addCurveTo(p(0.978125, 0.050625), p(0.978125, 0.145625), p(1.026875, 0.09375));
    path.addCurveTo(p(0.885625, 0.050625), p(0.929375, 0.006875), p(0.885625, 0.050625));
    path.addLineTo(p(0.45375, 0.590625));
    path.addLineTo(p(0.26875, 0.368125));
    path.addCurveTo(p(0.17625, 0.368125), p(0.26875, 0.368125), p(0.221875, 0.318125));
    path.closePath();
    path.miterLimit = 0;
    return path;
}
