#pragma once

#include <vector>

#include "platform/graphics/BezierPath.h"
#include "platform/graphics/Geometry.h"

// Open paths through an ordered list of chart points (view coordinates, y down). Each starts with a
// move to the first point; no points give an empty path, one point a lone move.

// One quadratic curve per pair of neighbours, the control at the end point's height halfway across;
// a straight line for exactly two points.
plat::BezierPath quadCurvedPathWithPoints(const std::vector<plat::Point>& points);
// One cubic per pair of neighbours with controls at a third and two thirds across, their heights
// bent towards the neighbouring segments' rises.
plat::BezierPath cubicCurvedPathWithPoints(const std::vector<plat::Point>& points);
// One cubic per pair of neighbours whose tangent at each inner point is parallel to the chord of its
// neighbours; the ends have no tangent of their own.
plat::BezierPath smoothCubicCurvedPathWithPoints(const std::vector<plat::Point>& points);
// Straight lines.
plat::BezierPath linePathWithPoints(const std::vector<plat::Point>& points);
