/*
 * Turns a map rectangle into a box in degrees, and a zoom scale into a whole level and the cell
 * size chosen for it.
 */
#include "module/hotspots/VLMClusterGrid.h"

#include <cmath>

TBBoundingBox geoBoxForMapRect(const plat::MapRect& rect) {
    const plat::LocationCoordinate topLeft = plat::coordinateForMapPoint(rect.origin);
    const plat::LocationCoordinate bottomRight = plat::coordinateForMapPoint({rect.maxX(), rect.maxY()});
    // Map y grows southwards, so the bottom corner has the smallest latitude.
    return makeGeoBox(bottomRight.latitude, topLeft.longitude, topLeft.latitude, bottomRight.longitude);
}

int zoomLevelForScale(double scale) {
    const float logScale = std::log2(static_cast<float>(scale));
    if (std::isnan(logScale)) return 0;
    // Rounds to the nearest level: a scale of 0.25 gives 18, hence 32-point cells.
    const double level = 20 + std::floor(static_cast<double>(logScale) + 0.5);
    // A scale of zero arrives here as minus infinity.
    if (!(level > 0)) return 0;
    return level > 1000 ? 1000 : static_cast<int>(level);
}

float clusterCellSize(double scale) {
    switch (zoomLevelForScale(scale)) {
        case 13:
        case 14:
        case 15:
            return 64;
        case 16:
        case 17:
        case 18:
            return 32;
        case 19:
            return 16;
        default:
            return 88;
    }
}
