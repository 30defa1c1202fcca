// The portal's navigation list: its parse, and the fetch that keeps the last good answer in the user
// defaults, against the simulator.
#include "module/portal/VLMPortalListFetcher.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/SharedInstance.h"
#include "platform/storage/UserDefaults.h"
#include "tests/support/CaseName.h"
#include "tests/support/SimFixture.h"
#include "tools/sim/PortalEndpoints.h"
#include "tools/sim/WebService.h"

namespace {

using namespace vtest;
using plat::Json;

std::vector<std::string> menuNames(const VLMPortalList& list) {
    std::vector<std::string> names;
    for (const auto& menu : list.menus) names.push_back(menu->name.value_or("<none>"));
    return names;
}

// ---- parse --------------------------------------------------------------------------------------

TEST(VLMPortalListParse, ReadsTheMainEntryAndEveryMenuTolerantly) {
    // The first object is the main entry, and its own "subMenus" do not turn into menus. The
    // elements after it mix kinds on purpose: a number as a name, texts where objects belong, a
    // text and an object where arrays belong.
    const Json answer = Json::array(
        {{{"name", "首页"},
          {"url", "https://portal.velmora.test/"},
          {"subMenus", Json::array({{{"name", "x"}}})}},
         {{"name", 42},
          {"vendorImages", Json::array({"https://a/1.png", 7, nullptr, "https://a/2.png"})},
          {"subMenus", Json::array({{{"name", "资讯"}, {"url", "https://portal.velmora.test/news"}},
                                    "not an object",
                                    {{"name", "区县"}, {"url", "velmora://kessmont/districts"}},
                                    {{"name", "no address"}}})}},
         "a text between menus",
         {{"name", "空"}, {"vendorImages", "no array"}, {"subMenus", {{"a", 1}}}}});
    auto list = VLMPortalList::fromJSONData(answer.dump());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->mainUrl, "https://portal.velmora.test/");
    EXPECT_EQ(list->mainName, "首页");
    // Four elements give two menus: the first went to mainUrl and mainName, and the text between
    // the menus is dropped without leaving a gap. The number 42 arrives as the text "42".
    EXPECT_EQ(menuNames(*list), (std::vector<std::string>{"42", "空"}));

    const auto& first = *list->menus[0];
    EXPECT_FALSE(first.isMain);
    // Here 7 and null are dropped instead of turned into text, unlike the number given as a name.
    EXPECT_EQ(first.vendorImages, (std::vector<std::string>{"https://a/1.png", "https://a/2.png"}));
    // Of four elements only "not an object" falls out; the one without a url stays as a submenu.
    // The assert stops the test before the indexes 0 to 2 are read.
    ASSERT_EQ(first.subMenus.size(), 3u);
    EXPECT_EQ(first.subMenus[0]->name, "资讯");
    EXPECT_FALSE(first.subMenus[0]->isLocal());
    EXPECT_TRUE(first.subMenus[1]->isLocal());
    EXPECT_EQ(first.subMenus[2]->url(), std::nullopt);
    EXPECT_FALSE(first.subMenus[2]->isLocal());
    // parentMenu is a weak reference, so it has to be locked before it can be compared with the
    // pointer the list owns.
    for (const auto& subMenu : first.subMenus) EXPECT_EQ(subMenu->parentMenu.lock(), list->menus[0]);
    // The index counts the submenus that were kept: this one is element 2 of the JSON array but
    // has index 1 here.
    EXPECT_EQ(first.indexOfSubMenu(first.subMenus[1].get()), 1u);

    // Wrong kinds cost the menu just the lists concerned; the menu itself and its name stay.
    EXPECT_TRUE(list->menus[1]->vendorImages.empty());
    EXPECT_TRUE(list->menus[1]->subMenus.empty());
}

// Callers have to tell two results apart: no value, an object, a bare text and broken JSON give no
// list at all, while "[]" gives a list without main entry and menus.
TEST(VLMPortalListParse, OnlyAnArrayGivesAList) {
    EXPECT_FALSE(VLMPortalList::fromJSONData(std::nullopt));
    EXPECT_FALSE(VLMPortalList::fromJSONData(std::string("{\"url\":\"x\"}")));
    EXPECT_FALSE(VLMPortalList::fromJSONData(std::string("\"text\"")));
    EXPECT_FALSE(VLMPortalList::fromJSONData(std::string("[{")));
    auto empty = VLMPortalList::fromJSONData(std::string("[]"));
    ASSERT_TRUE(empty);
    EXPECT_FALSE(empty->mainUrl);
    EXPECT_TRUE(empty->menus.empty());
    // A first element that is no object gives no main entry; the next object is menu 0.
    auto headless = VLMPortalList::fromJSONData(std::string(R"(["x", {"name": "m"}])"));
    ASSERT_TRUE(headless);
    EXPECT_FALSE(headless->mainUrl);
    EXPECT_EQ(menuNames(*headless), (std::vector<std::string>{"m"}));
}

// The scheme is compared as written, with no folding of case and no trimming, so a capital or a
// leading space makes an address foreign.
TEST(VLMPortalListParse, OnlyTheExactOwnSchemeIsLocal) {
    VLMPortalSubMenu subMenu;
    for (const auto& [url, local] :
         std::vector<std::pair<std::string, bool>>{{"velmora://kessmont/districts", true},
                                                   {"VELMORA://kessmont/districts", false},
                                                   {" velmora://kessmont/districts", false},
                                                   {"https://portal.velmora.test/", false}}) {
        // One submenu serves all rows, so isLocal() must follow the url set last: the first row
        // makes it true and the second has to bring it back to false.
        subMenu.setUrl(url);
        EXPECT_EQ(subMenu.isLocal(), local) << url;
    }
    subMenu.setUrl(std::nullopt);
    EXPECT_FALSE(subMenu.isLocal());
    VLMPortalMenu menu;
    // A submenu the menu does not hold gives the not-found constant, which has to be checked
    // before the result is used as an index.
    EXPECT_EQ(menu.indexOfSubMenu(&subMenu), kVLMPortalNotFound);
}

TEST(VLMPortalListParse, AReplacedListsSubmenusLoseTheirMenu) {
    auto list = VLMPortalList::fromJSONData(sim::portalNavigationList().dump());
    ASSERT_TRUE(list);
    // This copy keeps the submenu alive beyond its list, but not the menu above it. Whoever holds
    // a submenu across an update must therefore expect parentMenu.lock() to give null.
    auto kept = list->menus[0]->subMenus[0];
    list.reset();
    EXPECT_FALSE(kept->parentMenu.lock());
}

// ---- fetch --------------------------------------------------------------------------------------

class PortalListFetchTest : public SimFixture {
protected:
    sim::WebService& service() { return sim().webService(); }

    // Writes straight to the user defaults, past the fetcher, and is called before the test first
    // asks for the shared instance, so that the instance finds this list. The first element is the
    // main entry, so menuNames() shows just "旧菜单".
    static void storeOldList() {
        const Json old = Json::array({{{"url", "https://old.velmora.test/"}}, {{"name", "旧菜单"}}});
        plat::UserDefaults::standard().setData(old.dump(), VLMPortalListFetcher::kContentKey);
    }
    static std::optional<std::string> stored() {
        return plat::UserDefaults::standard().dataForKey(VLMPortalListFetcher::kContentKey);
    }
    // Runs the loop until the block has reported, for at most 10 seconds. An empty result means
    // the block never ran and differs from false, which means it ran without an update.
    std::optional<bool> fetch() {
        std::optional<bool> result;
        VLMPortalListFetcher::sharedInstance().checkAndUpdate([&](bool updated) { result = updated; });
        EXPECT_TRUE(loop().runUntil([&] { return result.has_value(); }, 10s));
        return result;
    }
};

TEST_F(PortalListFetchTest, AsksTheNavigationOverTlsPastTheCache) {
    ASSERT_EQ(fetch(), true);
    auto request = sim().journal().last("GET", service().host());
    EXPECT_EQ(request.path, "/api/content/nav");
    EXPECT_EQ(request.scheme, "https");
    EXPECT_EQ(request.header("Accept"), sim::kWebServiceMediaType);
    // By now an answer has been received and stored. The second fetch must still reach the server,
    // which the count of two requests shows.
    ASSERT_EQ(fetch(), true);
    EXPECT_EQ(sim().journal().matching("GET", "/api/content/nav").size(), 2u);
}

struct AnswerCase {
    std::string name;
    std::function<void(sim::WebService&)> serve;
    bool updated;
    // Menu names the fetcher holds afterwards (the old stored list when nothing changed); nothing when
    // the stored answer gives no list.
    std::optional<std::vector<std::string>> menus;
};

// Keeps "no list" apart from "a list without menus": the object case expects the first, the empty
// array case the second.
std::optional<std::vector<std::string>> menusOf(const std::shared_ptr<VLMPortalList>& list) {
    if (!list) return std::nullopt;
    return menuNames(*list);
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// AnswerCase. Without it a failure would print the raw bytes of the struct.
void PrintTo(const AnswerCase& c, std::ostream* os) {
    *os << c.name;
}

class PortalListAnswerTest : public PortalListFetchTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(PortalListAnswerTest, StoresEveryArrayOrObject) {
    const AnswerCase& c = GetParam();
    storeOldList();
    const auto before = stored();
    // Reading the list before the answer is set proves that the old one was loaded, so "旧菜单" after
    // the fetch means it was kept. The dereference relies on storeOldList() having run.
    EXPECT_EQ(menuNames(*VLMPortalListFetcher::sharedInstance().portalList),
              (std::vector<std::string>{"旧菜单"}));
    c.serve(service());

    EXPECT_EQ(fetch(), c.updated);
    auto& fetcher = VLMPortalListFetcher::sharedInstance();
    EXPECT_EQ(menusOf(fetcher.portalList), c.menus);
    // A refused answer must leave the stored text unchanged to the character. For an accepted one,
    // the reload at the end checks what was stored.
    if (!c.updated) {
        EXPECT_EQ(stored(), before);
    }
    // A fetch sets no tag, whether it succeeds or fails, neither in the fetcher nor in the user
    // defaults.
    EXPECT_FALSE(fetcher.tag);
    EXPECT_FALSE(plat::UserDefaults::standard().stringForKey(VLMPortalListFetcher::kTagKey));

    // What the next launch loads is what the tab shows now.
    plat::resetSharedInstances();
    // The new instance has just the user defaults to go by. In the object case it reads the stored
    // object and again ends up without a list.
    EXPECT_EQ(menusOf(VLMPortalListFetcher::sharedInstance().portalList), c.menus);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, PortalListAnswerTest,
    ::testing::Values(
        AnswerCase{"good", [](sim::WebService&) {}, true,
                   std::vector<std::string>{"城市生活", "娱乐休闲", "便民服务"}},
        AnswerCase{"empty array", [](sim::WebService& s) { sim::servePortalNavigation(s, Json::array()); },
                   true, std::vector<std::string>{}},
        // Stored, and the old list is gone until a later fetch succeeds.
        AnswerCase{"object instead of array",
                   [](sim::WebService& s) {
                       // The braces make an object with one key, which is valid JSON and so counts
                       // as an update, yet fromJSONData() accepts arrays alone. Hence true goes
                       // together with no list.
                       sim::servePortalNavigation(s, {{"url", "https://x/"}});
                   },
                   true, std::nullopt},
        AnswerCase{"bare text", [](sim::WebService& s) { sim::servePortalNavigation(s, "menus"); }, false,
                   std::vector<std::string>{"旧菜单"}},
        AnswerCase{"not JSON",
                   [](sim::WebService& s) {
                       // The media type is the one the fetcher asks for, so the case turns on the
                       // body alone.
                       s.serve("GET", "api/content/nav", [](const sim::Request&) {
                           return sim::Response::text("<html>maintenance</html>", sim::kWebServiceMediaType);
                       });
                   },
                   false, std::vector<std::string>{"旧菜单"}},
        AnswerCase{"server error",
                   [](sim::WebService& s) { s.serveError("GET", "api/content/nav", "维护中", 500); }, false,
                   std::vector<std::string>{"旧菜单"}}),
    CaseName());

TEST_F(PortalListFetchTest, StoresCompactJsonAndKeepsAGivenTag) {
    ASSERT_EQ(fetch(), true);
    // The comparison is by character, so added spaces or another order of keys in the stored text
    // would fail here.
    EXPECT_EQ(stored(), sim::portalNavigationList().dump());
    auto& fetcher = VLMPortalListFetcher::sharedInstance();
    // The tag is "v7" after the first call and stays so: the second brings "v8" but no data, the
    // third brings data but no tag. A missing tag therefore does not erase the stored one, while
    // the content moves on to "[{}]".
    fetcher.updateLocalPortalListWithData(std::string("[]"), std::string("v7"));
    fetcher.updateLocalPortalListWithData(std::nullopt, std::string("v8"));
    fetcher.updateLocalPortalListWithData(std::string("[{}]"), std::nullopt);
    EXPECT_EQ(stored(), "[{}]");
    EXPECT_EQ(fetcher.localPortalListTag(), "v7");
}

TEST_F(PortalListFetchTest, AnUnreadableStoredCopyGivesNoList) {
    // Has to be stored before the shared fetcher is first used in this test. Code that reads
    // portalList must expect null even when something is stored under the key.
    plat::UserDefaults::standard().setData("{not json", VLMPortalListFetcher::kContentKey);
    EXPECT_FALSE(VLMPortalListFetcher::sharedInstance().portalList);
}

}  // namespace
