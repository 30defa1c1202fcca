/*
 * Loads pages from a simulated web host into a web view and checks the progress that a tracker,
 * set as the view's delegate, reports along the way. Delegate calls go from the view to the
 * tracker and on to a recording delegate behind it, while the tracker's own callback fills a list
 * of steps. Each test loads one path, waits until the view is idle, then compares the two records.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Window.h"
#include "platform/web/WebView.h"
#include "tests/platform/ui/UiFixture.h"
#include "tests/support/SimFixture.h"
#include "tools/sim/WebPages.h"

namespace {

using namespace std::chrono_literals;

const std::string kPages = std::string("http://") + sim::kWebPagesHost;

// The delegate behind the tracker: what reaches it, in order.
class Behind : public plat::WebViewDelegate {
public:
    bool webViewShouldStartLoadWithRequest(plat::WebView&, const plat::HttpRequest& request,
                                           plat::WebViewNavigationType) override {
        // Recorded before the verdict, so a refused load still leaves its "should" entry.
        events.push_back("should " + request.url.path());
        return request.url.path() != refusedPath;
    }
    void webViewDidStartLoad(plat::WebView& web) override {
        events.push_back("start");
        progressAtStart = web.estimatedProgress();
    }
    void webViewDidFinishLoad(plat::WebView& web) override {
        events.push_back("finish");
        progressAtFinish = web.estimatedProgress();
    }
    void webViewDidFailLoadWithError(plat::WebView&, const plat::Error& error) override {
        events.push_back("fail " + std::to_string(error.code));
    }
    void webViewDidChangeEstimatedProgress(plat::WebView&, double) override { ++progressHeard; }
    std::vector<std::string> events;
    std::string refusedPath;
    // -1 lies outside the progress range, so a callback that never ran cannot pass for a real
    // reading.
    double progressAtStart = -1, progressAtFinish = -1;
    int progressHeard = 0;
};

// One progress report, with whether the view was still loading at that moment.
struct Step {
    double progress;
    bool loading;
};

class WebViewProgressTest : public vtest::WithWindow<vtest::SimFixture> {
protected:
    void SetUp() override {
        WithWindow::SetUp();
        webView = std::make_shared<plat::WebView>(plat::Rect{0, 0, 375, 667});
        window->addSubview(webView);
        tracker = std::make_shared<plat::WebViewProgress>();
        tracker->webViewProxyDelegate = behind;
        tracker->progressChanged = [this](plat::WebView& web, double progress) {
            // The view must already hold the new figure when the callback runs.
            EXPECT_EQ(web.estimatedProgress(), progress);
            steps.push_back({progress, web.isLoading()});
        };
        webView->setDelegate(tracker);
    }
    void TearDown() override {
        webView.reset();
        WithWindow::TearDown();
    }
    // Waits for the view to stop loading rather than for a finish, so failed and refused loads end
    // the wait too. A failed ASSERT here returns from this helper only; the calling test goes on.
    void load(const std::string& path) {
        webView->loadRequest(plat::HttpRequest(*plat::Url::parse(kPages + path)));
        ASSERT_TRUE(loop().runUntil([&] { return !webView->isLoading(); }, 10s));
        // Runs what is still queued on the loop, so the records are complete before a test reads
        // them.
        loop().runPending();
    }
    std::vector<double> values() const {
        std::vector<double> out;
        for (const auto& s : steps) out.push_back(s.progress);
        return out;
    }

    std::shared_ptr<plat::WebView> webView;
    std::shared_ptr<Behind> behind = std::make_shared<Behind>();
    std::shared_ptr<plat::WebViewProgress> tracker;
    std::vector<Step> steps;
};

TEST_F(WebViewProgressTest, APageWithASheetAndAPictureFillsTheBarOnlyWhenItEnds) {
    load("/index.html");
    EXPECT_EQ(behind->events, (std::vector<std::string>{"should /index.html", "start", "finish"}));
    EXPECT_DOUBLE_EQ(behind->progressAtStart, 0.1);
    EXPECT_DOUBLE_EQ(behind->progressAtFinish, 1.0);
    // Begun, document in, the style sheet in (the picture is only found after it), ended.
    const std::vector<double> seen = values();
    // Guards the front, back and index reads below, which need elements to exist.
    ASSERT_GE(seen.size(), 4u);
    EXPECT_DOUBLE_EQ(seen.front(), 0.1);
    EXPECT_DOUBLE_EQ(seen[1], 0.5);
    EXPECT_DOUBLE_EQ(seen.back(), 1.0);
    // Strictly rising: a repeated value fails as well as a drop.
    for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_GT(seen[i], seen[i - 1]) << i;
    // Holds both ways: 1.0 is reported only once loading has ended, and any step after loading
    // ended must be 1.0.
    for (const auto& s : steps) EXPECT_EQ(s.progress == 1.0, !s.loading) << s.progress;
    // The delegate behind hears each change too.
    EXPECT_EQ(behind->progressHeard, static_cast<int>(steps.size()));
}

TEST_F(WebViewProgressTest, AFailedLoadEmptiesTheBarAndTheFailureIsPassedOn) {
    load("/missing.html");
    EXPECT_EQ(behind->events, (std::vector<std::string>{"should /missing.html", "start", "fail 103"}));
    // The whole sequence: the bar begins at 0.1 and drops straight to 0.0, never reaching 1.0.
    EXPECT_EQ(values(), (std::vector<double>{0.1, 0.0}));
    EXPECT_EQ(webView->estimatedProgress(), 0.0);
}

TEST_F(WebViewProgressTest, ALoadRefusedBehindTheTrackerNeverStarts) {
    behind->refusedPath = "/layout.html";
    load("/layout.html");
    EXPECT_EQ(behind->events, (std::vector<std::string>{"should /layout.html"}));
    EXPECT_TRUE(steps.empty());
    EXPECT_FALSE(webView->hasDocument());
    // The refusal comes before any request, so the host's journal has no GET for the page.
    EXPECT_TRUE(sim().journal().matching("GET", "/layout.html").empty());
}

TEST_F(WebViewProgressTest, WithNothingBehindItTheTrackerStillLoadsAndReports) {
    tracker->webViewProxyDelegate.reset();
    // The fixture's own pointer is dropped too, so it no longer keeps the delegate alive.
    behind.reset();
    load("/layout.html");
    EXPECT_EQ(webView->title(), "Layout");
    ASSERT_FALSE(steps.empty());
    EXPECT_DOUBLE_EQ(steps.front().progress, 0.1);
    EXPECT_DOUBLE_EQ(steps.back().progress, 1.0);
}

}  // namespace
