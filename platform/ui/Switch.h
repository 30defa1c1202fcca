/*
 * Declares a control of fixed size whose whole state is one flag and two optional colours. An
 * unset colour makes draw use its built-in one.
 */
#pragma once

#include "platform/ui/Control.h"

namespace plat {

// An on/off switch, 51 x 31 points. A tap flips it and sends value-changed.
class Switch : public Control {
public:
    Switch();
    explicit Switch(const Rect& frame);
    static constexpr double kWidth = 51, kHeight = 31;

    bool isOn() const { return on_; }
    void setOn(bool on, bool animated = false);
    std::optional<Color> onTintColor;
    std::optional<Color> thumbTintColor;

    void endTracking(const Touch& touch) override;
    Size sizeThatFits(Size) const override { return {kWidth, kHeight}; }
    void draw(GraphicsContext& context, const Rect& rect) override;
    // Refuses an ancestor's gesture while the switch is enabled and lets it through while
    // disabled.
    bool allowsAncestorGesture(const GestureRecognizer&) const override { return !isEnabled(); }

private:
    bool on_ = false;
};

}  // namespace plat
