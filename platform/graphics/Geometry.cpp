/*
 * Works out overlaps and unions of rectangles, and composes, inverts and applies affine
 * transforms. Rectangles are compared by their standardized edges, so negative sizes need no
 * special care, and results come back as new values.
 */
#include "platform/graphics/Geometry.h"

#include <algorithm>

namespace plat {

bool Rect::contains(const Rect& r) const {
    return r.minX() >= minX() && r.maxX() <= maxX() && r.minY() >= minY() && r.maxY() <= maxY();
}

// Strict comparison: rectangles that share just an edge do not intersect.
bool Rect::intersects(const Rect& r) const {
    return std::max(minX(), r.minX()) < std::min(maxX(), r.maxX()) &&
           std::max(minY(), r.minY()) < std::min(maxY(), r.maxY());
}

Rect Rect::intersection(const Rect& r) const {
    double x1 = std::max(minX(), r.minX()), y1 = std::max(minY(), r.minY());
    double x2 = std::min(maxX(), r.maxX()), y2 = std::min(maxY(), r.maxY());
    // Touching rectangles pass this test and give one of zero width or height: 0...10 and 10...20
    // meet at x = 10 with width 0.
    if (x2 < x1 || y2 < y1) return {};
    return {x1, y1, x2 - x1, y2 - y1};
}

Rect Rect::unionWith(const Rect& r) const {
    // An empty rectangle adds nothing; otherwise a default one would stretch the union to the
    // origin.
    if (r.isEmpty()) return *this;
    if (isEmpty()) return r;
    double x1 = std::min(minX(), r.minX()), y1 = std::min(minY(), r.minY());
    double x2 = std::max(maxX(), r.maxX()), y2 = std::max(maxY(), r.maxY());
    return {x1, y1, x2 - x1, y2 - y1};
}

AffineTransform AffineTransform::rotation(double radians) {
    double cs = std::cos(radians), sn = std::sin(radians);
    return {cs, sn, -sn, cs, 0, 0};
}

// Order matters: translation(10, 0) followed by scale(2, 2) moves by 20, the other way round by
// 10.
AffineTransform AffineTransform::concat(const AffineTransform& t) const {
    return {a * t.a + b * t.c, a * t.b + b * t.d,          c * t.a + d * t.c,
            c * t.b + d * t.d, tx * t.a + ty * t.c + t.tx, tx * t.b + ty * t.d + t.ty};
}

AffineTransform AffineTransform::inverted() const {
    double det = a * d - b * c;
    // Tested for exact zero, since the determinant divides each term below.
    if (det == 0) return *this;
    return {d / det, -b / det, -c / det, a / det, (c * ty - d * tx) / det, (b * tx - a * ty) / det};
}

Rect AffineTransform::apply(const Rect& r) const {
    // All four corners are needed, as under rotation any of them can be the outermost.
    Point p[4] = {apply(Point{r.minX(), r.minY()}), apply(Point{r.maxX(), r.minY()}),
                  apply(Point{r.minX(), r.maxY()}), apply(Point{r.maxX(), r.maxY()})};
    double x1 = p[0].x, x2 = p[0].x, y1 = p[0].y, y2 = p[0].y;
    for (auto& q : p) {
        x1 = std::min(x1, q.x);
        x2 = std::max(x2, q.x);
        y1 = std::min(y1, q.y);
        y2 = std::max(y2, q.y);
    }
    return {x1, y1, x2 - x1, y2 - y1};
}

}  // namespace plat
