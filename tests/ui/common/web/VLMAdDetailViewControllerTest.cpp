/*
 * Drives an ad detail screen inside a test window, tapping its bar buttons and page links against
 * simulated web pages. Each test calls open, which wires presenter, screen and navigation
 * controller together and waits for the first load; later steps tap and then settle again where a
 * page has to load. The checks read the bar, the web view and the simulator's request journal. The
 * presenter's adDetailVC slot is state shared with the screen: once it is empty, the screen has
 * been dismissed.
 */
#include "ui/common/VLMAdDetailViewController.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/SharedInstance.h"
#include "platform/ui/Button.h"
#include "platform/ui/Layer.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TouchInjector.h"
#include "platform/ui/Window.h"
#include "tests/platform/ui/UiFixture.h"
#include "tests/support/CaseName.h"
#include "tests/support/SimFixture.h"
#include "tests/ui/common/web/WebLinks.h"
#include "tools/sim/WebPages.h"
#include "ui/common/NavigationBarStyle.h"
#include "ui/common/VLMAdvertisePresenter.h"

namespace {

using namespace std::chrono_literals;
using plat::Point;

const std::string kPages = std::string("http://") + sim::kWebPagesHost;

class AdDetailTest : public vtest::WithWindow<vtest::SimFixture> {
protected:
    void SetUp() override {
        WithWindow::SetUp();
        // Runs before open creates the navigation controller, so that the bar under test carries
        // the application's style. The page's position right below an opaque bar depends on it.
        vlm_styleNavigationBars();
    }
    void TearDown() override {
        // The fixture lets go of the screen, its stack and the presenter first, so none of its own
        // references outlive the window that the base class takes down.
        detail.reset();
        nav.reset();
        presenter.reset();
        WithWindow::TearDown();
    }

    // Held by the presenter's slot, inside a navigation controller, as a screen of the kind would be.
    void open(const std::string& address) {
        presenter = plat::sharedInstancePtr<VLMAdvertisePresenter>();
        detail = std::make_shared<VLMAdDetailViewController>();
        // Presenter and address are in place before the window takes the stack as its root,
        // because putting the screen on show is what starts the load.
        detail->presenter = presenter;
        detail->urlString = address;
        presenter->adDetailVC = detail;
        nav = std::make_shared<plat::NavigationController>(detail);
        window->setRootViewController(nav);
        window->layoutIfNeeded();
        settle();
    }
    // An ASSERT in a helper returns from the helper only: after a 10 s timeout the failure is
    // recorded, but the calling test goes on.
    void settle() {
        ASSERT_TRUE(loop().runUntil([&] { return !detail->webView->isLoading(); }, 10s));
        loop().runFor(1s);  // the bar's animation
        window->layoutIfNeeded();
    }
    std::shared_ptr<plat::NavigationBar> bar() { return nav->navigationBar(); }
    std::shared_ptr<plat::View> shown(const std::shared_ptr<plat::BarButtonItem>& item) {
        // Asking an item for its view resets its frame; the bar places it again.
        auto view = item->view(bar()->barItemTint());
        bar()->setNeedsLayout();
        window->layoutIfNeeded();
        return view;
    }
    // The view must be a direct child of the current bar before it is touched, so an item that was
    // taken off the bar fails with a message instead of sending a stray touch.
    void tap(const std::shared_ptr<plat::BarButtonItem>& item) {
        auto view = shown(item);
        ASSERT_TRUE(view);
        ASSERT_EQ(view->superview(), bar()) << "not on the bar";
        touches->tapView(*view);
    }
    std::vector<std::shared_ptr<plat::BarButtonItem>> lefts() {
        return detail->navigationItem()->leftBarButtonItems();
    }
    using Items = std::vector<std::shared_ptr<plat::BarButtonItem>>;
    // The search starts 2 points below the web view's own top, which is enough here because the
    // whole web view lies under the navigation bar.
    void tapLink(const std::string& suffix) {
        auto at = vtest::windowPointOfLink(*detail->webView, suffix, 2, 600);
        ASSERT_TRUE(at) << "no link to " << suffix << " in: " << detail->webView->laidOutText();
        touches->tap(*at);
        settle();
    }
    // The journal is not cleared in these tests, so counts add up: 1 after open, 2 after a refresh
    // of the same page.
    std::size_t requests(const std::string& path) { return sim().journal().matching("GET", path).size(); }
    // The slide out to the right: halfway after 0.2 s, gone and forgotten after 0.4 s.
    void expectSlidOut() {
        auto view = detail->view();
        const double width = view->bounds().width();
        loop().runFor(200ms);
        const auto midway = view->layer()->presentationValue("position");
        ASSERT_TRUE(midway);
        // The position is the layer's centre. With a width of 375 it travels from 187.5 to 562.5,
        // and the two limits accept 197.5 to 552.5: the slide has clearly begun and has not ended.
        EXPECT_GT(std::get<Point>(*midway).x, width / 2 + 10);
        EXPECT_LT(std::get<Point>(*midway).x, width * 1.5 - 10);
        // 200 ms and 300 ms together pass the 0.4 s end of the slide with 0.1 s to spare.
        loop().runFor(300ms);
        EXPECT_FALSE(view->superview());
        EXPECT_FALSE(presenter->adDetailVC);
    }

    std::shared_ptr<VLMAdvertisePresenter> presenter;
    std::shared_ptr<VLMAdDetailViewController> detail;
    std::shared_ptr<plat::NavigationController> nav;
};

TEST_F(AdDetailTest, OpensTheAddressUnderABarWithBackRefreshProgressAndThePagesTitle) {
    open(kPages + "/index.html");
    EXPECT_EQ(requests("/index.html"), 1u);
    EXPECT_EQ(detail->webView->superview(), detail->view());
    EXPECT_EQ(detail->webView->frame(), detail->view()->bounds());
    EXPECT_EQ(detail->webView->autoresizingMask, plat::FlexibleWidth | plat::FlexibleHeight);
    // Load callbacks go to the progress proxy and not straight to the screen, so the title checks
    // below also show that the screen still learns of the finished load.
    EXPECT_EQ(detail->webView->delegate().lock(), detail->progressProxy);
    // The page starts right below the application's opaque navigation bar.
    const auto& page = *detail->webView;
    // Converting to a null view gives window coordinates, which makes the page's top comparable
    // with the bar's height.
    EXPECT_DOUBLE_EQ(page.superview()->convertRectToView(page.frame(), nullptr).minY(),
                     plat::NavigationBar::kHeight);
    EXPECT_DOUBLE_EQ(page.scrollView()->contentInset().top, 0);
    EXPECT_EQ(detail->title(), "Velmora pages");
    EXPECT_EQ(detail->navigationItem()->title(), "Velmora pages");
    EXPECT_EQ(bar()->titleLabel()->text(), "Velmora pages");

    // A 2-point bar along the navigation bar's bottom, full at the end of the load.
    ASSERT_EQ(detail->progressView->superview(), bar());
    EXPECT_EQ(detail->progressView->frame(), (plat::Rect{0, bar()->bounds().height() - 2, 375, 2}));
    // The flexible top margin keeps the line on the bar's bottom edge if the bar changes height;
    // the flexible width keeps it as wide as the bar.
    EXPECT_EQ(detail->progressView->autoresizingMask, plat::FlexibleWidth | plat::FlexibleTopMargin);
    EXPECT_DOUBLE_EQ(detail->progressView->progress(), 1.0);

    // Close already exists here but is not on the bar: it joins back only after a link has been
    // followed.
    EXPECT_EQ(lefts(), Items{detail->backButton});
    ASSERT_TRUE(detail->backButton->image);
    EXPECT_EQ(detail->backButton->image->name(), "icon_navi_blue");
    EXPECT_FALSE(detail->backButton->image->isPlaceholder());
    EXPECT_EQ(detail->closeButton->title, "关闭");
    auto refresh = detail->navigationItem()->rightBarButtonItem();
    ASSERT_TRUE(refresh);
    EXPECT_EQ(refresh->systemItem, plat::BarButtonSystemItem::Refresh);

    // The progress of a load that is held shows on the bar while the title is still the page's.
    sim().setResponseDelay(30s);
    tap(refresh);
    EXPECT_DOUBLE_EQ(detail->progressView->progress(), 0.1);
    EXPECT_TRUE(detail->webView->isLoading());
    // Two steps are needed: the delay is reset for requests still to come, and releaseWaits frees
    // the one that is already held.
    sim().setResponseDelay(0s);
    sim().releaseWaits();
    settle();
    EXPECT_EQ(requests("/index.html"), 2u);
    EXPECT_DOUBLE_EQ(detail->progressView->progress(), 1.0);
    EXPECT_EQ(detail->title(), "Velmora pages");
}

TEST_F(AdDetailTest, BackWalksThePagesHistoryThenSlidesTheScreenOut) {
    open(kPages + "/index.html");
    tapLink("articles/first.html");
    EXPECT_EQ(detail->title(), "First article");
    EXPECT_EQ(lefts(), (Items{detail->backButton, detail->closeButton}));
    // shown lays the bar out after each fetch, so both frames are final when they are compared.
    auto back = shown(detail->backButton), close = shown(detail->closeButton);
    EXPECT_EQ(close->superview(), bar());
    EXPECT_GT(close->frame().x(), back->frame().maxX());

    tap(detail->backButton);
    settle();
    EXPECT_EQ(detail->title(), "Velmora pages");
    EXPECT_FALSE(detail->webView->canGoBack());
    // Two buttons, once there, stay.
    EXPECT_EQ(lefts(), (Items{detail->backButton, detail->closeButton}));
    EXPECT_TRUE(presenter->adDetailVC);

    // No settle follows this tap: its extra second would run past the whole slide, which
    // expectSlidOut has to sample after 0.2 s.
    tap(detail->backButton);
    expectSlidOut();
}

TEST_F(AdDetailTest, CloseSlidesTheScreenOutEvenWithHistory) {
    open(kPages + "/index.html");
    tapLink("articles/first.html");
    ASSERT_TRUE(detail->webView->canGoBack());
    tap(detail->closeButton);
    expectSlidOut();
    // Still the single request from open: close leaves directly and does not walk back through the
    // history.
    EXPECT_EQ(requests("/index.html"), 1u);
}

TEST_F(AdDetailTest, TheProgressBarLeavesTheNavigationBarWhileAnotherScreenIsOnTop) {
    open(kPages + "/layout.html");
    auto other = std::make_shared<plat::ViewController>();
    nav->pushViewController(other, false);
    window->layoutIfNeeded();
    // The navigation bar belongs to the whole stack, so a progress line left on it would show
    // above the other screen's content.
    EXPECT_FALSE(detail->progressView->superview());
    nav->popViewControllerAnimated(false);
    window->layoutIfNeeded();
    EXPECT_EQ(detail->progressView->superview(), bar());
}

struct RefusedCase {
    std::string name;
    std::string address;
    friend void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }
};

class AdDetailRefused : public AdDetailTest, public ::testing::WithParamInterface<RefusedCase> {};

// open works unchanged for a refused address, since a web view that is not loading already meets
// the condition settle waits for.
TEST_P(AdDetailRefused, LoadsNothingAndBackStillLeaves) {
    open(GetParam().address);
    EXPECT_FALSE(detail->webView->hasDocument());
    EXPECT_TRUE(sim().journal().all().empty());
    EXPECT_EQ(detail->title(), "");
    EXPECT_EQ(lefts(), Items{detail->backButton});
    tap(detail->backButton);
    expectSlidOut();
}

INSTANTIATE_TEST_SUITE_P(Addresses, AdDetailRefused,
                         ::testing::Values(RefusedCase{"script", "javascript:alert(document.cookie)"},
                                           RefusedCase{"local file", "file:///etc/passwd"},
                                           RefusedCase{"empty", ""}),
                         vtest::CaseName());

}  // namespace
