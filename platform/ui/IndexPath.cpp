/*
 * Works out where the sections and rows of a list end up after one batch of updates, and whether
 * the new counts agree with it. newSection is the base: newIndexPath builds on it for rows, and
 * expectedCount searches it backwards for countsMatch. The methods only read the lists of changes,
 * which need not be sorted.
 */
#include "platform/ui/IndexPath.h"

#include <algorithm>

namespace plat {

namespace {
template <class T>
bool contains(const std::vector<T>& v, const T& x) {
    return std::find(v.begin(), v.end(), x) != v.end();
}
}  // namespace

bool IndexPathMapping::empty() const {
    return deletedSections.empty() && insertedSections.empty() && movedSections.empty() &&
           deletedItems.empty() && insertedItems.empty() && reloadedItems.empty() && movedItems.empty();
}

// The destination of a moved section counts as inserted too, so expectedCount gives no number for
// it and countsMatch does not compare its rows.
bool IndexPathMapping::isInsertedSection(int s) const {
    if (contains(insertedSections, s)) return true;
    return std::any_of(movedSections.begin(), movedSections.end(), [&](auto& m) { return m.second == s; });
}

// Example: with section 1 deleted and one inserted at 0, old section 2 first closes up to 1, then
// the arrival at 0 pushes it back to 2.
std::optional<int> IndexPathMapping::newSection(int old) const {
    if (contains(deletedSections, old)) return std::nullopt;
    for (auto& [from, to] : movedSections)
        if (from == old) return to;
    // Sections that leave (deleted or moved away) close up, then those that arrive open gaps.
    int s = old;
    // Compares with the old number, not the shrinking s, because departures are counted in the old
    // list.
    for (int d : deletedSections) s -= d < old ? 1 : 0;
    for (auto& m : movedSections) s -= m.first < old ? 1 : 0;
    std::vector<int> arriving = insertedSections;
    for (auto& m : movedSections) arriving.push_back(m.second);
    // Ascending order matters, as each gap is tested against the place already shifted. With
    // arrivals at 0 and 2, place 1 goes to 2 and then 3; taken as 2, 0 it would stop at 2.
    std::sort(arriving.begin(), arriving.end());
    for (int a : arriving)
        if (a <= s) ++s;
    return s;
}

// The order of the checks sets the priority: a deleted section takes its rows with it, a deleted
// row wins over a moved one, and a row's own move wins over its section's shift.
std::optional<IndexPath> IndexPathMapping::newIndexPath(const IndexPath& old) const {
    auto section = newSection(old.section);
    if (!section) return std::nullopt;
    if (contains(deletedItems, old)) return std::nullopt;
    for (auto& [from, to] : movedItems)
        if (from == old) return to;
    bool sectionMoved = std::any_of(movedSections.begin(), movedSections.end(),
                                    [&](auto& m) { return m.first == old.section; });
    // Rows of a moved section keep their row numbers.
    if (sectionMoved) return IndexPath{*section, old.row};
    int r = old.row;
    // Departures are matched by the old section number, arrivals by the new one. If section 0 is
    // deleted, old section 1 becomes 0; for its row 3, deleting (1, 0) gives 2 and inserting (0,
    // 1) gives 3 again.
    for (auto& d : deletedItems) r -= (d.section == old.section && d.row < old.row) ? 1 : 0;
    for (auto& m : movedItems) r -= (m.first.section == old.section && m.first.row < old.row) ? 1 : 0;
    std::vector<int> arriving;
    for (auto& i : insertedItems)
        if (i.section == *section) arriving.push_back(i.row);
    for (auto& m : movedItems)
        if (m.second.section == *section) arriving.push_back(m.second.row);
    std::sort(arriving.begin(), arriving.end());
    for (int a : arriving)
        if (a <= r) ++r;
    return IndexPath{*section, r};
}

std::optional<int> IndexPathMapping::expectedCount(int newSec, const std::vector<int>& oldCounts) const {
    if (isInsertedSection(newSec)) return std::nullopt;
    // Stays -1 when no old section lands on newSec, and then there is nothing to count from.
    int oldSec = -1;
    for (int s = 0; s < static_cast<int>(oldCounts.size()); ++s)
        if (auto n = newSection(s); n && *n == newSec) oldSec = s;
    if (oldSec < 0) return std::nullopt;
    // Five old rows with two deleted and one inserted give 4. Reloaded rows do not change the
    // count.
    int count = oldCounts[static_cast<std::size_t>(oldSec)];
    for (auto& d : deletedItems) count -= d.section == oldSec ? 1 : 0;
    for (auto& m : movedItems) count -= m.first.section == oldSec ? 1 : 0;
    for (auto& i : insertedItems) count += i.section == newSec ? 1 : 0;
    for (auto& m : movedItems) count += m.second.section == newSec ? 1 : 0;
    return count;
}

bool IndexPathMapping::isReloaded(const IndexPath& old) const {
    return contains(reloadedItems, old);
}

bool IndexPathMapping::countsMatch(const std::vector<int>& oldCounts, int newSectionCount,
                                   const std::function<int(int)>& countInSection) const {
    // Moved sections leave and arrive, so they cancel out. A wrong total returns before any row
    // count is asked for.
    const int expectedSections = static_cast<int>(oldCounts.size()) -
                                 static_cast<int>(deletedSections.size()) +
                                 static_cast<int>(insertedSections.size());
    if (newSectionCount != expectedSections) return false;
    for (int s = 0; s < newSectionCount; ++s)
        if (auto expected = expectedCount(s, oldCounts); expected && *expected != countInSection(s))
            return false;
    return true;
}

// Keeps the input order. Reloaded items stay in the result here, while the map version of remap
// lists their views as leaving.
std::vector<IndexPath> IndexPathMapping::remap(const std::vector<IndexPath>& old) const {
    std::vector<IndexPath> out;
    for (const auto& p : old)
        if (auto to = newIndexPath(p)) out.push_back(*to);
    return out;
}

}  // namespace plat
