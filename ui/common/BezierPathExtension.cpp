/*
 * Builds open paths through an ordered list of points in four styles, from plain lines to smoothed
 * cubics. The functions share no state: each moves to the first point and then appends one segment
 * per following point, so the path passes through the points in order. They differ in where the
 * controls go: the quadratic form looks at a segment's own two ends, the first cubic form also at
 * the heights just beyond it, and the smooth form at midpoints between points.
 */
#include "ui/common/BezierPathExtension.h"

#include <cmath>
#include <cstddef>

using plat::BezierPath;
using plat::Point;

BezierPath quadCurvedPathWithPoints(const std::vector<Point>& points) {
    BezierPath path;
    if (points.empty()) return path;
    path.moveTo(points[0]);
    if (points.size() == 2) {
        path.addLineTo(points[1]);
        return path;
    }
    for (std::size_t i = 1; i < points.size(); ++i) {
        const Point& a = points[i - 1];
        const Point& b = points[i];
        // The midpoint height plus or minus half the difference lands on the end point's height.
        // From y 0 to y 10, mid and d are both 5 and the control sits at 10; from 10 to 0 it sits
        // at 0. Equal heights keep mid, which makes the curve flat.
        const double mid = (a.y + b.y) / 2;
        const double d = std::fabs(b.y - mid);
        double controlY = mid;
        if (a.y < b.y)
            controlY = mid + d;
        else if (a.y > b.y)
            controlY = mid - d;
        path.addQuadCurveTo(b, {(a.x + b.x) / 2, controlY});
    }
    return path;
}

BezierPath cubicCurvedPathWithPoints(const std::vector<Point>& points) {
    // The bend factor is a single-precision constant.
    constexpr double kBend = static_cast<double>(0.33f);
    BezierPath path;
    if (points.empty()) return path;
    path.moveTo(points[0]);
    const std::size_t n = points.size();
    // Written as i + 1 < n because n is unsigned and n - 1 would wrap at zero.
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const Point& p = points[i];
        const Point& next = points[i + 1];
        const double dx = next.x - p.x;
        const double dy = next.y - p.y;
        // The neighbours' heights are read only where those neighbours exist.
        double a = 0, incoming = 0;
        // The bend is added only where the rise changes. Heights 0, 10, 20 stay a straight line;
        // with heights 0, 10, 10 the second segment has dy 0 and incoming 10, so its first control
        // lies 3.3 beyond the flat line.
        if (i > 0) {
            incoming = p.y - points[i - 1].y;
            if (dy != incoming) a = kBend;
        }
        double b = 0, outgoing = 0;
        if (i + 2 < n) {
            outgoing = points[i + 2].y - next.y;
            if (outgoing != dy) b = kBend;
        }
        const Point c1{p.x + dx / 3, p.y + dy / 3 + a * incoming};
        const Point c2{p.x + 2 * dx / 3, p.y + 2 * dy / 3 - b * outgoing};
        path.addCurveTo(next, c1, c2);
    }
    return path;
}

BezierPath smoothCubicCurvedPathWithPoints(const std::vector<Point>& points) {
    constexpr double kSmoothing = 0.6;
    BezierPath path;
    const std::size_t n = points.size();
    if (n == 0) return path;
    std::vector<Point> mids(n);
    for (std::size_t i = 0; i < n; ++i) mids[i] = (points[i] + points[(i + 1) % n]) * 0.5;
    std::vector<Point> controls(2 * n);
    for (std::size_t i = 0; i < n; ++i) {
        const Point& p = points[i];
        // The index wraps round, so the first and last points get a neighbour too. Their smoothing
        // is 0, which puts both controls on the point itself and cancels the wrapped value.
        const std::size_t j = (i + n - 1) % n;
        const Point centre = (mids[j] + mids[i]) * 0.5;
        // Shifting the two midpoints by this offset centres them on the point. For (0,0), (10,10),
        // (20,0) the middle point's shifted midpoints are (5,10) and (15,10), and smoothing 0.6
        // draws them in to (7,10) and (13,10).
        const Point offset = p - centre;
        const double s = (i == 0 || i == n - 1) ? 0.0 : kSmoothing;
        const Point incoming = mids[j] + offset;
        const Point outgoing = mids[i] + offset;
        controls[2 * i] = p + (incoming - p) * s;
        controls[(2 * i + 1) % (2 * n)] = p + (outgoing - p) * s;
    }
    path.moveTo(points[0]);
    for (std::size_t k = 0; k + 1 < n; ++k)
        path.addCurveTo(points[k + 1], controls[2 * k + 1], controls[2 * k + 2]);
    return path;
}

BezierPath linePathWithPoints(const std::vector<Point>& points) {
    BezierPath path;
    if (points.empty()) return path;
    path.moveTo(points[0]);
    for (std::size_t i = 1; i < points.size(); ++i) path.addLineTo(points[i]);
    return path;
}
