/*
 * Checks the general web screen and its portal variant inside a navigation stack, covering bars,
 * toolbar, spinner, swipe, failed loads and page statistics. open creates the screen, gives it its
 * address and pushes it; the address has to be set before the push, as one given after the view
 * has loaded is ignored. Tests hold the simulator's responses to look at a load in progress,
 * release them, and then compare toolbar states, page titles and the request journal. The helpers
 * act on the `screen` member, so portal tests assign it before they push and settle.
 */
#include "ui/common/VLMWebContentViewController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "module/statistics/TLStatistics.h"
#include "platform/core/BuildSettings.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TouchInjector.h"
#include "platform/ui/Window.h"
#include "tests/platform/ui/UiFixture.h"
#include "tests/support/CaseName.h"
#include "tests/support/SimFixture.h"
#include "tests/ui/common/web/WebLinks.h"
#include "tools/sim/WebPages.h"
#include "ui/common/VLMNavigationViewController.h"
#include "ui/common/VLMPortalWebViewController.h"

namespace {

using namespace std::chrono_literals;
using plat::Point;

const std::string kPages = std::string("http://") + sim::kWebPagesHost;

// EXPECT is used because ASSERT needs a function that returns void. Text that does not parse
// records a failure and yields a default Url, so the caller carries on.
plat::Url address(const std::string& text) {
    auto url = plat::Url::parse(text);
    EXPECT_TRUE(url) << text;
    return url.value_or(plat::Url());
}

// Which toolbar buttons are enabled.
struct Buttons {
    bool back, forward, stop, refresh;
    // Comparing all four flags at once lets a test state the whole toolbar in one line, in the
    // order back, forward, stop, refresh.
    bool operator==(const Buttons&) const = default;
};

// Found by GoogleTest through argument-dependent lookup. Flags print as 0 or 1: {true, false,
// false, true} reads "{back 1, forward 0, stop 0, refresh 1}" in a failure message.
void PrintTo(const Buttons& b, std::ostream* os) {
    *os << "{back " << b.back << ", forward " << b.forward << ", stop " << b.stop << ", refresh " << b.refresh
        << "}";
}

class WebScreenTest : public vtest::WithWindow<vtest::SimFixture> {
protected:
    void SetUp() override {
        WithWindow::SetUp();
        root = std::make_shared<VLMViewController>();
        stack = VLMNavigationViewController::initWithRootViewController(root);
        window->setRootViewController(stack);
        loop().runPending();
    }
    void TearDown() override {
        // Released from the top of the stack downwards, and before the base class takes down the
        // window.
        screen.reset();
        stack.reset();
        root.reset();
        WithWindow::TearDown();
    }

    // Opened the way the other screens open it.
    void open(const std::string& url, const std::string& title = "", const std::string& pageViewType = "") {
        screen = VLMWebContentViewController::init();
        // An empty argument leaves the setting untouched, so the screen keeps whatever it starts
        // with.
        if (!pageViewType.empty()) screen->setPageViewType(pageViewType);
        screen->openURL(address(url));
        if (!title.empty()) screen->setTitle(title);
        push(screen);
    }
    void push(const std::shared_ptr<VLMWebContentViewController>& s) {
        // The push is animated, so the loop runs for a second before the layout. The page's load
        // is not awaited here, which is what lets a test hold the response and look at the loading
        // state.
        stack->pushViewController(s, true);
        loop().runFor(1s);
        window->layoutIfNeeded();
    }
    // Waits for the page load and then for work already queued on the loop. This declaration hides
    // the base fixtures' settle, so tests that want one of those name its class in full.
    void settle() {
        ASSERT_TRUE(loop().runUntil([&] { return !screen->webView->isLoading(); }, 10s));
        loop().runPending();
        window->layoutIfNeeded();
    }
    // Between the navigation bar and the toolbar.
    std::optional<Point> windowPointOfLink(const std::string& suffix) {
        // The web view fills the 667-point screen, with 64 points under the navigation bar and the
        // last 44 under the toolbar. Searching from 66 to 620 stays inside the visible part, 64 to
        // 623, so a tap cannot land on a bar.
        return vtest::windowPointOfLink(*screen->webView, suffix, 66, 620);
    }
    void tapLink(const std::string& suffix) {
        auto at = windowPointOfLink(suffix);
        ASSERT_TRUE(at) << suffix;
        touches->tap(*at);
        settle();
    }
    // The toolbar's button for an item (its buttons are its subviews, in the order of the items),
    // tapped as a person would.
    void tapItem(const std::shared_ptr<plat::BarButtonItem>& item) {
        window->layoutIfNeeded();
        // This order has to match the toolbar's items, because the position found here is used as
        // the index of the subview to tap.
        const std::vector<std::shared_ptr<plat::BarButtonItem>> order{screen->back, screen->forward,
                                                                      screen->stop, screen->refresh};
        const auto index = std::find(order.begin(), order.end(), item) - order.begin();
        const auto& views = screen->toolbar->subviews();
        // One subview for each item is what makes the index valid; a toolbar with a view too many
        // or too few stops here instead of getting a tap on the wrong button.
        ASSERT_EQ(views.size(), order.size());
        touches->tapView(*views[static_cast<std::size_t>(index)]);
        settle();
    }
    Buttons buttons() const {
        return {screen->back->isEnabled(), screen->forward->isEnabled(), screen->stop->isEnabled(),
                screen->refresh->isEnabled()};
    }

    std::shared_ptr<VLMViewController> root;
    std::shared_ptr<VLMNavigationViewController> stack;
    std::shared_ptr<VLMWebContentViewController> screen;
};

TEST_F(WebScreenTest, OpensThePageUnderItsBarsWithASpinnerWhileItLoads) {
    // Set before open, so that the very first request is held and the screen can be examined in
    // the middle of its load.
    sim().setResponseDelay(30s);
    open(kPages + "/index.html", "城市资讯");
    EXPECT_EQ(screen->customNavigationBar()->title(), "城市资讯");
    ASSERT_TRUE(screen->activityIndicator);
    EXPECT_TRUE(screen->activityIndicator->isAnimating());
    EXPECT_EQ(screen->activityIndicator->superview(), screen->view());
    EXPECT_EQ(screen->activityIndicator->center(), (Point{375.0 / 2, 667.0 / 2}));
    // During a first load there is no history in either direction, but the load can be stopped or
    // started again.
    EXPECT_EQ(buttons(), (Buttons{false, false, true, true}));

    sim().setResponseDelay(0s);
    sim().releaseWaits();
    settle();
    // The spinner is not merely stopped: the screen lets go of it, and the next load makes a new
    // one.
    EXPECT_FALSE(screen->activityIndicator);
    EXPECT_EQ(buttons(), (Buttons{false, false, false, true}));
    // The web view lies under both bars at full size, and these insets keep the page's content
    // clear of them.
    EXPECT_EQ(screen->webView->scrollView()->contentInset(), (plat::EdgeInsets{64, 0, 44, 0}));
    EXPECT_EQ(screen->webView->frame(), screen->view()->bounds());
    EXPECT_EQ(screen->toolbar->frame(), (plat::Rect{0, 667 - 44, 375, 44}));
    EXPECT_NE(screen->webView->laidOutText().find("City news"), std::string::npos);
    // The page's first line sits below the navigation bar.
    auto link = windowPointOfLink("articles/first.html");
    ASSERT_TRUE(link);
    EXPECT_GT(link->y, 64);
}

TEST_F(WebScreenTest, ToolbarFollowsTheHistoryAndActsOnThePage) {
    open(kPages + "/index.html");
    settle();
    tapLink("articles/first.html");
    EXPECT_EQ(screen->webView->title(), "First article");
    EXPECT_EQ(buttons(), (Buttons{true, false, false, true}));

    tapItem(screen->back);
    EXPECT_EQ(screen->webView->title(), "Velmora pages");
    EXPECT_EQ(buttons(), (Buttons{false, true, false, true}));

    tapItem(screen->forward);
    EXPECT_EQ(screen->webView->title(), "First article");
    EXPECT_EQ(buttons(), (Buttons{true, false, false, true}));

    // Cleared so that the first journal entry afterwards is the refresh's own request.
    sim().journal().clear();
    tapItem(screen->refresh);
    EXPECT_EQ(sim().journal().all().front().path, "/articles/first.html");
    EXPECT_EQ(buttons(), (Buttons{true, false, false, true}));

    sim().setResponseDelay(30s);
    auto next = windowPointOfLink("second.html");
    ASSERT_TRUE(next);
    // A plain tap, because tapLink would settle and wait up to 10 s for a response that is held
    // for 30.
    touches->tap(*next);
    EXPECT_TRUE(screen->webView->isLoading());
    EXPECT_EQ(buttons(), (Buttons{true, false, true, true}));
    // tapItem can settle even with the response still held, because stop itself ends the load.
    tapItem(screen->stop);
    EXPECT_EQ(buttons(), (Buttons{true, false, false, true}));
    EXPECT_FALSE(screen->activityIndicator);
    // The stopped load never replaced the page, so the web view still shows the one the link was
    // on.
    EXPECT_EQ(screen->webView->title(), "First article");
    sim().releaseWaits();
}

TEST_F(WebScreenTest, RightSwipeGoesBackOnlyWhenThereIsAnEarlierPage) {
    open(kPages + "/index.html");
    settle();
    auto swipe = [&] {
        // A drag of 200 points to the right across the middle of the page, well away from both
        // bars.
        touches->drag(Point{60, 300}, Point{260, 300}, 0.2s);
        settle();
    };
    swipe();
    EXPECT_EQ(screen->webView->title(), "Velmora pages");
    // Without an earlier page the swipe must not fall through to the navigation stack either: the
    // screen stays on top.
    EXPECT_EQ(stack->topViewController(), screen);

    tapLink("articles/first.html");
    swipe();
    EXPECT_EQ(screen->webView->title(), "Velmora pages");
    // Forward is enabled now, which shows that the swipe went back through the history and did not
    // load the first page anew.
    EXPECT_EQ(buttons(), (Buttons{false, true, false, true}));
}

// A page that fails to load is only logged: the screen keeps its own views, nothing is retried, and
// the toolbar's refresh button loads it again.
struct FailedPageCase {
    std::string name;
    std::string opened;
    std::string link;     // followed from the opened page; empty: the opened page itself fails
    std::string title;    // what the web view shows afterwards
    std::string retried;  // the path the refresh button asks for again; empty: nothing is asked for
    friend void PrintTo(const FailedPageCase& c, std::ostream* os) { *os << c.name; }
};

class FailedPage : public WebScreenTest, public ::testing::WithParamInterface<FailedPageCase> {};

TEST_P(FailedPage, IsOnlyLoggedAndTheRefreshButtonReloads) {
    const auto& c = GetParam();
    open(c.opened);
    settle();
    if (!c.link.empty()) tapLink(c.link);
    vtest::SimFixture::settle();
    EXPECT_FALSE(screen->activityIndicator);
    EXPECT_EQ(screen->webView->title(), c.title);
    // Nothing but the page, its toolbar and the screen's bar.
    std::vector<std::shared_ptr<plat::View>> expected{screen->webView, screen->toolbar,
                                                      screen->customNavigationBar()};
    // The list is compared view by view and in order, so an added error view or a spinner left
    // behind would fail here.
    EXPECT_EQ(screen->view()->subviews(), expected);
    EXPECT_NE(allLogText().find("webView:didFailLoadWithError:] - error : "), std::string::npos);
    // The link doubles as the expected request path. With "followed link" it is "/missing.html",
    // asked for once; "another scheme" has no link, looks for the same path and expects 0, as
    // nothing was sent.
    const std::string path = c.link.empty() ? "/missing.html" : c.link;
    EXPECT_EQ(sim().journal().matching("GET", path).size(), c.retried.empty() ? 0u : 1u);

    // The missing page exists from here on, so the refresh of the "opened page" case gets an
    // answer that can be shown.
    sim().route(sim::kWebPagesHost, "GET", "/missing.html", [](const sim::Request&) {
        return sim::Response::text("<title>Back</title><p>Here now</p>", "text/html");
    });
    sim().journal().clear();
    tapItem(screen->refresh);
    if (c.retried.empty()) {
        EXPECT_TRUE(sim().journal().all().empty());
    } else {
        ASSERT_FALSE(sim().journal().all().empty());
        // After a failed link this is "/index.html": refresh reloads the page still on show, not
        // the one that failed.
        EXPECT_EQ(sim().journal().all().front().path, c.retried);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FailedPage,
    ::testing::Values(FailedPageCase{"opened page", kPages + "/missing.html", "", "", "/missing.html"},
                      FailedPageCase{"followed link", kPages + "/index.html", "/missing.html",
                                     "Velmora pages", "/index.html"},
                      FailedPageCase{"another scheme", "file:///etc/passwd", "", "", ""}),
    vtest::CaseName());

TEST_F(WebScreenTest, OtherSchemesAreNotOpened) {
    open("file:///etc/passwd");
    settle();
    EXPECT_FALSE(screen->webView->hasDocument());
    EXPECT_TRUE(sim().journal().all().empty());
}

TEST_F(WebScreenTest, LoadsStartedTogetherShareOneSpinner) {
    open(kPages + "/index.html");
    settle();
    auto& web = *screen->webView;
    // The delegate callbacks are called by hand, so two starts overlap without depending on the
    // timing of real loads.
    screen->webViewDidStartLoad(web);
    auto spinner = screen->activityIndicator;
    ASSERT_TRUE(spinner);
    screen->webViewDidStartLoad(web);
    EXPECT_EQ(screen->activityIndicator, spinner);
    EXPECT_TRUE(spinner->isAnimating());
    screen->webViewDidFinishLoad(web);
    // Starts are not counted: after two of them, the first finish already removes the spinner.
    EXPECT_FALSE(screen->activityIndicator);
    EXPECT_FALSE(spinner->superview());
    // A finish that finds no spinner left changes nothing.
    screen->webViewDidFinishLoad(web);
    EXPECT_FALSE(screen->activityIndicator);
}

TEST_F(WebScreenTest, AddressGivenAfterTheViewLoadedChangesNothing) {
    open(kPages + "/index.html");
    settle();
    // Cleared once the first page is in, so any later entry could only come from the second
    // address.
    sim().journal().clear();
    screen->openURL(address(kPages + "/layout.html"));
    loop().runFor(1s);
    PlatformFixture::settle();
    EXPECT_EQ(screen->webView->title(), "Velmora pages");
    EXPECT_TRUE(sim().journal().all().empty());
}

struct PageViewCase {
    std::string pageViewType;
    bool reported;
    // The quotes keep the case with an empty type visible in failure messages.
    friend void PrintTo(const PageViewCase& c, std::ostream* os) { *os << '"' << c.pageViewType << '"'; }
};

class WebScreenPageViews : public WebScreenTest, public ::testing::WithParamInterface<PageViewCase> {};

TEST_P(WebScreenPageViews, OnlyTheTwoNamedPagesAreReported) {
    // Started before the screen opens, so that an instance exists to take the page view when the
    // screen appears.
    TLStatistics::startWithAppkey(std::string("Velmora"));
    const auto& c = GetParam();
    open(kPages + "/plain.txt", "", c.pageViewType);
    settle();
    auto kit = TLStatistics::existingInstance();
    ASSERT_TRUE(kit);
    EXPECT_EQ(kit->viewAccessTimeDic.contains(c.pageViewType), c.reported);
    // Appearing only notes the access time; the finished page view is added when the screen
    // leaves, so the pop has to come before the list is read.
    stack->popViewControllerAnimated(false);
    loop().runFor(1s);
    const auto& views = kit->info.pageView;
    EXPECT_EQ(views.size(), c.reported ? 1u : 0u);
    // The size check above is an EXPECT and does not stop the test, so the element is read only if
    // there is one.
    if (c.reported && !views.empty()) {
        EXPECT_EQ(views[0].event_name, c.pageViewType);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, WebScreenPageViews,
                         ::testing::Values(PageViewCase{"StockMarketPredictionView", true},
                                           PageViewCase{"DrovankHealthView", true},
                                           PageViewCase{"StockNewsView", false}, PageViewCase{"", false}),
                         [](const ::testing::TestParamInfo<PageViewCase>& info) {
                             // GoogleTest does not accept an empty test name, so the case without
                             // a type gets one of its own.
                             return info.param.pageViewType.empty() ? std::string("None")
                                                                    : info.param.pageViewType;
                         });

TEST_F(WebScreenTest, PortalScreenAlwaysOpensThePublicSite) {
    auto portal = VLMPortalWebViewController::initWithContainerViewController(root);
    // Deliberately another address than the configured site, so the check on the request below
    // shows that this one is set aside.
    portal->openURL(address(kPages + "/layout.html"));
    screen = portal;
    push(portal);
    settle();
    EXPECT_EQ(portal->containerViewController(), root);
    EXPECT_EQ(portal->webView->request()->url.absoluteString(),
              plat::BuildSettings::shared().string("publicWebSiteURL"));
    EXPECT_EQ(portal->webView->title(), "Velmora");
    EXPECT_EQ(portal->webView->scrollView()->contentInset(), (plat::EdgeInsets{64, 0, 44, 0}));
    EXPECT_EQ(buttons(), (Buttons{false, false, false, true}));
}

TEST_F(WebScreenTest, PortalScreenWithoutASiteAddressLoadsNothing) {
    // One setting is empty, the other has an opening bracket that is never closed and cannot be
    // parsed as an address. Both must leave the portal without a url and without a request.
    for (const char* setting : {"", "http://[bad"}) {
        SCOPED_TRACE(setting);
        // Changed before the portal is created and pushed, because the portal takes its address
        // from this shared setting.
        plat::BuildSettings::shared().set("publicWebSiteURL", setting);
        sim().journal().clear();
        auto portal = VLMPortalWebViewController::initWithContainerViewController(root);
        portal->openURL(address(kPages + "/layout.html"));
        screen = portal;
        push(portal);
        vtest::SimFixture::settle();
        EXPECT_FALSE(portal->webView->request());
        EXPECT_FALSE(portal->url);
        EXPECT_TRUE(sim().journal().all().empty());
        // Each round puts its portal on the stack, so it is taken off again and the next round
        // starts from the root screen.
        stack->popViewControllerAnimated(false);
        loop().runPending();
    }
}

TEST_F(WebScreenTest, PortalScreenTakesCustomInsets) {
    auto portal = VLMPortalWebViewController::initWithContainerViewController(root);
    // Given before the push, so they are there when the view loads; they then replace the usual 64
    // and 44.
    portal->setCustomInsets({10, 0, 20, 0});
    screen = portal;
    push(portal);
    settle();
    EXPECT_EQ(portal->webView->scrollView()->contentInset(), (plat::EdgeInsets{10, 0, 20, 0}));
    EXPECT_TRUE(portal->hasCustomInsets());
}

}  // namespace
