/*
 * Drives a web view against pages that a simulator serves, and compares what comes out on three
 * sides: the lines its delegate wrote down, the text and title it shows, and the requests in the
 * simulator's journal. A test starts a load, tap, history step or reload, and settle() runs the
 * event loop until the web view reports that loading is over; then the records are compared. The
 * event list and the journal grow through a test, so tests clear them before the step they want to
 * see alone. Two parameterised suites run tables of page addresses and of raw bytes through the
 * same fixture.
 */
#include "platform/web/WebView.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/system/Application.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TouchInjector.h"
#include "platform/ui/Window.h"
#include "tests/platform/ui/UiFixture.h"
#include "tests/support/SimFixture.h"
#include "tools/sim/WebPages.h"

namespace {

using namespace std::chrono_literals;
using plat::Point;
using plat::Rect;
using plat::WebViewNavigationType;

// Gives the second word of a "should" event line, so expected lists in the tests must use these
// spellings. With no default branch, a compiler that checks enum switches can point out an
// enumerator added later; a value outside the enumeration gives "?".
std::string typeName(WebViewNavigationType type) {
    switch (type) {
        case WebViewNavigationType::LinkClicked:
            return "link";
        case WebViewNavigationType::FormSubmitted:
            return "form";
        case WebViewNavigationType::BackForward:
            return "backforward";
        case WebViewNavigationType::Reload:
            return "reload";
        case WebViewNavigationType::FormResubmitted:
            return "resubmit";
        case WebViewNavigationType::Other:
            return "other";
    }
    return "?";
}

// Writes down what the web view tells it, one line per call.
class RecordingDelegate : public plat::WebViewDelegate {
public:
    // The line is written before the answer is worked out, so a refused request is recorded as
    // well. The answer is the inverse of refuse: its true becomes false here, and with no function
    // set each request is allowed.
    bool webViewShouldStartLoadWithRequest(plat::WebView&, const plat::HttpRequest& request,
                                           WebViewNavigationType type) override {
        events.push_back("should " + typeName(type) + " " + request.url.absoluteString());
        return !refuse || !refuse(request);
    }
    void webViewDidStartLoad(plat::WebView&) override { events.push_back("start"); }
    void webViewDidFinishLoad(plat::WebView&) override { events.push_back("finish"); }
    void webViewDidFailLoadWithError(plat::WebView&, const plat::Error& error) override {
        events.push_back("fail " + error.domain + " " + std::to_string(error.code));
    }
    // In order of arrival and not emptied between loads; a test that expects an exact list after a
    // second step has to clear it first.
    std::vector<std::string> events;
    // Returns true for a request to turn down. It is asked about redirect targets and given HTML
    // too, not just tapped links, so tests set it after the page they start from has loaded.
    std::function<bool(const plat::HttpRequest&)> refuse;
};

// Ends without a slash; the paths added to it bring their own.
const std::string kPages = std::string("http://") + sim::kWebPagesHost;

class WebViewTest : public vtest::WithWindow<vtest::SimFixture> {
protected:
    // The base goes first because it provides the window that the web view is added to. The size
    // matters to pointOfLink, whose grid covers exactly 375 by 667 points.
    void SetUp() override {
        WithWindow::SetUp();
        webView = std::make_shared<plat::WebView>(Rect{0, 0, 375, 667});
        window->addSubview(webView);
        delegate = std::make_shared<RecordingDelegate>();
        webView->setDelegate(delegate);
        webView->layoutIfNeeded();
    }
    // The fixture gives up its hold on the web view while the window and the simulator of the base
    // are still up.
    void TearDown() override {
        webView.reset();
        WithWindow::TearDown();
    }

    // Loads an address and waits for the outcome, be it a page or a failure. The assertions here
    // and in settle() leave only the helper they stand in: after an unparsable address the calling
    // test is marked failed but runs on.
    void load(const std::string& address) {
        auto url = plat::Url::parse(address);
        ASSERT_TRUE(url) << address;
        webView->loadRequest(plat::HttpRequest(*url));
        settle();
    }
    // Waits at most 10 seconds for loading to end, then runs what is still queued on the loop, so
    // that callers compare a finished state. It watches the fixture's own web view; a test with a
    // second one must wait for that one itself.
    void settle() {
        ASSERT_TRUE(loop().runUntil([&] { return !webView->isLoading(); }, 10s));
        loop().runPending();
    }
    // The first point of the web view whose link leads to `address` (suffix), found on a grid.
    std::optional<Point> pointOfLink(const std::string& suffix) {
        // Goes row by row in steps of 3 points, so the topmost hit wins, and the leftmost within
        // its row. The last row is y = 665 and the last column x = 374. Only the visible area is
        // searched: a link scrolled out of view counts as not found, which the long page test
        // relies on.
        for (double y = 2; y < 667; y += 3)
            for (double x = 2; x < 375; x += 3)
                if (auto link = webView->linkAtPoint({x, y}); link && link->ends_with(suffix))
                    return Point{x, y};
        return std::nullopt;
    }
    // Goes through real touch handling instead of calling the web view. The grid point is in the
    // web view's coordinates and has to be converted before the injector can use it. If the link
    // is missing, the message prints the laid out text to show which page was up.
    void tapLink(const std::string& suffix) {
        auto at = pointOfLink(suffix);
        ASSERT_TRUE(at) << "no link to " << suffix << " in: " << webView->laidOutText();
        touches->tap(webView->convertPointToView(*at, nullptr));
        settle();
    }
    // Filters the simulator's journal by host, so requests to other hosts don't disturb the
    // comparison, and keeps the journal's order. Style sheets and pictures from the pages' host
    // count as well.
    std::vector<std::string> pagesRequested() {
        std::vector<std::string> paths;
        for (const auto& r : sim().journal().all())
            if (r.host == sim::kWebPagesHost) paths.push_back(r.path);
        return paths;
    }

    std::shared_ptr<plat::WebView> webView;
    std::shared_ptr<RecordingDelegate> delegate;
};

// One row of the page table. The events are compared as a whole list and the title exactly, while
// shown and notShown hold pieces of text looked for anywhere in the laid out text.
struct PageCase {
    std::string name;
    std::string address;
    std::vector<std::string> events;
    std::string title;
    std::vector<std::string> shown;
    std::vector<std::string> notShown;
    // Rows whose first load fails set this to false, since there is no earlier page to fall back
    // on.
    bool hasDocument = true;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in place of its raw
// bytes.
void PrintTo(const PageCase& c, std::ostream* os) {
    *os << c.name;
}

class WebViewPages : public WebViewTest, public ::testing::WithParamInterface<PageCase> {};

TEST_P(WebViewPages, DelegateTitleAndLaidOutText) {
    const PageCase& c = GetParam();
    load(c.address);
    EXPECT_EQ(delegate->events, c.events);
    EXPECT_EQ(webView->title(), c.title);
    EXPECT_EQ(webView->hasDocument(), c.hasDocument);
    // A first load leaves nothing to go back to, even when a redirect was followed on the way.
    EXPECT_FALSE(webView->canGoBack());
    EXPECT_FALSE(webView->canGoForward());
    EXPECT_FALSE(webView->isLoading());
    const std::string text = webView->laidOutText();
    for (const auto& s : c.shown) EXPECT_NE(text.find(s), std::string::npos) << s << " not in: " << text;
    for (const auto& s : c.notShown) EXPECT_EQ(text.find(s), std::string::npos) << s << " in: " << text;
}

// A followed redirect asks the delegate twice but starts once. The three failing rows differ in
// how far they get: the file address is asked about and fails without a start, the redirect to
// another scheme fails after the start without a second question, and the missing page fails after
// the start with its own code. In the index row the title is listed as not shown, because it must
// reach title() and stay out of the page text. GoogleTest needs the generated names to be unique
// and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Table, WebViewPages,
    ::testing::Values(
        PageCase{"PlainText",
                 kPages + "/plain.txt",
                 {"should other " + kPages + "/plain.txt", "start", "finish"},
                 "",
                 {"Plain text, <not> markup.", "纯文本页面。"},
                 {}},
        PageCase{"CssLayout",
                 kPages + "/layout.html",
                 {"should other " + kPages + "/layout.html", "start", "finish"},
                 "Layout",
                 {"Left and right", "Left card 左", "Right card 右"},
                 {"Never shown"}},
        PageCase{"StyleSheetAndImages",
                 kPages + "/index.html",
                 {"should other " + kPages + "/index.html", "start", "finish"},
                 "Velmora pages",
                 {"Kessmont free Wi-Fi City news", "老港区已覆盖免费无线网络。", "First article"},
                 {"Velmora pages"}},
        PageCase{"Redirect",
                 kPages + "/redirect",
                 {"should other " + kPages + "/redirect", "start",
                  "should other " + kPages + "/articles/first.html", "finish"},
                 "First article",
                 {"Harbour hotspots"},
                 {"Night buses"}},
        PageCase{"RedirectToAnotherScheme",
                 kPages + "/redirect-to-phone",
                 {"should other " + kPages + "/redirect-to-phone", "start", "fail plat.webview 102"},
                 "",
                 {},
                 {},
                 false},
        PageCase{"NotFound",
                 kPages + "/missing.html",
                 {"should other " + kPages + "/missing.html", "start", "fail plat.webview 103"},
                 "",
                 {},
                 {"No such page"},
                 false},
        PageCase{"RefusedScheme",
                 "file:///etc/passwd",
                 {"should other file:///etc/passwd", "fail plat.webview 101"},
                 "",
                 {},
                 {"root"},
                 false}),
    [](const ::testing::TestParamInfo<PageCase>& info) { return info.param.name; });

TEST_F(WebViewTest, PageLoadsItsStyleSheetAndImageBeforeItFinishes) {
    load(kPages + "/index.html");
    // The whole list is compared, so a repeated request, an extra one or another order fails the
    // test.
    EXPECT_EQ(pagesRequested(),
              (std::vector<std::string>{"/index.html", "/css/site.css", "/images/logo.png"}));
    EXPECT_EQ(webView->estimatedProgress(), 1.0);
    // The style sheet's banner and the picture's 48 points push the heading down; without them the
    // page would be shorter than the banner alone.
    auto at = pointOfLink("articles/first.html");
    ASSERT_TRUE(at);
    // The sum is 64, and the grid visits y = 2, 5, 8 and so on, so the first row that passes is y
    // = 65.
    EXPECT_GT(at->y, 48 + 16);
}

TEST_F(WebViewTest, RedirectTheDelegateRefusesEndsTheLoadAndKeepsThePage) {
    load(kPages + "/articles/second.html");
    delegate->events.clear();
    // Matches only the redirect's target. The question about /redirect itself is still answered
    // with yes, which is why a start comes before the failure.
    delegate->refuse = [](const plat::HttpRequest& r) { return r.url.path() == "/articles/first.html"; };
    load(kPages + "/redirect");
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"should other " + kPages + "/redirect", "start",
                                                          "should other " + kPages + "/articles/first.html",
                                                          "fail plat.webview 102"}));
    // The failed load must leave title and request alike on the old page; a request already moved
    // on to the redirect would not match what is shown.
    EXPECT_EQ(webView->title(), "Second article");
    EXPECT_EQ(webView->request()->url.path(), "/articles/second.html");
}

// Walks a history of index, first, second. Two steps back reach index, one step forward returns to
// first with second still ahead, and the tap on index from there leaves index, first, index.
TEST_F(WebViewTest, LinkTapsGoThroughTheDelegateAndBuildTheHistory) {
    load(kPages + "/index.html");
    delegate->events.clear();
    tapLink("articles/first.html");
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"should link " + kPages + "/articles/first.html",
                                                          "start", "finish"}));
    EXPECT_EQ(webView->title(), "First article");
    EXPECT_TRUE(webView->canGoBack());
    EXPECT_FALSE(webView->canGoForward());

    tapLink("articles/second.html");
    EXPECT_EQ(webView->title(), "Second article");

    delegate->events.clear();
    webView->goBack();
    settle();
    // A step back is a load of its own: the delegate is asked, with its own navigation type, and
    // hears start and finish.
    EXPECT_EQ(delegate->events,
              (std::vector<std::string>{"should backforward " + kPages + "/articles/first.html", "start",
                                        "finish"}));
    EXPECT_EQ(webView->title(), "First article");
    EXPECT_TRUE(webView->canGoBack());
    EXPECT_TRUE(webView->canGoForward());

    webView->goBack();
    settle();
    EXPECT_EQ(webView->title(), "Velmora pages");
    EXPECT_FALSE(webView->canGoBack());
    EXPECT_TRUE(webView->canGoForward());
    delegate->events.clear();
    webView->goBack();  // nothing earlier
    // Compared without running the loop: a step back at the earliest entry doesn't even ask the
    // delegate.
    EXPECT_TRUE(delegate->events.empty());

    webView->goForward();
    settle();
    EXPECT_EQ(webView->title(), "First article");
    // A new page from the middle of the history drops what lay ahead.
    tapLink("index.html");
    EXPECT_EQ(webView->title(), "Velmora pages");
    EXPECT_TRUE(webView->canGoBack());
    EXPECT_FALSE(webView->canGoForward());
}

// A tapped link that does not load inside goes to the system's opener once the delegate allows it (one
// that no Url holds is no load to ask about); the page stays and hears of no failed load.
TEST_F(WebViewTest, ATappedLinkOfAnotherSchemeGoesToTheOpenerAndThePageStays) {
    // One kind of link with what is expected of the delegate and the opener. Asked and opened are
    // independent: a link may be opened without a question, or asked about and then not opened.
    struct Case {
        std::string name;
        std::string link;
        bool declined;
        bool asked;   // the delegate is asked about it (a Url holds it)
        bool opened;  // the opener gets it
    };
    // The second and third rows use the same link, so the delegate's answer alone decides whether
    // it is opened.
    const Case cases[] = {
        {"telephone", "tel:+861234567", false, false, true},
        {"another scheme", "market://details?id=42", false, true, true},
        {"declined", "market://details?id=42", true, true, false},
        {"script", "javascript:alert(1)", false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        webView->loadHTMLString("<p><a href=\"" + c.link + "\">elsewhere</a></p>",
                                plat::Url::parse(kPages + "/"));
        settle();
        delegate->events.clear();
        // Set only after the HTML has settled. The delegate is asked about given HTML too, so in
        // the declined row an earlier setting would refuse the page that holds the link.
        delegate->refuse = [&](const plat::HttpRequest&) { return c.declined; };
        sim().journal().clear();
        // The list belongs to the shared application object and keeps the addresses of earlier
        // rows, so its length is noted here and only what was added after it is compared.
        const auto before = plat::ApplicationCore::shared().openedURLs().size();
        const auto url = plat::Url::parse(c.link);
        // A link that parses is expected in the form Url writes it; one that doesn't parse is
        // expected exactly as it stands in the page.
        const std::string address = url ? url->absoluteString() : c.link;
        tapLink(c.link);
        EXPECT_EQ(delegate->events,
                  c.asked ? std::vector<std::string>{"should link " + address} : std::vector<std::string>{});
        const auto& opened = plat::ApplicationCore::shared().openedURLs();
        EXPECT_EQ(std::vector<std::string>(opened.begin() + static_cast<long>(before), opened.end()),
                  c.opened ? std::vector<std::string>{address} : std::vector<std::string>{});
        EXPECT_TRUE(webView->hasDocument());
        EXPECT_NE(webView->laidOutText().find("elsewhere"), std::string::npos);
        EXPECT_TRUE(pagesRequested().empty());
        // Without this the page of the row after "declined" would be refused.
        delegate->refuse = nullptr;
    }
}

// Turning down a tapped link is silent: one question, no start and no failure. Turning down a
// redirect, by contrast, ends a load already started and is reported as error 102.
TEST_F(WebViewTest, LinkTheDelegateDeclinesIsNotLoaded) {
    load(kPages + "/index.html");
    delegate->refuse = [](const plat::HttpRequest&) { return true; };
    delegate->events.clear();
    sim().journal().clear();
    tapLink("articles/first.html");
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"should link " + kPages + "/articles/first.html"}));
    EXPECT_EQ(webView->title(), "Velmora pages");
    EXPECT_TRUE(pagesRequested().empty());
}

TEST_F(WebViewTest, FailedPageKeepsThePreviousOneAndReloadRetriesIt) {
    load(kPages + "/index.html");
    tapLink("/missing.html");
    EXPECT_EQ(delegate->events.back(), "fail plat.webview 103");
    EXPECT_EQ(webView->title(), "Velmora pages");
    EXPECT_TRUE(webView->hasDocument());
    // The failed page gets no place in the history, so index is still its only entry.
    EXPECT_FALSE(webView->canGoBack());

    // A first page that failed is what reload asks for again.
    auto fresh = std::make_shared<plat::WebView>(Rect{0, 0, 375, 667});
    fresh->setDelegate(delegate);
    fresh->loadRequest(plat::HttpRequest(*plat::Url::parse(kPages + "/missing.html")));
    ASSERT_TRUE(loop().runUntil([&] { return !fresh->isLoading(); }, 10s));
    delegate->events.clear();
    sim().journal().clear();
    fresh->reload();
    ASSERT_TRUE(loop().runUntil([&] { return !fresh->isLoading(); }, 10s));
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"should reload " + kPages + "/missing.html",
                                                          "start", "fail plat.webview 103"}));
    EXPECT_EQ(pagesRequested(), std::vector<std::string>{"/missing.html"});
}

TEST_F(WebViewTest, ReloadAsksAgainAndKeepsTheHistory) {
    load(kPages + "/index.html");
    tapLink("articles/first.html");
    delegate->events.clear();
    sim().journal().clear();
    webView->reload();
    settle();
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"should reload " + kPages + "/articles/first.html",
                                                          "start", "finish"}));
    // Only the first request is compared, which leaves room for resources the page asks for after
    // it.
    EXPECT_EQ(pagesRequested().front(), "/articles/first.html");
    // A reload neither adds an entry nor drops the one behind it.
    EXPECT_TRUE(webView->canGoBack());
    EXPECT_FALSE(webView->canGoForward());
}

TEST_F(WebViewTest, StopEndsTheLoadAsCancelled) {
    // The long delay keeps the answer back, so the load is certain to be in progress when it is
    // stopped.
    sim().setResponseDelay(30s);
    webView->loadRequest(plat::HttpRequest(*plat::Url::parse(kPages + "/index.html")));
    EXPECT_TRUE(webView->isLoading());
    webView->stopLoading();
    EXPECT_FALSE(webView->isLoading());
    // No loop runs between the stop and this check, so the failure has to be reported from within
    // stopLoading(). Its domain is that of the URL layer, not the web view's own.
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"should other " + kPages + "/index.html", "start",
                                                          "fail plat.url -999"}));
    // Lets the held answer go and gives it a second to arrive: the count must stay at three and no
    // document may appear.
    sim().releaseWaits();
    loop().runFor(1s);
    loop().runPending();
    EXPECT_EQ(delegate->events.size(), 3u);
    EXPECT_FALSE(webView->hasDocument());
}

TEST_F(WebViewTest, NewLoadInterruptsTheOneInProgress) {
    sim().setResponseDelay(30s);
    webView->loadRequest(plat::HttpRequest(*plat::Url::parse(kPages + "/index.html")));
    // With no base address given, the delegate is asked about an empty one, hence the expected
    // line that ends in a space.
    webView->loadHTMLString("<title>Now</title><p>Given page</p>", std::nullopt);
    // The new load is asked about before the old one ends.
    EXPECT_EQ(delegate->events,
              (std::vector<std::string>{"should other " + kPages + "/index.html", "start", "should other ",
                                        "fail plat.url -999", "start", "finish"}));
    EXPECT_EQ(webView->title(), "Now");
    sim().releaseWaits();
}

// One row of raw bytes with the type and encoding the caller declares; an empty encoding declares
// none. Here shown is the whole laid out text, not a piece of it.
struct DataCase {
    std::string name;
    std::string bytes;
    std::string mimeType;
    std::string encoding;
    std::string shown;
};

void PrintTo(const DataCase& c, std::ostream* os) {
    *os << c.name;
}

// Opens the elements without closing them, so the word at the end sits at the full depth. Were the
// page laid out normally, that word would be its text.
std::string nested(int depth) {
    std::string s;
    for (int i = 0; i < depth; ++i) s += "<div>";
    return s + "deep";
}

// Builds a selector of 2000 parts, 4000 characters long. The rule that hides paragraphs is in the
// same style element, so "shown" appears only if the whole element is dropped and not just the
// long rule.
std::string longSelectorPage() {
    std::string selector;
    for (int i = 0; i < 2000; ++i) selector += "a ";
    return "<style>" + selector + "{color:red} p{display:none}</style><p>shown</p>";
}

class WebViewData : public WebViewTest, public ::testing::WithParamInterface<DataCase> {};

TEST_P(WebViewData, BytesRenderByTheirType) {
    const DataCase& c = GetParam();
    // The base address has a path of its own, but the broken picture's source starts with a slash
    // and so resolves from the root of the host.
    webView->loadData(c.bytes, c.mimeType, c.encoding, plat::Url::parse(kPages + "/given/"));
    settle();
    EXPECT_EQ(delegate->events.back(), "finish");
    EXPECT_EQ(webView->laidOutText(), c.shown);
}

// The first two rows set the types apart: as HTML the tags vanish and the script's output must not
// appear, while as plain text the tags are shown literally.
INSTANTIATE_TEST_SUITE_P(
    Table, WebViewData,
    ::testing::Values(
        DataCase{"Html", "<p>Given <b>bytes</b></p><script>document.write('ran')</script>", "text/html",
                 "utf-8", "Given bytes"},
        DataCase{"PlainText", "<p>not markup</p>", "text/plain", "", "<p>not markup</p>"},
        // "中文" in GB18030, named by the caller.
        DataCase{"DeclaredEncoding", "<p>\xd6\xd0\xce\xc4</p>", "text/html", "gb18030", "中文"},
        // A picture that does not decode leaves its room empty and the page finishes.
        DataCase{"BrokenImage", "<img src=\"/images/broken.png\"><p>after</p>", "text/html", "", "after"},
        // A selector litehtml would take seconds to parse drops its whole style element.
        DataCase{"OverlongSelector", longSelectorPage(), "text/html", "", "shown"},
        DataCase{"TooDeep", nested(2000), "text/html", "", "This page is nested too deeply to be shown."}),
    [](const ::testing::TestParamInfo<DataCase>& info) { return info.param.name; });

TEST_F(WebViewTest, LongPageScrollsInsideItsScrollView) {
    std::string html = "<title>Long</title>";
    for (int i = 0; i < 200; ++i) html += "<p>Line " + std::to_string(i) + "</p>";
    html += "<p><a href=\"/end.html\">the end</a></p>";
    webView->loadHTMLString(html, plat::Url::parse(kPages + "/"));
    settle();
    auto scroll = webView->scrollView();
    // The bound is 3335 points, five screens, so the link after the last line is far below the
    // first one.
    EXPECT_GT(scroll->contentSize().height, 667 * 5);
    EXPECT_FALSE(pointOfLink("/end.html"));
    // Moves the end of the page into the area that pointOfLink searches. The two lookups together
    // show that links are found by where they stand after scrolling.
    scroll->setContentOffset(scroll->maximumContentOffset());
    EXPECT_TRUE(pointOfLink("/end.html"));
}

}  // namespace
