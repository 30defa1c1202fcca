#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "module/hotspots/TBClusterAnnotation.h"
#include "module/hotspots/TBQuadTree.h"
#include "module/resources/VLMWiFiInfo.h"
#include "platform/ui/MapGeometry.h"

// One quad tree of hotspots over the city's hotspot area, and the grid clustering of a visible
// rectangle. Rebuilt and freed on the main thread while clustering passes read it on others: a pass
// holds the tree it started with (nodes and entries), and a tree is released when its last holder
// lets go.
class VLMCoordinateQuadTree {
public:
    // A built tree and the entries its points refer to.
    class Tree {
    public:
        Tree(std::shared_ptr<const VLMWiFiInfoList> entries, const TBBoundingBox& area);
        ~Tree();
        Tree(const Tree&) = delete;
        Tree& operator=(const Tree&) = delete;
        const quadTreeNode* root() const { return root_; }
        const std::shared_ptr<const VLMWiFiInfoList>& entries() const { return entries_; }
        // Bytes of the nodes, their points and the summed grids.
        std::size_t bytes() const;

        // The sums of every cell of the area's grid at a whole zoom level, made with the tree, for
        // the coarse levels whose grids are small.
        struct LevelGrid {
            double scaleFactor = 0;
            double firstColumn = 0, firstRow = 0;
            std::size_t columns = 0, rows = 0;
            std::vector<TBCellSums> cells;  // column after column
        };
        // Null when the level has no grid.
        const LevelGrid* grid(int level) const;
        static constexpr int kGridLevels = 16;  // levels 0 to 15

        // The non-empty cells of the area's grid at kSparseLevel: each column's rows in order, with
        // their sums.
        struct SparseGrid {
            double scaleFactor = 0;
            double firstColumn = 0, firstRow = 0;
            std::size_t columns = 0, rows = 0;
            std::vector<std::uint32_t> columnStart;  // a column's cells, and the next column's start
            std::vector<std::uint32_t> rowOf;
            std::vector<TBCellSums> cells;
        };
        // Null when the area has too many cells at that level for the tree.
        const SparseGrid* sparseGrid() const { return sparse_.columns > 0 ? &sparse_ : nullptr; }
        static constexpr int kSparseLevel = 16;

    private:
        void buildGrids(const TBBoundingBox& area);

        quadTreeNode* root_ = nullptr;
        std::shared_ptr<const VLMWiFiInfoList> entries_;
        std::vector<LevelGrid> grids_;
        SparseGrid sparse_;
    };

    // An empty list keeps the current tree.
    void buildTreeWithEntities(std::shared_ptr<const VLMWiFiInfoList> entities);
    // Puts a tree built elsewhere in place of the current one (null frees it), under the same hand-over.
    void setTree(std::shared_ptr<const Tree> tree);
    void freeTree();
    TBClusterAnnotationList clusteredAnnotationsWithinMapRect(const plat::MapRect& rect,
                                                              double zoomScale) const;
    // The current tree's root; null without one.
    const quadTreeNode* root() const;
    // The current tree, held for as long as the caller keeps it.
    std::shared_ptr<const Tree> tree() const;

    // The markers of the non-empty grid cells that cover `rect` at `zoomScale` (screen points per map
    // point), in cell order (columns west to east, each north to south). A cell is its map rectangle's
    // closed box in degrees: a hotspot on the edge of two cells is in both.
    static TBClusterAnnotationList clusteredAnnotations(const Tree* tree, const plat::MapRect& rect,
                                                        double zoomScale);
    // The city's hotspot area from the build settings ("cityHotspotArea": [minLat, minLon, maxLat,
    // maxLon]).
    static TBBoundingBox cityHotspotArea();

private:
    mutable std::mutex mutex_;
    std::shared_ptr<const Tree> tree_;
};
