#pragma once

#include <memory>
#include <vector>

#include "platform/graphics/Geometry.h"

namespace plat {

class View;
class Window;
class GestureRecognizer;

enum class TouchPhase { Began, Moved, Stationary, Ended, Cancelled };

// One finger on the screen, from touch-down to lift-off. Locations are kept in window coordinates.
struct Touch {
    int identifier = 0;
    TouchPhase phase = TouchPhase::Began;
    Point windowLocation;
    Point previousWindowLocation;
    int tapCount = 1;
    double timestamp = 0;      // media time
    std::weak_ptr<View> view;  // the view hit at touch-down
    std::weak_ptr<Window> window;
    std::vector<std::weak_ptr<GestureRecognizer>> gestureRecognizers;

    // In `view`'s coordinates; window coordinates when view is null.
    Point locationInView(const View* view) const;
    Point previousLocationInView(const View* view) const;
};

using TouchList = std::vector<Touch*>;

}  // namespace plat
