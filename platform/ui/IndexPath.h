#pragma once

#include <algorithm>
#include <compare>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace plat {

// A place in a sectioned list: a row of a table or an item of a collection.
struct IndexPath {
    int section = 0;
    int row = 0;

    int item() const { return row; }
    static IndexPath forRow(int row, int section) { return {section, row}; }
    static IndexPath forItem(int item, int section) { return {section, item}; }
    auto operator<=>(const IndexPath&) const = default;
};

// How the places of a list move through one batch of updates. Deletions and the sources of moves
// are counted in the old list, insertions and destinations of moves in the new one.
class IndexPathMapping {
public:
    std::vector<int> deletedSections, insertedSections;
    std::vector<std::pair<int, int>> movedSections;
    std::vector<IndexPath> deletedItems, insertedItems, reloadedItems;
    std::vector<std::pair<IndexPath, IndexPath>> movedItems;

    bool empty() const;
    // Where an old section ends up; nullopt when it was deleted.
    std::optional<int> newSection(int oldSection) const;
    // Where an old item ends up; nullopt when it or its section was deleted.
    std::optional<IndexPath> newIndexPath(const IndexPath& old) const;
    // Rows expected in a new section, given the old row counts; nullopt for an inserted section.
    std::optional<int> expectedCount(int newSection, const std::vector<int>& oldCounts) const;
    bool isInsertedSection(int newSection) const;
    bool isReloaded(const IndexPath& old) const;
    // Whether the counts the data source gives after the batch are what the batch makes of the old
    // ones; `countInSection` is asked section by section until one differs.
    bool countsMatch(const std::vector<int>& oldCounts, int newSectionCount,
                     const std::function<int(int)>& countInSection) const;

    // The views a list shows, keyed by their old places, after the batch: those whose item stays
    // under its new place, those of deleted and reloaded items leaving with their old place.
    template <class View>
    struct Remapped {
        std::map<IndexPath, View> kept;
        std::vector<std::pair<IndexPath, View>> leaving;
    };
    template <class View>
    Remapped<View> remap(const std::map<IndexPath, View>& shown) const {
        Remapped<View> out;
        for (const auto& [path, view] : shown) {
            auto to = newIndexPath(path);
            if (to && !isReloaded(path))
                out.kept[*to] = view;
            else
                out.leaving.emplace_back(path, view);
        }
        return out;
    }
    // The new places of old ones (a selection), without those that were deleted.
    std::vector<IndexPath> remap(const std::vector<IndexPath>& old) const;
};

}  // namespace plat
