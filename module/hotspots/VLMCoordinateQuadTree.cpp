#include "module/hotspots/VLMCoordinateQuadTree.h"

#include <cmath>
#include <limits>

#include "module/hotspots/VLMClusterGrid.h"
#include "platform/core/BuildSettings.h"

namespace {

constexpr std::int32_t kBucketCapacity = 4;
// Kessmont and its suburbs, when the settings give no usable area.
constexpr TBBoundingBox kDefaultCityArea{30.70, 120.85, 31.90, 122.20};

// Cells further out than this are off the world.
constexpr double kMaxCellIndex = 1e9;
// A rectangle and scale no map view produces could ask for millions of cells; such a pass yields none.
constexpr double kMaxCells = 1 << 20;

}  // namespace

VLMCoordinateQuadTree::Tree::Tree(std::shared_ptr<const VLMWiFiInfoList> entries, const TBBoundingBox& area)
    : entries_(std::move(entries)) {
    std::vector<TBQuadTreeNodeData> points;
    points.reserve(entries_->size());
    for (const VLMWiFiInfo& entry : *entries_)
        points.push_back(makeQuadPoint(entry.latitude, entry.longitude, &entry));
    root_ = buildQuadTree(points.data(), points.size(), kBucketCapacity, area);
}

VLMCoordinateQuadTree::Tree::~Tree() {
    releaseQuadTree(root_);
}

TBBoundingBox VLMCoordinateQuadTree::cityHotspotArea() {
    const plat::Json& area = plat::BuildSettings::shared().value("cityHotspotArea");
    if (!area.is_array() || area.size() != 4) return kDefaultCityArea;
    double v[4];
    for (int i = 0; i < 4; ++i) {
        if (!area[i].is_number()) return kDefaultCityArea;
        v[i] = area[i].get<double>();
        if (!std::isfinite(v[i])) return kDefaultCityArea;
    }
    if (!(v[0] < v[2] && v[1] < v[3])) return kDefaultCityArea;
    return makeGeoBox(v[0], v[1], v[2], v[3]);
}

void VLMCoordinateQuadTree::buildTreeWithEntities(std::shared_ptr<const VLMWiFiInfoList> entities) {
    if (!entities || entities->empty()) return;
    freeTree();
    auto tree = std::make_shared<const Tree>(std::move(entities), cityHotspotArea());
    std::lock_guard lock(mutex_);
    tree_ = std::move(tree);
}

void VLMCoordinateQuadTree::freeTree() {
    std::shared_ptr<const Tree> dropped;
    {
        std::lock_guard lock(mutex_);
        dropped = std::move(tree_);
        tree_.reset();
    }
    // A pass that still holds the tree releases it when it ends.
}

const quadTreeNode* VLMCoordinateQuadTree::root() const {
    std::lock_guard lock(mutex_);
    return tree_ ? tree_->root() : nullptr;
}

std::shared_ptr<const VLMCoordinateQuadTree::Tree> VLMCoordinateQuadTree::tree() const {
    std::lock_guard lock(mutex_);
    return tree_;
}

TBClusterAnnotationList VLMCoordinateQuadTree::clusteredAnnotationsWithinMapRect(const plat::MapRect& rect,
                                                                                 double zoomScale) const {
    const auto held = tree();
    return clusteredAnnotations(held.get(), rect, zoomScale);
}

TBClusterAnnotationList VLMCoordinateQuadTree::clusteredAnnotations(const Tree* tree,
                                                                    const plat::MapRect& rect,
                                                                    double zoomScale) {
    TBClusterAnnotationList markers;
    if (!tree || !tree->root()) return markers;
    const double cellSize = clusterCellSize(zoomScale);
    const double scaleFactor = zoomScale / cellSize;
    if (!(scaleFactor > 0) || !std::isfinite(scaleFactor)) return markers;
    const auto cellIndex = [&](double v) {
        const double i = std::floor(v * scaleFactor);
        return std::isfinite(i) ? std::fmax(-kMaxCellIndex, std::fmin(kMaxCellIndex, i)) : 0.0;
    };
    double minX = cellIndex(rect.minX()), maxX = cellIndex(rect.maxX());
    double minY = cellIndex(rect.minY()), maxY = cellIndex(rect.maxY());
    // Only the cells that meet the tree's area can hold a marker.
    const TBBoundingBox& area = tree->root()->boundingBox;
    const plat::MapPoint areaNW = plat::mapPointForCoordinate({area.xf, area.y0});
    const plat::MapPoint areaSE = plat::mapPointForCoordinate({area.x0, area.yf});
    minX = std::fmax(minX, cellIndex(areaNW.x));
    maxX = std::fmin(maxX, cellIndex(areaSE.x));
    minY = std::fmax(minY, cellIndex(areaNW.y));
    maxY = std::fmin(maxY, cellIndex(areaSE.y));
    if (minX > maxX || minY > maxY) return markers;
    if ((maxX - minX + 1) * (maxY - minY + 1) > kMaxCells) return markers;

    // Cell edges come from their integer index alone, so neighbours share one edge value exactly.
    const auto longitudeAt = [&](double i) {
        return plat::coordinateForMapPoint({i / scaleFactor, 0}).longitude;
    };
    const auto latitudeAt = [&](double j) {
        return plat::coordinateForMapPoint({0, j / scaleFactor}).latitude;
    };
    for (double x = minX; x <= maxX; ++x) {
        const double west = longitudeAt(x), east = longitudeAt(x + 1);
        for (double y = minY; y <= maxY; ++y) {
            // Map y grows southwards: the cell's north edge is its smaller y.
            const TBBoundingBox cell = makeGeoBox(latitudeAt(y + 1), west, latitudeAt(y), east);
            const TBCellSums sums = sumPointsInCell(tree->root(), cell);
            if (sums.count == 1) {
                auto marker =
                    std::make_shared<TBClusterAnnotation>(plat::LocationCoordinate{sums.sumX, sums.sumY}, 1);
                marker->setTitle(sums.last->name);
                marker->setSubtitle(sums.last->address);
                markers.push_back(std::move(marker));
            } else if (sums.count > 1) {
                const double n = static_cast<double>(sums.count);
                markers.push_back(std::make_shared<TBClusterAnnotation>(
                    plat::LocationCoordinate{sums.sumX / n, sums.sumY / n}, sums.count));
            }
        }
    }
    return markers;
}
