#include "module/hotspots/TBQuadTree.h"

#include <cstring>
#include <new>

TBQuadTreeNodeData makeQuadPoint(double x, double y, const VLMWiFiInfo* data) {
    return {x, y, data};
}

TBBoundingBox makeGeoBox(double x0, double y0, double xf, double yf) {
    return {x0, y0, xf, yf};
}

bool geoBoxContainsPoint(const TBBoundingBox& box, double x, double y) {
    return box.x0 <= x && x <= box.xf && box.y0 <= y && y <= box.yf;
}

bool geoBoxesIntersect(const TBBoundingBox& a, const TBBoundingBox& b) {
    return a.x0 <= b.xf && a.xf >= b.x0 && a.y0 <= b.yf && a.yf >= b.y0;
}

namespace {

TBQuadTreeNodeData* inlinePoints(quadTreeNode* node) {
    return reinterpret_cast<TBQuadTreeNodeData*>(node + 1);
}

bool ownsInlinePoints(const quadTreeNode* node) {
    return node->points == reinterpret_cast<const TBQuadTreeNodeData*>(node + 1);
}

void freeNode(quadTreeNode* node) {
    if (!ownsInlinePoints(node)) delete[] node->points;
    node->~quadTreeNode();
    ::operator delete(node);
}

// A capped node takes every further point: identical positions have nowhere else to go.
void widenBucket(quadTreeNode* node) {
    const std::int32_t wider = node->bucketCapacity * 2;
    auto* points = new TBQuadTreeNodeData[wider];
    std::memcpy(points, node->points, sizeof(TBQuadTreeNodeData) * node->count);
    if (!ownsInlinePoints(node)) delete[] node->points;
    node->points = points;
    node->bucketCapacity = wider;
}

}  // namespace

quadTreeNode* makeQuadNode(TBBoundingBox box, std::int32_t capacity, std::int32_t depth) {
    if (capacity < 1) capacity = 1;
    void* memory = ::operator new(sizeof(quadTreeNode) + sizeof(TBQuadTreeNodeData) * capacity);
    auto* node = new (memory) quadTreeNode{};
    node->boundingBox = box;
    node->bucketCapacity = capacity;
    node->depth = depth;
    node->points = inlinePoints(node);
    return node;
}

void splitQuadNode(quadTreeNode* node) {
    if (node->children[0]) return;
    const TBBoundingBox& b = node->boundingBox;
    const double xm = (b.x0 + b.xf) / 2, ym = (b.y0 + b.yf) / 2;
    const std::int32_t capacity = node->bucketCapacity;
    const std::int32_t depth = node->depth + 1;
    node->children[0] = makeQuadNode({b.x0, b.y0, xm, ym}, capacity, depth);
    node->children[1] = makeQuadNode({xm, b.y0, b.xf, ym}, capacity, depth);
    node->children[2] = makeQuadNode({b.x0, ym, xm, b.yf}, capacity, depth);
    node->children[3] = makeQuadNode({xm, ym, b.xf, b.yf}, capacity, depth);
}

bool insertIntoQuadNode(quadTreeNode* node, TBQuadTreeNodeData point) {
    if (!node || !geoBoxContainsPoint(node->boundingBox, point.x, point.y)) return false;
    // The nodes passed on the way down; their sums change only once the point is stored.
    quadTreeNode* path[kQuadTreeMaxDepth + 2];
    int length = 0;
    for (;;) {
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
                next = child;
                break;
            }
        if (!next) return false;
        node = next;
    }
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
    for (std::size_t i = 0; i < count; ++i) insertIntoQuadNode(root, points[i]);
    return root;
}

void releaseQuadTree(quadTreeNode* node) {
    if (!node) return;
    quadTreeNode* stack[kQuadTreeWalkStack];
    int top = 0;
    stack[top++] = node;
    while (top > 0) {
        quadTreeNode* n = stack[--top];
        if (n->children[0])
            for (int c = 3; c >= 0; --c) stack[top++] = n->children[c];
        freeNode(n);
    }
}

std::size_t quadTreeBytes(const quadTreeNode* node) {
    if (!node) return 0;
    std::size_t bytes = 0;
    const quadTreeNode* stack[kQuadTreeWalkStack];
    int top = 0;
    stack[top++] = node;
    while (top > 0) {
        const quadTreeNode* n = stack[--top];
        bytes += sizeof(quadTreeNode);
        bytes += sizeof(TBQuadTreeNodeData) * n->bucketCapacity;
        if (n->children[0])
            for (int c = 3; c >= 0; --c) stack[top++] = n->children[c];
    }
    return bytes;
}
