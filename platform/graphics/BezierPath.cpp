/*
 * Builds outlines as a list of elements and answers geometric questions about them. The shape
 * helpers go through the basic steps (move, line, curve, arc, close), which keep the current point
 * and the subpath's start in step with the list. Bounds, length and hit tests don't read the
 * curves directly: flatten() first turns the elements into one list of points per subpath. Filling
 * and stroking hand the path to the current drawing context.
 */
#include "platform/graphics/BezierPath.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/GraphicsContext.h"

namespace plat {

BezierPath BezierPath::rect(const Rect& r) {
    BezierPath p;
    p.addRect(r);
    return p;
}
BezierPath BezierPath::ovalInRect(const Rect& r) {
    BezierPath p;
    p.addEllipseInRect(r);
    return p;
}
BezierPath BezierPath::roundedRect(const Rect& r, double radius) {
    BezierPath p;
    p.addRoundedRect(r, radius);
    return p;
}
BezierPath BezierPath::arc(Point c, double radius, double a0, double a1, bool cw) {
    BezierPath p;
    p.addArc(c, radius, a0, a1, cw);
    return p;
}

void BezierPath::moveTo(Point p) {
    Element e;
    e.type = ElementType::MoveTo;
    e.point = p;
    elements_.push_back(e);
    current_ = p;
    // closePath() returns to this point, so each move has to record it along with the current
    // point.
    subpathStart_ = p;
}

void BezierPath::addLineTo(Point p) {
    if (!current_) {
        moveTo(p);
        return;
    }
    Element e;
    e.type = ElementType::LineTo;
    e.point = p;
    elements_.push_back(e);
    current_ = p;
}

void BezierPath::addQuadCurveTo(Point end, Point control) {
    // A curve needs a start; without a current point it begins at its own first control point.
    if (!current_) moveTo(control);
    Element e;
    e.type = ElementType::QuadCurveTo;
    e.point = end;
    e.control1 = control;
    elements_.push_back(e);
    current_ = end;
}

void BezierPath::addCurveTo(Point end, Point c1, Point c2) {
    if (!current_) moveTo(c1);
    Element e;
    e.type = ElementType::CurveTo;
    e.point = end;
    e.control1 = c1;
    e.control2 = c2;
    elements_.push_back(e);
    current_ = end;
}

// The angles are stored as given, not normalised; flatten() works out the sweep from them and the
// direction. The line to the arc's start is an element of its own, even when it has no length.
void BezierPath::addArc(Point c, double r, double a0, double a1, bool cw) {
    Point start{c.x + r * std::cos(a0), c.y + r * std::sin(a0)};
    if (current_)
        addLineTo(start);
    else
        moveTo(start);
    Element e;
    e.type = ElementType::Arc;
    e.center = c;
    e.radius = r;
    e.startAngle = a0;
    e.endAngle = a1;
    e.clockwise = cw;
    e.point = {c.x + r * std::cos(a1), c.y + r * std::sin(a1)};
    elements_.push_back(e);
    current_ = e.point;
}

// Rounds the corner at p1 by finding the circle that touches both lines, then leaves the
// connecting line and the arc to addArc(). From (0,0) with p1 (10,0), p2 (10,10) and radius 2, the
// tangent points are (8,0) and (10,2), the centre is (8,2), and the arc runs clockwise from -pi/2
// to 0.
void BezierPath::addArcToPoint(Point p1, Point p2, double radius) {
    if (!current_) {
        moveTo(p1);
        return;
    }
    Point p0 = *current_;
    Point v1 = p0 - p1, v2 = p2 - p1;
    double l1 = std::hypot(v1.x, v1.y), l2 = std::hypot(v2.x, v2.y);
    double cross = v1.x * v2.y - v1.y * v2.x;
    // Without a real corner there is no circle to fit: if the lines continue straight on, the
    // bisector below has no length, and if they fold back, the tangent is zero. Either would end
    // in a division by zero.
    if (radius <= 0 || l1 == 0 || l2 == 0 || std::fabs(cross) < 1e-12) {
        addLineTo(p1);
        return;
    }
    Point u1 = v1 * (1 / l1), u2 = v2 * (1 / l2);
    // Rounding can push the dot product of two unit vectors just past 1, where acos gives NaN.
    double angle = std::acos(std::clamp(u1.x * u2.x + u1.y * u2.y, -1.0, 1.0));
    double dist = radius / std::tan(angle / 2);
    Point t1 = p1 + u1 * dist, t2 = p1 + u2 * dist;
    Point bis = u1 + u2;
    double bl = std::hypot(bis.x, bis.y);
    Point c = p1 + bis * ((radius / std::sin(angle / 2)) / bl);
    double a0 = std::atan2(t1.y - c.y, t1.x - c.x), a1 = std::atan2(t2.y - c.y, t2.x - c.x);
    // Turning right (screen) means the arc runs clockwise.
    bool cw = cross < 0;
    addArc(c, radius, a0, a1, cw);
}

// Runs clockwise on the screen for a rect of positive size, as the ellipse and the rounded rect
// do. Nested shapes therefore add up under the non-zero rule, and the inner one becomes a hole
// only under even-odd. The fourth side exists only as the Close element.
void BezierPath::addRect(const Rect& r) {
    moveTo({r.minX(), r.minY()});
    addLineTo({r.maxX(), r.minY()});
    addLineTo({r.maxX(), r.maxY()});
    addLineTo({r.minX(), r.maxY()});
    closePath();
}

void BezierPath::addEllipseInRect(const Rect& r) {
    // Four cubic quarters, as the platform builds ovals.
    const double k = 0.5522847498307936;
    // Each control point lies on the tangent at its end of the quarter, k times the radius away:
    // with rx = 10 that is about 5.52. The quarters start at the rightmost point and go by way of
    // the bottom.
    double cx = r.midX(), cy = r.midY(), rx = r.width() / 2, ry = r.height() / 2;
    moveTo({cx + rx, cy});
    addCurveTo({cx, cy + ry}, {cx + rx, cy + k * ry}, {cx + k * rx, cy + ry});
    addCurveTo({cx - rx, cy}, {cx - k * rx, cy + ry}, {cx - rx, cy + k * ry});
    addCurveTo({cx, cy - ry}, {cx - rx, cy - k * ry}, {cx - k * rx, cy - ry});
    addCurveTo({cx + rx, cy}, {cx + k * rx, cy - ry}, {cx + rx, cy - k * ry});
    closePath();
}

void BezierPath::addRoundedRect(const Rect& rr, double radius) {
    Rect r = rr.standardized();
    // Limits the radius to half the shorter side so that corners cannot overlap: a 100 x 40 rect
    // asked for 30 gets 20. The upper limit must not be negative, hence the standardized rect.
    radius = std::clamp(radius, 0.0, std::min(r.width(), r.height()) / 2);
    if (radius <= 0) {
        addRect(r);
        return;
    }
    const double pi = M_PI;
    // Each side adds its line, then addArc() adds a line of practically no length and the arc.
    // With the move and the close that makes 14 elements, which matters to code that reads
    // elements() back.
    moveTo({r.minX() + radius, r.minY()});
    addLineTo({r.maxX() - radius, r.minY()});
    addArc({r.maxX() - radius, r.minY() + radius}, radius, -pi / 2, 0, true);
    addLineTo({r.maxX(), r.maxY() - radius});
    addArc({r.maxX() - radius, r.maxY() - radius}, radius, 0, pi / 2, true);
    addLineTo({r.minX() + radius, r.maxY()});
    addArc({r.minX() + radius, r.maxY() - radius}, radius, pi / 2, pi, true);
    addLineTo({r.minX(), r.minY() + radius});
    addArc({r.minX() + radius, r.minY() + radius}, radius, pi, 3 * pi / 2, true);
    closePath();
}

void BezierPath::closePath() {
    if (!current_) return;
    Element e;
    e.type = ElementType::Close;
    // Close carries the subpath's start, so a reader of the elements knows where the pen goes
    // next. The current point moves there too, and a line can follow without a new move.
    if (subpathStart_) e.point = *subpathStart_;
    elements_.push_back(e);
    current_ = subpathStart_;
}

// Takes over the elements unchanged, without a joining line. The line width, dash pattern and
// other drawing settings of `other` are not copied, and an empty `other` leaves the current point
// alone.
void BezierPath::appendPath(const BezierPath& other) {
    for (const auto& e : other.elements_) elements_.push_back(e);
    current_ = other.current_ ? other.current_ : current_;
    subpathStart_ = other.subpathStart_ ? other.subpathStart_ : subpathStart_;
}

void BezierPath::removeAllPoints() {
    elements_.clear();
    current_.reset();
    subpathStart_.reset();
}

void BezierPath::applyTransform(const AffineTransform& t) {
    // The old elements are replayed through the building methods, which work out the current point
    // and the subpath start again in the new coordinates. Drawing settings such as lineWidth are
    // not scaled.
    std::vector<Element> old;
    old.swap(elements_);
    current_.reset();
    subpathStart_.reset();
    for (const auto& e : old) {
        switch (e.type) {
            case ElementType::MoveTo:
                moveTo(t.apply(e.point));
                break;
            case ElementType::LineTo:
                addLineTo(t.apply(e.point));
                break;
            case ElementType::QuadCurveTo:
                addQuadCurveTo(t.apply(e.point), t.apply(e.control1));
                break;
            case ElementType::CurveTo:
                addCurveTo(t.apply(e.point), t.apply(e.control1), t.apply(e.control2));
                break;
            case ElementType::Close:
                closePath();
                break;
            case ElementType::Arc: {
                // Uniform scale, rotation and translation keep an arc an arc.
                double sx = std::hypot(t.a, t.b), sy = std::hypot(t.c, t.d);
                double rot = std::atan2(t.b, t.a);
                // A negative determinant means a mirror image, which negates the angles and
                // reverses the direction. Mirrored left to right (rot = pi), a clockwise arc from
                // 0 to pi/2 becomes an anticlockwise one from pi to pi/2.
                bool flip = t.a * t.d - t.b * t.c < 0;
                if (std::fabs(sx - sy) < 1e-9) {
                    double a0 = flip ? -e.startAngle : e.startAngle, a1 = flip ? -e.endAngle : e.endAngle;
                    Element n = e;
                    n.center = t.apply(e.center);
                    n.radius = e.radius * sx;
                    n.startAngle = a0 + rot;
                    n.endAngle = a1 + rot;
                    n.clockwise = flip ? !e.clockwise : e.clockwise;
                    n.point = t.apply(e.point);
                    // Pushed directly: addArc() would insert another connecting line, and the
                    // original one is already in the list as its own element.
                    elements_.push_back(n);
                    current_ = n.point;
                } else {
                    addLineTo(t.apply(e.point));
                }
                break;
            }
        }
    }
}

namespace {
// Points along the path (curves and arcs sampled), per subpath.
std::vector<std::vector<Point>> flatten(const std::vector<BezierPath::Element>& elements) {
    using T = BezierPath::ElementType;
    std::vector<std::vector<Point>> subpaths;
    Point cur;
    for (const auto& e : elements) {
        switch (e.type) {
            case T::MoveTo:
                subpaths.push_back({e.point});
                cur = e.point;
                break;
            case T::LineTo:
                if (subpaths.empty()) subpaths.push_back({cur});
                subpaths.back().push_back(e.point);
                cur = e.point;
                break;
            case T::QuadCurveTo:
                if (subpaths.empty()) subpaths.push_back({cur});
                // Starts at 1 because the curve's start is already the last point in the list.
                // `cur` must stay at that start until all samples are taken.
                for (int i = 1; i <= 16; ++i) {
                    double t = i / 16.0, u = 1 - t;
                    subpaths.back().push_back(cur * (u * u) + e.control1 * (2 * u * t) + e.point * (t * t));
                }
                cur = e.point;
                break;
            case T::CurveTo:
                if (subpaths.empty()) subpaths.push_back({cur});
                for (int i = 1; i <= 16; ++i) {
                    double t = i / 16.0, u = 1 - t;
                    subpaths.back().push_back(cur * (u * u * u) + e.control1 * (3 * u * u * t) +
                                              e.control2 * (3 * u * t * t) + e.point * (t * t * t));
                }
                cur = e.point;
                break;
            case T::Arc: {
                if (subpaths.empty()) subpaths.push_back({cur});
                // Whole turns are added to or taken from the end angle until it lies in the asked
                // direction. Clockwise from pi to 0 becomes pi to 2 pi, passing over the top of
                // the screen, instead of running backwards through the bottom.
                double a0 = e.startAngle, a1 = e.endAngle;
                if (e.clockwise) {
                    while (a1 < a0) a1 += 2 * M_PI;
                } else {
                    while (a1 > a0) a1 -= 2 * M_PI;
                }
                for (int i = 1; i <= 32; ++i) {
                    double a = a0 + (a1 - a0) * i / 32.0;
                    subpaths.back().push_back(
                        {e.center.x + e.radius * std::cos(a), e.center.y + e.radius * std::sin(a)});
                }
                cur = e.point;
                break;
            }
            case T::Close:
                // No point is added for the closing edge; length() and containsPoint() each supply
                // it themselves.
                cur = e.point;
                break;
        }
    }
    return subpaths;
}
}  // namespace

// Measures the sampled outline, so a control point away from its curve does not widen the box, and
// an extreme that falls between two samples is slightly underestimated.
Rect BezierPath::bounds() const {
    auto subpaths = flatten(elements_);
    bool any = false;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    for (auto& sp : subpaths)
        for (auto& p : sp) {
            // The first point sets all four limits. Starting from the zeros instead would stretch
            // the box of a path between x = 10 and x = 20 back to the origin.
            if (!any) {
                x1 = x2 = p.x;
                y1 = y2 = p.y;
                any = true;
                continue;
            }
            x1 = std::min(x1, p.x);
            x2 = std::max(x2, p.x);
            y1 = std::min(y1, p.y);
            y2 = std::max(y2, p.y);
        }
    return any ? Rect{x1, y1, x2 - x1, y2 - y1} : Rect{};
}

// Adds the closing edges first, then the chords between neighbouring points. A 10 x 10 rect gives
// 10 for its Close and 30 for its three lines.
double BezierPath::length() const {
    double total = 0;
    using T = ElementType;
    auto subpaths = flatten(elements_);
    std::size_t index = 0;
    bool closed = false;
    for (auto& e : elements_) {
        if (e.type == T::MoveTo) {
            // flatten() opens one list per MoveTo, so `index` counts them in step and index - 1 is
            // the subpath just ended. The last one has no move after it and is settled after the
            // loop.
            if (index > 0 && closed) {
                auto& sp = subpaths[index - 1];
                total += std::hypot(sp.front().x - sp.back().x, sp.front().y - sp.back().y);
            }
            ++index;
            closed = false;
        } else if (e.type == T::Close) {
            closed = true;
        }
    }
    if (closed && index > 0) {
        auto& sp = subpaths[index - 1];
        total += std::hypot(sp.front().x - sp.back().x, sp.front().y - sp.back().y);
    }
    for (auto& sp : subpaths)
        for (std::size_t i = 1; i < sp.size(); ++i)
            total += std::hypot(sp[i].x - sp[i - 1].x, sp[i].y - sp[i - 1].y);
    return total;
}

// Sends a ray from p to the right and counts the edges it crosses, with +1 for those going down
// the screen and -1 for those going up. The modulo joins the last point to the first, so open
// subpaths count as closed, as in a fill.
bool BezierPath::containsPoint(Point p) const {
    int winding = 0, crossings = 0;
    for (auto& sp : flatten(elements_)) {
        for (std::size_t i = 0; i < sp.size(); ++i) {
            Point a = sp[i], b = sp[(i + 1) % sp.size()];
            // Using <= on both ends counts a corner at exactly p.y once, not twice, and skips
            // horizontal edges, so the division below never meets zero. For a rect, points on the
            // top and left edges are inside, those on the bottom and right are not.
            if ((a.y <= p.y) != (b.y <= p.y)) {
                double x = a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y);
                if (x > p.x) {
                    ++crossings;
                    winding += b.y > a.y ? 1 : -1;
                }
            }
        }
    }
    // At the centre of two nested rects drawn in the same direction both counts are 2: inside by
    // winding, outside by even-odd.
    return usesEvenOddFillRule ? (crossings % 2) == 1 : winding != 0;
}

void BezierPath::fill() const {
    if (auto* ctx = GraphicsContext::current()) ctx->fillPath(*this);
}

void BezierPath::stroke() const {
    if (auto* ctx = GraphicsContext::current()) ctx->strokePath(*this);
}

}  // namespace plat
