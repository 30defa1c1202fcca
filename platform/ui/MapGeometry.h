#pragma once

#include "platform/system/Location.h"

// The map's plane: a Web Mercator projection of the world onto a square of kMapWorldSize map points,
// x growing eastwards from longitude -180 and y southwards from the projection's northern edge. Pure
// arithmetic, safe from any thread.
namespace plat {

struct MapPoint {
    double x = 0, y = 0;
    bool operator==(const MapPoint&) const = default;
};

struct MapSize {
    double width = 0, height = 0;
    bool operator==(const MapSize&) const = default;
};

struct MapRect {
    MapPoint origin;
    MapSize size;
    double minX() const { return origin.x; }
    double minY() const { return origin.y; }
    double maxX() const { return origin.x + size.width; }
    double maxY() const { return origin.y + size.height; }
    double midX() const { return origin.x + size.width / 2; }
    double midY() const { return origin.y + size.height / 2; }
    bool operator==(const MapRect&) const = default;
};

struct CoordinateSpan {
    double latitudeDelta = 0, longitudeDelta = 0;
};

struct CoordinateRegion {
    LocationCoordinate center;
    CoordinateSpan span;
};

// 256-point tiles at zoom level 20.
inline constexpr double kMapWorldSize = 268435456.0;
// The projection's limit; latitudes beyond it are drawn at it.
inline constexpr double kMapMaxLatitude = 85.0511287798066;
inline constexpr double kEarthRadiusMeters = 6378137.0;

MapPoint mapPointForCoordinate(LocationCoordinate coordinate);
LocationCoordinate coordinateForMapPoint(MapPoint point);
// The two halves of coordinateForMapPoint: a longitude depends on x alone, a latitude on y alone.
double longitudeForMapX(double x);
double latitudeForMapY(double y);
// Along the great circle between the two points' coordinates.
double metersBetweenMapPoints(MapPoint a, MapPoint b);
double metersBetweenCoordinates(LocationCoordinate a, LocationCoordinate b);
// How many map points one metre is at that latitude.
double mapPointsPerMeterAtLatitude(double latitude);
bool isValidCoordinate(LocationCoordinate coordinate);

// The rectangle that holds the whole region (its span around its centre).
MapRect mapRectForCoordinateRegion(const CoordinateRegion& region);
CoordinateRegion coordinateRegionForMapRect(const MapRect& rect);
MapRect mapRectUnion(const MapRect& a, const MapRect& b);
bool mapRectContainsPoint(const MapRect& rect, MapPoint point);

}  // namespace plat
