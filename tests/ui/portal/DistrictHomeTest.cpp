// The district home: its grid, the title picture, the tiles' actions and the active activities, and
// the activities list it opens, against the simulator.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/core/BuildSettings.h"
#include "platform/system/Application.h"
#include "platform/text/Localization.h"
#include "tests/ui/MainStackFixture.h"
#include "tests/ui/portal/DistrictScreenSupport.h"
#include "tools/sim/DistrictEndpoints.h"
#include "ui/common/VLMWebContentViewController.h"
#include "ui/portal/VLMDVKCreativityListViewController.h"
#include "ui/portal/VLMDrovankCells.h"
#include "ui/portal/VLMDrovankTourViewController.h"
#include "ui/portal/VLMDrovankViewController.h"

namespace {

using namespace vtest;
using namespace std::chrono_literals;
using sim::DistrictFeed;
using sim::FeedFault;

class DistrictHomeTest : public MainStackFixture {
protected:
    // Drops the test's own reference before the base fixture tears down the container and window
    // the home was placed in.
    void TearDown() override {
        home.reset();
        MainStackFixture::TearDown();
    }
    // The home in the main screen, its view loaded; waits for the answer of the active activities.
    void open() {
        // Embeds the home by hand as a child of the container: its view gets a frame, the child is
        // added, then its view, and last it is told of its new parent.
        home = VLMDrovankViewController::initWithContainerViewController(container);
        home->view()->setFrame(container->view()->bounds());
        container->addChildViewController(home);
        container->view()->addSubview(home->view());
        home->didMoveToParentViewController(container.get());
        window->layoutIfNeeded();
        // Counting the request proves that it reached the simulator, not that the answer was
        // applied. That is why settle and a second layout follow before a test reads the grid.
        ASSERT_TRUE(
            loop().runUntil([&] { return requestsTo("/api/drovank/creativities/active") == 1; }, 10s));
        settle();
        window->layoutIfNeeded();
    }
    std::shared_ptr<plat::CollectionViewCell> cellAt(int item, int section) {
        // Pending layout is done first, so the lookup sees the grid as it now stands. The item
        // comes before the section: (2, 1) is the third tile.
        window->layoutIfNeeded();
        return home->collectionView->cellForItemAtIndexPath(plat::IndexPath::forItem(item, section));
    }
    // Takes the item before the section, yet a failure prints section/item. The half second gives
    // a pushed screen time to finish its transition before the caller looks at the top of the
    // stack.
    void tap(int item, int section) {
        auto cell = cellAt(item, section);
        ASSERT_TRUE(cell) << section << "/" << item;
        touches->tapView(*cell);
        loop().runFor(0.5s);
        window->layoutIfNeeded();
    }
    std::shared_ptr<VLMViewController> top() { return stack->topViewController(); }

    std::shared_ptr<VLMDrovankViewController> home;
};

// 0.4 × 667 is 266.8 and is cut to 220, 0.4 × 550 meets the limit exactly, and 0.4 × 480 gives
// 192, which stays below it.
TEST(DistrictHomeBanner, IsFourTenthsOfTheScreenAtMost220Points) {
    EXPECT_EQ(VLMDrovankViewController::bannerHeight(667), 220);
    EXPECT_EQ(VLMDrovankViewController::bannerHeight(550), 220);
    EXPECT_NEAR(VLMDrovankViewController::bannerHeight(480), 192, 1e-5);
}

TEST_F(DistrictHomeTest, ShowsTheTilesAndTheActiveActivitiesUnderTheirHeader) {
    open();
    // Section 0 holds an entry as high as the title picture, section 1 the six tiles and section 2
    // the activities. The later calls to cellAt and tap use the same section numbers.
    ASSERT_EQ(home->items.size(), 3u);
    EXPECT_EQ(home->items[0][0]->heightPoint(), 220);
    EXPECT_EQ(home->items[1].size(), 6u);
    ASSERT_EQ(home->items[2].size(), 3u);
    EXPECT_EQ(home->items[2][0]->heightPoint(), 46);

    // Positions show the entries 0, 1, 2, 5, 4, 6 of the tile table.
    const char* titles[] = {"drovank_health", "drovank_lib", "drovank_tennis_order",
                            "drovank_travel", "drovank_job", "drovank_creative"};
    for (int i = 0; i < 6; ++i) {
        auto tile = std::dynamic_pointer_cast<VLMDrovankItemCollectionViewCell>(cellAt(i, 1));
        // The cast gives null for a missing cell and for one of another class, so this covers
        // both.
        ASSERT_TRUE(tile);
        EXPECT_EQ(tile->titleLabel->text(), plat::localized(titles[i])) << i;
        EXPECT_EQ(tile->border(), VLMCollectionViewCell::BorderLeft | VLMCollectionViewCell::BorderTop);
    }
    // Item 2 is the last of the three entries in section 2.
    auto row = std::dynamic_pointer_cast<VLMDrovankHotActivityCollectionViewCell>(cellAt(2, 2));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->titleLabel->text(), "社区图书馆周末读书会");
    EXPECT_EQ(row->border(), VLMCollectionViewCell::BorderTop);
    // showsText wants a visible label whose text matches exactly; a label that merely contains the
    // words does not count.
    EXPECT_TRUE(showsText(*home->collectionView, "热门活动"));
}

// Inherits open and the home, so the failure cases go through the same steps as the normal ones,
// with the fault as the only difference.
class DistrictHomeFailureTest : public DistrictHomeTest, public testing::WithParamInterface<FeedFault> {};

TEST_P(DistrictHomeFailureTest, LeavesTheGridWithoutActivities) {
    // The fault must be in place before open, which sends the request.
    sim::serveDistrictFeedFault(sim(), DistrictFeed::ActiveCreativities, GetParam());
    open();
    // Without activities their section is absent, not present and empty, and the model and the
    // collection view must agree on that.
    EXPECT_EQ(home->items.size(), 2u);
    EXPECT_EQ(home->collectionView->numberOfSections(), 2);
    EXPECT_FALSE(showsText(*home->collectionView, "热门活动"));
    EXPECT_TRUE(showsText(*home->collectionView, plat::localized("drovank_creative")));
}

INSTANTIATE_TEST_SUITE_P(Answers, DistrictHomeFailureTest,
                         testing::Values(FeedFault::ErrorStatus, FeedFault::WrongShape, FeedFault::EmptyList),
                         [](const auto& info) {
                             // The returned text ends the test's full name, as in
                             // Answers/DistrictHomeFailureTest.LeavesTheGridWithoutActivities/WrongShape.
                             // Names must be unique within the suite, so a fault added to the
                             // values needs its own case here, or it would share the name
                             // EmptyList.
                             switch (info.param) {
                                 case FeedFault::ErrorStatus:
                                     return "ErrorStatus";
                                 case FeedFault::WrongShape:
                                     return "WrongShape";
                                 default:
                                     return "EmptyList";
                             }
                         });

TEST_F(DistrictHomeTest, TheTitlePictureStretchesWhenTheGridIsPulledDown) {
    open();
    const plat::Rect rest = home->titleImageView->frame();
    EXPECT_EQ(rest.maxY(), 220);
    EXPECT_EQ(rest.width(), 375);
    // Pulling by 50 points corresponds to a picture 220 + 50 = 270 points high. The width must
    // grow by the same factor, 375 × 270 / 220 or about 460.2, while the bottom edge moves to 270
    // and the centre stays where it was.
    home->collectionView->setContentOffset({0, -50});
    const plat::Rect pulled = home->titleImageView->frame();
    EXPECT_NEAR(pulled.width() / rest.width(), 270.0 / 220.0, 1e-9);
    EXPECT_NEAR(pulled.maxY(), rest.maxY() + 50, 1e-9);
    EXPECT_NEAR(pulled.midX(), rest.midX(), 1e-9);
    // Scrolled up, the picture moves with the content.
    home->collectionView->setContentOffset({0, 30});
    // The bottom edge moves up with the content, 220 - 30 = 190, and the width stays at its
    // resting value because shrinking is not wanted.
    EXPECT_EQ(home->titleImageView->frame().maxY(), 190);
    EXPECT_EQ(home->titleImageView->frame().width(), 375);
}

TEST_F(DistrictHomeTest, TilesOpenTheirScreensAndTheOutsideApplications) {
    open();
    auto& application = plat::ApplicationCore::shared();
    const auto& settings = plat::BuildSettings::shared();

    tap(0, 1);
    auto health = std::dynamic_pointer_cast<VLMWebContentViewController>(top());
    ASSERT_TRUE(health);
    EXPECT_EQ(health->pageViewType(), "DrovankHealthView");
    ASSERT_TRUE(health->url);
    EXPECT_EQ(health->url->absoluteString(), settings.string("drovankHealthSiteURL"));
    EXPECT_EQ(health->url->path(), "/home/index");
    // Goes back to the home without animation, because the next tap needs the home's cells on
    // screen.
    stack->popViewControllerAnimated(false);

    tap(3, 1);
    EXPECT_TRUE(std::dynamic_pointer_cast<VLMDrovankTourViewController>(top()));
    stack->popViewControllerAnimated(false);
    tap(5, 1);
    EXPECT_TRUE(std::dynamic_pointer_cast<VLMDVKCreativityListViewController>(top()));
    stack->popViewControllerAnimated(false);

    // The library's application is not installed: its store page opens; the recruitment one is.
    application.registerOpenableScheme("kessjobs");
    tap(1, 1);
    tap(2, 1);
    tap(4, 1);
    // The whole list is compared, so its order must follow the taps on tiles 1, 2 and 4, and the
    // tiles tapped before them must have opened nothing outside.
    EXPECT_EQ(application.openedURLs(), (std::vector<std::string>{settings.string("drovankLibraryStoreURL"),
                                                                  settings.string("drovankTennisStoreURL"),
                                                                  settings.string("drovankJobAppScheme")}));
    // Opening an outside address pushes no screen, so the container is still on top.
    EXPECT_EQ(top(), container);
}

TEST_F(DistrictHomeTest, AnActivityOpensItsWebPage) {
    open();
    tap(1, 2);
    auto page = std::dynamic_pointer_cast<VLMWebContentViewController>(top());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->title(), "河畔灯光艺术节");
    ASSERT_TRUE(page->url);
    EXPECT_EQ(page->url->absoluteString(), "https://drovank.velmora.test/activities/cr-2612.html");
}

// ---- the activities list -------------------------------------------------------------------------

class ActivitiesListTest : public MainStackFixture {
protected:
    void TearDown() override {
        list.reset();
        MainStackFixture::TearDown();
    }
    void open() {
        list = std::make_shared<VLMDVKCreativityListViewController>();
        // The list goes on the real stack, unlike the home, which is a child of the container. A
        // later pop therefore counts as its disappearance.
        stack->pushViewController(list, false);
        window->layoutIfNeeded();
        ASSERT_TRUE(loop().runUntil([&] { return requestsTo("/api/drovank/creativities") == 1; }, 10s));
        settle();
        window->layoutIfNeeded();
    }
    std::shared_ptr<VLMDVKCreativityListViewController> list;
};

TEST_F(ActivitiesListTest, ListsEveryActivityWithItsPictureAndOpensIt) {
    open();
    EXPECT_EQ(list->title(), plat::localized("drovank_creative"));
    // (375 - 8) / 2.5 is 146.8, and 34 more makes a row of 180.8 points.
    EXPECT_NEAR(VLMDVKCreativityTableViewCell::rowHeight(), (375 - 8) / 2.5 + 34, 1e-9);
    ASSERT_EQ(list->tableView->numberOfRowsInSection(0), 9);
    auto first = std::dynamic_pointer_cast<VLMDVKCreativityTableViewCell>(
        list->tableView->cellForRowAtIndexPath(plat::IndexPath::forRow(0, 0)));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->titleLabel->text(), "德罗万克创意市集 · 冬季场");
    // The picture arrives after the row has been filled, so the loop runs until it is there.
    ASSERT_TRUE(loop().runUntil([&] { return first->creativityImageView->image() != nullptr; }, 10s));

    // Seven rows of 180.8 points, about 1265.6 in all, lie above row 7, so it is scrolled to the
    // top before its cell is looked up and tapped.
    list->tableView->scrollToRowAtIndexPath(plat::IndexPath::forRow(7, 0), plat::TableViewScrollPosition::Top,
                                            false);
    window->layoutIfNeeded();
    auto cell = list->tableView->cellForRowAtIndexPath(plat::IndexPath::forRow(7, 0));
    ASSERT_TRUE(cell);
    touches->tapView(*cell);
    loop().runFor(0.5s);
    auto page = std::dynamic_pointer_cast<VLMWebContentViewController>(stack->topViewController());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->title(), "秋季徒步定向赛");
    EXPECT_EQ(page->url->absoluteString(), "https://drovank.velmora.test/activities/cr-2581.html");
}

// A reused row never keeps the picture of the activity it showed before.
TEST_F(ActivitiesListTest, ARowReusedForAnActivityWithoutPictureShowsNone) {
    open();
    auto cell = std::dynamic_pointer_cast<VLMDVKCreativityTableViewCell>(
        list->tableView->cellForRowAtIndexPath(plat::IndexPath::forRow(0, 0)));
    // The first picture has to be there before the refill; otherwise an empty image afterwards
    // would say nothing about clearing.
    ASSERT_TRUE(loop().runUntil([&] { return cell->creativityImageView->image() != nullptr; }, 10s));
    // Filling the visible cell directly has the effect of reuse without any scrolling. Entry 7 is
    // the activity that row 7 shows in the test above.
    cell->setInfo((*list->dataGetter->creativities)[7]);
    EXPECT_EQ(cell->titleLabel->text(), "秋季徒步定向赛");
    EXPECT_FALSE(cell->creativityImageView->image());
    // A picture still arriving for an earlier activity is dropped.
    cell->setInfo((*list->dataGetter->creativities)[3]);
    // The loop does not run between the two calls, so a load begun for entry 3 is still open when
    // entry 7 replaces it. settle then gives the late picture the chance to arrive.
    cell->setInfo((*list->dataGetter->creativities)[7]);
    settle();
    EXPECT_FALSE(cell->creativityImageView->image());
}

TEST_F(ActivitiesListTest, AFailedOrEmptyAnswerLeavesAnEmptyTable) {
    sim::serveDistrictFeedFault(sim(), DistrictFeed::Creativities, FeedFault::ErrorStatus);
    open();
    EXPECT_EQ(list->tableView->numberOfRowsInSection(0), 0);
    // A failed answer leaves the list unset, which differs from set and empty; the table has to
    // report zero rows for it all the same.
    EXPECT_FALSE(list->dataGetter->creativities);
}

TEST_F(ActivitiesListTest, EachAppearanceOpensAPageViewAndEachDisappearanceClosesIt) {
    open();
    auto kit = TLStatistics::existingInstance();
    ASSERT_TRUE(kit);
    // The page's name is a key here for as long as its page view is open, so its presence and
    // absence show the opening and the closing.
    EXPECT_TRUE(kit->viewAccessTimeDic.contains("DrovankCreativeView"));
    stack->popViewControllerAnimated(false);
    loop().runFor(0.5s);
    EXPECT_FALSE(kit->viewAccessTimeDic.contains("DrovankCreativeView"));
}

}  // namespace
