/*
 * Checks how a list of hotspots turns into map markers. A map scale is rounded to a zoom level,
 * the level sets the side of a cell, and a pass over the visible cells sums the points that a quad
 * tree holds in each; a cell with points gives one marker at their mean. In the tree x is latitude
 * and y is longitude. A tree has to be built before a pass finds anything, and a pass that holds a
 * tree can go on using it after a rebuild or a release. The last tests take markers alone: their
 * equality, their texts and the diff between two passes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "module/hotspots/TBQuadTree.h"
#include "module/hotspots/VLMClusterGrid.h"
#include "module/hotspots/VLMCoordinateQuadTree.h"
#include "platform/core/BuildSettings.h"
#include "tests/support/PlatformFixture.h"

namespace {

// The address follows from the name, so a row can spell out the subtitle it expects: "东" gives
// "东路1号".
VLMWiFiInfo hotspot(const std::string& name, double latitude, double longitude) {
    VLMWiFiInfo info;
    info.name = name;
    info.address = name + "路1号";
    info.latitude = latitude;
    info.longitude = longitude;
    return info;
}

// The list is shared and read-only. A tree that holds it keeps the entries alive after the test's
// own pointer is gone.
std::shared_ptr<const VLMWiFiInfoList> list(std::vector<VLMWiFiInfo> entries) {
    return std::make_shared<const VLMWiFiInfoList>(std::move(entries));
}

double scaleForLevel(int level) {
    // The scale is screen points per map point and doubles with each level: 1 at level 20, 1/16 at
    // level 16, 1/1024 at level 10.
    return std::ldexp(1.0, level - 20);
}

// A rectangle `width` x `height` screen points centred on a coordinate at a zoom level.
plat::MapRect viewport(double latitude, double longitude, int level, double width = 375,
                       double height = 603) {
    const double scale = scaleForLevel(level);
    const plat::MapPoint c = plat::mapPointForCoordinate({latitude, longitude});
    // Dividing screen points by the scale gives map points. At level 16 a width of 375 becomes 375
    // * 16 = 6000, with 3000 on either side of the centre.
    return {{c.x - width / scale / 2, c.y - height / scale / 2}, {width / scale, height / scale}};
}

class ClusteringTest : public vtest::PlatformFixture {
protected:
    void SetUp() override {
        PlatformFixture::SetUp();
        // The order is south, west, north, east. A hotspot outside this area gets no marker, so
        // fixtures must stay within 27.0 to 27.5 and 131.2 to 131.8 unless being left out is their
        // point.
        plat::BuildSettings::shared().set("cityHotspotArea", plat::Json::array({27.0, 131.2, 27.5, 131.8}));
    }
};

TEST(ClusterGrid, CellSideFollowsTheZoomLevel) {
    struct Row {
        double scale;
        int level;
        float cell;
    };
    // Zero, a negative scale, NaN and scales below level 0 all end at level 0. Rounding works on
    // the logarithm: log2(1.40) is about 0.485, so the level stays at 15, and log2(1.42) is about
    // 0.506, which moves it to 16.
    const std::vector<Row> rows = {
        {0, 0, 88},
        {scaleForLevel(-3), 0, 88},
        {scaleForLevel(0), 0, 88},
        {scaleForLevel(12), 12, 88},
        {scaleForLevel(13), 13, 64},
        {scaleForLevel(15), 15, 64},
        {scaleForLevel(16), 16, 32},
        {scaleForLevel(18), 18, 32},
        {scaleForLevel(19), 19, 16},
        {scaleForLevel(20), 20, 88},
        {scaleForLevel(22), 22, 88},
        // Rounded to the nearest level: just under half a level up stays, just over moves up.
        {scaleForLevel(15) * 1.40, 15, 64},
        {scaleForLevel(15) * 1.42, 16, 32},
        {std::nan(""), 0, 88},
        {-1, 0, 88},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.scale);
        EXPECT_EQ(zoomLevelForScale(row.scale), row.level);
        EXPECT_EQ(clusterCellSize(row.scale), row.cell);
    }
}

TEST(ClusterGrid, BoxOfAMapRectTakesItsCorners) {
    const plat::MapPoint nw = plat::mapPointForCoordinate({27.3, 131.4});
    const plat::MapPoint se = plat::mapPointForCoordinate({27.1, 131.6});
    // Map y grows to the south while latitude grows to the north. The rectangle's origin is
    // therefore the north-west corner and supplies xf and y0; the opposite corner supplies x0 and
    // yf.
    const TBBoundingBox box = geoBoxForMapRect({nw, {se.x - nw.x, se.y - nw.y}});
    EXPECT_NEAR(box.x0, 27.1, 1e-9);
    EXPECT_NEAR(box.y0, 131.4, 1e-9);
    EXPECT_NEAR(box.xf, 27.3, 1e-9);
    EXPECT_NEAR(box.yf, 131.6, 1e-9);
}

TEST(QuadTree, ANodeKeepsFourPointsAndPassesTheFifthToAChild) {
    // The box runs from 0 to 10 on both axes, so children meet at 5. The nodes are raw pointers
    // owned by the test, which gives them back with releaseQuadTree at its end.
    quadTreeNode* root = makeQuadNode(makeGeoBox(0, 0, 10, 10), 4);
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(insertIntoQuadNode(root, makeQuadPoint(1 + i, 1, nullptr)));
    EXPECT_EQ(root->children[0], nullptr);
    ASSERT_TRUE(insertIntoQuadNode(root, makeQuadPoint(7, 2, nullptr)));
    ASSERT_NE(root->children[0], nullptr);
    // A split moves nothing: the root keeps the points at x = 1 to 4, and just the fifth goes
    // down.
    EXPECT_EQ(root->count, 4);
    EXPECT_EQ(root->points[3].x, 4);
    // Higher latitude, lower longitude: the second child.
    EXPECT_EQ(root->children[1]->count, 1);
    // subtreeCount takes in a node's own points and those below it, here 4 + 1.
    EXPECT_EQ(root->subtreeCount, 5);
    // On the edge shared by the first two children: the first in child order takes it.
    ASSERT_TRUE(insertIntoQuadNode(root, makeQuadPoint(5, 2, nullptr)));
    EXPECT_EQ(root->children[0]->count, 1);
    EXPECT_FALSE(insertIntoQuadNode(root, makeQuadPoint(10.5, 2, nullptr)));
    EXPECT_FALSE(insertIntoQuadNode(root, makeQuadPoint(std::nan(""), 2, nullptr)));
    // The two refused points add nothing: four in the root and one in each of two children make
    // six.
    EXPECT_EQ(root->subtreeCount, 6);

    int found = 0;
    collectPointsInBox(root, makeGeoBox(4, 0, 10, 10), [&](const TBQuadTreeNodeData&) { ++found; });
    EXPECT_EQ(found, 3);  // 4, 7 and 5: the box is closed
    releaseQuadTree(root);
}

TEST_F(ClusteringTest, TenThousandHotspotsAtOnePlaceStayShallow) {
    // Equal points fall into the same child at each split, so splitting cannot spread them.
    // Without a depth limit the chain of nodes would grow with the number of duplicates.
    const auto entries = list(std::vector<VLMWiFiInfo>(10000, hotspot("同址", 27.2, 131.5)));
    VLMCoordinateQuadTree tree;
    tree.buildTreeWithEntities(entries);
    const quadTreeNode* node = tree.root();
    ASSERT_NE(node, nullptr);
    int depth = 0;
    // A node that has split has children[0] even when its points went to another child, so testing
    // that one is enough. With one place in the list, a single child holds points at each step.
    while (node->children[0]) {
        const quadTreeNode* next = nullptr;
        for (auto* child : node->children)
            if (child->subtreeCount > 0) next = child;
        node = next;
        ++depth;
    }
    EXPECT_EQ(depth, kQuadTreeMaxDepth);
    EXPECT_EQ(tree.root()->subtreeCount, 10000);

    int collected = 0;
    // A box without any area still finds the points, because both of its edges count as inside.
    collectPointsInBox(tree.root(), makeGeoBox(27.2, 131.5, 27.2, 131.5), [&](const auto&) { ++collected; });
    EXPECT_EQ(collected, 10000);
    // Cells are 88, 32 and 16 screen points wide at these levels. The place and the count must
    // come out the same for each.
    for (int level : {10, 16, 19}) {
        const auto markers =
            tree.clusteredAnnotationsWithinMapRect(viewport(27.2, 131.5, level), scaleForLevel(level));
        ASSERT_EQ(markers.size(), 1u);
        EXPECT_EQ(markers[0]->count(), 10000);
        EXPECT_NEAR(markers[0]->coordinate().latitude, 27.2, 1e-9);
    }
    tree.freeTree();
    EXPECT_EQ(tree.root(), nullptr);
}

struct MarkerRow {
    double latitude, longitude;
    std::int64_t count;
    std::string title;
    // A lone hotspot shows its address here; a cluster has no value at all, which differs from an
    // empty text.
    std::optional<std::string> subtitle;
};

TEST_F(ClusteringTest, MarkersOfSmallFixtures) {
    struct Case {
        const char* name;
        std::vector<VLMWiFiInfo> entries;
        int level;
        std::vector<MarkerRow> markers;
    };
    // At level 16 a cell is 32 screen points, about 0.0003 degrees of longitude.
    const std::vector<Case> cases = {
        {"one hotspot keeps its own place and texts",
         {hotspot("图书馆", 27.2, 131.5)},
         16,
         {{27.2, 131.5, 1, "图书馆", "图书馆路1号"}}},
        {"two close ones meet at their mean",
         {hotspot("甲", 27.20001, 131.50001), hotspot("乙", 27.20003, 131.50003)},
         10,
         {{27.20002, 131.50002, 2, "2个热点", std::nullopt}}},
        {"duplicates at one coordinate count each",
         std::vector<VLMWiFiInfo>(3, hotspot("同", 27.2001, 131.5001)),
         19,
         {{27.2001, 131.5001, 3, "3个热点", std::nullopt}}},
        {"far apart at a near zoom stay apart",
         {hotspot("东", 27.2, 131.5), hotspot("西", 27.2, 131.51)},
         14,
         {{27.2, 131.5, 1, "东", "东路1号"}, {27.2, 131.51, 1, "西", "西路1号"}}},
        {"outside the city area never shows",
         {hotspot("城外", 26.5, 131.5), hotspot("城内", 27.2, 131.5)},
         3,
         {{27.2, 131.5, 1, "城内", "城内路1号"}}},
    };
    // In the second row the mean is (27.20001 + 27.20003) / 2 = 27.20002, and likewise for the
    // longitude. In the fourth, 131.5 comes before 131.51 because cells are visited from west to
    // east.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VLMCoordinateQuadTree tree;
        tree.buildTreeWithEntities(list(c.entries));
        const auto markers =
            tree.clusteredAnnotationsWithinMapRect(viewport(27.2, 131.5, c.level), scaleForLevel(c.level));
        // The loop below indexes both lists by one counter, so a difference in size has to stop
        // the test here.
        ASSERT_EQ(markers.size(), c.markers.size());
        for (std::size_t i = 0; i < markers.size(); ++i) {
            EXPECT_NEAR(markers[i]->coordinate().latitude, c.markers[i].latitude, 1e-9);
            EXPECT_NEAR(markers[i]->coordinate().longitude, c.markers[i].longitude, 1e-9);
            EXPECT_EQ(markers[i]->count(), c.markers[i].count);
            EXPECT_EQ(markers[i]->title(), c.markers[i].title);
            EXPECT_EQ(markers[i]->subtitle(), c.markers[i].subtitle);
        }
    }
}

TEST_F(ClusteringTest, CellBoxesAreClosed) {
    // Cells of 64 and 32 screen points are a power of two of map points: two neighbouring cells'
    // boxes share their edge to the last bit. Level 13 reads a summed grid, level 16 the sparse one,
    // level 17 walks the tree.
    enum Store { kGrid, kSparse, kWalk };
    // Far from the views, enough for level 13 to keep its grid.
    const std::vector<VLMWiFiInfo> filler(2000, hotspot("远", 27.45, 131.75));
    for (const auto& [level, store] : {std::pair{13, kGrid}, std::pair{16, kSparse}, std::pair{17, kWalk}}) {
        SCOPED_TRACE(level);
        const double scale = scaleForLevel(level);
        // This is cells per map point. At level 16 it is (1/16) / 32 = 1/512, so a cell spans 512
        // map points and the floor of x times the factor is its column. At level 13 a cell spans
        // 64 * 128 = 8192.
        const double scaleFactor = scale / clusterCellSize(scale);
        const plat::MapPoint centre = plat::mapPointForCoordinate({27.2, 131.5});
        const double column = std::floor(centre.x * scaleFactor), row = std::floor(centre.y * scaleFactor);
        // The western edge of the centre's cell and its northern one, and a place inside the cell.
        const double edgeLongitude = plat::coordinateForMapPoint({column / scaleFactor, 0}).longitude;
        const double edgeLatitude = plat::coordinateForMapPoint({0, row / scaleFactor}).latitude;
        const plat::LocationCoordinate inside =
            plat::coordinateForMapPoint({(column + 0.5) / scaleFactor, (row + 0.5) / scaleFactor});
        // Each edge point takes its other coordinate from the middle of the cell, so that it
        // touches two cells and no more. The corner takes both edges and touches four.
        const VLMWiFiInfo west = hotspot("竖边", inside.latitude, edgeLongitude),
                          north = hotspot("横边", edgeLatitude, inside.longitude),
                          corner = hotspot("角", edgeLatitude, edgeLongitude);
        struct Case {
            const char* name;
            std::vector<VLMWiFiInfo> entries;
            std::vector<std::int64_t> counts;  // in cell order: columns west to east, each north to south
        };
        // For all three the order is north-west, west, north, centre. The north-west cell holds
        // the corner alone, the western one adds the western edge point, the northern one adds the
        // northern edge point, and the centre holds all three: 1, 2, 2, 3. The sum is 8 for three
        // hotspots because a point on an edge counts in each cell that touches it.
        const std::vector<Case> cases = {
            {"on a western edge: in the cell and its western neighbour", {west}, {1, 1}},
            {"on a northern edge: in the cell and its northern neighbour", {north}, {1, 1}},
            {"on a corner: in the four cells that meet there", {corner}, {1, 1, 1, 1}},
            {"all three", {west, north, corner}, {1, 2, 2, 3}},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            std::vector<VLMWiFiInfo> entries = filler;
            entries.insert(entries.end(), c.entries.begin(), c.entries.end());
            VLMCoordinateQuadTree tree;
            tree.buildTreeWithEntities(list(entries));
            const auto held = tree.tree();
            // Without these two checks a level could quietly take another path and still give the
            // right counts, and the path named in the table would go untested.
            EXPECT_EQ(held->grid(level) != nullptr, store == kGrid);
            EXPECT_EQ(level == VLMCoordinateQuadTree::Tree::kSparseLevel && held->sparseGrid(),
                      store == kSparse);
            const auto markers = tree.clusteredAnnotationsWithinMapRect(viewport(27.2, 131.5, level), scale);
            std::vector<std::int64_t> counts;
            for (const auto& m : markers) counts.push_back(m->count());
            EXPECT_EQ(counts, c.counts);
        }
    }
}

TEST_F(ClusteringTest, AnEmptyListKeepsTheTreeAndAHeldTreeOutlivesARebuild) {
    VLMCoordinateQuadTree tree;
    // No tree has been built yet, and a pass then gives an empty list.
    EXPECT_TRUE(tree.clusteredAnnotationsWithinMapRect(viewport(27.2, 131.5, 12), scaleForLevel(12)).empty());
    tree.buildTreeWithEntities(list({hotspot("甲", 27.2, 131.5)}));
    const quadTreeNode* first = tree.root();
    tree.buildTreeWithEntities(list({}));
    // The same root pointer shows that the old tree was kept, not rebuilt with equal content.
    EXPECT_EQ(tree.root(), first);

    // This shared pointer is what keeps the first tree alive through the rebuild and freeTree
    // below. The title read at the end comes from an entry of the first list, so the entries must
    // live as long as the tree.
    const auto held = tree.tree();
    tree.buildTreeWithEntities(list({hotspot("乙", 27.3, 131.6), hotspot("丙", 27.3, 131.61)}));
    tree.freeTree();
    // The pass that took the first tree still reads it and its entries.
    const auto markers =
        VLMCoordinateQuadTree::clusteredAnnotations(held.get(), viewport(27.2, 131.5, 16), scaleForLevel(16));
    ASSERT_EQ(markers.size(), 1u);
    EXPECT_EQ(markers[0]->title(), "甲");
}

// The cell sums with whole-node shortcuts and summed grids against the plain loop: each cell's closed
// box, and the points the tree finds in it.
TEST_F(ClusteringTest, MarkersMatchACellByCellCollect) {
    // The seed is fixed so that a failure can be repeated.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> lat(27.0, 27.5), lon(131.2, 131.8);
    std::vector<VLMWiFiInfo> entries;
    // The lattice takes every fifth entry, 4000 in all. Its place repeats when i grows by a
    // multiple of 37 * 53 = 1961, and among multiples of 5 that means 9805: entries 0, 9805 and
    // 19610 share one place.
    for (int i = 0; i < 20000; ++i) {
        // Some on a coarse lattice, so that duplicates occur.
        if (i % 5 == 0)
            entries.push_back(
                hotspot("格" + std::to_string(i), 27.0 + (i % 37) * 0.01, 131.2 + (i % 53) * 0.01));
        else
            entries.push_back(hotspot("点" + std::to_string(i), lat(random), lon(random)));
    }
    // And some near the views' centre on the edges of the cells of levels 13 to 19, whose sides are
    // powers of two of map points.
    std::uniform_real_distribution<double> nearLat(27.2185, 27.2215), nearLon(131.4685, 131.4715);
    for (int i = 0; i < 400; ++i) {
        const plat::MapPoint p = plat::mapPointForCoordinate({nearLat(random), nearLon(random)});
        // Sides run from 2^5 = 32 to 2^11 = 2048 map points. A cell of level 19 is 16 * 2 = 32,
        // one of level 16 is 512 and one of level 15 is 2048. As the sides are powers of two, an
        // edge of a coarse cell is an edge of the finer ones too.
        const double side = std::ldexp(1.0, 5 + i % 7);
        const plat::LocationCoordinate edge =
            plat::coordinateForMapPoint({std::floor(p.x / side) * side, std::floor(p.y / side) * side});
        // The remainder picks the kind of edge: 0 keeps both coordinates and gives a corner, 1
        // frees the latitude and leaves a point on a western edge, 2 frees the longitude and
        // leaves one on a northern edge.
        entries.push_back(hotspot("边" + std::to_string(i), i % 3 == 1 ? nearLat(random) : edge.latitude,
                                  i % 3 == 2 ? nearLon(random) : edge.longitude));
    }
    VLMCoordinateQuadTree tree;
    tree.buildTreeWithEntities(list(entries));
    // Whole levels read the summed grids of the coarse levels and the sparse one; a scale between
    // levels walks the tree. A scale a hair off a whole level (a view's width over its rectangle's)
    // is that level: the plain loop runs at the whole level.
    const std::vector<std::pair<double, double>> rows = {
        {9, 0},  {11, 0}, {13, 0},     {13.4, 0},    {15, 0},      {16, 0},
        {17, 0}, {19, 0}, {16, 1e-12}, {16, -1e-12}, {13, -1e-12}, {11, 1e-12},
    };
    for (const auto& [level, hair] : rows) {
        SCOPED_TRACE(testing::Message() << level << " off by " << hair);
        // The level can be fractional here, so the helper that takes a whole level does not serve.
        const double scale = std::pow(2.0, level - 20);
        // Level 13.4 is cut to 13 for the rectangle alone; the scale keeps the fraction. The view
        // is then a little larger than 375 x 603 screen points, which does no harm to the
        // comparison.
        const plat::MapRect rect = viewport(27.22, 131.47, static_cast<int>(level));
        const double sf = scale / clusterCellSize(scale);
        struct Cell {
            std::int64_t count = 0;
            double sumX = 0, sumY = 0;
        };
        std::vector<Cell> cells;
        // Both ends are included, so a cell that the view merely cuts is summed whole. Columns are
        // the outer loop and rows the inner one, the order in which the markers come back;
        // swapping the loops would break the comparison by index.
        for (double x = std::floor(rect.minX() * sf); x <= std::floor(rect.maxX() * sf); ++x)
            for (double y = std::floor(rect.minY() * sf); y <= std::floor(rect.maxY() * sf); ++y) {
                Cell cell;
                collectPointsInBox(tree.root(), geoBoxForMapRect({{x / sf, y / sf}, {1 / sf, 1 / sf}}),
                                   [&](const TBQuadTreeNodeData& p) {
                                       ++cell.count;
                                       cell.sumX += p.x;
                                       cell.sumY += p.y;
                                   });
                // A cell without points gives no marker, so it must not take an index here either.
                if (cell.count > 0) cells.push_back(cell);
            }
        // The pass gets the scale with the hair added, while the cells above were laid out at the
        // exact one. Both must give the same cells.
        const auto markers = tree.clusteredAnnotationsWithinMapRect(rect, scale * (1 + hair));
        ASSERT_EQ(markers.size(), cells.size());
        for (std::size_t i = 0; i < markers.size(); ++i) {
            EXPECT_EQ(markers[i]->count(), cells[i].count);
            // Counts must agree exactly, but a floating-point sum depends on the order of adding,
            // so the means get a tolerance.
            EXPECT_NEAR(markers[i]->coordinate().latitude, cells[i].sumX / cells[i].count, 1e-9);
            EXPECT_NEAR(markers[i]->coordinate().longitude, cells[i].sumY / cells[i].count, 1e-9);
        }
    }
}

// Markers of one pass share memory: each must stay whole while held, whichever of them go first and
// on whichever thread.
TEST_F(ClusteringTest, MarkersKeptOneByOneOutliveTheirPass) {
    std::mt19937 random(11);
    // Dense near the centre and sparse around it: clusters and lone hotspots at every zoom below.
    std::uniform_real_distribution<double> lat(27.19, 27.21), lon(131.49, 131.51);
    std::uniform_real_distribution<double> wideLat(27.0, 27.5), wideLon(131.2, 131.8);
    std::vector<VLMWiFiInfo> entries;
    for (int i = 0; i < 3000; ++i) {
        entries.push_back(hotspot("点" + std::to_string(i), lat(random), lon(random)));
        entries.push_back(hotspot("散" + std::to_string(i), wideLat(random), wideLon(random)));
    }
    VLMCoordinateQuadTree tree;
    tree.buildTreeWithEntities(list(entries));
    // The values are copied while the tree still stands, for comparison after everything but the
    // marker has gone.
    struct Seen {
        std::shared_ptr<TBClusterAnnotation> marker;
        std::int64_t count;
        double latitude, longitude;
        std::optional<std::string> title, subtitle;
    };
    std::vector<Seen> kept;
    for (const auto& [latitude, longitude, level] :
         {std::tuple{27.2, 131.5, 16}, std::tuple{27.25, 131.5, 13}, std::tuple{27.2, 131.5, 19}}) {
        auto markers = tree.clusteredAnnotationsWithinMapRect(viewport(latitude, longitude, level),
                                                              scaleForLevel(level));
        // With more than five markers, keeping indexes 0, 3 and so on leaves at least two kept and
        // some dropped in each pass.
        ASSERT_GT(markers.size(), 5u);
        for (std::size_t i = 0; i < markers.size(); i += 3) {
            const auto& m = markers[i];
            kept.push_back({m, m->count(), m->coordinate().latitude, m->coordinate().longitude, m->title(),
                            m->subtitle()});
        }
        // The others go on another thread, as a pass's markers do when the map drops them.
        std::thread([dropped = std::move(markers)]() mutable { dropped.clear(); }).join();
    }
    // From here on the kept markers alone hold what they read, the entries behind single hotspots
    // included.
    tree.freeTree();
    // Fresh allocations that would reuse any memory given back too early.
    std::vector<std::string> filler(200, std::string(100, 'x'));
    bool singles = false;
    for (const Seen& s : kept) {
        // A lone hotspot takes its texts from its entry, a cluster from its count. The flag makes
        // sure that the first kind was among those kept.
        singles |= s.count == 1;
        EXPECT_EQ(s.marker->count(), s.count);
        EXPECT_EQ(s.marker->coordinate().latitude, s.latitude);
        EXPECT_EQ(s.marker->coordinate().longitude, s.longitude);
        EXPECT_EQ(s.marker->title(), s.title);
        EXPECT_EQ(s.marker->subtitle(), s.subtitle);
    }
    EXPECT_TRUE(singles);
    // Let them go from the last to the first, against the order they were made in.
    while (!kept.empty()) kept.pop_back();
}

std::shared_ptr<TBClusterAnnotation> marker(double latitude, double longitude, std::int64_t count) {
    return std::make_shared<TBClusterAnnotation>(plat::LocationCoordinate{latitude, longitude}, count);
}

TEST(ClusterAnnotation, EqualByPositionToFiveDecimalsWhateverTheirCounts) {
    struct Row {
        const char* name;
        double lat1, lon1;
        std::int64_t count1;
        double lat2, lon2;
        std::int64_t count2;
        bool equal;
    };
    // Equality goes by the printed form: 27.200001 prints as 27.20000 and matches 27.2, while
    // 27.20001 does not. In the last row, "1.2345" followed by "12.34567" gives the same
    // characters as "1.23451" followed by "2.34567", so joined texts could not tell the two places
    // apart.
    const std::vector<Row> rows = {
        {"same", 27.2, 131.5, 3, 27.2, 131.5, 3, true},
        {"below the fifth decimal", 27.200001, 131.500004, 3, 27.2, 131.5, 3, true},
        {"one in the fifth decimal", 27.20001, 131.5, 3, 27.2, 131.5, 3, false},
        {"count changed", 27.2, 131.5, 3, 27.2, 131.5, 4, true},
        {"one hotspot and a cluster", 27.2, 131.5, 1, 27.2, 131.5, 12, true},
        // Five decimals as printed: the value stored, not the decimal it was read from.
        {"a stored value just over a half", 27.200005, 131.5, 1, 27.20001, 131.5, 1, true},
        {"a stored value just under a half", 27.262065, 131.5, 1, 27.26206, 131.5, 1, true},
        {"digits that a text hash would join alike", 1.2345, 12.34567, 2, 1.23451, 2.34567, 2, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const auto a = marker(r.lat1, r.lon1, r.count1), b = marker(r.lat2, r.lon2, r.count2);
        EXPECT_EQ(a->isEqual(*b), r.equal);
        // Equality must hold in both directions for markers to be used as keys.
        EXPECT_EQ(b->isEqual(*a), r.equal);
        // Equal markers must share a hash. Unequal ones may collide, so nothing is asked of them.
        if (r.equal) {
            EXPECT_EQ(a->hash(), b->hash());
        }
    }
}

TEST(ClusterAnnotation, TitleFormatFillsInTheCount) {
    struct Row {
        const char* format;
        std::int64_t count;
        const char* title;
    };
    const std::vector<Row> rows = {
        {"%ld个热点", 84, "84个热点"},
        {"共%d个", 7, "共7个"},
        {"%lld hotspots nearby", 1234567, "1234567 hotspots nearby"},
        {"%zd", 2, "2"},
        {"热点", 5, "热点"},  // no conversion: the format as it is
        {"", 3, ""},
        // "%ld" is looked for first, wherever it stands; only one conversion is filled in.
        {"%d of %ld", 9, "%d of 9"},
        {"%ld/%ld", 12, "12/%ld"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.format);
        EXPECT_EQ(TBClusterTitleFormat(r.format).title(r.count), r.title);
        // The same format goes through the annotation's constructor too, so both ways to a title
        // must agree.
        EXPECT_EQ(TBClusterAnnotation({27.2, 131.5}, r.count, std::string(r.format)).title(), r.title);
    }
}

TEST(ClusterAnnotation, TextsSetByHandReplaceTheEntrys) {
    const auto entry = std::make_shared<const VLMWiFiInfo>(hotspot("图书馆", 27.2, 131.5));
    struct Row {
        const char* name;
        // The outer optional says whether the setter is called, the inner one what it is given. An
        // engaged outer with an empty inner clears the text, and the entry's own text does not
        // come back.
        std::optional<std::optional<std::string>> title, subtitle;  // outer nullopt: not set
        std::optional<std::string> wantTitle, wantSubtitle;
    };
    const std::vector<Row> rows = {
        {"untouched", std::nullopt, std::nullopt, "图书馆", "图书馆路1号"},
        {"title", std::optional<std::string>("新"), std::nullopt, "新", "图书馆路1号"},
        {"subtitle", std::nullopt, std::optional<std::string>("副"), "图书馆", "副"},
        {"subtitle cleared", std::nullopt, std::optional<std::string>(), "图书馆", std::nullopt},
        {"both", std::optional<std::string>(), std::optional<std::string>("副"), std::nullopt, "副"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // The marker is new for each row, so a text set in one row cannot reach the next.
        TBClusterAnnotation a({27.2, 131.5}, entry);
        if (r.title) a.setTitle(*r.title);
        if (r.subtitle) a.setSubtitle(*r.subtitle);
        EXPECT_EQ(a.title(), r.wantTitle);
        EXPECT_EQ(a.subtitle(), r.wantSubtitle);
        EXPECT_EQ(a.count(), 1);
    }
}

TEST(ClusterAnnotation, DiffKeepsMarkersAtTheirPlaceWhateverTheirCounts) {
    const auto a = marker(27.1, 131.1, 1), b = marker(27.2, 131.2, 5), c = marker(27.3, 131.3, 2);
    // b2 and c6 are separate objects at the places of b and c; c6 differs in its count as well.
    const auto b2 = marker(27.2, 131.2, 5), c6 = marker(27.3, 131.3, 6), d = marker(27.4, 131.4, 1);
    struct Row {
        const char* name;
        TBClusterAnnotationList before, after, kept, added, removed;
    };
    const std::vector<Row> rows = {
        {"first pass", {}, {a, b}, {}, {a, b}, {}},
        {"same markers anew", {a, b}, {b2}, {b}, {}, {a}},
        {"count changed at one place", {b, c}, {b2, c6, d}, {b, c}, {d}, {}},
        {"all gone", {a, c}, {}, {}, {}, {a, c}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const TBClusterDiff diff = diffClusterAnnotations(r.before, r.after);
        // The lists hold pointers, so this checks identity: the kept markers are the objects from
        // before, c and not c6, though c6 has the newer count.
        EXPECT_EQ(diff.kept, r.kept);
        EXPECT_EQ(diff.added, r.added);
        EXPECT_EQ(diff.removed, r.removed);
    }
}

}  // namespace
