/*
 * Feeds point lists to four path builders and compares the elements they record, so nothing has to
 * be drawn. The builders share one signature, which lets a table row name a builder by function
 * pointer next to its points and the expected elements. Those are written with one-letter helpers
 * and go through expectElements, which checks types, end points and the controls that a type uses.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/common/BezierPathExtension.h"

namespace {

using plat::BezierPath;
using plat::Point;
using Element = BezierPath::Element;
using Type = BezierPath::ElementType;
using Builder = BezierPath (*)(const std::vector<Point>&);

// Unused controls stay at the origin. The comparison skips them, so a move or a line need not give
// any.
Element make(Type type, Point end, Point c1 = {}, Point c2 = {}) {
    Element e;
    e.type = type;
    e.point = end;
    e.control1 = c1;
    e.control2 = c2;
    return e;
}
Element M(Point p) {
    return make(Type::MoveTo, p);
}
Element L(Point p) {
    return make(Type::LineTo, p);
}
// The end point comes first and the control after it, as in the cubic helper below.
Element Q(Point end, Point control) {
    return make(Type::QuadCurveTo, end, control);
}
Element C(Point end, Point c1, Point c2) {
    return make(Type::CurveTo, end, c1, c2);
}

void expectNear(Point actual, Point expected, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-9) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-9) << what;
}

void expectElements(const BezierPath& path, const std::vector<Element>& expected) {
    const auto& actual = path.elements();
    // A wrong count leaves this helper before the loop could index past the shorter list; the
    // calling test still goes on to its next case.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        SCOPED_TRACE("element " + std::to_string(i));
        EXPECT_EQ(actual[i].type, expected[i].type);
        expectNear(actual[i].point, expected[i].point, "end point");
        // A quadratic curve has one control point and a cubic two, so the second is compared for
        // cubics only.
        if (expected[i].type == Type::QuadCurveTo || expected[i].type == Type::CurveTo)
            expectNear(actual[i].control1, expected[i].control1, "control 1");
        if (expected[i].type == Type::CurveTo)
            expectNear(actual[i].control2, expected[i].control2, "control 2");
    }
}

// Widening the float keeps its rounding error of about 1e-8. Times 10 that exceeds the 1e-9
// tolerance, so a plain 0.33 here would fail the peak case.
const double k = static_cast<double>(0.33f);  // the bend factor is a single-precision constant
// One and two thirds of a 10-point step, where the controls of an unbent cubic segment lie.
const double third = 10.0 / 3, twoThirds = 20.0 / 3;

TEST(BezierPathExtensionTest, EachBuilderRecordsItsSegments) {
    struct Case {
        const char* name;
        Builder build;
        std::vector<Point> points;
        std::vector<Element> elements;
    };
    const std::vector<Point> two{{0, 0}, {10, 20}};
    const std::vector<Point> peak{{0, 0}, {10, 10}, {20, 0}};
    // At the peak the cubic's controls rise by k * 10, about 3.3, so the second control's y goes
    // from 6.67 to about 9.97; on the straight rise the bend is zero. The smooth builder's
    // controls at the peak lie 3 either side of x = 10, along the level chord between the
    // neighbours (0, 0) and (20, 0).
    const std::vector<Case> cases = {
        // Two points: a straight segment, whatever the builder.
        {"quad, two", quadCurvedPathWithPoints, two, {M({0, 0}), L({10, 20})}},
        {"cubic, two",
         cubicCurvedPathWithPoints,
         two,
         {M({0, 0}), C({10, 20}, {third, 2 * third}, {twoThirds, 2 * twoThirds})}},
        {"smooth, two", smoothCubicCurvedPathWithPoints, two, {M({0, 0}), C({10, 20}, {0, 0}, {10, 20})}},
        {"line, two", linePathWithPoints, two, {M({0, 0}), L({10, 20})}},
        // Three points, the first and last segment of each curve reading only existing neighbours.
        {"quad, peak",
         quadCurvedPathWithPoints,
         peak,
         {M({0, 0}), Q({10, 10}, {5, 10}), Q({20, 0}, {15, 0})}},
        {"cubic, peak",
         cubicCurvedPathWithPoints,
         peak,
         {M({0, 0}), C({10, 10}, {third, third}, {twoThirds, twoThirds + k * 10}),
          C({20, 0}, {10 + third, 10 - third + k * 10}, {10 + twoThirds, 10 - twoThirds})}},
        {"smooth, peak",
         smoothCubicCurvedPathWithPoints,
         peak,
         {M({0, 0}), C({10, 10}, {0, 0}, {7, 10}), C({20, 0}, {13, 10}, {20, 0})}},
        {"line, peak", linePathWithPoints, peak, {M({0, 0}), L({10, 10}), L({20, 0})}},
        // Longer runs.
        {"cubic, straight rise bends nothing",
         cubicCurvedPathWithPoints,
         {{0, 0}, {10, 10}, {20, 20}, {30, 30}},
         {M({0, 0}), C({10, 10}, {third, third}, {twoThirds, twoThirds}),
          C({20, 20}, {10 + third, 10 + third}, {10 + twoThirds, 10 + twoThirds}),
          C({30, 30}, {20 + third, 20 + third}, {20 + twoThirds, 20 + twoThirds})}},
        {"quad, level run keeps its height",
         quadCurvedPathWithPoints,
         {{0, 5}, {10, 5}, {20, 5}},
         {M({0, 5}), Q({10, 5}, {5, 5}), Q({20, 5}, {15, 5})}},
        {"smooth, zigzag tangents follow the neighbours' chords",
         smoothCubicCurvedPathWithPoints,
         {{0, 0}, {10, 10}, {20, 0}, {30, 10}},
         {M({0, 0}), C({10, 10}, {0, 0}, {7, 10}), C({20, 0}, {13, 10}, {17, 0}),
          C({30, 10}, {23, 0}, {30, 10})}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectElements(c.build(c.points), c.elements);
    }
}

TEST(BezierPathExtensionTest, NoPointsGiveAnEmptyPathAndOnePointALoneMove) {
    const std::vector<std::pair<const char*, Builder>> builders = {
        {"quad", quadCurvedPathWithPoints},
        {"cubic", cubicCurvedPathWithPoints},
        {"smooth", smoothCubicCurvedPathWithPoints},
        {"line", linePathWithPoints},
    };
    for (const auto& [name, build] : builders) {
        SCOPED_TRACE(name);
        auto empty = build({});
        EXPECT_TRUE(empty.isEmpty());
        // Without points there was no move either, so the path has no current point at all.
        EXPECT_FALSE(empty.currentPoint());
        // The inner braces make one point, (4, 2), not two numbers in a list.
        expectElements(build({{4, 2}}), {M({4, 2})});
    }
}

}  // namespace
