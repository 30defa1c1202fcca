#pragma once

#include <compare>
#include <optional>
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
};

}  // namespace plat
