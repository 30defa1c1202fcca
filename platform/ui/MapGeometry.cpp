/*
 * Converts between degrees and points on the map's square plane, and measures distances on a
 * spherical earth. The rectangle and region conversions are built on the point conversions, so
 * they inherit the clamp at the latitude limit and the unwrapped longitudes.
 */
#include "platform/ui/MapGeometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace plat {

namespace {

double radians(double degrees) {
    return degrees * std::numbers::pi / 180.0;
}
double degrees(double radians) {
    return radians * 180.0 / std::numbers::pi;
}

}  // namespace

// The clamp keeps s away from 1 and -1, where the logarithm has no finite value. Longitude is
// neither clamped nor wrapped, so 190 degrees lands beyond the right edge. Latitude 0 and
// longitude 0 give s = 0 and the middle of the plane, 134217728 on both axes.
MapPoint mapPointForCoordinate(LocationCoordinate coordinate) {
    const double latitude = std::clamp(coordinate.latitude, -kMapMaxLatitude, kMapMaxLatitude);
    const double x = (coordinate.longitude + 180.0) / 360.0 * kMapWorldSize;
    const double s = std::sin(radians(latitude));
    const double y = (0.5 - std::log((1 + s) / (1 - s)) / (4 * std::numbers::pi)) * kMapWorldSize;
    return {x, y};
}

double longitudeForMapX(double x) {
    return x / kMapWorldSize * 360.0 - 180.0;
}

// Inverts the projection: n falls from pi at y = 0 through 0 at the equator to -pi at the southern
// edge.
double latitudeForMapY(double y) {
    const double n = std::numbers::pi * (1 - 2 * y / kMapWorldSize);
    return degrees(std::atan(std::sinh(n)));
}

LocationCoordinate coordinateForMapPoint(MapPoint point) {
    return {latitudeForMapY(point.y), longitudeForMapX(point.x)};
}

// The haversine formula. The squared sine is the same for a longitude difference of 359 degrees as
// for 1, so crossing the 180th meridian needs no special case. The min keeps rounding from handing
// asin a value above 1, which would give NaN.
double metersBetweenCoordinates(LocationCoordinate a, LocationCoordinate b) {
    const double phi1 = radians(a.latitude), phi2 = radians(b.latitude);
    const double dPhi = phi2 - phi1, dLambda = radians(b.longitude - a.longitude);
    const double h = std::sin(dPhi / 2) * std::sin(dPhi / 2) +
                     std::cos(phi1) * std::cos(phi2) * std::sin(dLambda / 2) * std::sin(dLambda / 2);
    return 2 * kEarthRadiusMeters * std::asin(std::min(1.0, std::sqrt(h)));
}

double metersBetweenMapPoints(MapPoint a, MapPoint b) {
    return metersBetweenCoordinates(coordinateForMapPoint(a), coordinateForMapPoint(b));
}

// The projection stretches lengths by 1 / cos(latitude): at 60 degrees a metre takes twice the
// points it takes at the equator. The clamp keeps the cosine from nearing zero at the poles.
double mapPointsPerMeterAtLatitude(double latitude) {
    const double circumference = 2 * std::numbers::pi * kEarthRadiusMeters;
    const double clamped = std::clamp(latitude, -kMapMaxLatitude, kMapMaxLatitude);
    return kMapWorldSize / (circumference * std::cos(radians(clamped)));
}

bool isValidCoordinate(LocationCoordinate coordinate) {
    return std::isfinite(coordinate.latitude) && std::isfinite(coordinate.longitude) &&
           std::fabs(coordinate.latitude) <= 90 && std::fabs(coordinate.longitude) <= 180;
}

MapRect mapRectForCoordinateRegion(const CoordinateRegion& region) {
    const LocationCoordinate& c = region.center;
    const MapPoint a = mapPointForCoordinate(
        {c.latitude + region.span.latitudeDelta / 2, c.longitude - region.span.longitudeDelta / 2});
    const MapPoint b = mapPointForCoordinate(
        {c.latitude - region.span.latitudeDelta / 2, c.longitude + region.span.longitudeDelta / 2});
    return {{std::min(a.x, b.x), std::min(a.y, b.y)}, {std::fabs(b.x - a.x), std::fabs(b.y - a.y)}};
}

// The centre is the middle of the rectangle on the plane, not the mean of its edge latitudes: from
// the equator to latitude 60 it lies near 35.3, not 30. A region converted to a rectangle and back
// can therefore shift its centre.
CoordinateRegion coordinateRegionForMapRect(const MapRect& rect) {
    const LocationCoordinate nw = coordinateForMapPoint(rect.origin);
    const LocationCoordinate se = coordinateForMapPoint({rect.maxX(), rect.maxY()});
    const LocationCoordinate center = coordinateForMapPoint({rect.midX(), rect.midY()});
    return {center, {nw.latitude - se.latitude, se.longitude - nw.longitude}};
}

MapRect mapRectUnion(const MapRect& a, const MapRect& b) {
    const double x0 = std::min(a.minX(), b.minX()), y0 = std::min(a.minY(), b.minY());
    const double x1 = std::max(a.maxX(), b.maxX()), y1 = std::max(a.maxY(), b.maxY());
    return {{x0, y0}, {x1 - x0, y1 - y0}};
}

// The right and bottom edges are excluded, so a point on an edge shared by two neighbours belongs
// to one of them, and an empty rectangle contains nothing.
bool mapRectContainsPoint(const MapRect& rect, MapPoint point) {
    return point.x >= rect.minX() && point.x < rect.maxX() && point.y >= rect.minY() && point.y < rect.maxY();
}

}  // namespace plat
