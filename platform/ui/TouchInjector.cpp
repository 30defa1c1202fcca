/*
 * Feeds touch events straight into a window and runs the main loop between them, so that timers
 * and posted work see time pass as with a real finger. tap, tapWithTouches and drag each finish by
 * running the loop's pending work, and a drag between two points is turned into a drag along a
 * list.
 */
#include "platform/ui/TouchInjector.h"

#include "platform/core/RunLoop.h"
#include "platform/ui/Window.h"

namespace plat {

TouchInjector::TouchInjector(std::shared_ptr<Window> window) : window_(std::move(window)) {}

void TouchInjector::touchDown(Point p, int id) {
    window_->sendTouchBegan(id, p);
}
void TouchInjector::touchMove(Point p, int id) {
    window_->sendTouchMoved(id, p);
}
void TouchInjector::touchUp(Point p, int id) {
    window_->sendTouchEnded(id, p);
}
void TouchInjector::touchCancel(int id) {
    window_->sendTouchCancelled(id);
}

void TouchInjector::tap(Point p, int taps) {
    for (int i = 0; i < taps; ++i) {
        if (i > 0) RunLoop::main().runFor(Seconds(kTapHold));
        touchDown(p);
        RunLoop::main().runFor(Seconds(kTapHold));
        touchUp(p);
    }
    RunLoop::main().runPending();
}

void TouchInjector::tapView(const View& view) {
    Rect b = view.bounds();
    tap(view.convertPointToView(b.center(), nullptr));
}

void TouchInjector::tapWithTouches(const std::vector<Point>& points) {
    // Ids count from 1 in both loops, so each finger lifts under the id it went down with.
    int id = 1;
    for (auto& p : points) touchDown(p, id++);
    RunLoop::main().runFor(Seconds(kTapHold));
    id = 1;
    for (auto& p : points) touchUp(p, id++);
    RunLoop::main().runPending();
}

void TouchInjector::drag(const std::vector<Point>& points, Seconds duration) {
    if (points.empty()) return;
    touchDown(points.front());
    std::size_t moves = points.size() - 1;
    for (std::size_t i = 1; i < points.size(); ++i) {
        // Three points over 0.4 seconds give two moves, each 0.2 after the event before it.
        RunLoop::main().runFor(Seconds(duration.count() / double(moves)));
        touchMove(points[i]);
    }
    touchUp(points.back());
    RunLoop::main().runPending();
}

void TouchInjector::drag(Point from, Point to, Seconds duration, int steps) {
    std::vector<Point> points{from};
    steps = std::max(1, steps);
    // From 0 to 100 in 4 steps adds 25, 50, 75 and 100 after the start.
    for (int i = 1; i <= steps; ++i) points.push_back(from + (to - from) * (double(i) / steps));
    drag(points, duration);
}

}  // namespace plat
