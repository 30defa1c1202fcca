/*
 * Draws an on/off switch from its single flag and flips that flag when a touch ends inside. The
 * release goes through setOn, which stores the state and asks for a redraw, and the value-changed
 * event follows so that listeners read the new state.
 */
#include "platform/ui/Switch.h"

#include "platform/graphics/GraphicsContext.h"

namespace plat {

Switch::Switch() : Switch(Rect{}) {}

// Only the origin of the given frame is used; the size is fixed.
Switch::Switch(const Rect& frame) : Control(Rect{frame.x(), frame.y(), kWidth, kHeight}) {}

// Sends no event, so code can set the state without triggering its own listeners. The second
// argument is ignored.
void Switch::setOn(bool on, bool) {
    on_ = on;
    setNeedsDisplay();
}

void Switch::endTracking(const Touch& touch) {
    if (!isInsideForTracking(touch.locationInView(this))) return;
    setOn(!on_, true);
    sendActionsForControlEvents(ControlEventValueChanged);
}

void Switch::draw(GraphicsContext& ctx, const Rect&) {
    Rect b = bounds();
    double r = b.height() / 2;
    Color track = on_ ? onTintColor.value_or(Color::rgb(76, 217, 100)) : Color::white(0.9);
    ctx.setFillColor(track);
    ctx.fillPath(BezierPath::roundedRect(b, r));
    // The thumb keeps a 2-point margin. At 51 by 31 it is 27 across and starts at 2 when off and
    // at 51 - 31 + 2 = 22 when on, ending at 49.
    Rect thumb{on_ ? b.maxX() - b.height() + 2 : b.x() + 2, b.y() + 2, b.height() - 4, b.height() - 4};
    ctx.setFillColor(thumbTintColor.value_or(Color::whiteColor()));
    ctx.fillEllipse(thumb);
    ctx.setStrokeColor(Color::white(0.8));
    ctx.setLineWidth(0.5);
    ctx.strokeEllipse(thumb);
}

}  // namespace plat
