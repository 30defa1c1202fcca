#pragma once

#include <memory>
#include <vector>

#include "platform/core/Time.h"
#include "platform/graphics/Geometry.h"

namespace plat {

class View;
class Window;

// Plays fingers on a window in window coordinates, letting the main loop's clock run between
// events (on the manual clock in tests, so nothing sleeps).
class TouchInjector {
public:
    explicit TouchInjector(std::shared_ptr<Window> window);

    static constexpr double kTapHold = 0.05;  // seconds between touch-down and lift-off

    // A tap (or several, kTapHold apart) at one point.
    void tap(Point point, int taps = 1);
    // The centre of the view.
    void tapView(const View& view);
    // Several fingers down and up together.
    void tapWithTouches(const std::vector<Point>& points);
    // Down at the first point, moves through the others spread evenly over `duration`, up at the last.
    void drag(const std::vector<Point>& points, Seconds duration);
    // A straight drag in `steps` moves.
    void drag(Point from, Point to, Seconds duration, int steps = 10);

    void touchDown(Point point, int identifier = 1);
    void touchMove(Point point, int identifier = 1);
    void touchUp(Point point, int identifier = 1);
    void touchCancel(int identifier = 1);

private:
    std::shared_ptr<Window> window_;
};

}  // namespace plat
