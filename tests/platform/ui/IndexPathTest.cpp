#include "platform/ui/IndexPath.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using plat::IndexPath;
using plat::IndexPathMapping;

// Two sections of three rows; the batch deletes row 0, reloads row 2 and inserts a row at 0 of the
// second section.
IndexPathMapping mixedBatch() {
    IndexPathMapping m;
    m.deletedItems = {{0, 0}};
    m.reloadedItems = {{0, 2}};
    m.insertedItems = {{1, 0}};
    return m;
}

TEST(IndexPathTest, ShownViewsFollowTheirRowsOrLeave) {
    const std::map<IndexPath, std::string> shown = {
        {{0, 0}, "a"}, {{0, 1}, "b"}, {{0, 2}, "c"}, {{1, 0}, "d"}, {{1, 2}, "f"}};
    const auto remapped = mixedBatch().remap(shown);
    EXPECT_EQ(remapped.kept, (std::map<IndexPath, std::string>{{{0, 0}, "b"}, {{1, 1}, "d"}, {{1, 3}, "f"}}));
    // Deleted and reloaded rows leave under their old places.
    EXPECT_EQ(remapped.leaving,
              (std::vector<std::pair<IndexPath, std::string>>{{{0, 0}, "a"}, {{0, 2}, "c"}}));
    // A selection keeps reloaded rows and drops deleted ones.
    EXPECT_EQ(mixedBatch().remap(std::vector<IndexPath>{{0, 0}, {0, 2}, {1, 2}}),
              (std::vector<IndexPath>{{0, 1}, {1, 3}}));
}

TEST(IndexPathTest, CountsAfterTheBatchMustMatchIt) {
    const std::vector<int> before = {3, 3};
    struct Case {
        const char* name;
        int sections;
        std::vector<int> after;
        bool matches;
    } cases[] = {
        {"as the batch says", 2, {2, 4}, true},
        {"a row too many", 2, {3, 4}, false},
        {"a section too many", 3, {2, 4, 0}, false},
    };
    for (const auto& c : cases) {
        int asked = 0;
        const bool matches = mixedBatch().countsMatch(before, c.sections, [&](int s) {
            ++asked;
            return c.after[static_cast<std::size_t>(s)];
        });
        EXPECT_EQ(matches, c.matches) << c.name;
        // The data source is asked no further than the first difference.
        if (!c.matches) {
            EXPECT_LE(asked, 1) << c.name;
        }
    }
}

}  // namespace
