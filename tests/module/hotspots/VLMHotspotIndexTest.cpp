/*
 * Runs the hotspot index through its asynchronous calls: loading the stored file, building a tree,
 * clustering a view and listing the nearest entries. Results arrive through callbacks, so a test
 * starts its calls and then settles the loop before it reads them. A later request of the same
 * kind overtakes an earlier one, which still gets its answer, as an error. A load that brings
 * nothing usable leaves the entries and the tree from before in place.
 */
#include "module/hotspots/VLMHotspotIndex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "module/resources/VLMResourceManager.h"
#include "platform/core/BuildSettings.h"
#include "platform/core/Files.h"
#include "tests/support/PlatformFixture.h"
#include "tools/sim/ResourceEndpoints.h"

namespace {

using Entries = VLMHotspotIndex::Entries;

// The start value for results. Its domain is not the index's own, so a callback that never ran
// cannot pass for one of the index's errors.
const plat::Unexpected kNoAnswer = plat::unexpected({"test", 0, "no answer"});

template <class T>
bool failedWith(const plat::Expected<T>& result, VLMHotspotIndexError code) {
    // Codes mean something only within their domain, so both are compared. A successful result
    // gives false.
    return !result && result.error().domain == kVLMHotspotIndexErrorDomain &&
           result.error().code == static_cast<long>(code);
}

// Two hotspots 33 m apart and one 14 km away, all inside the city's area.
const std::vector<sim::Hotspot> kHotspots = {
    {1, "甲", "甲路1号", 131.5000, 27.2000},
    {2, "乙", "乙路2号", 131.5000, 27.2003},
    {3, "丙", "丙路3号", 131.6000, 27.3000},
};

// A rectangle of 375 x 603 screen points centred on a coordinate at a zoom level, and its scale.
struct Viewport {
    plat::MapRect rect;
    double scale;
};
Viewport viewport(double latitude, double longitude, int level) {
    const double scale = std::ldexp(1.0, level - 20);
    const plat::MapPoint c = plat::mapPointForCoordinate({latitude, longitude});
    // At level 13 the scale is 1/128, so 375 screen points cover 375 * 128 = 48000 map points.
    return {{{c.x - 375 / scale / 2, c.y - 603 / scale / 2}, {375 / scale, 603 / scale}}, scale};
}

class HotspotIndexTest : public vtest::PlatformFixture {
protected:
    void SetUp() override {
        PlatformFixture::SetUp();
        plat::BuildSettings::shared().set("cityHotspotArea", plat::Json::array({27.0, 131.2, 27.5, 131.8}));
    }
    void store(const std::string& text) {
        // The list and its stamp are written together, as a pair; the test of damaged files relies
        // on the stamp being there before a load.
        ASSERT_TRUE(plat::writeFileAtomically(VLMResourceManager::wifiInfoFile(), text));
        ASSERT_TRUE(plat::writeFileAtomically(VLMResourceManager::wifiLastModifiedFile(), "stamp"));
    }
    // The load's one answer, once the loop is idle.
    plat::Expected<Entries> load() {
        int answers = 0;
        plat::Expected<Entries> loaded = kNoAnswer;
        // The callback captures locals by reference, so the loop has to be settled before this
        // function returns.
        index->loadStoredHotspots([&](plat::Expected<Entries> entries) {
            ++answers;
            loaded = std::move(entries);
        });
        settle();
        EXPECT_EQ(answers, 1);
        return loaded;
    }
    plat::Expected<VLMHotspotClusters> cluster(const Viewport& v) {
        // A pass that never answers leaves this error in place, and the caller's ASSERT_TRUE then
        // fails.
        plat::Expected<VLMHotspotClusters> pass = kNoAnswer;
        index->clusterWithinMapRect(v.rect, v.scale, [&](auto clusters) { pass = std::move(clusters); });
        settle();
        return pass;
    }

    // A new index for each test, made with the fixture object and so before SetUp sets the city
    // area.
    std::shared_ptr<VLMHotspotIndex> index = VLMHotspotIndex::create();
};

TEST_F(HotspotIndexTest, TheStoredFileIsLoadedAndClusteredPerZoom) {
    store(sim::hotspotGeoJSON(kHotspots));
    const auto loaded = load();
    ASSERT_TRUE(loaded && *loaded);
    ASSERT_EQ((*loaded)->size(), 3u);
    EXPECT_EQ((*loaded)->at(1).name, "乙");
    // The tree is in place when the load answers.
    EXPECT_TRUE(index->hasTree());
    // Both are shared pointers, so this asks for the very list the load delivered, not an equal
    // copy.
    EXPECT_EQ(index->entries(), *loaded);

    struct Case {
        const char* name;
        Viewport view;
        std::vector<std::int64_t> counts;  // of the markers, in cell order
        std::vector<std::string> titles;   // of the single hotspots
    };
    // In the third row both hotspots have longitude 131.5 and fall into one column. Cells run from
    // north to south, so "乙" at 27.2003 comes before "甲" at 27.2.
    const std::vector<Case> cases = {
        {"the whole city in one cell", viewport(27.25, 131.55, 5), {3}, {}},
        {"the pair together, the far one out of view", viewport(27.2, 131.5, 13), {2}, {}},
        {"the pair apart", viewport(27.20015, 131.5, 19), {1, 1}, {"乙", "甲"}},
        {"away from every hotspot", viewport(26.5, 130.5, 13), {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto pass = cluster(c.view);
        ASSERT_TRUE(pass);
        EXPECT_EQ(pass->generation, index->clusterGeneration());
        std::vector<std::int64_t> counts;
        std::vector<std::string> titles;
        for (const auto& marker : pass->markers) {
            counts.push_back(marker->count());
            if (marker->count() == 1) titles.push_back(marker->title().value_or(""));
        }
        EXPECT_EQ(counts, c.counts);
        EXPECT_EQ(titles, c.titles);
    }
}

TEST_F(HotspotIndexTest, AStalePassIsDroppedAndTheNewestDelivered) {
    store(sim::hotspotGeoJSON(kHotspots));
    const auto loaded = load();
    ASSERT_TRUE(loaded && *loaded);
    auto other = std::make_shared<const VLMWiFiInfoList>(VLMWiFiInfoList(1));
    std::vector<plat::Expected<VLMHotspotClusters>> passes(3, kNoAnswer);
    std::vector<int> answers(3, 0);
    // The three passes are requested without settling in between, so the first two are out of date
    // by the time their answers are delivered.
    for (int i = 0; i < 3; ++i) {
        index->clusterWithinMapRect(viewport(27.25, 131.55, 5).rect, viewport(27.25, 131.55, 5).scale,
                                    [&, i](auto clusters) {
                                        ++answers[i];
                                        passes[i] = std::move(clusters);
                                    });
        // A new list while passes run: they keep the tree they took.
        if (i == 0) index->setEntries(other, [] {});
    }
    settle();
    EXPECT_EQ(answers, (std::vector<int>{1, 1, 1}));
    EXPECT_TRUE(failedWith(passes[0], VLMHotspotIndexError::Superseded));
    EXPECT_TRUE(failedWith(passes[1], VLMHotspotIndexError::Superseded));
    ASSERT_TRUE(passes[2]);
    EXPECT_TRUE(index->isCurrentPass(passes[2]->generation));
    ASSERT_EQ(passes[2]->markers.size(), 1u);
    // The count of 3 comes from the loaded list. Even the pass requested after setEntries used the
    // old tree, since the new one was not in place yet; the index has moved on to the other list
    // all the same.
    EXPECT_EQ(passes[2]->markers[0]->count(), 3);
    EXPECT_EQ(index->entries(), other);

    // The nearest list follows the same rule: a later query wins.
    std::vector<plat::Expected<VLMWiFiInfoList>> nearest(2, kNoAnswer);
    for (int i = 0; i < 2; ++i)
        index->nearestEntries(*loaded, {27.2, 131.5}, 1500,
                              [&, i](auto list) { nearest[i] = std::move(list); });
    settle();
    EXPECT_TRUE(failedWith(nearest[0], VLMHotspotIndexError::Superseded));
    ASSERT_TRUE(nearest[1]);
    // The third hotspot, 14 km away, is left out. The rest come nearest first: "甲" at the query's
    // own place, then "乙".
    ASSERT_EQ(nearest[1]->size(), 2u);
    EXPECT_EQ(nearest[1]->at(0).name, "甲");
    // The latitude difference of 0.0003 degrees along a sphere of radius 6378137 m is about 33.4
    // m.
    EXPECT_NEAR(nearest[1]->at(1).distance, 0.0003 * 6378137.0 * M_PI / 180, 0.01);
}

// A file that goes missing or is damaged never takes away the hotspots already shown.
TEST_F(HotspotIndexTest, AMissingOrDamagedFileKeepsTheTreeBuiltBefore) {
    {
        SCOPED_TRACE("no file yet");
        bool answered = false;
        plat::Expected<Entries> loaded = kNoAnswer;
        // Without a file the answer comes during the call itself, so this block neither uses
        // load() nor settles the loop.
        index->loadStoredHotspots([&](auto entries) {
            answered = true;
            loaded = std::move(entries);
        });
        EXPECT_TRUE(answered) << "at once";
        EXPECT_TRUE(failedWith(loaded, VLMHotspotIndexError::NoStoredList));
        EXPECT_FALSE(index->hasTree());
    }
    store(sim::hotspotGeoJSON(kHotspots));
    const auto good = load();
    ASSERT_TRUE(good && *good);

    struct Case {
        const char* name;
        std::optional<std::string> text;  // none: no file
        bool list;                        // an (empty) list rather than NoStoredList
    };
    // The cut-off JSON is still text and loads as an empty list, which does not replace the one
    // before. The second row gives its length because its bytes include a zero, where a plain C
    // string would end.
    const std::vector<Case> cases = {
        {"not JSON", std::string("{\"features\": ["), true},
        {"not text", std::string("\xff\xfe\x00\x01", 4), false},
        {"no file", std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.text) {
            // This writes the stamp again too, so its absence at the end comes from a load after
            // the last store.
            store(*c.text);
        } else {
            std::filesystem::remove(VLMResourceManager::wifiInfoFile());
        }
        const auto loaded = load();
        if (c.list) {
            ASSERT_TRUE(loaded);
            EXPECT_TRUE((*loaded)->empty());
        } else {
            EXPECT_TRUE(failedWith(loaded, VLMHotspotIndexError::NoStoredList));
        }
        EXPECT_TRUE(index->hasTree());
        // The same pointer as the good load: the list was kept, not read again.
        EXPECT_EQ(index->entries(), *good);
        const auto pass = cluster(viewport(27.25, 131.55, 5));
        ASSERT_TRUE(pass);
        ASSERT_EQ(pass->markers.size(), 1u);
        EXPECT_EQ(pass->markers[0]->count(), 3);
    }
    // A damaged file's stamp goes, so that the next download is not answered "not modified".
    EXPECT_FALSE(std::filesystem::exists(VLMResourceManager::wifiLastModifiedFile()));
}

TEST_F(HotspotIndexTest, OfTwoListsBuiltAtOnceTheLaterWins) {
    // A long list first, so that its tree is likely still being built when the short one's is ready.
    VLMWiFiInfoList many(50000);
    for (std::size_t i = 0; i < many.size(); ++i) {
        // Latitudes run evenly from 27.0 to just under 27.5, 27.25 at the middle, so the whole
        // list lies within the city area.
        many[i].latitude = 27.0 + 0.5 * static_cast<double>(i) / static_cast<double>(many.size());
        many[i].longitude = 131.5;
    }
    auto first = std::make_shared<const VLMWiFiInfoList>(std::move(many));
    VLMWiFiInfoList later(1);
    later[0].latitude = 27.3;
    later[0].longitude = 131.6;
    auto second = std::make_shared<const VLMWiFiInfoList>(later);
    int built = 0;
    index->setEntries(first, [&] { ++built; });
    index->setEntries(second, [&] { ++built; });
    settle();
    // Both callbacks run, also the one for the list that was overtaken; a caller waiting for it is
    // not left hanging.
    EXPECT_EQ(built, 2);
    EXPECT_EQ(index->entries(), second);
    ASSERT_TRUE(index->tree());
    // The list and the tree must belong together, whichever build finished last.
    EXPECT_EQ(index->tree()->entries(), second);
    // The list the tree holds already: nothing to build, done at once.
    index->setEntries(second, [&] { ++built; });
    EXPECT_EQ(built, 3);
}

}  // namespace
