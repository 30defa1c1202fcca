// The clustering core over arbitrary hotspots: from a hotspot file's text (input starting with "{"),
// or from raw coordinates (pairs of doubles, NaN and infinities included). Every viewport's markers
// are those of the plain loop: each cell's closed box, and the points the tree finds in it.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "module/hotspots/VLMClusterGrid.h"
#include "module/hotspots/VLMCoordinateQuadTree.h"
#include "module/resources/VLMGeoJSONSerialization.h"

namespace {

constexpr TBBoundingBox kArea{27.0, 131.2, 27.5, 131.8};
constexpr std::size_t kMostPoints = 4096;

double readDouble(const uint8_t* data) {
    double v;
    std::memcpy(&v, data, sizeof v);
    return v;
}

bool near(double a, double b) {
    return std::fabs(a - b) <= 1e-9 * std::fmax(1.0, std::fabs(b));
}

// The pass's markers against the plain loop over the view's cells, where the loop stays quick; the
// loop runs at `plainScale`, the whole level of a scale a hair off it.
void check(const VLMCoordinateQuadTree::Tree& tree, const plat::MapRect& rect, double scale,
           double plainScale) {
    const auto markers = VLMCoordinateQuadTree::clusteredAnnotations(&tree, rect, scale);
    for (const auto& m : markers) {
        if (m->count() < 1) std::abort();
        if (m->count() == 1 && !m->title()) std::abort();
    }
    const double sf = plainScale / clusterCellSize(plainScale);
    const double x0 = std::floor(rect.minX() * sf), x1 = std::floor(rect.maxX() * sf);
    const double y0 = std::floor(rect.minY() * sf), y1 = std::floor(rect.maxY() * sf);
    // Cell numbers past 2^53 no longer count up one by one.
    for (double edge : {x0, x1, y0, y1})
        if (!(std::fabs(edge) < 1e12)) return;
    const double cells = (x1 - x0 + 1) * (y1 - y0 + 1);
    if (!(cells <= 1024 && cells * static_cast<double>(tree.root()->subtreeCount) <= 1e5)) return;
    std::size_t at = 0;
    for (double x = x0; x <= x1; ++x)
        for (double y = y0; y <= y1; ++y) {
            std::int64_t count = 0;
            double sumX = 0, sumY = 0;
            collectPointsInBox(tree.root(), geoBoxForMapRect({{x / sf, y / sf}, {1 / sf, 1 / sf}}),
                               [&](const TBQuadTreeNodeData& p) {
                                   ++count;
                                   sumX += p.x;
                                   sumY += p.y;
                               });
            if (count == 0) continue;
            if (at >= markers.size()) std::abort();
            const TBClusterAnnotation& m = *markers[at++];
            if (m.count() != count || !near(m.coordinate().latitude, sumX / count) ||
                !near(m.coordinate().longitude, sumY / count))
                std::abort();
        }
    if (at != markers.size()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto entries = std::make_shared<VLMWiFiInfoList>();
    uint8_t zoomByte = 0;
    double focusLat = 27.2, focusLon = 131.5;
    if (size > 0 && data[0] == '{') {
        *entries = VLMGeoJSONSerialization::wifiEntityFromFeatureCollectionText(
            std::string_view(reinterpret_cast<const char*>(data), size));
    } else {
        if (size > 0) zoomByte = data[0];
        std::size_t at = 1;
        if (size >= at + 16) {
            focusLat = readDouble(data + at);
            focusLon = readDouble(data + at + 8);
            at += 16;
        }
        for (; at + 16 <= size && entries->size() < kMostPoints; at += 16) {
            VLMWiFiInfo info;
            info.name = "h";
            info.latitude = readDouble(data + at);
            info.longitude = readDouble(data + at + 8);
            entries->push_back(std::move(info));
        }
    }
    if (entries->size() > kMostPoints) entries->resize(kMostPoints);
    const VLMCoordinateQuadTree::Tree tree(entries, kArea);
    const std::int64_t stored = tree.root()->subtreeCount;
    if (stored > static_cast<std::int64_t>(entries->size())) std::abort();

    // A phone-sized view around the focus at a few zoom levels, one of them from the input.
    const plat::MapPoint focus = plat::mapPointForCoordinate({focusLat, focusLon});
    for (int level : {3, 10, 13, 16, 19, 20, static_cast<int>(zoomByte % 24)}) {
        const double scale = std::ldexp(1.0, level - 20);
        const plat::MapRect rect{{focus.x - 187.5 / scale, focus.y - 333.5 / scale},
                                 {375 / scale, 667 / scale}};
        check(tree, rect, scale, scale);
        // The kept levels take a scale a hair off as the level itself.
        if (level <= VLMCoordinateQuadTree::Tree::kSparseLevel) check(tree, rect, scale * (1 + 1e-12), scale);
    }
    // The whole area with room around it.
    const plat::MapPoint nw = plat::mapPointForCoordinate({kArea.xf, kArea.y0});
    const plat::MapPoint se = plat::mapPointForCoordinate({kArea.x0, kArea.yf});
    for (int level : {8, 10, 12}) {
        const double scale = std::ldexp(1.0, level - 20);
        const double margin = 100 / scale;
        const plat::MapRect rect{{nw.x - margin, nw.y - margin},
                                 {se.x - nw.x + 2 * margin, se.y - nw.y + 2 * margin}};
        check(tree, rect, scale, scale);
    }
    // Arbitrary scales and rectangles never crash.
    if (size >= 33 && data[0] != '{') {
        const plat::MapRect rect{{readDouble(data + 1), readDouble(data + 9)}, {375, 667}};
        VLMCoordinateQuadTree::clusteredAnnotations(&tree, rect, readDouble(data + 17));
    }
    return 0;
}
