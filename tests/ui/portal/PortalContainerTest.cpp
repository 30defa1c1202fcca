// The portal tab: the rear menu built from the navigation list, the pager and its strip, and the
// wiring between them, against the simulator.
#include <gtest/gtest.h>

#include <functional>

#include "platform/storage/UserDefaults.h"
#include "tests/support/CaseName.h"
#include "tests/ui/portal/PortalFixture.h"

namespace {

using namespace vtest;
using plat::Json;
using plat::Point;
using plat::Rect;

class PortalContainerTest : public PortalFixture {
protected:
    void openWithList() {
        fetchList();
        openTab();
        settle(shownWebPage());
    }
    std::shared_ptr<VLMPortalMenu> life() {
        return VLMPortalListFetcher::sharedInstance().portalList->menus[0];
    }
    plat::Button& button(std::size_t m, std::size_t s) { return *menu().menus[m]->subMenuButtons[s]; }
    void openMenu() {
        touches->tapView(*pager().naviButton);
        loop().runFor(1s);
        window->layoutIfNeeded();
    }
    bool menuOpen() {
        return portal->revealController->frontViewPosition() == plat::FrontViewPosition::Right;
    }
    std::size_t shownIndex() { return pager().getCurrentVCIndex(); }
    void swipe(bool towardsLater) {
        const Point right{320, 400}, left{60, 400};
        touches->drag(towardsLater ? right : left, towardsLater ? left : right, 0.2s);
        loop().runFor(1s);
    }
    std::shared_ptr<plat::Button> selectedButton() {
        std::shared_ptr<plat::Button> selected;
        int count = 0;
        if (menu().homeButton->isSelected()) {
            selected = menu().homeButton;
            ++count;
        }
        for (const auto& view : menu().menus)
            for (const auto& b : view->subMenuButtons)
                if (b->isSelected()) {
                    selected = b;
                    ++count;
                }
        EXPECT_LE(count, 1);
        return selected;
    }
};

TEST_F(PortalContainerTest, WithAListHeldTheMenuIsBuiltAndTheMainPageLoads) {
    fetchList();
    openTab();
    EXPECT_FALSE(menu().coverView);
    ASSERT_TRUE(menu().homeButton);
    EXPECT_EQ(selectedButton(), menu().homeButton);
    EXPECT_EQ(menu().currentButton, menu().homeButton);
    ASSERT_EQ(menu().menus.size(), 3u);
    EXPECT_EQ(menu().menus[0]->menuLabel->text(), "城市生活");
    EXPECT_EQ(menu().menus[0]->subMenuButtons.size(), 7u);
    EXPECT_EQ(button(0, 3).currentTitle(), "区县");
    EXPECT_EQ(button(2, 1).tag, 2 * 256 + 1);
    EXPECT_EQ(titles(), (std::vector<std::string>{"门户"}));
    EXPECT_FALSE(pager().currentMenu);
    EXPECT_FALSE(menuOpen());
    auto page = shownWebPage();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->urlString, sim::portalAddress("/"));
    settle(page);
    EXPECT_NE(page->webView->laidOutText().find("今日看点"), std::string::npos);
    EXPECT_FALSE(page->header()->isRefreshing());
    EXPECT_FALSE(page->reloadView);
    // Only the navigation list was asked for once, by the launch.
    EXPECT_EQ(sim().journal().matching("GET", "/api/content/nav").size(), 1u);
}

// ---- the list's answers, as the tab sees them when it has to fetch one itself ---------------------

struct TabAnswer {
    std::string name;
    std::function<void(sim::WebService&)> serve;
    bool built;
    std::size_t menus;
    // The main page has an address to load.
    bool mainAddress;
    friend void PrintTo(const TabAnswer& c, std::ostream* os) { *os << c.name; }
};

class PortalTabAnswerTest : public PortalContainerTest, public ::testing::WithParamInterface<TabAnswer> {};

TEST_P(PortalTabAnswerTest, FetchesBehindASpinnerAndBuildsOrOffersAReload) {
    const TabAnswer& c = GetParam();
    c.serve(service());
    sim().setResponseDelay(30s);
    openTab();
    ASSERT_TRUE(menu().coverView);
    ASSERT_TRUE(menu().activityView);
    EXPECT_TRUE(menu().activityView->isAnimating());
    EXPECT_EQ(menu().activityView->center(), (Point{375.0 / 2 - 25, 667.0 / 2}));
    EXPECT_FALSE(menu().homeButton);
    EXPECT_FALSE(shown());

    sim().setResponseDelay(0s);
    sim().releaseWaits();
    ASSERT_TRUE(loop().runUntil([&] { return !menu().activityView; }, 10s));
    EXPECT_EQ(static_cast<bool>(menu().homeButton), c.built);
    EXPECT_EQ(menu().menus.size(), c.menus);
    if (!c.built) {
        // The stored copy stays as it was: none.
        EXPECT_FALSE(plat::UserDefaults::standard().dataForKey(VLMPortalListFetcher::kContentKey));
        ASSERT_TRUE(menu().coverView);
        ASSERT_TRUE(menu().reloadView);
        EXPECT_EQ(menu().reloadView->center(), (Point{375.0 / 2 - 25, 667.0 / 2}));
        EXPECT_FALSE(shown());
        // Once the service answers again, the reload view's button fetches and builds the menu.
        sim::servePortalNavigation(service(), sim::portalNavigationList());
        menu().reloadView->reloadButton->sendActionsForControlEvents(plat::ControlEventTouchUpInside);
        EXPECT_TRUE(menu().activityView);
        EXPECT_FALSE(menu().reloadView);
        ASSERT_TRUE(loop().runUntil([&] { return !menu().activityView; }, 10s));
        EXPECT_FALSE(menu().coverView);
        EXPECT_EQ(menu().menus.size(), 3u);
        ASSERT_TRUE(shownWebPage());
        EXPECT_EQ(shownWebPage()->urlString, sim::portalAddress("/"));
        return;
    }
    EXPECT_FALSE(menu().coverView);
    EXPECT_EQ(menu().currentButton, menu().homeButton);
    auto page = shownWebPage();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->startingAddress().has_value(), c.mainAddress);
    settle(page);
    // A main page without an address says so instead of spinning.
    EXPECT_FALSE(page->header()->isRefreshing());
    EXPECT_EQ(static_cast<bool>(page->reloadView), !c.mainAddress);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, PortalTabAnswerTest,
    ::testing::Values(
        TabAnswer{"good", [](sim::WebService&) {}, true, 3, true},
        TabAnswer{"empty list", [](sim::WebService& s) { sim::servePortalNavigation(s, Json::array()); },
                  true, 0, false},
        // Stored and reported as a fetch, it yields no list: the home entry alone, the main page
        // without an address.
        TabAnswer{"object instead of array",
                  [](sim::WebService& s) {
                      sim::servePortalNavigation(s, {{"url", sim::portalAddress("/")}});
                  },
                  true, 0, false},
        TabAnswer{"not JSON",
                  [](sim::WebService& s) {
                      s.serve("GET", "api/content/nav", [](const sim::Request&) {
                          return sim::Response::text("<html>维护中</html>", "text/html");
                      });
                  },
                  false, 0, false},
        TabAnswer{"server error",
                  [](sim::WebService& s) { s.serveError("GET", "api/content/nav", "维护中", 503); }, false, 0,
                  false}),
    CaseName());

// ---- the rear menu's layout ------------------------------------------------------------------------

TEST_F(PortalContainerTest, TheOpenMenuLaysOutRowsOfThreeWithLogosBesideTheTitles) {
    openWithList();
    openMenu();
    ASSERT_TRUE(menuOpen());
    EXPECT_EQ(menu().view()->bounds().width(), 385);
    EXPECT_NEAR(menu().calculatedButtonWidth, 91.667, 0.001);
    EXPECT_EQ(menu().homeButton->frame().origin, (Point{20, 30}));
    const Rect sep = menu().sep->frame();
    EXPECT_EQ(sep.width(), 295);
    EXPECT_EQ(sep.y(), menu().homeButton->frame().maxY() + 12);

    auto& life = *menu().menus[0];
    EXPECT_EQ(life.menuLabel->frame().y(), sep.maxY() + 13);
    const Rect first = life.subMenuButtons[0]->frame();
    EXPECT_EQ(first.y(), life.menuLabel->frame().maxY() + 17);
    EXPECT_NEAR(life.subMenuButtons[2]->frame().x(), 223.333, 0.001);
    EXPECT_EQ(first.height(), 35);
    // Seven submenus make rows of 3, 3 and 1.
    EXPECT_NEAR(life.subMenuButtons[6]->frame().x(), 20, 1e-9);
    EXPECT_EQ(life.subMenuButtons[6]->frame().y(), first.y() + 90);
    EXPECT_EQ(menu().menus[1]->menuLabel->frame().y(), life.subMenuButtons[6]->frame().maxY() + 25);

    // Logos twice as wide as high: 56 wide, the next one 64 further, centred on the title.
    ASSERT_TRUE(
        loop().runUntil([&] { return life.imageViews[0]->image() && life.imageViews[1]->image(); }, 10s));
    const Rect logo = life.imageViews[0]->frame();
    EXPECT_EQ(logo.size, (plat::Size{56, 28}));
    EXPECT_EQ(logo.x(), life.menuLabel->frame().maxX() + 20);
    EXPECT_EQ(logo.midY(), life.menuLabel->frame().midY());
    EXPECT_EQ(life.imageViews[1]->frame().x(), logo.x() + 64);
    EXPECT_EQ(menu().scrollView->contentSize().height, menu().cursorY + 10);
}

TEST_F(PortalContainerTest, AMenuWithoutSubmenusOrLogosTakesOnlyItsTitle) {
    sim::servePortalNavigation(
        service(),
        Json::array(
            {{{"url", sim::portalAddress("/")}},
             {{"name", "空菜单"}, {"vendorImages", Json::array({sim::portalAddress("/logos/missing.png")})}},
             {{"name", "下一个"}, {"subMenus", Json::array({{{"url", sim::portalAddress("/news")}}})}}}));
    openWithList();
    window->layoutIfNeeded();
    loop().runPending();
    const auto& empty = *menu().menus[0];
    EXPECT_EQ(menu().menus[1]->menuLabel->frame().y(), empty.menuLabel->frame().maxY() + 42);
    // A logo that fails to load takes no place; a submenu without a name has a button without a title.
    EXPECT_FALSE(empty.imageViews[0]->image());
    EXPECT_EQ(empty.imageViews[0]->frame().width(), 0);
    EXPECT_EQ(menu().menus[1]->subMenuButtons[0]->currentTitle(), "");
}

// ---- presses, the strip and swipes ------------------------------------------------------------------

TEST_F(PortalContainerTest, ARearMenuPressShowsThatMenusPagesAndTheStripAndMenuFollowEachOther) {
    openWithList();
    openMenu();
    touches->tapView(button(0, 1));
    loop().runFor(1s);
    EXPECT_FALSE(menuOpen());
    EXPECT_EQ(pager().currentMenu, life());
    EXPECT_EQ(titles(),
              (std::vector<std::string>{"城市资讯", "美食", "出行", "区县", "天气", "健康", "文化"}));
    EXPECT_EQ(pager().topBar->selectedIndex(), 1);
    EXPECT_EQ(shownWebPage()->submenu, life()->subMenus[1]);
    EXPECT_EQ(selectedButton().get(), &button(0, 1));

    // A title of the strip: the page switches and the rear menu selects its button.
    window->layoutIfNeeded();
    touches->tapView(*pager().topBar->buttons[2]);
    loop().runFor(1s);
    EXPECT_EQ(shownIndex(), 2u);
    EXPECT_EQ(selectedButton().get(), &button(0, 2));
    EXPECT_EQ(menu().currentButton.get(), &button(0, 2));

    // A swipe to the next submenu: the districts route shows the native page.
    swipe(true);
    EXPECT_EQ(shownIndex(), 3u);
    EXPECT_TRUE(std::dynamic_pointer_cast<VLMDistrictsViewController>(shown()));
    EXPECT_EQ(pager().topBar->selectedIndex(), 3);
    EXPECT_EQ(selectedButton().get(), &button(0, 3));
    swipe(false);
    EXPECT_EQ(shownIndex(), 2u);
    EXPECT_EQ(selectedButton().get(), &button(0, 2));

    // The submenu already showing only closes the menu.
    auto page = shown();
    openMenu();
    touches->tapView(button(0, 2));
    loop().runFor(1s);
    EXPECT_EQ(shown(), page);
    EXPECT_FALSE(menuOpen());

    // Another menu: new titles, the cache starts again.
    openMenu();
    touches->tapView(button(1, 0));
    loop().runFor(1s);
    EXPECT_EQ(titles(), (std::vector<std::string>{"影视", "音乐", "游戏"}));
    for (const auto& cached : pager().cachedViewControllers)
        EXPECT_NE(pager().getViewControllerIndex(*cached), kVLMPortalNotFound);
    EXPECT_EQ(selectedButton().get(), &button(1, 0));
}

TEST_F(PortalContainerTest, PagesAreMadeAsThePagerMovesAndAtMostFiveStayCached) {
    openWithList();
    pager().selectSubmenu(life()->subMenus[0], life());
    auto first = shown();
    for (std::size_t i = 1; i < 7; ++i) {
        swipe(true);
        ASSERT_EQ(shownIndex(), i);
        EXPECT_LE(pager().cachedViewControllers.size(), 5u);
    }
    EXPECT_EQ(std::count(pager().cachedViewControllers.begin(), pager().cachedViewControllers.end(), first),
              0);
    // A cached page comes back as it was.
    auto sixth = pager().findCachedVC(life()->subMenus[5]);
    ASSERT_TRUE(sixth);
    swipe(false);
    EXPECT_EQ(shown(), sixth);
    // Back at the first page, a new one is made.
    pager().onTopButtonSelected(0);
    EXPECT_NE(shown(), first);
    // The districts page is found again by its route while cached.
    pager().onTopButtonSelected(3);
    auto districts = shown();
    pager().onTopButtonSelected(4);
    pager().onTopButtonSelected(3);
    EXPECT_EQ(shown(), districts);
    // The main page is never cached and made anew each time.
    pager().selectMainMenu();
    auto main1 = shown();
    pager().selectMainMenu();
    EXPECT_NE(shown(), main1);
    EXPECT_TRUE(pager().cachedViewControllers.empty());
}

TEST_F(PortalContainerTest, TheTabPressedAgainGoesBackToTheMainPageAndClosesTheMenu) {
    openWithList();
    touches->tapView(*pager().topBar->buttons[0]);  // the one title on the main page does nothing
    pager().selectSubmenu(life()->subMenus[4], life());
    openMenu();
    ASSERT_TRUE(menuOpen());
    portal->resetToMainMenu();
    loop().runFor(1s);
    EXPECT_FALSE(menuOpen());
    EXPECT_FALSE(pager().currentMenu);
    EXPECT_EQ(titles(), (std::vector<std::string>{"门户"}));
    EXPECT_EQ(selectedButton(), menu().homeButton);
    EXPECT_EQ(shownWebPage()->urlString, sim::portalAddress("/"));
}

TEST_F(PortalContainerTest, TheDragStripIsWideWhileTheMenuIsOpen) {
    openWithList();
    EXPECT_EQ(pager().slideView->frame().origin, (Point{0, 64}));
    EXPECT_EQ(pager().slideView->frame().height(), 667 - 64);
    EXPECT_EQ(pager().slideView->gestureRecognizers().size(), 1u);
    openMenu();
    EXPECT_EQ(pager().slideView->frame().width(), 60);
    touches->tapView(*pager().naviButton);
    loop().runFor(1s);
    EXPECT_FALSE(menuOpen());
    EXPECT_EQ(pager().slideView->frame().width(), 30);
    // A drag from the strip opens the menu.
    touches->drag({10, 300}, {300, 300}, 0.3s);
    loop().runFor(1s);
    EXPECT_TRUE(menuOpen());
}

// ---- the list replaced under a built menu ------------------------------------------------------------

// The menu built is final for the container's life: a list the fetcher gets later does not rebuild it,
// and its buttons go on opening the entries their titles name.
TEST_F(PortalContainerTest, AReplacedListLeavesTheBuiltMenuWhoseButtonsOpenTheirOwnEntries) {
    openWithList();
    const auto built = VLMPortalListFetcher::sharedInstance().portalList;
    const std::string first = life()->subMenus[0]->name.value_or("");
    pager().selectSubmenu(life()->subMenus[1], life());
    menu().navigatedToSubmenu(life()->subMenus[1]);
    loop().runFor(1s);
    // The service's new list puts another page first in the first menu.
    Json list = sim::portalNavigationList();
    list[1]["subMenus"].insert(list[1]["subMenus"].begin(),
                               Json{{"name", "公告"}, {"url", sim::portalAddress("/government")}});
    sim::servePortalNavigation(service(), list);
    fetchList();
    ASSERT_NE(VLMPortalListFetcher::sharedInstance().portalList, built);
    openMenu();
    EXPECT_EQ(menu().builtList(), built);
    EXPECT_EQ(button(0, 0).currentTitle(), first);
    EXPECT_EQ(selectedButton().get(), &button(0, 1));
    touches->tapView(button(0, 0));
    loop().runFor(1s);
    EXPECT_EQ(shownWebPage()->submenu->name, first);
    EXPECT_EQ(titles().front(), first);
}

TEST_F(PortalContainerTest, AMenuOfMoreThan256SubmenusPressesItsOwnEntries) {
    Json many = Json::array();
    for (int i = 0; i < 300; ++i)
        many.push_back(
            {{"name", "第" + std::to_string(i)}, {"url", sim::portalAddress("/news?" + std::to_string(i))}});
    sim::servePortalNavigation(
        service(),
        Json::array(
            {{{"url", sim::portalAddress("/")}},
             {{"name", "大菜单"}, {"subMenus", many}},
             {{"name", "小菜单"},
              {"subMenus", Json::array({{{"name", "唯一"}, {"url", sim::portalAddress("/food")}}})}}}));
    openWithList();
    button(0, 257).sendActionsForControlEvents(plat::ControlEventTouchUpInside);
    EXPECT_EQ(shownWebPage()->submenu->name, "第257");
    EXPECT_EQ(pager().currentMenu->name, "大菜单");
    EXPECT_EQ(selectedButton().get(), &button(0, 257));
}

}  // namespace
