// A page's style sheets against servers on 127.0.0.1: sheets of the sizes real sites send lay the page
// out as the same sheets given to the document whole; sheets past the page's total are left out, the
// log names them, the page is laid out with the sheets before them and its memory stays bounded.
#include <gtest/gtest.h>

#include <future>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/ScrollView.h"
#include "platform/web/WebDocument.h"
#include "platform/web/WebView.h"
#include "tests/platform/ui/UiFixture.h"
#include "tests/support/CaseName.h"
#include "tests/support/HostilePictures.h"
#include "tests/support/SimFixture.h"
#include "tools/sim/StylePages.h"
#include "tools/sim/WebPages.h"

namespace {

using namespace std::chrono_literals;

const std::string kPages = std::string("http://") + sim::kWebPagesHost;
constexpr double kWidth = 375, kHeight = 667;

plat::Url urlOf(const std::string& address) {
    auto url = plat::Url::parse(address);
    EXPECT_TRUE(url) << address;
    return url.value_or(plat::Url());
}

// What a document of the page takes, built with `sheets` given whole.
plat::Size expectedSize(const std::string& html, const std::string& address,
                        const std::map<std::string, std::string>& sheets) {
    auto document = plat::WebDocument::build(html, urlOf(address), sheets);
    document->layout(kWidth, kHeight);
    return document->contentSize();
}

// Rules as a framework writes them: several selectors each, states, a few declarations, a shadow.
std::string frameworkRules(const std::string& prefix, std::size_t bytes) {
    std::string css;
    for (int i = 0; css.size() < bytes; ++i) {
        const std::string n = prefix + std::to_string(i);
        css += ".btn-" + n + ",.btn-check:focus+.btn-" + n + ":hover{color:#fff;background-color:#0b5ed7;" +
               "border-color:#0a58ca;padding:.375rem .75rem;box-shadow:0 0 0 .25rem rgba(49,132,253,.5)}\n";
    }
    return css;
}

template <class Base = vtest::WithWindow<vtest::SimFixture>>
class WebViewSheets : public Base {
protected:
    void SetUp() override {
        Base::SetUp();
        webView = std::make_shared<plat::WebView>(plat::Rect{0, 0, kWidth, kHeight});
        this->window->addSubview(webView);
        webView->layoutIfNeeded();
    }
    void TearDown() override {
        webView.reset();
        Base::TearDown();
    }
    void serve(const std::string& path, const std::string& body, const std::string& type) {
        this->sim().route(sim::kWebPagesHost, "GET", path,
                          [body, type](const sim::Request&) { return sim::Response::text(body, type); });
    }
    void loadAndSettle(const std::string& address) {
        webView->loadRequest(plat::HttpRequest(urlOf(address)));
        ASSERT_TRUE(this->loop().runUntil([&] { return !webView->isLoading(); }, 60s));
        this->loop().runPending();
    }
    plat::Size shownSize() const { return webView->scrollView()->contentSize(); }

    std::shared_ptr<plat::WebView> webView;
};

using WebViewStyleSheetsTest = WebViewSheets<>;

// Honest pages: a framework of 300 KB with the site's own sheet after it, a long page whose framework
// resets every element and styles tags, and twenty small sheets, some importing others two deep. Each lays
// out as its sheets given whole (and not as the page without them).
TEST_F(WebViewStyleSheetsTest, HonestPagesLayOutWithEverySheet) {
    struct Page {
        const char* name;
        std::map<std::string, std::string> sheets;  // path to text
        std::vector<std::string> links;
    };
    Page framework{"a framework of 300 KB and the site's sheet", {}, {"/fw/framework.css", "/fw/site.css"}};
    framework.sheets["/fw/framework.css"] = frameworkRules("f", 300 << 10) + ".block-9{height:97px}";
    framework.sheets["/fw/site.css"] = ".block-3{height:131px}.hidden{display:none}";
    Page longPage{"a page of 3,000 elements with a framework's resets", {}, {"/long/framework.css"}};
    longPage.sheets["/long/framework.css"] =
        "*,::after,::before{box-sizing:border-box}html,body{margin:0}p,ul,ol,dl{margin-top:0;margin-bottom:"
        "1rem}a{color:#0d6efd}a:hover{color:#0a58ca}a:not([href]){color:inherit}div>p{line-height:1.5}"
        "li+li{margin-top:.25rem}ul li a{padding:2px}.hidden{display:none}.block-1{height:33px}"
        ":root{color:#212529}[hidden]{display:none}::-moz-focus-inner{padding:0}[type=button]{margin:0}" +
        frameworkRules("l", 300 << 10);
    Page twenty{"twenty small sheets and @imports", {}, {}};
    for (int i = 0; i < 20; ++i) {
        const std::string n = std::to_string(i);
        std::string css = frameworkRules("s" + n + "-", 3 << 10) + ".block-" + n +
                          "{height:" + std::to_string(20 + i * 7) + "px}";
        if (i % 4 == 0) {
            css = "@import url(\"/small/i" + n + ".css\");\n" + css;
            twenty.sheets["/small/i" + n + ".css"] = "@import \"j" + n + ".css\";.block-" +
                                                     std::to_string(i + 1) +
                                                     "{margin-top:" + std::to_string(5 + i) + "px}";
            twenty.sheets["/small/j" + n + ".css"] = ".block-" + std::to_string(i + 2) + "{padding:9px}";
        }
        twenty.sheets["/small/" + n + ".css"] = css;
        twenty.links.push_back("/small/" + n + ".css");
    }
    twenty.sheets["/small/19.css"] += ".hidden{display:none}";
    for (const Page* page : {&framework, &longPage, &twenty}) {
        SCOPED_TRACE(page->name);
        const std::string address = kPages + "/honest" + page->links.front() + ".html";
        std::string html = "<html><head>";
        for (const auto& link : page->links) html += "<link rel=\"stylesheet\" href=\"" + link + "\">";
        html += "</head><body>";
        for (int i = 0; i < 24; ++i)
            html += "<div class=\"block-" + std::to_string(i) + "\">Block " + std::to_string(i) + "</div>";
        // 3,000 elements: paragraphs, lists and links in sections.
        for (int i = 0; page == &longPage && i < 250; ++i)
            html += "<div class=\"section\"><p>Item " + std::to_string(i) +
                    " <a href=\"/a\">link</a> <span>note</span></p><ul><li><a "
                    "href=\"/b\">one</a></li><li>two</li>"
                    "</ul><p>More <em>text</em></p></div>";
        html += "<p class=\"hidden\">Never shown</p></body></html>";
        serve("/honest" + page->links.front() + ".html", html, "text/html");
        std::map<std::string, std::string> whole;
        for (const auto& [path, css] : page->sheets) {
            serve(path, css, "text/css");
            whole[kPages + path] = css;
        }
        loadAndSettle(address);
        const plat::Size expected = expectedSize(html, address, whole);
        ASSERT_NE(expected.height, expectedSize(html, address, {}).height) << "the sheets change nothing";
        EXPECT_EQ(shownSize().width, expected.width);
        EXPECT_EQ(shownSize().height, expected.height);
        EXPECT_EQ(webView->laidOutText().find("Never shown"), std::string::npos);
        EXPECT_EQ(allLogText().find("style sheets left out"), std::string::npos);
    }
}

// The pages of sheets that took gigabytes, at their sizes, sheets of empty rules that litehtml keeps at
// hundreds of times their bytes, and sheets that fill the page's total. The page's own small sheet comes
// first and is kept; the rest are left out and named in the log, and the page grows the process by a bounded
// amount.
TEST_F(WebViewStyleSheetsTest, SheetsPastThePagesTotalAreLeftOut) {
    constexpr std::size_t kMB = std::size_t{1} << 20;
    std::string emptyRules;
    while (emptyRules.size() < 256 * 1024) emptyRules += "x{}";
    std::string universalRules;
    while (universalRules.size() < 24 * 1024) universalRules += "*{}";
    const std::string longRule = ".k{content:\"" + std::string(768 * 1024, 'k') + "\"}";
    struct Row {
        const char* name;
        int count;
        std::size_t bytes;
        const char* type;
        bool saysLength;
        std::string text;  // the body's first bytes; zeros fill the rest
        int kept = 0;      // the sheets before the first left out
        int elements = 0;  // elements of the page besides its paragraph
    };
    const Row rows[] = {
        {"eight of 256 KB of empty rules", 8, emptyRules.size(), "text/css", true, emptyRules},
        {"two of 24 KB of rules for every element, on a page of 1,500 elements", 2, universalRules.size(),
         "text/css", true, universalRules, 0, 1500},
        {"sixteen of 768 KB of one long rule: two kept", 16, longRule.size(), "text/css", true, longRule, 2},
        {"eight sheets of 4 MB, text/css", 8, 4 * kMB, "text/css", true, ""},
        {"thirty-two of 4 MB, text/css, no length", 32, 4 * kMB, "text/css", false, ""},
        {"thirty-two of 8 MB, application/octet-stream", 32, 8 * kMB, "application/octet-stream", true, ""},
        {"sixteen of 16 MB, image/png, no length", 16, 16 * kMB, "image/png", false, ""},
    };
    const std::string own = ".shown{height:120px}";
    std::vector<vtest::ServedAnswer> answers{
        {"/own.css",
         "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Type: text/css\r\nContent-Length: " +
             std::to_string(own.size()) + "\r\n\r\n" + own,
         0}};
    for (std::size_t row = 0; row < std::size(rows); ++row) {
        const Row& r = rows[row];
        std::string head =
            "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Type: " + std::string(r.type) + "\r\n";
        if (r.saysLength) head += "Content-Length: " + std::to_string(r.bytes) + "\r\n";
        for (int i = 0; i < r.count; ++i)
            answers.push_back({"/" + std::to_string(row) + "/" + std::to_string(i) + ".css",
                               head + "\r\n" + r.text, r.bytes - r.text.size()});
    }
    vtest::ForkedServer server(std::move(answers));
    ASSERT_GT(server.port(), 0);
    const std::string origin = "http://127.0.0.1:" + std::to_string(server.port());
    for (std::size_t row = 0; row < std::size(rows); ++row) {
        const Row& r = rows[row];
        SCOPED_TRACE(r.name);
        std::string html = "<html><head><link rel=\"stylesheet\" href=\"" + origin + "/own.css\">";
        for (int i = 0; i < r.count; ++i)
            html += "<link rel=\"stylesheet\" href=\"" + origin + "/" + std::to_string(row) + "/" +
                    std::to_string(i) + ".css\">";
        html += "</head><body><p class=\"shown\">Sheets</p>";
        for (int i = 0; i < r.elements; ++i) html += "<div>" + std::to_string(i) + "</div>";
        html += "</body></html>";
        const std::string path = "/sheets-" + std::to_string(row) + ".html";
        serve(path, html, "text/html");
        const std::size_t grown = vtest::residentGrowth([&] { loadAndSettle(kPages + path); });
        vtest::sayFigure(r.name, "resident growth", grown);
        EXPECT_LT(grown, std::size_t{64} << 20);
        ASSERT_TRUE(webView->hasDocument());
        EXPECT_NE(webView->laidOutText().find("Sheets"), std::string::npos);
        const plat::Size expected = expectedSize(html, kPages + path, {{origin + "/own.css", own}});
        EXPECT_EQ(shownSize().height, expected.height);
        const std::string log = allLogText();
        EXPECT_NE(log.find("style sheets left out"), std::string::npos);
        for (int i = 0; i < r.count && i < r.kept + 2; ++i)
            EXPECT_EQ(
                log.find("/" + std::to_string(row) + "/" + std::to_string(i) + ".css") != std::string::npos,
                i >= r.kept)
                << i;
    }
}

// A sheet that imports itself, and two that import each other, are parsed a few levels deep and no
// further (before, litehtml recursed until the stack ran out).
TEST_F(WebViewStyleSheetsTest, SheetsThatImportThemselvesAreReadOnce) {
    serve("/loop/self.css", "@import url(self.css);.a{height:40px}", "text/css");
    serve("/loop/b.css", "@import url(/loop/c.css);.b{height:50px}", "text/css");
    serve("/loop/c.css", "@import url(/loop/b.css);.c{height:60px}", "text/css");
    const std::string html =
        "<html><head><link rel=\"stylesheet\" href=\"/loop/self.css\"><link rel=\"stylesheet\" "
        "href=\"/loop/b.css\"></head><body><div class=\"a\">A</div><div class=\"b\">B</div>"
        "<div class=\"c\">C</div></body></html>";
    serve("/loop.html", html, "text/html");
    loadAndSettle(kPages + "/loop.html");
    ASSERT_TRUE(webView->hasDocument());
    // The three heights and the body's margins.
    EXPECT_EQ(shownSize().height, 40 + 50 + 60 + 16);
}

// Sheets that import more come in rounds; the rounds are found from the page's outline and the sheets
// alone, and the page is built once, when all its sheets are in. Each sheet's rule applies.
struct ImportRounds {
    const char* name;
    std::string head;  // the page's head; its sheets import /rounds/r1.css, which imports r2 and so on
    int rounds;
    friend void PrintTo(const ImportRounds& r, std::ostream* os) { *os << r.name; }
};

class WebViewImportRounds : public WebViewSheets<vtest::WithWindow<vtest::SimFixture>>,
                            public ::testing::WithParamInterface<ImportRounds> {};

TEST_P(WebViewImportRounds, BuildThePageOnceAllAreIn) {
    const ImportRounds& row = GetParam();
    std::map<std::string, std::string> sheets;
    for (int i = 1; i <= 4; ++i) {
        const std::string next =
            i < row.rounds ? "@import \"r" + std::to_string(i + 1) + ".css\";" : std::string();
        const std::string path = "/rounds/r" + std::to_string(i) + ".css";
        sheets[kPages + path] = next + ".r" + std::to_string(i) + "{height:" + std::to_string(10 * i) + "px}";
        serve(path, sheets[kPages + path], "text/css");
    }
    sheets[kPages + "/rounds/linked.css"] = "@import \"r1.css\";";
    serve("/rounds/linked.css", sheets[kPages + "/rounds/linked.css"], "text/css");
    std::string body;
    for (int i = 1; i <= 4; ++i) body += "<div class=\"r" + std::to_string(i) + "\"></div>";
    for (int i = 0; i < 300; ++i) body += "<p>Line</p>";
    const std::string html = "<html><head>" + row.head + "</head><body>" + body + "</body></html>";
    serve("/rounds/page.html", html, "text/html");
    const std::uint64_t before = plat::WebDocument::pagesBuilt();
    loadAndSettle(kPages + "/rounds/page.html");
    ASSERT_TRUE(webView->hasDocument());
    EXPECT_EQ(plat::WebDocument::pagesBuilt() - before, 1u);
    for (int i = 1; i <= row.rounds; ++i)
        EXPECT_EQ(sim().journal().matching("GET", "/rounds/r" + std::to_string(i) + ".css").size(), 1u) << i;
    // As with the sheets given whole, the boxes of the rounds' rules over the page's lines.
    const double expected = expectedSize(html, kPages + "/rounds/page.html", sheets).height;
    EXPECT_EQ(shownSize().height, expected);
    int boxes = 0;
    for (int i = 1; i <= row.rounds; ++i) boxes += 10 * i;
    EXPECT_GE(expected, expectedSize(html, kPages + "/rounds/page.html", {}).height + boxes - 20);
}

const ImportRounds kImportRounds[] = {
    {"a style element, four rounds", "<style>@import \"/rounds/r1.css\";</style>", 4},
    {"a linked sheet, four rounds", "<link rel=\"stylesheet\" href=\"/rounds/linked.css\">", 3},
    {"a style element, one round", "<style>@import \"/rounds/r1.css\";</style>", 1},
};
INSTANTIATE_TEST_SUITE_P(Rows, WebViewImportRounds, ::testing::ValuesIn(kImportRounds), vtest::CaseName());

// A page laid out while a sheet is still on its way shows what has come, and is built once more when
// the sheet is in: twice in all.
TEST_F(WebViewStyleSheetsTest, APageLaidOutBeforeItsSheetsShowsWhatCame) {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    sim().route(sim::kWebPagesHost, "GET", "/late/late.css", [released](const sim::Request&) {
        released.wait_for(60s);
        return sim::Response::text(".tall{height:500px}", "text/css");
    });
    serve("/late/page.html",
          "<html><head><title>Late</title><link rel=\"stylesheet\" href=\"late.css\"></head>"
          "<body><div class=\"tall\"></div><p>Shown early</p></body></html>",
          "text/html");
    const std::uint64_t before = plat::WebDocument::pagesBuilt();
    webView->loadRequest(plat::HttpRequest(urlOf(kPages + "/late/page.html")));
    ASSERT_TRUE(loop().runUntil([&] { return webView->title() == "Late"; }, 30s));
    EXPECT_FALSE(webView->hasDocument());
    webView->setFrame({0, 0, kWidth - 10, kHeight});
    webView->layoutIfNeeded();
    ASSERT_TRUE(webView->hasDocument());
    EXPECT_NE(webView->laidOutText().find("Shown early"), std::string::npos);
    const double early = shownSize().height;
    release.set_value();
    ASSERT_TRUE(loop().runUntil([&] { return !webView->isLoading(); }, 60s));
    EXPECT_EQ(plat::WebDocument::pagesBuilt() - before, 2u);
    EXPECT_EQ(shownSize().height, early + 500);
}

// A page's outline, read by the parser alone, names the sheets and the title its build does, however
// its markup names them.
TEST(WebPageOutline, NamesTheSheetsAndTitleItsBuildDoes) {
    std::string tooDeep = "<link rel=\"stylesheet\" href=\"/deep.css\">";
    for (int i = 0; i < plat::WebDocument::kMaxNestingDepth + 10; ++i) tooDeep += "<div>";
    struct Row {
        const char* name;
        std::string html;
    };
    const Row rows[] = {
        {"links and style elements in head and body",
         "<head><title>A &amp; B</title><link rel=\"stylesheet\" href=\"a.css\"><style>@import "
         "\"b.css\";p{color:red}</style></head><body><link rel=\"stylesheet\" href=\"/c.css\"><p>x</p>"
         "<style>@import url(d.css);</style></body>"},
        {"a base element before and after links",
         "<head><link rel=\"stylesheet\" href=\"before.css\"><base href=\"/other/\"><link rel=\"stylesheet\" "
         "href=\"after.css\"><style>@import \"imported.css\";</style></head>"},
        {"rels and addresses that name no sheet",
         "<link rel=\"StyleSheet\" href=\"upper.css\"><link rel=\"alternate stylesheet\" href=\"alt.css\">"
         "<link rel=\"stylesheet\"><link rel=\"stylesheet\" href=\"\"><link rel=\"icon\" href=\"i.css\">"
         "<link rel=stylesheet href='quoted.css'>"},
        {"markup in comments, templates, noscript and raw text",
         "<!-- <link rel=\"stylesheet\" href=\"comment.css\"> --><template><style>@import \"t.css\";</style>"
         "</template><noscript><link rel=\"stylesheet\" href=\"ns.css\"></noscript><script>document.write("
         "'<link rel=\"stylesheet\" href=\"script.css\">')</script><textarea><style>@import \"ta.css\";"
         "</style></textarea><svg><style>@import \"svg.css\";</style></svg>"},
        {"two titles, one in the body", "<title>First</title><body><title>Second</title></body>"},
        {"an unsafe style element and a NUL byte",
         "<style>@import \"unsafe.css\";" + std::string(5000, 'a') + "{color:red}</style><p>a" +
             std::string(1, '\0') + "</p><link rel=\"stylesheet\" href=\"after-nul.css\">"},
        {"markup nested too deeply", tooDeep},
        {"unclosed tags", "<style>@import \"open.css\";"},
    };
    const auto base = urlOf("http://pages.velmora.test/dir/page.html");
    // A round in: each sheet asked for is given, importing one more.
    for (const Row& row : rows) {
        std::map<std::string, std::string> sheets;
        for (int round = 0; round < 3; ++round) {
            const auto outline = plat::WebDocument::outline(row.html, base);
            const auto built = plat::WebDocument::build(row.html, base, sheets);
            std::vector<std::string> fromOutline, fromBuild;
            for (const auto& url : plat::WebDocument::missingStyleSheetsOf(outline, sheets))
                fromOutline.push_back(url.absoluteString());
            for (const auto& url : built->missingStyleSheets()) fromBuild.push_back(url.absoluteString());
            EXPECT_EQ(fromOutline, fromBuild) << row.name << ", round " << round;
            EXPECT_EQ(outline.title, built->title()) << row.name;
            for (const auto& url : fromBuild) sheets[url] = "@import \"" + url + "-next.css\";p{margin:1px}";
        }
    }
}

// Long honest pages under a framework's reset, grid (its rows' rules name every child), utilities and
// components, with a bundled script and a commented-out block: every sheet is kept and lays the page out.
struct FrameworkPage {
    const char* name;
    int elements;
    friend void PrintTo(const FrameworkPage& p, std::ostream* os) { *os << p.name; }
};

class WebViewFrameworkPages : public WebViewSheets<vtest::WithWindow<vtest::SimFixture>>,
                              public ::testing::WithParamInterface<FrameworkPage> {};

TEST_P(WebViewFrameworkPages, KeepEverySheet) {
    const std::string sheet = kPages + "/framework/framework.css";
    const std::string html = sim::frameworkPage(GetParam().elements, sheet);
    serve("/framework/framework.css", sim::frameworkSheet(), "text/css");
    serve("/framework/page.html", html, "text/html");
    loadAndSettle(kPages + "/framework/page.html");
    ASSERT_TRUE(webView->hasDocument());
    const plat::Size expected =
        expectedSize(html, kPages + "/framework/page.html", {{sheet, sim::frameworkSheet()}});
    EXPECT_EQ(shownSize().height, expected.height);
    const std::string log = allLogText();
    const std::size_t leftOut = log.find("left out");
    EXPECT_EQ(leftOut, std::string::npos) << log.substr(leftOut < 200 ? 0 : leftOut - 200, 400);
    EXPECT_NE(webView->laidOutText().find("End"), std::string::npos);
}

const FrameworkPage kFrameworkPages[] = {{"2,000 elements", 2000},
                                         {"6,000 elements", 6000},
                                         {"12,000 elements", 12000},
                                         {"20,000 elements", 20000}};
INSTANTIATE_TEST_SUITE_P(Pages, WebViewFrameworkPages, ::testing::ValuesIn(kFrameworkPages),
                         vtest::CaseName());

// A sheet imported by a string, as by url(), is fetched and applies, in the page's sheet and in one it
// imports.
struct StringImport {
    const char* name;
    std::string linked;  // the linked sheet's text; it imports /imports/x.css
    std::map<std::string, std::string> more;
    friend void PrintTo(const StringImport& i, std::ostream* os) { *os << i.name; }
};

class WebViewStringImports : public WebViewSheets<vtest::WithWindow<vtest::SimFixture>>,
                             public ::testing::WithParamInterface<StringImport> {};

TEST_P(WebViewStringImports, AreFetchedAndApply) {
    const StringImport& row = GetParam();
    serve("/imports/linked.css", row.linked, "text/css");
    serve("/imports/x.css", ".imported{height:77px}", "text/css");
    for (const auto& [path, css] : row.more) serve(path, css, "text/css");
    serve("/imports/page.html",
          "<html><head><link rel=\"stylesheet\" href=\"/imports/linked.css\"></head><body><div "
          "class=\"imported\">I</div></body></html>",
          "text/html");
    loadAndSettle(kPages + "/imports/page.html");
    ASSERT_TRUE(webView->hasDocument());
    EXPECT_FALSE(sim().journal().matching("GET", "/imports/x.css").empty());
    // The box and the body's margins.
    EXPECT_EQ(shownSize().height, 77 + 16);
}

const StringImport kStringImports[] = {
    {"double quotes", "@import \"x.css\";", {}},
    {"single quotes", "@import 'x.css';", {}},
    {"double quotes and a media list", "@import \"/imports/x.css\" screen;", {}},
    {"single quotes two deep", "@import 'y.css';", {{"/imports/y.css", "@import 'x.css';"}}},
};
INSTANTIATE_TEST_SUITE_P(Rows, WebViewStringImports, ::testing::ValuesIn(kStringImports), vtest::CaseName());

}  // namespace

namespace {

// Every sheet of a page, linked or in a style element, counts toward the same totals in the page's order:
// one past them is left out whole, and those after it that still fit are kept. Sheet i gives its box
// 2^i points; the rest of its text is one long rule, or empty rules where it is to pass the pieces.
TEST_F(WebViewStyleSheetsTest, StyleElementsCountTowardTheTotalsInThePagesOrder) {
    constexpr std::size_t kKB = 1024;
    struct Source {
        bool link;
        std::size_t bytes;
        bool emptyRules = false;
    };
    struct Row {
        const char* name;
        std::vector<Source> sources;
        std::vector<bool> kept;
    };
    const Row rows[] = {
        {"a style element past the bytes after a linked sheet",
         {{true, 1200 * kKB}, {false, 1000 * kKB}, {true, 500 * kKB}, {false, 1 * kKB}},
         {true, false, true, true}},
        {"a linked sheet past the bytes after a style element",
         {{false, 1500 * kKB}, {true, 700 * kKB}, {false, 400 * kKB}},
         {true, false, true}},
        {"a style element past the pieces, a linked sheet after it",
         {{false, 210 * kKB, true}, {true, 1 * kKB}},
         {false, true}},
        {"small sheets and style elements in turn",
         {{false, 2 * kKB}, {true, 2 * kKB}, {false, 2 * kKB}, {true, 2 * kKB}, {false, 2 * kKB}},
         {true, true, true, true, true}},
    };
    for (std::size_t row = 0; row < std::size(rows); ++row) {
        const Row& r = rows[row];
        SCOPED_TRACE(r.name);
        std::string head, body;
        double expected = 0;
        for (std::size_t i = 0; i < r.sources.size(); ++i) {
            const Source& source = r.sources[i];
            const std::string name = "s" + std::to_string(i);
            std::string css = "." + name + "{height:" + std::to_string(1 << i) + "px}";
            if (source.emptyRules) {
                while (css.size() < source.bytes) css += "a{}";
            } else {
                css += ".pad{content:\"" + std::string(source.bytes - css.size() - 17, 'x') + "\"}";
            }
            if (source.link) {
                const std::string path = "/mixed/" + std::to_string(row) + "/" + name + ".css";
                serve(path, css, "text/css");
                head += "<link rel=\"stylesheet\" href=\"" + kPages + path + "\">";
            } else {
                head += "<style>" + css + "</style>";
            }
            body += "<div class=\"" + name + "\"></div>";
            if (r.kept[i]) expected += 1 << i;
        }
        const std::string path = "/mixed/" + std::to_string(row) + ".html";
        serve(path, "<html><head>" + head + "</head><body style=\"margin:0\">" + body + "</body></html>",
              "text/html");
        loadAndSettle(kPages + path);
        ASSERT_TRUE(webView->hasDocument());
        EXPECT_EQ(shownSize().height, expected);
    }
}

}  // namespace
