// The promotions tab against the simulator, and the shortcuts screen, driven through the view tree.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "module/promotions/VLMPromotionDataGetter.h"
#include "platform/graphics/Screen.h"
#include "platform/system/Application.h"
#include "platform/ui/TouchInjector.h"
#include "platform/ui/Window.h"
#include "tests/support/SimFixture.h"
#include "tools/sim/AdvertisingEndpoints.h"
#include "tools/sim/WebService.h"
#include "ui/common/VLMActivityTempViewController.h"
#include "ui/common/VLMAppShortCutCollectionViewCell.h"
#include "ui/common/VLMNavigationViewController.h"
#include "ui/common/VLMPromotionTableViewCellNew.h"
#include "ui/common/VLMShortCutHeadCollectionReusableView.h"
#include "ui/common/VLMShortCutViewController.h"
#include "ui/common/VLMShotTempViewController.h"
#include "ui/common/VLMWebContentViewController.h"

namespace {

using namespace vtest;
using plat::Json;

// A container screen on the application's own stack, as the main screen is, in a window.
class ShellScreenTest : public SimFixture {
protected:
    void SetUp() override {
        // The base fixture is set up first and torn down last, so the window and its screens live
        // only while it is in place.
        SimFixture::SetUp();
        window = std::make_shared<plat::Window>();
        container = std::make_shared<VLMViewController>();
        stack = VLMNavigationViewController::initWithRootViewController(container);
        window->setRootViewController(stack);
        window->makeKeyAndVisible();
        // Bound to this window, so it is made after the window and released before it.
        touches = std::make_unique<plat::TouchInjector>(window);
    }
    void TearDown() override {
        // Released in the reverse order of making, from the injector down to the container, before
        // the base fixture ends.
        touches.reset();
        window.reset();
        stack.reset();
        container.reset();
        SimFixture::TearDown();
    }
    // Adds only the page's view to the container, sized to fill it. The page is not put on the
    // stack, so the stack's top changes only when the page itself pushes something, and the caller
    // has to keep the page alive.
    void show(const std::shared_ptr<plat::ViewController>& page) {
        page->view()->setFrame(container->view()->bounds());
        container->view()->addSubview(page->view());
        window->layoutIfNeeded();
    }
    // Null when the top screen is of another class, the container included, so tests also use it
    // to show that nothing was pushed.
    std::shared_ptr<VLMWebContentViewController> pushedPage() {
        return std::dynamic_pointer_cast<VLMWebContentViewController>(stack->topViewController());
    }

    std::shared_ptr<plat::Window> window;
    std::shared_ptr<VLMViewController> container;
    std::shared_ptr<VLMNavigationViewController> stack;
    std::unique_ptr<plat::TouchInjector> touches;
};

class PromotionsTabTest : public ShellScreenTest {
protected:
    // Waits until the page drops its loading indicator, which happens after a failed answer as
    // well as a good one, so the failure tests can use it too. The wait sits in an EXPECT because
    // the ASSERT macros cannot be used in a function that returns a value.
    std::shared_ptr<VLMActivityTempViewController> openTab() {
        auto page = std::make_shared<VLMActivityTempViewController>();
        page->setContainerViewController(container);
        show(page);
        EXPECT_TRUE(loop().runUntil([&] { return !page->indicatorView; }, 10s));
        // The answer has changed the table, so it is laid out again before card() looks for cells.
        window->layoutIfNeeded();
        return page;
    }
    // Each promotion is a section with a single row, hence row 0. The result can be null when the
    // table has no cell for that row at the moment, so callers check it or scroll there first.
    std::shared_ptr<VLMPromotionTableViewCellNew> card(VLMActivityTempViewController& page, int section) {
        return std::dynamic_pointer_cast<VLMPromotionTableViewCellNew>(
            page.tableView->cellForRowAtIndexPath(plat::IndexPath::forRow(0, section)));
    }
    // Counts requests that reached the simulator; a list taken from memory would not add to it.
    std::size_t listRequests() {
        return sim().journal().matching("GET", "/api/activities/promotions").size();
    }
};

TEST_F(PromotionsTabTest, ShowsTheRunningPromotionsInAnswerOrderWithPictures) {
    auto page = openTab();
    EXPECT_EQ(page->title(), "活动");
    EXPECT_FALSE(page->tableView->isHidden());
    EXPECT_TRUE(page->noContentView->isHidden());
    // "active" in any letter case; "completed" and "initial" are left out.
    ASSERT_EQ(page->tableView->numberOfSections(), 3);
    const std::vector<std::string> ids{"p-101", "p-102", "p-103"};
    for (int section = 0; section < 3; ++section) {
        auto cell = card(*page, section);
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->promotion->pidText(), ids[static_cast<std::size_t>(section)]);
        EXPECT_EQ(page->tableView->numberOfRowsInSection(section), 1);
    }
    EXPECT_EQ(card(*page, 0)->timeLabel->text(), "活动时间：2026.03.01-03.31");
    EXPECT_DOUBLE_EQ(page->tableView->rectForFooterInSection(0).height(),
                     VLMActivityTempViewController::kSectionGap);
    // For 375 points this is 359 / 2.34375, about 153.17 for the picture, plus 46 for the rest:
    // about 199.17.
    EXPECT_NEAR(page->tableView->rowHeight, (375.0 - 16) / (750.0 / 320.0) + 8 + 30 + 8, 1e-9);
    // The pictures come by requests of their own after the list, so the end of loading says
    // nothing about them and they need a separate wait.
    ASSERT_TRUE(loop().runUntil([&] { return card(*page, 0)->pImageView->image() != nullptr; }, 10s));
    EXPECT_EQ(card(*page, 0)->pImageView->image()->pixelWidth(), 750);
    EXPECT_EQ(sim().journal().last("GET", "ws.velmora.test").scheme, "http");
}

TEST_F(PromotionsTabTest, TheRowHeightFollowsTheScreensWidth) {
    for (const double width : {320.0, 414.0}) {
        SCOPED_TRACE(width);
        // Set before the tab is opened, so the new page is built for this width. The row is about
        // 175.71 high at 320 points and about 215.81 at 414.
        plat::Screen::setSize({width, 568});
        auto page = openTab();
        EXPECT_NEAR(page->tableView->rowHeight, (width - 16) / (750.0 / 320.0) + 8 + 30 + 8, 1e-9);
    }
}

// The tab shown again, its page made anew as the main screen makes it, shows every picture it loaded
// before from the image loader's memory, without downloading any again.
TEST_F(PromotionsTabTest, ATabShownAgainShowsThePicturesItLoaded) {
    const std::vector<std::string> pictures{"/api/activities/promotions/p-101/images/1",
                                            "/api/activities/promotions/p-102/images/1",
                                            "/api/activities/promotions/p-103/images/1"};
    for (int visit = 0; visit < 2; ++visit) {
        SCOPED_TRACE(visit == 0 ? "first visit" : "shown again");
        // A new page for each visit: what the second one shows cannot come from the first page's
        // own cells.
        auto page = openTab();
        ASSERT_EQ(page->tableView->numberOfSections(), 3);
        for (int section = 0; section < 3; ++section) {
            // A row out of sight may have no cell, so each section is scrolled into view without
            // animation, and the layout that follows gives it one.
            page->tableView->scrollToRowAtIndexPath(plat::IndexPath::forRow(0, section),
                                                    plat::TableViewScrollPosition::None, false);
            window->layoutIfNeeded();
            EXPECT_TRUE(loop().runUntil(
                [&] {
                    // Looked up again at each poll, because the table may give the row another
                    // cell while the picture is on its way.
                    auto cell = card(*page, section);
                    return cell && cell->pImageView->image() != nullptr;
                },
                10s))
                << section;
        }
        // Takes the old view away so that the next visit does not lie on top of it.
        page->view()->removeFromSuperview();
    }
    // One request for each picture over both visits together; a second would mean that the
    // loader's memory was not used.
    for (const auto& path : pictures) EXPECT_EQ(sim().journal().matching("GET", path).size(), 1u) << path;
}

TEST_F(PromotionsTabTest, ACardWithAnAddressOpensItsPageOthersOnlyDeselect) {
    auto page = openTab();
    // Calling the delegate method directly selects nothing, so the row is selected by hand first.
    // Without this the deselection check below would pass even if the page did nothing.
    page->tableView->selectRowAtIndexPath(plat::IndexPath::forRow(0, 2), false,
                                          plat::TableViewScrollPosition::None);
    page->didSelectRowAtIndexPath(*page->tableView, plat::IndexPath::forRow(0, 2));
    EXPECT_FALSE(pushedPage());
    EXPECT_FALSE(page->tableView->indexPathForSelectedRow());

    touches->tapView(*card(*page, 0)->detailButton);
    // Gives the animated push time to finish before the top screen is read.
    loop().runFor(500ms);
    auto web = pushedPage();
    ASSERT_TRUE(web);
    ASSERT_TRUE(web->url);
    EXPECT_EQ(web->url->absoluteString(), "https://www.velmora.test/promotions/p-101");
}

// An href that does not read still opens the web page screen, with nothing to load; a promotion
// without an id still asks for its pictures, with "(null)" in the path.
TEST_F(PromotionsTabTest, AnUnreadableAddressOpensAnEmptyPageAndNoIdStillAsksForPictures) {
    // The first promotion has no id and an address that cannot be parsed; the second has an id and
    // an empty address. Both cards must still open a page, and its url must be empty.
    sim().webService().serveJson(
        "api/activities/promotions",
        Json{{"data", Json::array({{{"status", "active"}, {"href", "http://[bad"}},
                                   {{"id", "p-9"}, {"status", "active"}, {"href", ""}}})}});
    auto page = openTab();
    ASSERT_EQ(page->tableView->numberOfSections(), 2);
    EXPECT_TRUE(loop().runUntil(
        [&] { return !sim().journal().matching("GET", "/api/activities/promotions/(null)/images").empty(); },
        10s));
    for (int section = 0; section < 2; ++section) {
        SCOPED_TRACE(section);
        touches->tapView(*card(*page, section)->detailButton);
        loop().runFor(500ms);
        auto web = pushedPage();
        ASSERT_TRUE(web);
        EXPECT_FALSE(web->url);
        // Goes back so that the next card can be tapped and the next check sees its own push.
        stack->popViewControllerAnimated(false);
    }
}

TEST_F(PromotionsTabTest, FailuresKeepTheLastListOrShowNoContent) {
    // The order of the steps matters. The first failure comes before a list was loaded and shows
    // no content; then a good answer leaves a list, and the next failure falls back on it. As
    // openTab makes a new page each time, that list has to outlive the page that loaded it.
    sim().webService().serveError("GET", "api/activities/promotions", "down", 500);
    auto first = openTab();
    EXPECT_TRUE(first->tableView->isHidden());
    EXPECT_FALSE(first->noContentView->isHidden());

    sim().webService().serveJson("api/activities/promotions", Json{{"data", sim::promotionList()}});
    // The page is dropped at once; the visit only serves to leave its list behind.
    openTab();
    sim().webService().serveError("GET", "api/activities/promotions", "down", 500);
    auto again = openTab();
    EXPECT_EQ(again->tableView->numberOfSections(), 3);
    // Every choice of the tab asks again.
    EXPECT_EQ(listRequests(), 3u);

    // These requests succeed but carry no promotion: a text where the list belongs, a bare array,
    // and a list whose entries are not objects. Unlike a failure, such an answer shows no content
    // even though a good list was loaded earlier.
    for (const Json& answer :
         {Json{{"data", "none"}}, Json::array(), Json{{"data", Json::array({1, "x", nullptr})}}}) {
        sim().webService().serveJson("api/activities/promotions", answer);
        auto page = openTab();
        EXPECT_TRUE(page->tableView->isHidden()) << answer.dump();
        EXPECT_FALSE(page->noContentView->isHidden());
    }
}

TEST_F(PromotionsTabTest, APromotionWithoutPicturesShowsAnEmptyCard) {
    sim().webService().serveJson("api/activities/promotions/p-101/images", Json::array());
    int calls = 0;
    // Starts as an empty list, not as no value, so the check below proves that the callback itself
    // delivered "no value" for an answer without pictures.
    std::optional<std::vector<std::string>> paths{std::vector<std::string>{}};
    VLMPromotionDataGetter::sharedInstance().getPromotionImageURLs("p-101", [&](auto answer) {
        paths = std::move(answer);
        ++calls;
    });
    ASSERT_TRUE(loop().runUntil([&] { return calls > 0; }, 10s));
    // Leaves time for a second callback to arrive, which the count of 1 would then expose.
    settle();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(paths);
    // The same empty answer again, now through the tab: the card is there but its picture stays
    // unset.
    auto page = openTab();
    settle();
    EXPECT_FALSE(card(*page, 0)->pImageView->image());
}

TEST_F(PromotionsTabTest, StatusReadingAndPathsOfPictures) {
    struct Case {
        Json status;
        // Letter case makes no difference for "active". A status that is empty, null or a number
        // reads as 0, the same as "initial", and does not fail.
        long expected;
    } cases[] = {{"active", 1},    {"ACTIVE", 1}, {"Active", 1}, {"initial", 0},
                 {"completed", 2}, {"", 0},       {nullptr, 0},  {7, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(static_cast<long>(VLMPromotionModel::fromJson({{"status", c.status}}).currentStatus()),
                  c.expected)
            << c.status.dump();
    }
    // A server id never leaves its path segment.
    sim().webService().serveJson("api/activities/promotions/a%2F..%2Fb/images",
                                 Json::array({{{"id", "../x"}}}));
    std::optional<std::vector<std::string>> paths;
    bool done = false;
    // The slashes of the id are sent as %2F while the dots stay, so "a/../b" remains one path
    // segment. The answer is registered under that encoded path, so another encoding would not
    // reach it.
    VLMPromotionDataGetter::sharedInstance().getPromotionImageURLs("a/../b", [&](auto answer) {
        paths = std::move(answer);
        done = true;
    });
    ASSERT_TRUE(loop().runUntil([&] { return done; }, 10s));
    ASSERT_TRUE(paths);
    // The picture's own id is encoded the same way: "../x" becomes "..%2Fx".
    EXPECT_EQ(*paths, std::vector<std::string>{"api/activities/promotions/a%2F..%2Fb/images/..%2Fx"});
}

// ---- shortcuts ----------------------------------------------------------------------------------

class ShortCutScreenTest : public ShellScreenTest {
protected:
    // The container goes in through the constructor, and the screen pushes its web pages on that
    // container's stack.
    std::shared_ptr<VLMShortCutViewController> openScreen() {
        auto screen = std::make_shared<VLMShortCutViewController>(container);
        show(screen);
        return screen;
    }
};

TEST_F(ShortCutScreenTest, TwoSectionsOfAppsAndShops) {
    auto screen = openScreen();
    auto& grid = *screen->collectionView;
    ASSERT_EQ(grid.numberOfSections(), 2);
    EXPECT_EQ(grid.numberOfItemsInSection(0), 8);
    EXPECT_EQ(grid.numberOfItemsInSection(1), 12);
    auto first = std::dynamic_pointer_cast<VLMAppShortCutCollectionViewCell>(
        grid.cellForItemAtIndexPath(plat::IndexPath::forItem(0, 0)));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->titleLabel->text(), "鹊语");
    EXPECT_EQ(first->border(), 0);
    EXPECT_EQ(screen->items[0][6]->appName, "蒙舆地图");
    EXPECT_EQ(screen->items[1][0]->appURL, "openApp.jdMobile://");
    // Items carry a relative width: the first app has three quarters, the first shop the full 1.0.
    EXPECT_DOUBLE_EQ(screen->items[0][0]->width, 0.75);
    EXPECT_DOUBLE_EQ(screen->items[1][0]->width, 1.0);
    auto shop = std::dynamic_pointer_cast<VLMCollectionViewCell>(
        grid.cellForItemAtIndexPath(plat::IndexPath::forItem(0, 1)));
    ASSERT_TRUE(shop);
    // Shop cells have a border of 10, while the app cell above has none.
    EXPECT_EQ(shop->border(), 10);
    // The header is asked of the screen directly, not of the grid, so it need not be scrolled into
    // view.
    auto header = std::dynamic_pointer_cast<VLMShortCutHeadCollectionReusableView>(
        screen->viewForSupplementaryElementOfKind(grid, plat::kCollectionElementKindSectionHeader,
                                                  plat::IndexPath::forItem(0, 1)));
    ASSERT_TRUE(header);
    EXPECT_EQ(header->titleLabel->text(), "购物与生活");
}

TEST_F(ShortCutScreenTest, InstalledAppsOpenOthersShowTheirSite) {
    auto screen = openScreen();
    // Only this scheme can be opened, so the first app counts as installed and the shop chosen
    // below does not.
    plat::ApplicationCore::shared().registerOpenableScheme("weixin");
    screen->didSelectItemAtIndexPath(*screen->collectionView, plat::IndexPath::forItem(0, 0));
    EXPECT_EQ(plat::ApplicationCore::shared().openedURLs(), std::vector<std::string>{"weixin://"});
    EXPECT_FALSE(pushedPage());

    // The fourth shop's app cannot be opened, so its site is pushed as a page titled with the
    // shop's name.
    screen->didSelectItemAtIndexPath(*screen->collectionView, plat::IndexPath::forItem(3, 1));
    loop().runFor(500ms);
    auto web = pushedPage();
    ASSERT_TRUE(web);
    EXPECT_EQ(web->title(), "淞贝");
    EXPECT_EQ(web->url->absoluteString(), "https://m.songbei.example/");
    // Still the one address from before: the shop's app address was not opened on the way to its
    // site.
    EXPECT_EQ(plat::ApplicationCore::shared().openedURLs().size(), 1u);
}

// A web address that does not read still opens the page screen, titled, with nothing to load.
TEST_F(ShortCutScreenTest, AnUnreadableWebAddressOpensAnEmptyPage) {
    auto screen = openScreen();
    // The scheme is not registered, so the web address is used, and that one cannot be parsed.
    screen->openApp(std::string("nosuchapp://"), std::string("http://[bad"), std::string("某应用"));
    loop().runFor(500ms);
    auto web = pushedPage();
    ASSERT_TRUE(web);
    EXPECT_EQ(web->title(), "某应用");
    EXPECT_FALSE(web->url);
    // With no address the web view was never given a request.
    EXPECT_FALSE(web->webView->request());
}

TEST_F(ShortCutScreenTest, NothingIsPushedOnceTheContainerIsGone) {
    // Nothing else owns this container, so it is destroyed at the end of the statement. The screen
    // refers to it weakly and does not keep it alive.
    auto screen = std::make_shared<VLMShortCutViewController>(std::make_shared<VLMViewController>());
    screen->view();
    // The app cannot be opened here and the web address is a good one, so the missing container is
    // the only thing that keeps the page from being pushed.
    screen->openApp(std::string("taobao://"), std::string("https://m.songbei.example/"), std::string("淞贝"));
    EXPECT_FALSE(pushedPage());
    EXPECT_TRUE(screen->containerViewController().expired());
}

TEST_F(ShortCutScreenTest, PlaceholderScreensShowTheirPictures) {
    // The albums picture has a version for screens 480 points high only.
    const std::pair<double, const char*> albums[] = {
        {480, "bg_shot_temp_4s.jpg"}, {568, "bg_shot_temp"}, {667, "bg_shot_temp"}};
    for (const auto& [height, picture] : albums) {
        SCOPED_TRACE(height);
        // The height is set before the screen is made, because the picture is chosen by it.
        plat::Screen::setSize({320, height});
        auto shot = std::make_shared<VLMShotTempViewController>();
        // Pushed without animation, so the title and picture can be checked at once without
        // running the loop.
        stack->pushViewController(shot, false);
        EXPECT_EQ(shot->title(), "相册");
        EXPECT_EQ(shot->imageView->image()->name(), picture);
        EXPECT_TRUE(plat::Image::namedIfPresent(picture));
        stack->popViewControllerAnimated(false);
    }
    auto traffic = std::make_shared<VLMTrafficTempViewController>();
    // This screen is not pushed, so its view is loaded by asking for it before the picture is
    // read.
    traffic->view();
    EXPECT_EQ(traffic->imageView->image()->name(), "bg_traffic_coming.jpg");
    // Both are pictures of the catalogue, not stand-ins for missing ones.
    EXPECT_TRUE(plat::Image::namedIfPresent("bg_traffic_coming.jpg"));
    EXPECT_TRUE(plat::Image::namedIfPresent("bg_shot_temp"));
}

}  // namespace
