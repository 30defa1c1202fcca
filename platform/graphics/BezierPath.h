#pragma once

#include <optional>
#include <vector>

#include "platform/graphics/Geometry.h"

namespace plat {

enum class LineCap { Butt, Round, Square };
enum class LineJoin { Miter, Round, Bevel };

// A path that keeps the elements it was built from, in order, so that callers and tests can read
// them back. Arcs are kept as arcs (centre, radius, angles, direction) and flattened only on drawing.
// Angles are in radians; "clockwise" is clockwise on the screen (y grows downwards).
class BezierPath {
public:
    enum class ElementType { MoveTo, LineTo, QuadCurveTo, CurveTo, Arc, Close };
    struct Element {
        ElementType type = ElementType::MoveTo;
        Point point;     // end point (MoveTo, LineTo, QuadCurveTo, CurveTo); the arc's end point
        Point control1;  // QuadCurveTo's control point; CurveTo's first control point
        Point control2;  // CurveTo's second control point
        // Arc
        Point center;
        double radius = 0, startAngle = 0, endAngle = 0;
        bool clockwise = true;
        bool operator==(const Element&) const = default;
    };

    BezierPath() = default;
    bool operator==(const BezierPath&) const = default;
    static BezierPath rect(const Rect& r);
    static BezierPath ovalInRect(const Rect& r);
    static BezierPath roundedRect(const Rect& r, double cornerRadius);
    static BezierPath arc(Point center, double radius, double startAngle, double endAngle, bool clockwise);

    void moveTo(Point p);
    void addLineTo(Point p);
    void addQuadCurveTo(Point end, Point control);
    void addCurveTo(Point end, Point control1, Point control2);
    // Adds a line from the current point to the arc's start (when there is a current point).
    void addArc(Point center, double radius, double startAngle, double endAngle, bool clockwise);
    // The tangent arc between the lines current->p1 and p1->p2 (as drawn by arcTo on canvases).
    void addArcToPoint(Point p1, Point p2, double radius);
    void addRect(const Rect& r);
    void addEllipseInRect(const Rect& r);
    void addRoundedRect(const Rect& r, double cornerRadius);
    void closePath();
    void appendPath(const BezierPath& other);
    void removeAllPoints();
    void applyTransform(const AffineTransform& t);

    const std::vector<Element>& elements() const { return elements_; }
    bool isEmpty() const { return elements_.empty(); }
    std::optional<Point> currentPoint() const { return current_; }
    // Bounding box of the path's points and control points (arcs by their sampled outline).
    Rect bounds() const;
    // Length of the outline (curves and arcs measured along short chords).
    double length() const;
    // Whether `p` lies inside the filled path (non-zero winding, or even-odd when usesEvenOddFillRule).
    bool containsPoint(Point p) const;

    // Drawing settings carried by the path, as on the platform.
    double lineWidth = 1.0;
    LineCap lineCapStyle = LineCap::Butt;
    LineJoin lineJoinStyle = LineJoin::Miter;
    double miterLimit = 10.0;
    bool usesEvenOddFillRule = false;
    std::vector<double> dashPattern;
    double dashPhase = 0;

    // Fill or stroke into the current drawing context (GraphicsContext::current()); nothing without one.
    void fill() const;
    void stroke() const;

private:
    std::vector<Element> elements_;
    std::optional<Point> current_;
    std::optional<Point> subpathStart_;
};

}  // namespace plat
