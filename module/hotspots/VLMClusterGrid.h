#pragma once

#include "module/hotspots/TBQuadTree.h"
#include "platform/ui/MapGeometry.h"

// The map's visible rectangle and zoom as geographic boxes and grid cells. Any thread.

// Closed box of the rectangle's corners.
TBBoundingBox geoBoxForMapRect(const plat::MapRect& rect);
// 20 at the deepest zoom (one screen point per map point); never below 0.
int zoomLevelForScale(double scale);
// Side of a grid cell in screen points.
float clusterCellSize(double scale);
