#pragma once

#include <cstdint>
#include <memory>

#include "module/hotspots/TBClusterAnnotation.h"
#include "module/hotspots/VLMCoordinateQuadTree.h"
#include "module/resources/VLMWiFiInfo.h"
#include "platform/core/Callback.h"
#include "platform/core/Expected.h"
#include "platform/ui/MapGeometry.h"

inline constexpr const char* kVLMHotspotIndexErrorDomain = "com.tarvelion.module.hotspots.index.domain";
enum class VLMHotspotIndexError : long {
    NoStoredList = 1,  // no hotspot file, or one that is not text
    Superseded = 2,    // a newer request of the same kind began before this one ended
};

// The markers of one clustering pass, and the pass's number.
struct VLMHotspotClusters {
    TBClusterAnnotationList markers;
    std::uint64_t generation = 0;
};

// The finder's hotspots in one place: the stored list, its quad tree, and the passes over them (the
// map's clusters, the list's nearest hotspots). Main loop only. The file is read, the tree built and
// every pass computed on worker queues; each request's completion runs once, on the main loop.
//     index->clusterWithinMapRect(rect, scale, [](plat::Expected<VLMHotspotClusters> pass) { ... });
class VLMHotspotIndex : public std::enable_shared_from_this<VLMHotspotIndex> {
public:
    using Entries = std::shared_ptr<const VLMWiFiInfoList>;
    // NoStoredList when no file is stored or it is not text (at once for no file); an empty list when it
    // is not JSON. A list's tree is in place when this runs.
    using LoadCallback = plat::OnceCallback<void(plat::Expected<Entries> entries)>;
    using BuildCallback = plat::OnceCallback<void()>;
    // Superseded when a newer pass began before this one ended: its markers are stale.
    using ClusterCallback = plat::OnceCallback<void(plat::Expected<VLMHotspotClusters> clusters)>;
    // The entries within the distance, nearest first, each with its `distance`; Superseded when a newer
    // query began before this one ended.
    using NearestCallback = plat::OnceCallback<void(plat::Expected<VLMWiFiInfoList> nearest)>;

    static std::shared_ptr<VLMHotspotIndex> create();

    // The stored hotspot file, read by the resource store, with its tree built.
    void loadStoredHotspots(LoadCallback done);
    // Builds the tree of `entries`; done once it is in place. An empty list, or the list the tree was
    // built from, keeps the current tree. Of two builds under way the later list wins.
    void setEntries(Entries entries, BuildCallback done);
    // The list the current tree was built from.
    const Entries& entries() const { return entries_; }
    bool hasTree() const { return quadTree_.root() != nullptr; }
    // The current tree, held for as long as the caller keeps it.
    std::shared_ptr<const VLMCoordinateQuadTree::Tree> tree() const { return quadTree_.tree(); }
    // Passes under way keep the tree they took until they end.
    void freeTree() { quadTree_.freeTree(); }

    // One clustering pass over the current tree; returns its number.
    std::uint64_t clusterWithinMapRect(const plat::MapRect& rect, double zoomScale, ClusterCallback done);
    // The number of the newest pass begun.
    std::uint64_t clusterGeneration() const { return passes_; }
    bool isCurrentPass(std::uint64_t generation) const { return generation == passes_; }

    // The entries of `entries` at most `withinMeters` from `user`, as the map measures.
    void nearestEntries(Entries entries, plat::LocationCoordinate user, double withinMeters,
                        NearestCallback done);

    VLMHotspotIndex() = default;  // use create()

private:
    VLMCoordinateQuadTree quadTree_;
    Entries entries_;
    std::uint64_t builds_ = 0, passes_ = 0, queries_ = 0;
};
