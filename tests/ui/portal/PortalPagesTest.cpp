// The portal's submenu and detail pages against the simulator's pages: what each address a page is
// asked to load leads to, links into the pager and into the detail page, failures and captive portals.
#include <gtest/gtest.h>

#include <cmath>

#include "captive/VLMAppMonitor.h"
#include "platform/ui/Application.h"
#include "platform/ui/ApplicationDelegate.h"
#include "platform/ui/NavigationBar.h"
#include "tests/support/CaseName.h"
#include "tests/ui/portal/PortalFixture.h"
#include "tools/sim/CaptiveWorld.h"

namespace {

using namespace vtest;
using plat::Json;
using plat::WebViewNavigationType;

// Every address handed to the application.
class RecordingAppDelegate : public plat::ApplicationDelegate {
public:
    bool didFinishLaunchingWithOptions(plat::Application&, const Json&) override { return true; }
    bool openURL(plat::Application&, const std::string& url, const std::string&, const Json&) override {
        opened.push_back(url);
        return true;
    }
    std::vector<std::string> opened;
};

class PortalPagesTest : public PortalFixture {
protected:
    void SetUp() override {
        PortalFixture::SetUp();
        app = std::make_shared<RecordingAppDelegate>();
        plat::Application::sharedApplication().setDelegate(app);
        fetchList();
        openTab();
        settle(shownWebPage());
    }
    std::shared_ptr<VLMPortalMenu> life() {
        return VLMPortalListFetcher::sharedInstance().portalList->menus[0];
    }
    // Waits out the detail page's slide and its load.
    std::shared_ptr<VLMPortalDetailViewController> settledDetail() {
        loop().runFor(1s);
        auto page = detail();
        if (!page) return nullptr;
        EXPECT_TRUE(loop().runUntil([&] { return !page->webView->isLoading(); }, 10s));
        loop().runPending();
        window->layoutIfNeeded();
        return page;
    }
    std::size_t leftItems(VLMPortalDetailViewController& page) {
        return page.navigationItem()->leftBarButtonItems().size();
    }

    std::shared_ptr<RecordingAppDelegate> app;
};

// ---- the load decisions -------------------------------------------------------------------------------

enum class Link { Detail, Pager };

struct AddressCase {
    std::string name;
    std::string address;
    // A link tapped in a portal page.
    Link link;
    friend void PrintTo(const AddressCase& c, std::ostream* os) { *os << c.name; }
};

class PortalLoadDecisionTest : public PortalPagesTest, public ::testing::WithParamInterface<AddressCase> {};

// A portal page lets every load but a tap go on in place, and hands every tap to the pager: a submenu
// switches it, anything else opens the detail page, which decides nothing of its own. Which schemes
// load, and where a tap on another one goes, is the web view's rule alone.
TEST_P(PortalLoadDecisionTest, APageAllowsInPlaceAndHandsEveryTapToThePager) {
    const AddressCase& c = GetParam();
    auto page = shownWebPage();
    plat::HttpRequest request(plat::Url::parse(c.address).value_or(plat::Url()));

    for (auto type : {WebViewNavigationType::Other, WebViewNavigationType::FormSubmitted,
                      WebViewNavigationType::BackForward, WebViewNavigationType::Reload})
        EXPECT_TRUE(page->webViewShouldStartLoadWithRequest(*page->webView, request, type));
    EXPECT_FALSE(page->header()->isRefreshing());

    EXPECT_FALSE(
        page->webViewShouldStartLoadWithRequest(*page->webView, request, WebViewNavigationType::LinkClicked));
    loop().runFor(1s);
    EXPECT_EQ(static_cast<bool>(detail()), c.link == Link::Detail);
    if (c.link == Link::Detail) {
        ASSERT_TRUE(detail());
        EXPECT_EQ(detail()->urlString, request.url.writtenString());
        EXPECT_EQ(bottomBarKeys, (std::vector<std::string>{"NO"}));
    }
    EXPECT_EQ(static_cast<bool>(pager().currentMenu), c.link == Link::Pager);
    // The page itself stays on its own document.
    EXPECT_EQ(page->webView->request()->url.absoluteString(), sim::portalAddress("/"));

    pager().showDetailWithURL(sim::portalAddress("/articles/news-1.html"));
    auto shownDetail = settledDetail();
    ASSERT_TRUE(shownDetail);
    EXPECT_TRUE(shownDetail->webViewShouldStartLoadWithRequest(*shownDetail->webView, request,
                                                               WebViewNavigationType::LinkClicked));
    // Neither page opens anything itself.
    EXPECT_TRUE(app->opened.empty());
    EXPECT_TRUE(plat::ApplicationCore::shared().openedURLs().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, PortalLoadDecisionTest,
    ::testing::Values(
        AddressCase{"https article", sim::portalAddress("/articles/food-2.html"), Link::Detail},
        AddressCase{"http page", std::string("http://") + sim::kPortalHost + "/news", Link::Detail},
        AddressCase{"submenu address", sim::portalAddress("/news"), Link::Pager},
        AddressCase{"submenu address with a trailing slash", sim::portalAddress("/news/"), Link::Detail},
        AddressCase{"the main page's own address", sim::portalAddress("/"), Link::Detail},
        // In the list, the districts route is a submenu: the pager shows its native page.
        AddressCase{"districts route", "velmora://kessmont/districts", Link::Pager},
        AddressCase{"another route of the own scheme", "velmora://kessmont/districts/drovank", Link::Detail},
        AddressCase{"another scheme", "market://details?id=com.example", Link::Detail},
        AddressCase{"no address", "", Link::Detail}),
    CaseName());

// Outside the list the route is an address like any other: the detail page opens for it, and its web
// view, which loads only web addresses, shows nothing; nothing reaches the application.
TEST_F(PortalPagesTest, TheDistrictsRouteOutsideTheListOpensTheDetailPage) {
    sim::servePortalNavigation(service(), Json::array({{{"url", sim::portalAddress("/")}}}));
    fetchList();
    auto page = shownWebPage();
    plat::HttpRequest request(*plat::Url::parse(VLMPortalContentViewController::kDistrictsRoute));
    EXPECT_FALSE(
        page->webViewShouldStartLoadWithRequest(*page->webView, request, WebViewNavigationType::LinkClicked));
    EXPECT_FALSE(pager().currentMenu);
    auto shownDetail = settledDetail();
    ASSERT_TRUE(shownDetail);
    EXPECT_EQ(shownDetail->urlString, "velmora://kessmont/districts");
    EXPECT_FALSE(shownDetail->webView->hasDocument());
    EXPECT_TRUE(app->opened.empty());
    EXPECT_TRUE(plat::ApplicationCore::shared().openedURLs().empty());
}

// The page's own load of an address its web view does not load fails like any other load.
TEST_F(PortalPagesTest, ALoadOfAnotherSchemeFailsLikeAnyOther) {
    auto page = shownWebPage();
    page->webView->loadRequest(plat::HttpRequest(*plat::Url::parse("market://details?id=com.example")));
    loop().runPending();
    EXPECT_EQ(toastTexts(), (std::vector<std::string>{"加载失败，刷新试试吧"}));
    EXPECT_TRUE(page->reloadView);
    EXPECT_EQ(page->webView->request()->url.absoluteString(), sim::portalAddress("/"));
}

// ---- links tapped in the simulator's pages -------------------------------------------------------------

TEST_F(PortalPagesTest, ALinkToASubmenuSwitchesThePagerAndTheRearMenuFollows) {
    auto mainPage = shownWebPage();
    tapLink(*mainPage->webView, "/movies");
    EXPECT_EQ(pager().currentMenu, VLMPortalListFetcher::sharedInstance().portalList->menus[1]);
    EXPECT_EQ(titles(), (std::vector<std::string>{"影视", "音乐", "游戏"}));
    EXPECT_EQ(menu().currentButton, menu().menus[1]->subMenuButtons[0]);
    EXPECT_TRUE(menu().menus[1]->subMenuButtons[0]->isSelected());
    EXPECT_FALSE(menu().homeButton->isSelected());
    auto movies = shownWebPage();
    ASSERT_TRUE(movies);
    settle(movies);
    EXPECT_NE(movies->webView->laidOutText().find("本周热映"), std::string::npos);
    // The main page never loaded the link itself.
    EXPECT_EQ(mainPage->webView->request()->url.absoluteString(), sim::portalAddress("/"));

    // The districts link of a submenu page shows the native page.
    tapLink(*movies->webView, "kessmont/districts");
    EXPECT_TRUE(std::dynamic_pointer_cast<VLMDistrictsViewController>(shown()));
    EXPECT_EQ(menu().currentButton, menu().menus[0]->subMenuButtons[3]);
    EXPECT_TRUE(app->opened.empty());
}

// A submenu matches its address as written: one written without a path matches a link spelled the same
// (a tap on it switches the pager), and not the same address with the "/" that the URL type would add.
TEST_F(PortalPagesTest, ASubmenuWrittenWithoutAPathMatchesALinkSpelledTheSame) {
    const std::string bare = std::string("https://") + sim::kPortalHost;
    sim().route(sim::kPortalHost, "GET", "/links", [bare](const sim::Request&) {
        // Clear of the pager's tab strip and of the edge strip that drags the rear menu open.
        return sim::Response::text("<html><body style=\"padding:240px 0 0 80px\"><p><a href=\"" + bare +
                                       "\">门户</a></p><p><a href=\"" + bare +
                                       "/\">门户斜杠</a></p></body></html>",
                                   "text/html");
    });
    sim::servePortalNavigation(
        service(),
        Json::array({{{"url", sim::portalAddress("/")}},
                     {{"name", "链"},
                      {"subMenus", Json::array({{{"name", "链接"}, {"url", sim::portalAddress("/links")}},
                                                {{"name", "门户"}, {"url", bare}}})}}}));
    fetchList();
    const auto menu = VLMPortalListFetcher::sharedInstance().portalList->menus[0];
    pager().selectSubmenu(menu->subMenus[0], menu);
    auto links = shownWebPage();
    settle(links);

    tapLink(*links->webView, "test");
    EXPECT_FALSE(detail());
    ASSERT_TRUE(shownWebPage());
    EXPECT_EQ(shownWebPage()->submenu, menu->subMenus[1]);

    pager().selectSubmenu(menu->subMenus[0], menu);
    ASSERT_EQ(shownWebPage(), links);
    tapLink(*links->webView, "test/");
    EXPECT_EQ(shownWebPage(), links);
    auto shownDetail = settledDetail();
    ASSERT_TRUE(shownDetail);
    EXPECT_EQ(shownDetail->urlString, bare + "/");
}

TEST_F(PortalPagesTest, AnArticleOpensInTheDetailPageThatSlidesOverTheTab) {
    tapLink(*shownWebPage()->webView, "/articles/news-1.html");
    auto navigation = detailNavigation();
    ASSERT_TRUE(navigation);
    // The bar event goes at once; the page covers the container and slides in over 0.4 s.
    EXPECT_EQ(bottomBarKeys, (std::vector<std::string>{"NO"}));
    EXPECT_EQ(navigation->parentViewController(), portal->revealController);
    EXPECT_EQ(navigation->view()->frame(), portal->revealController->view()->bounds());
    EXPECT_EQ(navigation->view()->superview(), portal->revealController->view());
    auto page = settledDetail();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->title(), "德罗万克区免费无线网络全面开通");
    EXPECT_EQ(page->progressView->progress(), 1.0);
    EXPECT_EQ(page->progressView->superview().get(), navigation->navigationBar().get());
    EXPECT_EQ(page->progressView->frame(), (plat::Rect{0, 62, 375, 2}));
    EXPECT_EQ(leftItems(*page), 1u);
    EXPECT_EQ(page->navigationItem()->rightBarButtonItem(), page->refreshButton);
    // The back arrow is drawn in the bar's tint like the bar's other items.
    const plat::Color tint = navigation->navigationBar()->barItemTint();
    ASSERT_TRUE(page->backButton->image);
    const plat::Image& arrow = *page->backButton->image;
    int drawn = 0, offTint = 0;
    for (int y = 0; y < arrow.pixelHeight(); ++y)
        for (int x = 0; x < arrow.pixelWidth(); ++x) {
            const plat::Color c = arrow.pixelAt(x, y);
            if (c.alpha < 0.5) continue;
            ++drawn;
            if (std::abs(c.red - tint.red) + std::abs(c.green - tint.green) + std::abs(c.blue - tint.blue) >
                0.05)
                ++offTint;
        }
    EXPECT_GT(drawn, 0);
    EXPECT_EQ(offTint, 0);

    // Inside the page: the close button comes with history and stays.
    tapLink(*page->webView, "/articles/news-2.html");
    ASSERT_TRUE(loop().runUntil([&] { return !page->webView->isLoading(); }, 10s));
    EXPECT_EQ(page->title(), "滨江步道夜间照明改造完工");
    EXPECT_EQ(page->navigationItem()->leftBarButtonItems(),
              (std::vector<std::shared_ptr<plat::BarButtonItem>>{page->backButton, page->closeButton}));
    const auto before = sim().journal().matching("GET", "/articles/news-2.html").size();
    page->onRefreshButtonPressed();
    ASSERT_TRUE(loop().runUntil([&] { return !page->webView->isLoading(); }, 10s));
    EXPECT_EQ(sim().journal().matching("GET", "/articles/news-2.html").size(), before + 1);

    // A cancelled edge pan does nothing; a completed one is one step back.
    auto edge = std::dynamic_pointer_cast<plat::ScreenEdgePanGestureRecognizer>(
        page->view()->gestureRecognizers()[0]);
    ASSERT_TRUE(edge);
    edge->setState(plat::GestureState::Cancelled);
    EXPECT_TRUE(page->webView->canGoBack());
    edge->setState(plat::GestureState::Ended);
    ASSERT_TRUE(loop().runUntil([&] { return !page->webView->isLoading(); }, 10s));
    EXPECT_FALSE(page->webView->canGoBack());
    EXPECT_EQ(leftItems(*page), 2u);

    // Back at the first document closes the page: it slides out, then the bar comes back.
    page->onBackPressed();
    EXPECT_TRUE(detailNavigation());
    EXPECT_EQ(bottomBarKeys.size(), 1u);
    loop().runFor(0.5s);
    EXPECT_FALSE(detailNavigation());
    EXPECT_FALSE(navigation->view()->superview());
    EXPECT_EQ(bottomBarKeys, (std::vector<std::string>{"NO", "YES"}));
}

TEST_F(PortalPagesTest, CloseLeavesAtAnyDepth) {
    pager().showDetailWithURL(sim::portalAddress("/articles/culture-1.html"));
    auto page = settledDetail();
    ASSERT_TRUE(page);
    tapLink(*page->webView, "/articles/culture-2.html");
    ASSERT_TRUE(loop().runUntil([&] { return !page->webView->isLoading(); }, 10s));
    page->onCloseButtonPressed();
    loop().runFor(0.5s);
    EXPECT_FALSE(detailNavigation());
    EXPECT_EQ(bottomBarKeys, (std::vector<std::string>{"NO", "YES"}));
}

// ---- failures and captive portals ----------------------------------------------------------------------

TEST_F(PortalPagesTest, AFailedLoadShowsAToastAndAReloadViewThatLoadsTheStartingAddressAgain) {
    sim::servePortalNavigation(
        service(),
        Json::array(
            {{{"url", sim::portalAddress("/")}},
             {{"name", "坏"},
              {"subMenus", Json::array({{{"name", "坏页"}, {"url", sim::portalAddress("/broken")}},
                                        {{"name", "好页"}, {"url", sim::portalAddress("/food")}}})}}}));
    fetchList();
    const auto& list = VLMPortalListFetcher::sharedInstance().portalList;
    pager().selectSubmenu(list->menus[0]->subMenus[0], list->menus[0]);
    auto page = shownWebPage();
    settle(page);
    EXPECT_EQ(toastTexts(), (std::vector<std::string>{"加载失败，刷新试试吧"}));
    ASSERT_TRUE(page->reloadView);
    EXPECT_EQ(page->reloadView->center(), page->view()->bounds().center());
    EXPECT_FALSE(page->header()->isRefreshing());
    loop().runFor(2.5s);
    EXPECT_TRUE(toastTexts().empty());

    const auto loads = sim().journal().matching("GET", "/broken").size();
    touches->tapView(*page->reloadView->reloadButton);
    EXPECT_TRUE(page->header()->isRefreshing());
    settle(page);
    EXPECT_EQ(sim().journal().matching("GET", "/broken").size(), loads + 1);
    EXPECT_TRUE(page->reloadView);
}

TEST_F(PortalPagesTest, ACaptivePortalInTheWayOffersTheWifiLoginFirst) {
    auto page = shownWebPage();
    const std::string portalAddress = "https://" + sim().captive().ownPortalHost() + "/login";
    plat::HttpRequest request(*plat::Url::parse(portalAddress));
    for (auto type : {WebViewNavigationType::LinkClicked, WebViewNavigationType::Other}) {
        page->detectPortal = false;
        EXPECT_FALSE(page->webViewShouldStartLoadWithRequest(*page->webView, request, type));
        EXPECT_TRUE(page->detectPortal);
        ASSERT_TRUE(page->reloadView);
    }
    loop().runFor(1s);
    EXPECT_FALSE(detail());
    EXPECT_TRUE(toastTexts().empty());

    // First press: the Wi-Fi login, and the reload view stays.
    touches->tapView(*page->reloadView->reloadButton);
    EXPECT_FALSE(page->detectPortal);
    EXPECT_EQ(toastTexts(), (std::vector<std::string>{"即将连接网络，请稍等~"}));
    EXPECT_TRUE(page->reloadView);
    EXPECT_FALSE(page->header()->isRefreshing());
    loop().runFor(1.5s);
    // Second press: the starting address again, the reload view gone.
    const auto loads = sim().journal().matching("GET", "/").size();
    touches->tapView(*page->reloadView->reloadButton);
    EXPECT_TRUE(page->header()->isRefreshing());
    settle(page);
    EXPECT_FALSE(page->reloadView);
    EXPECT_GT(sim().journal().matching("GET", "/").size(), loads);
}

TEST_F(PortalPagesTest, AFirstLoadRefusedForACaptivePortalLeavesTheHeaderRefreshing) {
    sim::servePortalNavigation(service(),
                               Json::array({{{"url", "https://" + sim().captive().ownPortalHost() + "/"}}}));
    fetchList();
    pager().selectMainMenu();
    auto page = shownWebPage();
    loop().runFor(1s);
    EXPECT_TRUE(page->detectPortal);
    EXPECT_TRUE(page->reloadView);
    EXPECT_TRUE(page->header()->isRefreshing());
    EXPECT_FALSE(page->webView->hasDocument());
}

// A request the page refuses, whatever the reason, leaves the header's refreshing as it is: only a
// finished or failed load ends it.
struct RefusalCase {
    std::string name;
    std::string address;  // empty: the simulator's captive portal
    WebViewNavigationType type;
    friend void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }
};

class PortalRefusalTest : public PortalPagesTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(PortalRefusalTest, ARefusedRequestLeavesTheHeaderRefreshing) {
    const RefusalCase& c = GetParam();
    auto page = shownWebPage();
    page->header()->beginRefreshing();
    ASSERT_TRUE(page->header()->isRefreshing());
    const std::string address =
        c.address.empty() ? "https://" + sim().captive().ownPortalHost() + "/login" : c.address;
    plat::HttpRequest request(plat::Url::parse(address).value_or(plat::Url()));
    EXPECT_FALSE(page->webViewShouldStartLoadWithRequest(*page->webView, request, c.type));
    EXPECT_TRUE(page->header()->isRefreshing());
    // The pull's own load still ends it.
    settle(page);
    EXPECT_FALSE(page->header()->isRefreshing());
}

INSTANTIATE_TEST_SUITE_P(
    Requests, PortalRefusalTest,
    ::testing::Values(RefusalCase{"captive_portal_link", "", WebViewNavigationType::LinkClicked},
                      RefusalCase{"submenu_link", sim::portalAddress("/news"),
                                  WebViewNavigationType::LinkClicked},
                      RefusalCase{"article_link", sim::portalAddress("/articles/food-2.html"),
                                  WebViewNavigationType::LinkClicked},
                      RefusalCase{"another_scheme_link", "market://details?id=com.example",
                                  WebViewNavigationType::LinkClicked}),
    CaseName());

TEST_F(PortalPagesTest, ALinkOnlyTheReplacedListHadOpensTheDetailPage) {
    Json list = sim::portalNavigationList();
    list[3]["subMenus"].erase(0);  // 政务 leaves the list
    sim::servePortalNavigation(service(), list);
    fetchList();
    auto page = shownWebPage();
    plat::HttpRequest request(*plat::Url::parse(sim::portalAddress("/government")));
    EXPECT_FALSE(
        page->webViewShouldStartLoadWithRequest(*page->webView, request, WebViewNavigationType::LinkClicked));
    loop().runFor(1s);
    ASSERT_TRUE(detail());
    EXPECT_EQ(detail()->urlString, sim::portalAddress("/government"));
}

}  // namespace
