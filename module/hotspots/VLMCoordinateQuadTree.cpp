#include "module/hotspots/VLMCoordinateQuadTree.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <optional>

#include "module/hotspots/VLMClusterGrid.h"
#include "platform/core/BuildSettings.h"

namespace {

constexpr std::int32_t kBucketCapacity = 4;
// Kessmont and its suburbs, when the settings give no usable area.
constexpr TBBoundingBox kDefaultCityArea{26.70, 130.85, 27.90, 132.20};

// Cells further out than this are off the world.
constexpr double kMaxCellIndex = 1e9;
// A rectangle and scale no map view produces could ask for millions of cells; such a pass yields none.
constexpr double kMaxCells = 1 << 20;
// A phone-sized view's cells, summed by a walk, fit on the stack, and so do their edges.
constexpr std::size_t kLocalCells = 512;
constexpr std::size_t kLocalEdges = 256;

// The point's place in a Z-order curve over the area (16 bits a side); points outside share the ends.
std::uint64_t mortonKey(const TBQuadTreeNodeData& p, const TBBoundingBox& area) {
    const auto scaled = [](double v, double lo, double hi) -> std::uint64_t {
        const double t = (v - lo) / (hi - lo);
        if (!(t > 0)) return 0;
        return t >= 1 ? 0xFFFF : static_cast<std::uint64_t>(t * 65535.0);
    };
    const auto spread = [](std::uint64_t v) {
        v = (v | (v << 8)) & 0x00FF00FF;
        v = (v | (v << 4)) & 0x0F0F0F0F;
        v = (v | (v << 2)) & 0x33333333;
        return (v | (v << 1)) & 0x55555555;
    };
    return spread(scaled(p.x, area.x0, area.xf)) | (spread(scaled(p.y, area.y0, area.yf)) << 1);
}

}  // namespace

VLMCoordinateQuadTree::Tree::Tree(std::shared_ptr<const VLMWiFiInfoList> entries, const TBBoundingBox& area)
    : entries_(std::move(entries)) {
    // Neighbours one after another, so that inserting walks nodes still in the cache. Which points a
    // node keeps in its own bucket changes, its cells' sums do not.
    const std::size_t count = entries_->size();
    std::vector<TBQuadTreeNodeData> points;
    points.reserve(count);
    std::vector<std::uint64_t> order;  // a point's place on the curve, then its index
    order.reserve(count);
    for (const VLMWiFiInfo& entry : *entries_) {
        points.push_back(makeQuadPoint(entry.latitude, entry.longitude, &entry));
        order.push_back(mortonKey(points.back(), area) << 32 | (points.size() - 1));
    }
    std::sort(order.begin(), order.end());
    root_ = makeQuadNode(area, kBucketCapacity);
    // The points are read out of order: each is asked for a few insertions ahead.
    constexpr std::size_t kAhead = 16;
    for (std::size_t i = 0; i < count; ++i) {
        if (i + kAhead < count) __builtin_prefetch(&points[order[i + kAhead] & 0xFFFFFFFFu]);
        insertIntoQuadNode(root_, points[order[i] & 0xFFFFFFFFu]);
    }
    buildGrids(area);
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
    setTree(std::make_shared<const Tree>(std::move(entities), cityHotspotArea()));
}

void VLMCoordinateQuadTree::setTree(std::shared_ptr<const Tree> tree) {
    {
        std::lock_guard lock(mutex_);
        std::swap(tree_, tree);
    }
    // The old tree goes here, outside the lock, unless a pass still holds it: then when that pass ends.
}

void VLMCoordinateQuadTree::freeTree() {
    setTree(nullptr);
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

namespace {

// Where a map position falls on the grid of `scaleFactor` cells per map point.
double cellIndex(double mapCoordinate, double scaleFactor) {
    const double i = std::floor(mapCoordinate * scaleFactor);
    return std::isfinite(i) ? std::fmax(-kMaxCellIndex, std::fmin(kMaxCellIndex, i)) : 0.0;
}

double mapX(double longitude) {
    return plat::mapPointForCoordinate({0, longitude}).x;
}
double mapY(double latitude) {
    return plat::mapPointForCoordinate({latitude, 0}).y;
}

void add(TBCellSums& cell, std::int64_t count, double sumX, double sumY, const VLMWiFiInfo* last) {
    cell.count += count;
    cell.sumX += sumX;
    cell.sumY += sumY;
    if (count == 1) cell.last = last;
}

// A grid of at most this many cells per hotspot (and never fewer than kGridFloor) is kept for a level.
constexpr std::size_t kGridCellsPerHotspot = 2;
constexpr std::size_t kGridFloor = 1024;
// The sparse level is kept while its columns and rows together number at most this, or at most the
// cells a grid may have for the tree when that is more.
constexpr double kSparseAxesFloor = 8192;

// A run of `n` cells along one axis, from cell number `first`, with the edges of the cells' boxes in
// degrees, as geoBoxForMapRect gives them for the cell's map rectangle. Latitudes are kept negated, so
// that along either axis both edges grow with the cell number. An edge is worked out when first asked
// unless `eager`.
class CellAxis {
public:
    CellAxis(bool latitude, double first, std::size_t n, double scaleFactor, double* storage, bool eager)
        : latitude_(latitude),
          first_(first),
          n_(static_cast<long>(n)),
          scaleFactor_(scaleFactor),
          low_(storage),
          high_(storage + n) {
        for (std::size_t i = 0; i < 2 * n; ++i) storage[i] = eager ? edge(i) : kUnknown;
        if (n > 0) {
            spanLow_ = low(0);
            spanWidth_ = (high(n_ - 1) - spanLow_) / static_cast<double>(n);
        }
    }
    long size() const { return n_; }
    // A cell near `v` to start looking from.
    long guess(double v) const {
        const double g = std::floor((v - spanLow_) / spanWidth_);
        return g >= 0 ? (g < static_cast<double>(n_) ? static_cast<long>(g) : n_ - 1) : 0;
    }
    // The cells whose closed boxes hold `v` (a longitude, or a negated latitude): [first, last],
    // empty when first > last.
    std::pair<long, long> cellsHolding(double v, long guess) const {
        const long first = partitionPoint(guess, [&](long i) { return high(i) >= v; });
        const long last = partitionPoint(first < n_ ? first : n_ - 1, [&](long i) { return low(i) > v; }) - 1;
        return {first, last};
    }
    // `v` as this axis keeps it.
    double value(double longitudeOrLatitude) const {
        return latitude_ ? -longitudeOrLatitude : longitudeOrLatitude;
    }
    double lowEdge(long i) const { return low(i); }
    double highEdge(long i) const { return high(i); }

private:
    static constexpr double kUnknown = std::numeric_limits<double>::quiet_NaN();

    // Edges 0..n-1 are the cells' lower ones, n..2n-1 their upper ones.
    double edge(std::size_t k) const {
        const std::size_t i = k % static_cast<std::size_t>(n_);
        return at(k < static_cast<std::size_t>(n_) ? origin(static_cast<long>(i))
                                                   : origin(static_cast<long>(i)) + 1 / scaleFactor_);
    }
    double origin(long i) const { return (first_ + static_cast<double>(i)) / scaleFactor_; }
    // A map rectangle's far corner is its origin plus its side. Map y grows southwards: a cell's top
    // (its lower negated latitude) is at its origin.
    double at(double mapCoordinate) const {
        return latitude_ ? -plat::latitudeForMapY(mapCoordinate) : plat::longitudeForMapX(mapCoordinate);
    }
    // Where a cell's far edge is its neighbour's near one to the bit (cells of a power of two of map
    // points), the two share one conversion.
    double low(long i) const {
        double& e = low_[i];
        if (std::isnan(e)) {
            const double m = origin(i);
            if (i > 0 && m == origin(i - 1) + 1 / scaleFactor_) {
                if (std::isnan(high_[i - 1])) high_[i - 1] = at(m);
                e = high_[i - 1];
            } else {
                e = at(m);
            }
        }
        return e;
    }
    double high(long i) const {
        double& e = high_[i];
        if (std::isnan(e)) {
            const double m = origin(i) + 1 / scaleFactor_;
            if (i + 1 < n_ && m == origin(i + 1)) {
                if (std::isnan(low_[i + 1])) low_[i + 1] = at(m);
                e = low_[i + 1];
            } else {
                e = at(m);
            }
        }
        return e;
    }
    // The first cell in [0, n) where `holds` turns true (n when it never does), `holds` being false and
    // then true along the cells; found by steps doubling away from `from`, then halving.
    template <class Holds>
    long partitionPoint(long from, Holds&& holds) const {
        if (n_ == 0) return 0;
        long lo, hi;  // the answer is in [lo, hi]
        if (holds(from)) {
            hi = from;
            lo = 0;
            for (long step = 1; from - step >= 0; step *= 2) {
                if (!holds(from - step)) {
                    lo = from - step + 1;
                    break;
                }
                hi = from - step;
            }
        } else {
            lo = from + 1;
            hi = n_;
            for (long step = 1; from + step < n_; step *= 2) {
                if (holds(from + step)) {
                    hi = from + step;
                    break;
                }
                lo = from + step + 1;
            }
        }
        while (lo < hi) {
            const long mid = lo + (hi - lo) / 2;
            if (holds(mid))
                hi = mid;
            else
                lo = mid + 1;
        }
        return lo;
    }

    bool latitude_;
    double first_;
    long n_;
    double scaleFactor_;
    double* low_;
    double* high_;
    double spanLow_ = 0, spanWidth_ = 1;
};

// Adds `count` points with those sums to the cells [c0, c1] x [r0, r1] clipped to the grid.
void addToCells(TBCellSums* cells, std::size_t rows, long columns, std::pair<long, long> cs,
                std::pair<long, long> rs, std::int64_t count, double sumX, double sumY,
                const VLMWiFiInfo* last) {
    const long c0 = std::max(cs.first, 0L), c1 = std::min(cs.second, columns - 1);
    const long r0 = std::max(rs.first, 0L), r1 = std::min(rs.second, static_cast<long>(rows) - 1);
    for (long c = c0; c <= c1; ++c)
        for (long r = r0; r <= r1; ++r)
            add(cells[static_cast<std::size_t>(c) * rows + static_cast<std::size_t>(r)], count, sumX, sumY,
                last);
}

// The cell sums of the cells of two axes, by one walk of the tree: a node whose points all lie in the
// same cells adds its subtree's sums there, the others add their own points and pass on to their
// children.
void sumCells(const quadTreeNode* root, const CellAxis& columns, const CellAxis& rows, TBCellSums* cells) {
    const std::size_t rowCount = static_cast<std::size_t>(rows.size());
    const quadTreeNode* stack[kQuadTreeWalkStack];
    int top = 0;
    stack[top++] = root;
    while (top > 0) {
        const quadTreeNode* n = stack[--top];
        if (n->subtreeCount == 0) continue;
        const TBBoundingBox& b = n->boundingBox;
        // Along each axis the cells holding a point lie between those holding the box's two edges.
        const double west = columns.value(b.y0), east = columns.value(b.yf);
        const double north = rows.value(b.xf), south = rows.value(b.x0);
        const auto cw = columns.cellsHolding(west, columns.guess(west));
        const auto ce = columns.cellsHolding(east, columns.guess(east));
        if (ce.second < 0 || cw.first >= columns.size()) continue;
        const auto rn = rows.cellsHolding(north, rows.guess(north));
        const auto rs = rows.cellsHolding(south, rows.guess(south));
        if (rs.second < 0 || rn.first >= rows.size()) continue;
        if (cw == ce && rn == rs) {
            addToCells(cells, rowCount, columns.size(), cw, rn, n->subtreeCount, n->sumX, n->sumY,
                       n->subtreeCount == 1 ? n->points[0].data : nullptr);
            continue;
        }
        for (std::int32_t i = 0; i < n->count; ++i) {
            const TBQuadTreeNodeData& p = n->points[i];
            const double lon = columns.value(p.y), lat = rows.value(p.x);
            const auto c = columns.cellsHolding(lon, columns.guess(lon));
            if (c.first > c.second) continue;
            const auto r = rows.cellsHolding(lat, rows.guess(lat));
            if (r.first > r.second) continue;
            addToCells(cells, rowCount, columns.size(), c, r, 1, p.x, p.y, p.data);
        }
        if (n->children[0])
            for (int c = 3; c >= 0; --c) stack[top++] = n->children[c];
    }
}

// The markers of a pass share blocks of memory, one allocation per block rather than per marker. A
// block goes with its last marker, so a marker the map keeps holds at most one block of
// kMarkersPerBlock.
constexpr std::size_t kMarkersPerBlock = 16;
constexpr std::size_t kMarkerSlot = 128;  // one marker with its shared count

struct alignas(16) MarkerBlock {
    std::atomic<std::size_t> live;  // slots not given back yet
    std::size_t used = 0;           // read and written only by the pass that fills the block
    std::size_t capacity;

    static MarkerBlock* make(std::size_t capacity) {
        void* memory = ::operator new(sizeof(MarkerBlock) + capacity * kMarkerSlot);
        return new (memory) MarkerBlock{{capacity}, 0, capacity};
    }
    unsigned char* slot(std::size_t i) {
        return reinterpret_cast<unsigned char*>(this + 1) + i * kMarkerSlot;
    }
    void release(std::size_t slots) {
        if (slots > 0 && live.fetch_sub(slots, std::memory_order_acq_rel) == slots) {
            this->~MarkerBlock();
            ::operator delete(this);
        }
    }
};

template <class T>
struct MarkerAllocator {
    using value_type = T;
    MarkerBlock* block;
    explicit MarkerAllocator(MarkerBlock* b) : block(b) {}
    template <class U>
    MarkerAllocator(const MarkerAllocator<U>& other) : block(other.block) {}
    // One object at a time, into a block with room (the pass sees to both).
    T* allocate(std::size_t) {
        static_assert(sizeof(T) <= kMarkerSlot && alignof(T) <= alignof(MarkerBlock),
                      "a marker outgrew its slot");
        return reinterpret_cast<T*>(block->slot(block->used++));
    }
    void deallocate(T*, std::size_t) { block->release(1); }
    template <class U>
    bool operator==(const MarkerAllocator<U>& other) const {
        return block == other.block;
    }
};

// Hands out the slots of one pass's blocks; gives back the slots it never filled.
class MarkerBlocks {
public:
    explicit MarkerBlocks(std::size_t markers) : left_(markers) {}
    ~MarkerBlocks() {
        if (block_) block_->release(block_->capacity - block_->used);
    }
    MarkerBlocks(const MarkerBlocks&) = delete;
    MarkerBlocks& operator=(const MarkerBlocks&) = delete;

    template <class... Args>
    std::shared_ptr<TBClusterAnnotation> make(Args&&... args) {
        if (!block_ || block_->used == block_->capacity) {
            const std::size_t capacity = std::clamp<std::size_t>(left_, 1, kMarkersPerBlock);
            block_ = MarkerBlock::make(capacity);
            left_ -= std::min(left_, capacity);
        }
        return std::allocate_shared<TBClusterAnnotation>(MarkerAllocator<TBClusterAnnotation>(block_),
                                                         std::forward<Args>(args)...);
    }

private:
    MarkerBlock* block_ = nullptr;
    std::size_t left_;
};

double levelScaleFactor(int level) {
    const double scale = std::ldexp(1.0, level - 20);
    return scale / clusterCellSize(scale);
}

// A cell's side in map points at a whole level.
double levelCellSide(int level) {
    const double scale = std::ldexp(1.0, level - 20);
    return static_cast<double>(clusterCellSize(scale)) / scale;
}

// One level's grid while it is filled. Its cells first take only the points that lie inside one cell
// and off its edges (each counted once, so that a coarser level can add them up cell by cell); the
// others wait in `leftovers` and go into every cell holding them once no coarser level reads the sums.
struct GridFill {
    int level = 0;
    double scaleFactor = 0, firstColumn = 0, firstRow = 0;
    long columnCount = 0, rowCount = 0;
    std::vector<double> edges;
    std::optional<CellAxis> columns, rows;
    // Either a dense grid (column after column) or the sparse one.
    TBCellSums* dense = nullptr;
    VLMCoordinateQuadTree::Tree::SparseGrid* sparse = nullptr;
    std::vector<const TBQuadTreeNodeData*> leftovers;

    bool setUp(int lvl, double westX, double eastX, double northY, double southY, double most) {
        level = lvl;
        scaleFactor = levelScaleFactor(lvl);
        // A cell on either side of the area, for the hotspots on its very edges.
        firstColumn = cellIndex(westX, scaleFactor) - 1;
        firstRow = cellIndex(northY, scaleFactor) - 1;
        const double c = cellIndex(eastX, scaleFactor) + 1 - firstColumn + 1;
        const double r = cellIndex(southY, scaleFactor) + 1 - firstRow + 1;
        if (!(c >= 1 && r >= 1) || !(most > 0)) return false;
        if (lvl == VLMCoordinateQuadTree::Tree::kSparseLevel ? c + r > std::max(most, kSparseAxesFloor)
                                                             : c * r > most)
            return false;
        columnCount = static_cast<long>(c);
        rowCount = static_cast<long>(r);
        edges.resize(2 * static_cast<std::size_t>(columnCount + rowCount));
        columns.emplace(false, firstColumn, static_cast<std::size_t>(columnCount), scaleFactor, edges.data(),
                        true);
        rows.emplace(true, firstRow, static_cast<std::size_t>(rowCount), scaleFactor,
                     edges.data() + 2 * columnCount, true);
        return true;
    }

    struct Cells {
        std::pair<long, long> columns, rows;
        bool single;  // in one cell only, and off its edges
    };
    // The search starts at the cells given, or near where the axes' spans put the point.
    Cells cellsOf(const TBQuadTreeNodeData& p, long nearColumn = -1, long nearRow = -1) const {
        const double lon = columns->value(p.y), lat = rows->value(p.x);
        Cells cells;
        cells.columns = columns->cellsHolding(lon, nearColumn >= 0 ? nearColumn : columns->guess(lon));
        cells.rows = rows->cellsHolding(lat, nearRow >= 0 ? nearRow : rows->guess(lat));
        const long c = cells.columns.first, r = cells.rows.first;
        cells.single = c == cells.columns.second && r == cells.rows.second && columns->lowEdge(c) < lon &&
                       lon < columns->highEdge(c) && rows->lowEdge(r) < lat && lat < rows->highEdge(r);
        return cells;
    }

    TBCellSums* cell(long c, long r) {
        if (c < 0 || c >= columnCount || r < 0 || r >= rowCount) return nullptr;
        if (dense) return dense + c * rowCount + r;
        const auto begin = sparse->rowOf.begin() + sparse->columnStart[static_cast<std::size_t>(c)];
        const auto end = sparse->rowOf.begin() + sparse->columnStart[static_cast<std::size_t>(c) + 1];
        const auto at = std::lower_bound(begin, end, static_cast<std::uint32_t>(r));
        return at != end && *at == static_cast<std::uint32_t>(r) ? &sparse->cells[at - sparse->rowOf.begin()]
                                                                 : nullptr;
    }

    // A point of a finer level's leftovers, or of a finer cell that straddles this level's edges.
    void place(const TBQuadTreeNodeData& p) {
        const Cells cells = cellsOf(p);
        if (cells.columns.first > cells.columns.second || cells.rows.first > cells.rows.second) return;
        if (cells.single)
            add(*cell(cells.columns.first, cells.rows.first), 1, p.x, p.y, p.data);
        else
            leftovers.push_back(&p);
    }

    // The leftovers into every cell holding them.
    void finish() {
        for (const TBQuadTreeNodeData* p : leftovers) {
            const Cells cells = cellsOf(*p);
            for (long c = cells.columns.first; c <= cells.columns.second; ++c)
                for (long r = cells.rows.first; r <= cells.rows.second; ++r)
                    if (TBCellSums* s = cell(c, r)) add(*s, 1, p->x, p->y, p->data);
        }
        leftovers = {};
    }
};

// For each cell of `fine` along one axis, the cell of `coarse` that alone meets the inside of its box
// and holds all of it; -1 when the fine cell straddles a coarse edge.
std::vector<long> coarseCells(const GridFill& fine, const CellAxis& fineAxis, double fineFirst,
                              const CellAxis& coarseAxis, double coarseFirst, double coarseScale) {
    std::vector<long> map(static_cast<std::size_t>(fineAxis.size()), -1);
    const long n = coarseAxis.size();
    for (long j = 0; j < fineAxis.size(); ++j) {
        const double lo = fineAxis.lowEdge(j), hi = fineAxis.highEdge(j);
        const double middle = (fineFirst + static_cast<double>(j) + 0.5) / fine.scaleFactor;
        const double k = std::floor(middle * coarseScale) - coarseFirst;
        if (!(k >= 0 && k < static_cast<double>(n))) continue;
        const long m = static_cast<long>(k);
        if (coarseAxis.lowEdge(m) <= lo && hi <= coarseAxis.highEdge(m) &&
            (m == 0 || coarseAxis.highEdge(m - 1) <= lo) && (m == n - 1 || coarseAxis.lowEdge(m + 1) >= hi))
            map[static_cast<std::size_t>(j)] = m;
    }
    return map;
}

// The coarse level's once-counted sums from the finer one's: a fine cell inside one coarse cell adds
// its sums there; the points of one that straddles a coarse edge, and the finer level's leftovers, are
// placed one by one.
void fillFromFiner(const quadTreeNode* root, GridFill& fine, GridFill& coarse) {
    const std::vector<long> columnMap = coarseCells(fine, *fine.columns, fine.firstColumn, *coarse.columns,
                                                    coarse.firstColumn, coarse.scaleFactor);
    const std::vector<long> rowMap =
        coarseCells(fine, *fine.rows, fine.firstRow, *coarse.rows, coarse.firstRow, coarse.scaleFactor);
    const auto fromCell = [&](long c, long r, const TBCellSums& s) {
        if (s.count == 0) return;
        const long cc = columnMap[static_cast<std::size_t>(c)], cr = rowMap[static_cast<std::size_t>(r)];
        if (cc >= 0 && cr >= 0) {
            add(coarse.dense[cc * coarse.rowCount + cr], s.count, s.sumX, s.sumY, s.last);
            return;
        }
        // Latitudes are kept negated along the rows.
        const TBBoundingBox box{-fine.rows->highEdge(r), fine.columns->lowEdge(c), -fine.rows->lowEdge(r),
                                fine.columns->highEdge(c)};
        collectPointsInBox(root, box, [&](const TBQuadTreeNodeData& p) {
            const GridFill::Cells cells = fine.cellsOf(p);
            if (cells.single && cells.columns.first == c && cells.rows.first == r) coarse.place(p);
        });
    };
    if (fine.dense) {
        for (long c = 0; c < fine.columnCount; ++c)
            for (long r = 0; r < fine.rowCount; ++r) fromCell(c, r, fine.dense[c * fine.rowCount + r]);
    } else {
        const auto& s = *fine.sparse;
        for (long c = 0; c < fine.columnCount; ++c)
            for (std::uint32_t k = s.columnStart[static_cast<std::size_t>(c)];
                 k < s.columnStart[static_cast<std::size_t>(c) + 1]; ++k)
                fromCell(c, static_cast<long>(s.rowOf[k]), s.cells[k]);
    }
    for (const TBQuadTreeNodeData* p : fine.leftovers) coarse.place(*p);
}

// The finest level's cells from every stored point, one walk of the tree. Each column's non-empty rows
// are gathered by a counting sort.
void fillSparse(const quadTreeNode* root, GridFill& fill) {
    struct Hit {
        const TBQuadTreeNodeData* point;
        std::uint32_t column;
        std::uint32_t row;  // kSingle set for a point counted in this cell alone
    };
    constexpr std::uint32_t kSingle = 0x80000000u;
    std::vector<Hit> hits;
    hits.reserve(static_cast<std::size_t>(root->subtreeCount));
    // The walk meets neighbours one after another: a point's cells are looked for from the last one's.
    long nearColumn = -1, nearRow = -1;
    const quadTreeNode* stack[kQuadTreeWalkStack];
    int top = 0;
    stack[top++] = root;
    while (top > 0) {
        const quadTreeNode* n = stack[--top];
        for (std::int32_t i = 0; i < n->count; ++i) {
            const TBQuadTreeNodeData& p = n->points[i];
            const GridFill::Cells cells = fill.cellsOf(p, nearColumn, nearRow);
            nearColumn = std::clamp(cells.columns.first, 0L, fill.columnCount - 1);
            nearRow = std::clamp(cells.rows.first, 0L, fill.rowCount - 1);
            if (cells.single) {
                hits.push_back({&p, static_cast<std::uint32_t>(cells.columns.first),
                                static_cast<std::uint32_t>(cells.rows.first) | kSingle});
                continue;
            }
            const long c0 = std::max(cells.columns.first, 0L),
                       c1 = std::min(cells.columns.second, fill.columnCount - 1);
            const long r0 = std::max(cells.rows.first, 0L),
                       r1 = std::min(cells.rows.second, fill.rowCount - 1);
            if (c0 > c1 || r0 > r1) continue;
            for (long c = c0; c <= c1; ++c)
                for (long r = r0; r <= r1; ++r)
                    hits.push_back({&p, static_cast<std::uint32_t>(c), static_cast<std::uint32_t>(r)});
            fill.leftovers.push_back(&p);
        }
        if (n->children[0])
            for (int c = 3; c >= 0; --c) stack[top++] = n->children[c];
    }
    auto& grid = *fill.sparse;
    const std::size_t columns = static_cast<std::size_t>(fill.columnCount);
    std::vector<std::uint32_t> start(columns + 1, 0);
    for (const Hit& h : hits) ++start[h.column + 1];
    for (std::size_t c = 0; c < columns; ++c) start[c + 1] += start[c];
    std::vector<Hit> byColumn(hits.size());
    {
        std::vector<std::uint32_t> next(start.begin(), start.end() - 1);
        for (const Hit& h : hits) byColumn[next[h.column]++] = h;
    }
    hits = {};
    // The cells counted first, so that the grid is made to its size.
    std::size_t kept = 0;
    {
        std::vector<std::uint32_t> seenIn(static_cast<std::size_t>(fill.rowCount), ~0u);
        for (std::size_t c = 0; c < columns; ++c)
            for (std::uint32_t k = start[c]; k < start[c + 1]; ++k) {
                std::uint32_t& seen = seenIn[byColumn[k].row & ~kSingle];
                kept += seen != c;
                seen = static_cast<std::uint32_t>(c);
            }
    }
    grid.rowOf.reserve(kept);
    grid.cells.reserve(kept);
    // A column's cells in the order first met, then sorted by row.
    std::vector<std::int32_t> slot(static_cast<std::size_t>(fill.rowCount), -1);
    std::vector<std::pair<std::uint32_t, TBCellSums>> column;
    grid.columnStart.assign(columns + 1, 0);
    for (std::size_t c = 0; c < columns; ++c) {
        column.clear();
        for (std::uint32_t k = start[c]; k < start[c + 1]; ++k) {
            const Hit& h = byColumn[k];
            const std::uint32_t row = h.row & ~kSingle;
            std::int32_t& at = slot[row];
            if (at < 0) {
                at = static_cast<std::int32_t>(column.size());
                column.push_back({row, TBCellSums{}});
            }
            if (h.row & kSingle)
                add(column[static_cast<std::size_t>(at)].second, 1, h.point->x, h.point->y, h.point->data);
        }
        std::sort(column.begin(), column.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [row, sums] : column) {
            slot[row] = -1;
            grid.rowOf.push_back(row);
            grid.cells.push_back(sums);
        }
        grid.columnStart[c + 1] = static_cast<std::uint32_t>(grid.rowOf.size());
    }
}

}  // namespace

void VLMCoordinateQuadTree::Tree::buildGrids(const TBBoundingBox& area) {
    const std::size_t stored = static_cast<std::size_t>(root_->subtreeCount);
    const double most = static_cast<double>(std::max(kGridFloor, kGridCellsPerHotspot * stored));
    grids_.resize(kGridLevels);
    const double westX = mapX(area.y0), eastX = mapX(area.yf), northY = mapY(area.xf), southY = mapY(area.x0);
    // The levels kept, finest first.
    std::vector<GridFill> fills;
    fills.reserve(kGridLevels + 1);
    for (int level = kSparseLevel; level >= 0; --level) {
        GridFill fill;
        if (!fill.setUp(level, westX, eastX, northY, southY, most)) continue;
        if (level == kSparseLevel) {
            sparse_.scaleFactor = fill.scaleFactor;
            sparse_.firstColumn = fill.firstColumn;
            sparse_.firstRow = fill.firstRow;
            sparse_.columns = static_cast<std::size_t>(fill.columnCount);
            sparse_.rows = static_cast<std::size_t>(fill.rowCount);
            fill.sparse = &sparse_;
        } else {
            LevelGrid& grid = grids_[static_cast<std::size_t>(level)];
            grid.scaleFactor = fill.scaleFactor;
            grid.firstColumn = fill.firstColumn;
            grid.firstRow = fill.firstRow;
            grid.columns = static_cast<std::size_t>(fill.columnCount);
            grid.rows = static_cast<std::size_t>(fill.rowCount);
            grid.cells.assign(grid.columns * grid.rows, TBCellSums{});
            fill.dense = grid.cells.data();
        }
        fills.push_back(std::move(fill));
    }
    if (fills.empty()) return;
    for (std::size_t i = 0; i < fills.size(); ++i) {
        GridFill& fill = fills[i];
        if (fill.sparse) {
            fillSparse(root_, fill);
            continue;
        }
        // From the coarsest finer level whose cells tile this level's, where there is one.
        GridFill* source = i > 0 ? &fills[i - 1] : nullptr;
        for (std::size_t j = 0; j < i; ++j) {
            const double ratio = levelCellSide(fill.level) / levelCellSide(fills[j].level);
            if (ratio == std::floor(ratio)) source = &fills[j];
        }
        if (source) {
            fillFromFiner(root_, *source, fill);
            continue;
        }
        const quadTreeNode* stack[kQuadTreeWalkStack];
        int top = 0;
        stack[top++] = root_;
        while (top > 0) {
            const quadTreeNode* n = stack[--top];
            for (std::int32_t k = 0; k < n->count; ++k) fill.place(n->points[k]);
            if (n->children[0])
                for (int c = 3; c >= 0; --c) stack[top++] = n->children[c];
        }
    }
    for (GridFill& fill : fills) fill.finish();
}

const VLMCoordinateQuadTree::Tree::LevelGrid* VLMCoordinateQuadTree::Tree::grid(int level) const {
    if (level < 0 || level >= static_cast<int>(grids_.size()) || grids_[level].cells.empty()) return nullptr;
    return &grids_[level];
}

std::size_t VLMCoordinateQuadTree::Tree::bytes() const {
    std::size_t total = quadTreeBytes(root_);
    for (const LevelGrid& g : grids_) total += g.cells.capacity() * sizeof(TBCellSums);
    total += sparse_.cells.capacity() * sizeof(TBCellSums) +
             (sparse_.rowOf.capacity() + sparse_.columnStart.capacity()) * sizeof(std::uint32_t);
    return total;
}

TBClusterAnnotationList VLMCoordinateQuadTree::clusteredAnnotations(const Tree* tree,
                                                                    const plat::MapRect& rect,
                                                                    double zoomScale) {
    TBClusterAnnotationList markers;
    if (!tree || !tree->root()) return markers;
    // A scale a hair off a whole level (a view's width over its rectangle's) is that level.
    const double exactLevel = 20 + std::log2(zoomScale);
    const double wholeLevel = std::round(exactLevel);
    const Tree::LevelGrid* grid = nullptr;
    const Tree::SparseGrid* sparse = nullptr;
    if (std::fabs(exactLevel - wholeLevel) < 1e-9 && wholeLevel >= 0 && wholeLevel <= Tree::kSparseLevel) {
        const int level = static_cast<int>(wholeLevel);
        zoomScale = std::ldexp(1.0, level - 20);
        if (level == Tree::kSparseLevel)
            sparse = tree->sparseGrid();
        else
            grid = tree->grid(level);
    }
    const double cellSize = clusterCellSize(zoomScale);
    const double scaleFactor = zoomScale / cellSize;
    if (!(scaleFactor > 0) || !std::isfinite(scaleFactor)) return markers;
    double minX = cellIndex(rect.minX(), scaleFactor), maxX = cellIndex(rect.maxX(), scaleFactor);
    double minY = cellIndex(rect.minY(), scaleFactor), maxY = cellIndex(rect.maxY(), scaleFactor);
    // Only the cells that meet the tree's area, or touch it, can hold a marker.
    const TBBoundingBox& area = tree->root()->boundingBox;
    if (grid) {
        minX = std::fmax(minX, grid->firstColumn);
        maxX = std::fmin(maxX, grid->firstColumn + static_cast<double>(grid->columns) - 1);
        minY = std::fmax(minY, grid->firstRow);
        maxY = std::fmin(maxY, grid->firstRow + static_cast<double>(grid->rows) - 1);
    } else if (sparse) {
        minX = std::fmax(minX, sparse->firstColumn);
        maxX = std::fmin(maxX, sparse->firstColumn + static_cast<double>(sparse->columns) - 1);
        minY = std::fmax(minY, sparse->firstRow);
        maxY = std::fmin(maxY, sparse->firstRow + static_cast<double>(sparse->rows) - 1);
    } else {
        minX = std::fmax(minX, cellIndex(mapX(area.y0), scaleFactor) - 1);
        maxX = std::fmin(maxX, cellIndex(mapX(area.yf), scaleFactor) + 1);
        minY = std::fmax(minY, cellIndex(mapY(area.xf), scaleFactor) - 1);
        maxY = std::fmin(maxY, cellIndex(mapY(area.x0), scaleFactor) + 1);
    }
    if (minX > maxX || minY > maxY) return markers;
    if ((maxX - minX + 1) * (maxY - minY + 1) > kMaxCells) return markers;

    const std::size_t columns = static_cast<std::size_t>(maxX - minX + 1);
    const std::size_t rows = static_cast<std::size_t>(maxY - minY + 1);
    // The cells column after column, `stride` apart: the level's summed grid, or the walk's own sums,
    // on the stack for a phone-sized view.
    const TBCellSums* cells = nullptr;
    std::size_t stride = rows;
    alignas(TBCellSums) unsigned char local[kLocalCells * sizeof(TBCellSums)];
    std::vector<TBCellSums> walked;
    if (sparse) {
        // Listed below.
    } else if (grid) {
        const auto gx = static_cast<std::size_t>(minX - grid->firstColumn);
        const auto gy = static_cast<std::size_t>(minY - grid->firstRow);
        cells = grid->cells.data() + gx * grid->rows + gy;
        stride = grid->rows;
    } else {
        TBCellSums* sums = nullptr;
        if (columns * rows <= kLocalCells) {
            // All bits zero is an empty cell.
            std::memset(local, 0, columns * rows * sizeof(TBCellSums));
            sums = reinterpret_cast<TBCellSums*>(local);
        } else {
            walked.assign(columns * rows, TBCellSums{});
            sums = walked.data();
        }
        double localEdges[2 * kLocalEdges];
        std::vector<double> edges;
        double* edgeStore = localEdges;
        if (columns + rows > kLocalEdges) {
            edges.resize(2 * (columns + rows));
            edgeStore = edges.data();
        }
        const CellAxis columnAxis(false, minX, columns, scaleFactor, edgeStore, false);
        const CellAxis rowAxis(true, minY, rows, scaleFactor, edgeStore + 2 * columns, false);
        sumCells(tree->root(), columnAxis, rowAxis, sums);
        cells = sums;
    }
    // The filled cells in cell order, listed by one scan when the view is phone-sized; a sparse
    // grid's by looking up each column's rows.
    const bool listed = sparse || columns * rows <= kLocalCells;
    const TBCellSums* localFilled[kLocalCells];
    std::vector<const TBCellSums*> manyFilled;
    const TBCellSums** filledCells = localFilled;
    std::size_t filled = 0;
    if (sparse) {
        if (columns * rows > kLocalCells) {
            manyFilled.reserve(std::min<std::size_t>(columns * rows, sparse->cells.size()));
        }
        const auto firstColumn = static_cast<std::size_t>(minX - sparse->firstColumn);
        const auto top = static_cast<std::uint32_t>(minY - sparse->firstRow);
        const auto bottom = static_cast<std::uint32_t>(maxY - sparse->firstRow);
        const std::uint32_t* rowOf = sparse->rowOf.data();
        for (std::size_t x = 0; x < columns; ++x) {
            const std::uint32_t* end = rowOf + sparse->columnStart[firstColumn + x + 1];
            for (const std::uint32_t* r =
                     std::lower_bound(rowOf + sparse->columnStart[firstColumn + x], end, top);
                 r != end && *r <= bottom; ++r) {
                const TBCellSums* cell = &sparse->cells[static_cast<std::size_t>(r - rowOf)];
                if (cell->count == 0) continue;
                if (columns * rows > kLocalCells)
                    manyFilled.push_back(cell);
                else
                    localFilled[filled] = cell;
                ++filled;
            }
        }
        if (columns * rows > kLocalCells) filledCells = manyFilled.data();
    } else {
        for (std::size_t x = 0; x < columns; ++x) {
            const TBCellSums* column = cells + x * stride;
            for (std::size_t y = 0; y < rows; ++y) {
                if (listed) filledCells[filled] = column + y;
                filled += column[y].count > 0;
            }
        }
    }
    markers.reserve(filled);
    MarkerBlocks blocks(filled);
    std::optional<TBClusterTitleFormat> format;  // read once, at the first cluster
    const auto addMarker = [&](const TBCellSums& sums) {
        if (sums.count == 1) {
            markers.push_back(blocks.make(plat::LocationCoordinate{sums.sumX, sums.sumY},
                                          std::shared_ptr<const VLMWiFiInfo>(tree->entries(), sums.last)));
        } else if (sums.count > 1) {
            const double n = static_cast<double>(sums.count);
            if (!format) format.emplace(TBClusterAnnotation::titleFormat());
            markers.push_back(
                blocks.make(plat::LocationCoordinate{sums.sumX / n, sums.sumY / n}, sums.count, *format));
        }
    };
    if (listed) {
        for (std::size_t i = 0; i < filled; ++i) addMarker(*filledCells[i]);
    } else {
        for (std::size_t x = 0; x < columns; ++x)
            for (std::size_t y = 0; y < rows; ++y) addMarker(cells[x * stride + y]);
    }
    return markers;
}
