/*
 * Reads a stored hotspot list, builds a quad tree from it, and answers cluster and nearest-entry
 * requests without holding up the main thread. Each request takes a number from its own counter on
 * the main thread, does its heavy work on a worker queue, then returns to the main loop, where the
 * number is compared with the counter. An outdated build is dropped quietly, while an outdated
 * pass or query ends with an error. Callbacks hold the index weakly, so pending work does not keep
 * it alive, and the caller's completion still runs if it is gone.
 */
#include "module/hotspots/VLMHotspotIndex.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "module/resources/VLMResourceManager.h"
#include "platform/core/DispatchQueue.h"
#include "platform/core/MainThread.h"
#include "platform/core/RunLoop.h"

namespace {

// Runs `work` on a worker queue and hands its result to `deliver` on the main loop. The queues' tasks
// are copyable: a one-shot `deliver` travels in a shared box.
template <class Work, class Deliver>
void offMain(Work work, Deliver deliver) {
    auto box = std::make_shared<Deliver>(std::move(deliver));
    plat::DispatchQueue::global()->async([work = std::move(work), box]() mutable {
        // The init-capture calls work() here on the worker, before the task is queued, so the main
        // loop only receives the finished result. Calling work() inside the inner body would move
        // the cost to the main thread.
        plat::dispatchMain([result = work(), box]() mutable { (*box)(std::move(result)); });
    });
}

// Filters and sorts index and distance pairs, so entries are copied once, already in order, and
// the shared input list stays unchanged. With a limit of 500 and distances 700, 120 and 500, the
// pairs kept are (1, 120) and (2, 500), giving entries 1 and 2. Equal distances come out in no
// fixed order.
VLMWiFiInfoList nearestFirst(const VLMWiFiInfoList& entries, plat::LocationCoordinate user,
                             double withinMeters) {
    const plat::MapPoint here = plat::mapPointForCoordinate(user);
    std::vector<std::pair<std::size_t, double>> kept;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const VLMWiFiInfo& entry = entries[i];
        const double meters = plat::metersBetweenMapPoints(
            here, plat::mapPointForCoordinate({entry.latitude, entry.longitude}));
        // The limit is inclusive. A NaN distance fails this test too, which keeps it out of the
        // sort, whose comparison needs a consistent order.
        if (meters <= withinMeters) kept.emplace_back(i, meters);
    }
    std::sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    VLMWiFiInfoList nearest;
    nearest.reserve(kept.size());
    for (const auto& [index, meters] : kept) {
        nearest.push_back(entries[index]);
        nearest.back().distance = meters;
    }
    return nearest;
}

plat::Unexpected failure(VLMHotspotIndexError code, const char* reason) {
    return plat::unexpected({kVLMHotspotIndexErrorDomain, static_cast<long>(code), reason});
}

plat::Unexpected superseded() {
    return failure(VLMHotspotIndexError::Superseded, "a newer request began before this one ended");
}

}  // namespace

std::shared_ptr<VLMHotspotIndex> VLMHotspotIndex::create() {
    return std::make_shared<VLMHotspotIndex>();
}

void VLMHotspotIndex::loadStoredHotspots(LoadCallback done) {
    ASSERT_MAIN_THREAD();
    VLMResourceManager::sharedManager().retrieveWifiInfoFromLocalStorage(
        [weak = weak_from_this(), done = std::move(done)](std::optional<VLMWiFiInfoList> list) mutable {
            if (!list) {
                std::move(done)(failure(VLMHotspotIndexError::NoStoredList, "no readable hotspot file"));
                return;
            }
            auto entries = std::make_shared<const VLMWiFiInfoList>(std::move(*list));
            auto self = weak.lock();
            // Without an index there is nowhere to put a tree, but the caller still gets the list
            // that was read.
            if (!self) {
                std::move(done)(std::move(entries));
                return;
            }
            self->setEntries(entries,
                             [entries, done = std::move(done)]() mutable { std::move(done)(entries); });
        });
}

void VLMHotspotIndex::setEntries(Entries entries, BuildCallback done) {
    ASSERT_MAIN_THREAD();
    // The hasTree() test matters after freeTree(), which leaves entries_ set: the same list must
    // then be built again. On this path done runs before setEntries returns.
    if (!entries || entries->empty() || (entries == entries_ && hasTree())) {
        std::move(done)();
        return;
    }
    const std::uint64_t build = ++builds_;
    const TBBoundingBox area = VLMCoordinateQuadTree::cityHotspotArea();
    offMain([entries, area] { return std::make_shared<const VLMCoordinateQuadTree::Tree>(entries, area); },
            [weak = weak_from_this(), build, entries,
             done = std::move(done)](std::shared_ptr<const VLMCoordinateQuadTree::Tree> tree) mutable {
                auto self = weak.lock();
                // If builds 4 and 5 overlap and 4 finishes last, 4 no longer equals builds_ and
                // its tree is discarded. List and tree are replaced together, so entries_ keeps
                // describing the tree in place. done runs either way, so it does not prove that
                // this list won.
                if (self && build == self->builds_) {
                    self->entries_ = entries;
                    self->quadTree_.setTree(std::move(tree));
                }
                std::move(done)();
            });
}

std::uint64_t VLMHotspotIndex::clusterWithinMapRect(const plat::MapRect& rect, double zoomScale,
                                                    ClusterCallback done) {
    ASSERT_MAIN_THREAD();
    const std::uint64_t generation = ++passes_;
    std::weak_ptr<VLMHotspotIndex> weak = weak_from_this();
    // The pass holds this tree until it ends, whatever the main thread does to the index meanwhile.
    offMain(
        [weak, held = tree(), rect, zoomScale]() mutable {
            TBClusterAnnotationList markers;
            // Only a shortcut that spares the work when the index is already gone; the check on
            // the main loop decides what the caller gets.
            if (!weak.expired())
                markers = VLMCoordinateQuadTree::clusteredAnnotations(held.get(), rect, zoomScale);
            // Lets go of the tree on the worker, so a replaced tree last held by this pass is
            // freed here and not on the main thread.
            held.reset();
            return markers;
        },
        [weak, generation, done = std::move(done)](TBClusterAnnotationList markers) mutable {
            auto self = weak.lock();
            // A vanished index is reported as superseded as well.
            if (!self || !self->isCurrentPass(generation)) {
                std::move(done)(superseded());
                return;
            }
            std::move(done)(VLMHotspotClusters{std::move(markers), generation});
        });
    return generation;
}

void VLMHotspotIndex::nearestEntries(Entries entries, plat::LocationCoordinate user, double withinMeters,
                                     NearestCallback done) {
    ASSERT_MAIN_THREAD();
    // Queries count apart from clustering passes, so a map move does not cancel a nearest search.
    const std::uint64_t query = ++queries_;
    offMain(
        [entries = std::move(entries), user, withinMeters] {
            // A null list gives an empty result, not an error.
            return entries ? nearestFirst(*entries, user, withinMeters) : VLMWiFiInfoList{};
        },
        [weak = weak_from_this(), query, done = std::move(done)](VLMWiFiInfoList nearest) mutable {
            auto self = weak.lock();
            // A later query (a newer fix or list) wins.
            if (!self || query != self->queries_) {
                std::move(done)(superseded());
                return;
            }
            std::move(done)(std::move(nearest));
        });
}
