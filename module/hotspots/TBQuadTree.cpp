/*
 * Builds, fills, measures and frees a point quad tree whose nodes and buckets all live in one
 * arena. makeQuadNode creates the arena with the root; insertion then walks down to the first node
 * with room, splits full nodes on the way, and at the end adds the point to the count and sums of
 * each node passed. A split leaves a node's own points where they are, so walks must read the
 * buckets of inner nodes too. Nothing here locks, so insertion must not overlap with reads from
 * other threads.
 */
#include "module/hotspots/TBQuadTree.h"

#include <algorithm>
#include <cstring>
#include <new>

// One tree's nodes and point arrays, handed out in order from blocks that double in size: a million
// hotspots take a few dozen allocations instead of one per node, and neighbours in the tree lie near
// each other in memory.
struct QuadTreeArena {
    struct Block {
        Block* next;
        std::size_t size;
    };
    static constexpr std::size_t kFirstBlock = 64 * 1024;
    static constexpr std::size_t kLargestBlock = 8 * 1024 * 1024;

    quadTreeNode* root = nullptr;
    Block* blocks = nullptr;
    unsigned char* cursor = nullptr;
    // Bytes still unused in the newest block; an older block's tail is given up once a request
    // doesn't fit.
    std::size_t left = 0;
    std::size_t nextBlock = kFirstBlock;
    // Whole blocks, headers and unused tails included.
    std::size_t reserved = 0;

    QuadTreeArena() = default;
    QuadTreeArena(const QuadTreeArena&) = delete;
    QuadTreeArena& operator=(const QuadTreeArena&) = delete;
    // Frees raw memory without running node destructors, so nodes must stay plain records that own
    // nothing.
    ~QuadTreeArena() {
        while (blocks) {
            Block* next = blocks->next;
            ::operator delete(blocks);
            blocks = next;
        }
    }

    void* allocate(std::size_t bytes) {
        // Rounds up so that the next node placed is aligned too: with an alignment of 8, 20 bytes
        // become 24.
        bytes = (bytes + alignof(quadTreeNode) - 1) & ~(alignof(quadTreeNode) - 1);
        if (bytes > left) {
            // A request larger than the next planned block gets a block of its own size, header
            // included.
            const std::size_t size = std::max(nextBlock, bytes + sizeof(Block));
            nextBlock = std::min(nextBlock * 2, kLargestBlock);
            auto* block = static_cast<Block*>(::operator new(size));
            block->next = blocks;
            block->size = size;
            blocks = block;
            cursor = reinterpret_cast<unsigned char*>(block + 1);
            left = size - sizeof(Block);
            reserved += size;
        }
        void* at = cursor;
        cursor += bytes;
        left -= bytes;
        return at;
    }
};

TBQuadTreeNodeData makeQuadPoint(double x, double y, const VLMWiFiInfo* data) {
    return {x, y, data};
}

TBBoundingBox makeGeoBox(double x0, double y0, double xf, double yf) {
    return {x0, y0, xf, yf};
}

bool geoBoxContainsPoint(const TBBoundingBox& box, double x, double y) {
    // A NaN coordinate fails these comparisons, so insertion refuses such a point.
    return box.x0 <= x && x <= box.xf && box.y0 <= y && y <= box.yf;
}

bool geoBoxesIntersect(const TBBoundingBox& a, const TBBoundingBox& b) {
    return a.x0 <= b.xf && a.xf >= b.x0 && a.y0 <= b.yf && a.yf >= b.y0;
}

namespace {

std::size_t nodeBytes(std::int32_t capacity) {
    return sizeof(quadTreeNode) + sizeof(TBQuadTreeNodeData) * static_cast<std::size_t>(capacity);
}

quadTreeNode* placeNode(void* memory, QuadTreeArena* arena, TBBoundingBox box, std::int32_t capacity,
                        std::int32_t depth) {
    // The braces zero the children, count and sums; the bucket behind the node stays
    // uninitialised, so only its first `count` entries may be read.
    auto* node = new (memory) quadTreeNode{};
    node->boundingBox = box;
    node->bucketCapacity = capacity;
    node->depth = depth;
    node->points = reinterpret_cast<TBQuadTreeNodeData*>(node + 1);
    node->arena = arena;
    return node;
}

// A capped node takes every further point: identical positions have nowhere else to go. The array it
// outgrew stays in the arena, no more than the new one holds.
void widenBucket(quadTreeNode* node) {
    const std::int32_t wider = node->bucketCapacity * 2;
    auto* points = static_cast<TBQuadTreeNodeData*>(
        node->arena->allocate(sizeof(TBQuadTreeNodeData) * static_cast<std::size_t>(wider)));
    std::memcpy(points, node->points, sizeof(TBQuadTreeNodeData) * static_cast<std::size_t>(node->count));
    node->points = points;
    node->bucketCapacity = wider;
}

}  // namespace

quadTreeNode* makeQuadNode(TBBoundingBox box, std::int32_t capacity, std::int32_t depth) {
    // Doubling a capacity of zero would never give widenBucket any room.
    if (capacity < 1) capacity = 1;
    auto* arena = new QuadTreeArena;
    arena->root = placeNode(arena->allocate(nodeBytes(capacity)), arena, box, capacity, depth);
    return arena->root;
}

void splitQuadNode(quadTreeNode* node) {
    // The four children are set together, so the first one tells for all; splitting again would
    // lose their subtrees.
    if (node->children[0]) return;
    const TBBoundingBox& b = node->boundingBox;
    // Neighbouring children share the exact same middle value, so no point falls between them: 0
    // to 4 splits into 0 to 2 and 2 to 4.
    const double xm = (b.x0 + b.xf) / 2, ym = (b.y0 + b.yf) / 2;
    const std::int32_t capacity = node->bucketCapacity;
    const std::int32_t depth = node->depth + 1;
    const std::size_t stride = nodeBytes(capacity);
    auto* memory = static_cast<unsigned char*>(node->arena->allocate(4 * stride));
    // The four side by side, as a walk visits them.
    const TBBoundingBox boxes[4] = {
        {b.x0, b.y0, xm, ym}, {xm, b.y0, b.xf, ym}, {b.x0, ym, xm, b.yf}, {xm, ym, b.xf, b.yf}};
    for (int c = 0; c < 4; ++c)
        node->children[c] = placeNode(memory + c * stride, node->arena, boxes[c], capacity, depth);
}

bool insertIntoQuadNode(quadTreeNode* node, TBQuadTreeNodeData point) {
    if (!node || !geoBoxContainsPoint(node->boundingBox, point.x, point.y)) return false;
    // The nodes passed on the way down; their sums change only once the point is stored.
    quadTreeNode* path[kQuadTreeMaxDepth + 2];
    int length = 0;
    for (;;) {
        // From a root at depth 0 a descent passes at most 41 nodes, depths 0 to 40, within the 42
        // slots.
        path[length++] = node;
        if (node->count < node->bucketCapacity || node->depth >= kQuadTreeMaxDepth) {
            if (node->count == node->bucketCapacity) widenBucket(node);
            node->points[node->count++] = point;
            break;
        }
        splitQuadNode(node);
        quadTreeNode* next = nullptr;
        for (quadTreeNode* child : node->children)
            if (geoBoxContainsPoint(child->boundingBox, point.x, point.y)) {
                // A point on a shared edge lies in several children; the first in order takes it,
                // so it is stored once.
                next = child;
                break;
            }
        if (!next) return false;
        node = next;
    }
    // Nodes above the starting one are not updated, so a point has to enter at the root for the
    // whole tree's sums to include it.
    for (int i = 0; i < length; ++i) {
        ++path[i]->subtreeCount;
        path[i]->sumX += point.x;
        path[i]->sumY += point.y;
    }
    return true;
}

quadTreeNode* buildQuadTree(const TBQuadTreeNodeData* points, std::size_t count, std::int32_t capacity,
                            TBBoundingBox box) {
    quadTreeNode* root = makeQuadNode(box, capacity);
    // Points outside the box are dropped without notice; the root's subtreeCount tells how many
    // were stored.
    for (std::size_t i = 0; i < count; ++i) insertIntoQuadNode(root, points[i]);
    return root;
}

void releaseQuadTree(quadTreeNode* node) {
    if (node && node->arena->root == node) delete node->arena;
}

std::size_t quadTreeBytes(const quadTreeNode* node) {
    if (!node) return 0;
    if (node->arena->root == node) return node->arena->reserved;
    std::size_t bytes = 0;
    const quadTreeNode* stack[kQuadTreeWalkStack];
    int top = 0;
    stack[top++] = node;
    while (top > 0) {
        const quadTreeNode* n = stack[--top];
        // Counts the present bucket only, not the arrays it outgrew, which a root's figure does
        // include.
        bytes += nodeBytes(n->bucketCapacity);
        // Pushed in reverse so that child 0 is popped first. Each split level adds at most three
        // entries net, so 40 levels need 121 of the 128 slots.
        if (n->children[0])
            for (int c = 3; c >= 0; --c) stack[top++] = n->children[c];
    }
    return bytes;
}
