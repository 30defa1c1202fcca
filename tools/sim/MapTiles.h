#pragma once

#include <optional>
#include <string>

namespace sim {

class Simulator;

// The map's raster tiles of the invented city, drawn with Cairo from its one model (CityMap.h): 256
// pixels square, Web Mercator, zoom levels kMinZoom to kMaxZoom; nothing outside them.
inline constexpr int kMapTileSize = 256;
inline constexpr int kMapTileMinZoom = 0, kMapTileMaxZoom = 20;
// The PNG of tile x, y at zoom z; nothing for a tile that does not exist.
std::optional<std::string> mapTilePng(int z, int x, int y);

// Serves the tiles as GET /{z}/{x}/{y}.png on the host of the "mapTileURL" setting, kept by clients
// for a week.
void installMapTiles(Simulator& simulator);

}  // namespace sim
