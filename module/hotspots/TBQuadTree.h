#pragma once

#include <cstddef>
#include <cstdint>

#include "module/resources/VLMWiFiInfo.h"

// A point quad tree over latitude (x) and longitude (y) of plain records. Nothing here recurses: the
// depth is capped, and walks keep their own stack of fixed size, so a pile of hotspots at one place
// neither grows the stack nor the walk.

// A box in degrees.
struct TBBoundingBox {
    double x0;  // smallest latitude
    double y0;  // smallest longitude
    double xf;  // largest latitude
    double yf;  // largest longitude
};

struct TBQuadTreeNodeData {
    double x;  // latitude
    double y;  // longitude
    // The tree owner keeps the list of entries alive as long as the tree.
    const VLMWiFiInfo* data;
};

// The memory of one tree: its nodes with their point arrays, in a few large blocks.
struct QuadTreeArena;

struct quadTreeNode {
    // Lower-lat/lower-lon, higher-lat/lower-lon, lower-lat/higher-lon, higher-lat/higher-lon; all set
    // once split, side by side in memory.
    quadTreeNode* children[4];
    TBBoundingBox boundingBox;
    std::int32_t bucketCapacity;
    std::int32_t count;
    TBQuadTreeNodeData* points;  // allocated with the node, unless a capped node outgrew it
    // Levels below the root; a node at kQuadTreeMaxDepth never splits and widens its bucket instead.
    std::int32_t depth;
    // The whole subtree's points, so that a cell holding the node entirely needs no walk below it.
    std::int64_t subtreeCount;
    double sumX;
    double sumY;
    // Where the node and its subtree live; the tree's root owns it.
    QuadTreeArena* arena;
};

// Deep enough that its boxes (about 1e-13 degrees) are far below any surveyed position's precision.
inline constexpr int kQuadTreeMaxDepth = 40;
// Room for a depth-first walk: every step pops one node and pushes at most four.
inline constexpr int kQuadTreeWalkStack = 3 * kQuadTreeMaxDepth + 8;

TBQuadTreeNodeData makeQuadPoint(double x, double y, const VLMWiFiInfo* data);
TBBoundingBox makeGeoBox(double x0, double y0, double xf, double yf);
// Closed box test.
bool geoBoxContainsPoint(const TBBoundingBox& box, double x, double y);
bool geoBoxesIntersect(const TBBoundingBox& a, const TBBoundingBox& b);
quadTreeNode* makeQuadNode(TBBoundingBox box, std::int32_t capacity, std::int32_t depth = 0);
void splitQuadNode(quadTreeNode* node);
bool insertIntoQuadNode(quadTreeNode* node, TBQuadTreeNodeData point);
quadTreeNode* buildQuadTree(const TBQuadTreeNodeData* points, std::size_t count, std::int32_t capacity,
                            TBBoundingBox box);
// Frees the tree whose root `node` is. A subtree's memory is its tree's, freed with the root.
void releaseQuadTree(quadTreeNode* node);
// Bytes held by the subtree's nodes and point arrays (for a root, all its tree's blocks).
std::size_t quadTreeBytes(const quadTreeNode* node);

// Calls `block(const TBQuadTreeNodeData&)` with each stored point inside the closed box, node by node
// depth first in child order. Allocates nothing.
template <class Block>
void collectPointsInBox(const quadTreeNode* node, const TBBoundingBox& box, Block&& block) {
    if (!node) return;
    const quadTreeNode* stack[kQuadTreeWalkStack];
    int top = 0;
    stack[top++] = node;
    while (top > 0) {
        const quadTreeNode* n = stack[--top];
        if (!geoBoxesIntersect(n->boundingBox, box)) continue;
        for (std::int32_t i = 0; i < n->count; ++i)
            if (geoBoxContainsPoint(box, n->points[i].x, n->points[i].y)) block(n->points[i]);
        if (n->children[0])
            for (int c = 3; c >= 0; --c) stack[top++] = n->children[c];
    }
}

// What a grid cell holds: how many hotspots, the sums of their positions, and the entry of a cell
// with one hotspot. Cells are closed: a hotspot on the edge of two cells is in both.
struct TBCellSums {
    std::int64_t count = 0;
    double sumX = 0;
    double sumY = 0;
    const VLMWiFiInfo* last = nullptr;
};
