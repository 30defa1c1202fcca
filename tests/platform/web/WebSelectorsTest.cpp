// Selectors whose matching litehtml would take minutes over (chains of compounds over deep nesting or
// long runs of siblings) are left out and named in the log; the page builds, lays out and shows its
// text with its honest rules. The page's style elements share the total of matches with its linked sheets.
#include <gtest/gtest.h>
#include <litehtml/litehtml.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "bench/PangoContainer.h"
#include "platform/web/WebDocument.h"
#include "platform/web/WebSelectors.h"
#include "tests/support/CaseName.h"
#include "tests/support/PlatformFixture.h"
#include "tools/sim/StylePages.h"

namespace {

struct Case {
    sim::CostlySelectorPage page;
    std::string name;
    friend void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
};

std::vector<Case> cases() {
    std::vector<Case> all;
    for (auto& page : sim::costlySelectorPages()) all.push_back({page, page.name});
    return all;
}

class WebSelectorsTest : public vtest::PlatformFixture, public ::testing::WithParamInterface<Case> {};

TEST_P(WebSelectorsTest, CostlySelectorsAreLeftOutAndThePageIsShown) {
    const sim::CostlySelectorPage& page = GetParam().page;
    auto document =
        plat::WebDocument::build(page.html, plat::Url::parse("http://pages.velmora.test/costly.html"));
    document->layout(375, 667);
    EXPECT_NE(document->laidOutText().find(sim::kCostlyPageShown), std::string::npos);
    // The honest rule beside them holds.
    auto bare =
        plat::WebDocument::build(page.withoutSheet, plat::Url::parse("http://pages.velmora.test/bare.html"));
    bare->layout(375, 667);
    EXPECT_GE(document->contentSize().height, bare->contentSize().height + sim::kCostlyPageBoxHeight - 20);
    const std::string log = allLogText();
    const std::size_t line = log.find("style selectors left out for the work their matching takes");
    ASSERT_NE(line, std::string::npos);
    const std::string named = log.substr(line, log.find('\n', line) - line);
    // Long ones by their start.
    for (const auto& selector : page.selectors)
        EXPECT_NE(named.find(selector.substr(0, 60)), std::string::npos) << selector;
    EXPECT_EQ(named.find(".box"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Pages, WebSelectorsTest, ::testing::ValuesIn(cases()), vtest::CaseName());

}  // namespace

namespace {

class WebStyleElementsTest : public vtest::PlatformFixture {};

// The page's style elements share the total of matches with its linked sheets: rules for every element,
// 8,000 of them over a hundred elements, are left out whole and the log says so.
TEST_F(WebStyleElementsTest, PastTheTotalOfMatchesAreLeftOutWhole) {
    std::string rules;
    for (int i = 0; i < 8000; ++i) rules += "*{}";
    std::string body;
    for (int i = 0; i < 100; ++i) body += "<div>d</div>";
    const auto base = plat::Url::parse("http://pages.velmora.test/p.html");
    auto document = plat::WebDocument::build("<html><head><style>" + rules +
                                                 ".tall{height:300px}</style></head><body class=\"tall\">" +
                                                 body + "</body></html>",
                                             base);
    document->layout(375, 667);
    auto bare = plat::WebDocument::build("<html><body>" + body + "</body></html>", base);
    bare->layout(375, 667);
    EXPECT_EQ(document->contentSize().height, bare->contentSize().height);
    EXPECT_NE(allLogText().find("web page style elements left out for the elements they match"),
              std::string::npos);
}

}  // namespace

namespace {

const auto kPageAddress = plat::Url::parse("http://pages.velmora.test/list.html");

// A list of `count` one-point <p> after a heading, the matched ones three points: the height tells how
// many a sheet's rules matched.
struct Listed {
    std::unique_ptr<plat::WebDocument> document;
    int matched = 0;
};

Listed listed(const std::string& rules, int count, const std::string& tag = "p") {
    std::string html = "<html><head><style>" + tag +
                       "{display:block;height:1px;margin:0}h2{margin:0;height:0}" + rules +
                       "</style></head><body style=\"margin:0\"><div><h2></h2>";
    for (int i = 0; i < count; ++i)
        html += "<" + tag + " class=\"c" + std::to_string(i % 7) + "\"></" + tag + ">";
    html += "</div><div>Shown</div></body></html>";
    Listed l;
    l.document = plat::WebDocument::build(html, kPageAddress);
    l.document->layout(375, 667);
    const int height = static_cast<int>(l.document->contentSize().height);
    const int text = [&] {
        auto bare = plat::WebDocument::build("<html><body style=\"margin:0\"><div>Shown</div></body></html>",
                                             kPageAddress);
        bare->layout(375, 667);
        return static_cast<int>(bare->contentSize().height);
    }();
    l.matched = (height - text - count) / 2;
    return l;
}

// The element at `index` (from 1) among `count`: the an+b-th as litehtml counts.
bool nth(int index, int a, int b) {
    return a ? index - b >= 0 && (index - b) % a == 0 : index == b;
}

struct Positional {
    std::string name, rules;
    // Which of the <p>, from 1 among them (the heading comes first among the children), match.
    std::function<bool(int p, int count)> matches;
    friend void PrintTo(const Positional& c, std::ostream* os) { *os << c.name; }
};

std::string thirtyRules() {
    std::string rules;
    for (int k = 2; k < 32; ++k) rules += "p:nth-child(" + std::to_string(k) + "n+1){height:3px}";
    return rules;
}

std::string fortyFromTheEnd() {
    std::string rules;
    for (int k = 2; k < 42; ++k) rules += "p:nth-last-of-type(" + std::to_string(k) + "n+1){height:3px}";
    return rules;
}

const Positional kPositional[] = {
    {"last of type", "p:last-of-type{height:3px}", [](int p, int n) { return p == n; }},
    {"last child", "p:last-child{height:3px}", [](int p, int n) { return p == n; }},
    {"first of type", "p:first-of-type{height:3px}", [](int p, int) { return p == 1; }},
    {"first child, the heading's", "p:first-child{height:3px}", [](int, int) { return false; }},
    {"only of type", "p:only-of-type{height:3px}", [](int, int n) { return n == 1; }},
    {"odd of type", "p:nth-of-type(2n+1){height:3px}", [](int p, int) { return nth(p, 2, 1); }},
    {"odd from the end of type", "p:nth-last-of-type(2n+1){height:3px}",
     [](int p, int n) { return nth(n - p + 1, 2, 1); }},
    {"odd child, after the heading", "p:nth-child(2n+1){height:3px}",
     [](int p, int) { return nth(p + 1, 2, 1); }},
    {"third from the end", "p:nth-last-child(3){height:3px}", [](int p, int n) { return n - p + 1 == 3; }},
    {"after a sibling", "p+p{height:3px}", [](int p, int) { return p > 1; }},
    {"after the heading", "h2+p{height:3px}", [](int p, int) { return p == 1; }},
    {"after the heading, anywhere", "h2~p.c3{height:3px}", [](int p, int) { return (p - 1) % 7 == 3; }},
    {"thirty rules by child", thirtyRules(),
     [](int p, int) {
         for (int k = 2; k < 32; ++k)
             if (nth(p + 1, k, 1)) return true;
         return false;
     }},
    {"forty rules from the end", fortyFromTheEnd(),
     [](int p, int n) {
         for (int k = 2; k < 42; ++k)
             if (nth(n - p + 1, k, 1)) return true;
         return false;
     }},
};

class WebPositionalSelectors : public vtest::PlatformFixture,
                               public ::testing::WithParamInterface<Positional> {};

// Over a long list, each rule matches as litehtml matches it, none is left out, and the places of the
// children are taken once for each parent, not walked at every test.
TEST_P(WebPositionalSelectors, MatchFromThePlacesOfTheChildren) {
    const Positional& row = GetParam();
    constexpr int kCount = 1500;
    const Listed l = listed(row.rules, kCount);
    int expected = 0;
    for (int p = 1; p <= kCount; ++p) expected += row.matches(p, kCount) ? 1 : 0;
    EXPECT_EQ(l.matched, expected);
    EXPECT_NE(l.document->laidOutText().find("Shown"), std::string::npos);
    EXPECT_EQ(allLogText().find("left out"), std::string::npos);
    EXPECT_LE(l.document->styleWork().placesTaken, 8u);
}

INSTANTIATE_TEST_SUITE_P(Rows, WebPositionalSelectors, ::testing::ValuesIn(kPositional), vtest::CaseName());

// Selectors of one compound, many of them: each element is tried only with those its id, classes and
// tag could match, so 20,000 class selectors on 1,500 elements cost a few tries an element and the rules
// of its class apply; selectors that name nothing an element has, tried on every one, are counted and
// those past the page's room left out.
struct OneCompound {
    std::string name;
    std::string rules;
    int matched;
    bool leftOut;
    friend void PrintTo(const OneCompound& c, std::ostream* os) { *os << c.name; }
};

std::string commaLists(int count, const std::function<std::string(int)>& selector) {
    std::string rules;
    for (int i = 0; i < count; i += 100) {
        for (int j = i; j < i + 100 && j < count; ++j) rules += (j > i ? "," : "") + selector(j);
        rules += "{color:red}";
    }
    return rules;
}

const OneCompound kOneCompound[] = {
    {"a framework's classes, three a rule", commaLists(300, [](int i) { return ".u" + std::to_string(i); }),
     1500 / 7, false},
    {"twenty thousand classes", commaLists(20000, [](int i) { return ".c" + std::to_string(i + 7); }),
     1500 / 7, false},
    {"twenty thousand attributes nobody has",
     commaLists(20000, [](int i) { return "[data-q" + std::to_string(i) + "]"; }), 1500 / 7, true},
};

class WebOneCompoundSelectors : public vtest::PlatformFixture,
                                public ::testing::WithParamInterface<OneCompound> {};

TEST_P(WebOneCompoundSelectors, AreTriedOnlyWhereTheyCouldMatch) {
    const OneCompound& row = GetParam();
    constexpr int kCount = 1500;
    // The honest rule first: what comes after the page's room is spent is left out.
    const Listed l = listed(".c3{height:3px}" + row.rules, kCount);
    EXPECT_EQ(l.matched, row.matched);
    EXPECT_NE(l.document->laidOutText().find("Shown"), std::string::npos);
    EXPECT_EQ(allLogText().find("left out for the work") != std::string::npos, row.leftOut);
    // The default sheet's and the page's rules a <p> could match, whatever the page's count.
    if (!row.leftOut) {
        EXPECT_LE(l.document->styleWork().tried, 40u * kCount);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, WebOneCompoundSelectors, ::testing::ValuesIn(kOneCompound), vtest::CaseName());

// Once the page's room for matching is spent, the selectors after it are left out; counting those found
// past it has a room of its own, so the page's count stops, whatever the number of selectors after it.
struct PastTheRoom {
    std::string name;
    int rules;
    bool leftOut;
    friend void PrintTo(const PastTheRoom& c, std::ostream* os) { *os << c.name; }
};

const PastTheRoom kPastTheRoom[] = {
    {"fifty rules of two compounds", 50, false},
    {"six hundred rules of two compounds", 600, true},
    {"two thousand rules of two compounds", 2000, true},
    {"thirty thousand rules of two compounds", 30000, true},
};

class WebSelectorsPastTheRoom : public vtest::PlatformFixture,
                                public ::testing::WithParamInterface<PastTheRoom> {};

TEST_P(WebSelectorsPastTheRoom, AreNotCountedOverThePage) {
    const PastTheRoom& row = GetParam();
    std::string rules;
    for (int i = 0; i < row.rules; ++i) rules += "b.c" + std::to_string(i) + " p{color:red}";
    constexpr int kCount = 3000;
    const Listed l = listed("p.c3{height:3px}" + rules, kCount);
    EXPECT_EQ(l.matched, (kCount + 3) / 7);
    EXPECT_NE(l.document->laidOutText().find("Shown"), std::string::npos);
    const std::string log = allLogText();
    EXPECT_EQ(log.find("left out for the work") != std::string::npos, row.leftOut);
    EXPECT_EQ(log.find("p.c3"), std::string::npos);
    // The default sheet's selectors, those of the page within the room, and those whose count over the
    // page fits in the room of its own (a walk of the page costs a sixteenth of a test a node).
    EXPECT_LE(l.document->styleWork().selectorsCounted, std::min<std::uint64_t>(400u + row.rules, 20000u));
}

INSTANTIATE_TEST_SUITE_P(Rows, WebSelectorsPastTheRoom, ::testing::ValuesIn(kPastTheRoom), vtest::CaseName());

}  // namespace

namespace {

// The places among siblings, read once a sheet and answered from the parent's places, match as litehtml's
// own matcher, reading the argument at every test, matches them, and so do chains: a list of <p> and <span>
// in one parent, each one point high and three when a rule matches, laid out by the document and by litehtml
// alone. (Where litehtml alone reads an+b otherwise than CSS, a negative a, n alone or with b, the rows
// of WebPlacesAsCssCountsThem hold the answers.)
struct PlaceRule {
    std::string name, rule;
    friend void PrintTo(const PlaceRule& c, std::ostream* os) { *os << c.name; }
};

const PlaceRule kPlaceRules[] = {
    {"odd", "p:nth-child(odd)"},
    {"even", "p:nth-child(even)"},
    {"an+b", "p:nth-child(3n+2)"},
    {"minus b", "p:nth-child(4n-1)"},
    {"b alone", "p:nth-child(5)"},
    {"zero", "p:nth-child(0)"},
    {"zero a", "p:nth-child(0n+6)"},
    {"spaces", "p:nth-child( 2n + 1 )"},
    {"upper case", "p:NTH-CHILD(2N+1)"},
    {"words", "p:nth-child(first)"},
    {"empty", "p:nth-child()"},
    {"of type", "p:nth-of-type(3n+1)"},
    {"from the end", "p:nth-last-child(2n+1)"},
    {"first and last", "p:first-child,p:first-of-type,span:last-child,p:last-of-type"},
    {"only", "span:only-child,span:only-of-type"},
    {"two in a compound", "p:nth-child(odd):nth-of-type(3n)"},
    {"beside a state", "p:nth-child(2n):hover"},
    {"negated", "p:not(:nth-child(3n))"},
    {"on the left of a chain", "p:nth-of-type(4n)+span"},
    {"on a parent", "div:first-child>p:nth-child(2n)"},
    // Chains the count finds matching nothing fail at once; the others stay.
    {"a chain", "body div>p"},
    {"a chain matching nothing", "b p,div>b,p+b"},
    {"a sibling", "span+p"},
    {"a state above", "div:hover p"},
};

// litehtml's own layout of the page, in pixels high.
int heightByLitehtmlAlone(const std::string& html) {
    litehtml::context context;
    context.load_master_stylesheet(plat::WebDocument::defaultStyleSheet());
    PangoContainer container(litehtml::position(0, 0, 375, 667));
    auto document = litehtml::document::createFromUTF8(html.c_str(), &container, &context);
    document->render(375);
    return document->height();
}

class WebPlaceSelectors : public vtest::PlatformFixture, public ::testing::WithParamInterface<PlaceRule> {};

TEST_P(WebPlaceSelectors, MatchAsLitehtmlAlone) {
    std::string html = "<html><head><style>p,span{display:block;height:1px;margin:0}" + GetParam().rule +
                       "{height:3px}</style></head><body style=\"margin:0\"><div>";
    for (int i = 0; i < 40; ++i) html += i % 5 == 2 ? "<span></span>" : "<p></p>";
    html += "</div><div><span></span></div></body></html>";
    auto document = plat::WebDocument::build(html, kPageAddress);
    document->layout(375, 667);
    EXPECT_EQ(static_cast<int>(document->contentSize().height), heightByLitehtmlAlone(html));
    EXPECT_EQ(allLogText().find("left out"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Rules, WebPlaceSelectors, ::testing::ValuesIn(kPlaceRules), vtest::CaseName());

void countMatches(const litehtml::element::ptr& element, const litehtml::css_selector& selector, int& count) {
    if (element->get_display() == litehtml::display_inline_text) return;
    if (element->select(selector, true) != litehtml::select_no_match) ++count;
    for (std::size_t i = 0; i < element->get_children_count(); ++i)
        countMatches(element->get_child(static_cast<int>(i)), selector, count);
}

// The count of a page's matches agrees with litehtml's own matcher (testing places, as the count does),
// selector after selector over one page's nodes, compounds that differ only in their places (tested by
// litehtml once for all of them) each counted by its own.
TEST_F(WebPlaceSelectors, AreCountedAsLitehtmlMatchesThem) {
    std::string html = "<html><body><div>";
    for (int i = 0; i < 40; ++i) html += i % 5 == 2 ? "<span>s</span>" : "<p>p</p>";
    html += "</div></body></html>";
    litehtml::context context;
    context.load_master_stylesheet(plat::WebDocument::defaultStyleSheet());
    PangoContainer container(litehtml::position(0, 0, 375, 667));
    auto document = litehtml::document::createFromUTF8(html.c_str(), &container, &context);
    plat::PageNodes nodes(*document->root());
    // Alive as long as the nodes, as a sheet's are.
    std::vector<std::unique_ptr<litehtml::css_selector>> selectors;
    for (const char* text : {"p", "p:nth-child(2n)", "p:nth-child(3n+1)", "p:nth-last-of-type(4n)",
                             "span:first-of-type", "p:nth-child(3n)+span", "p:nth-child(3n+1)+span", "p+span",
                             "div>p:nth-of-type(5n)", "p:nth-child(2n)"}) {
        auto& selector = *selectors.emplace_back(std::make_unique<litehtml::css_selector>(nullptr, ""));
        ASSERT_TRUE(selector.parse(text));
        int expected = 0;
        countMatches(document->root(), selector, expected);
        EXPECT_EQ(nodes.work(selector).matches, static_cast<std::size_t>(expected)) << text;
    }
}

// A rule's declarations, read once for the sheet and combined into each element it matches, style the
// page as litehtml reading them at every element does: importance, shorthands beside their parts,
// variables that resolve on each element, the same rule after different ones.
const PlaceRule kDeclarations[] = {
    {"importance", "p{height:2px!important}.a{height:5px}.b{height:7px!important}.b{height:1px}"},
    {"shorthands and their parts",
     "p{margin-top:3px}.a{margin:1px "
     "0}.b{margin:0;margin-bottom:4px}.c{padding:2px;padding-top:0!important}"},
    {"borders", ".a{border:2px solid #123}.b{border-top:3px solid}.c{border-width:1px 2px 4px}"},
    {"fonts", ".a{font:12px/30px sans-serif}.b{line-height:9px;font-size:20px}.c{font:bold 8px/14px serif}"},
    {"variables on each element",
     "div{--h:6px}.a{--h:4px}.b{--h:9px}p.a,p.b,p.c{height:var(--h)}p.c{margin-top:var(--h)}"},
    {"one rule after different ones", ".a{height:4px}.b{height:6px!important}p{height:5px;padding-top:1px}"},
};

class WebRuleDeclarations : public vtest::PlatformFixture, public ::testing::WithParamInterface<PlaceRule> {};

TEST_P(WebRuleDeclarations, StyleAsLitehtmlAlone) {
    std::string html =
        "<html><head><style>p{margin:0}" + GetParam().rule + "</style></head><body style=\"margin:0\"><div>";
    for (int i = 0; i < 30; ++i) html += std::string("<p class=\"") + "abc"[i % 3] + "\">x</p>";
    html += "</div></body></html>";
    auto document = plat::WebDocument::build(html, kPageAddress);
    document->layout(375, 667);
    EXPECT_EQ(static_cast<int>(document->contentSize().height), heightByLitehtmlAlone(html));
}

INSTANTIATE_TEST_SUITE_P(Sheets, WebRuleDeclarations, ::testing::ValuesIn(kDeclarations), vtest::CaseName());

// A ::before or ::after makes a box only where its rules name content, as in CSS: a framework's reset
// `*,::after,::before` adds none, and content named beside it keeps the reset's declarations.
struct Generated {
    const char* name;
    std::string rules;
    double addedPerLine;  // height each of the page's lines gains
    const char* shown;    // text the page shows
};

void PrintTo(const Generated& g, std::ostream* os) {
    *os << g.name;
}

class WebGeneratedContent : public vtest::PlatformFixture, public ::testing::WithParamInterface<Generated> {};

TEST_P(WebGeneratedContent, MakesBoxesOnlyWhereRulesNameContent) {
    const Generated& row = GetParam();
    auto page = [](const std::string& rules) {
        std::string html =
            "<html><head><style>body{margin:0}p{margin:0;line-height:20px}" + rules + "</style></head><body>";
        for (int i = 0; i < 5; ++i) html += "<p>Line</p>";
        auto document = plat::WebDocument::build(html + "</body></html>", std::nullopt);
        document->layout(320, 480);
        return document;
    };
    const auto plain = page(""), styled = page(row.rules);
    EXPECT_EQ(styled->contentSize().height, plain->contentSize().height + 5 * row.addedPerLine);
    EXPECT_NE(styled->laidOutText().find(row.shown), std::string::npos) << styled->laidOutText();
}

const Generated kGenerated[] = {
    {"a reset of every element", "*,::after,::before{box-sizing:border-box}", 0, "Line"},
    {"a block without content", "p::before{display:block;height:10px}", 0, "Line"},
    {"a block with empty content", "p::before{display:block;height:10px;content:\"\"}", 10, "Line"},
    {"content after the blocks' rule",
     "p::after,p::before{display:block;height:20px}p::after{content:\"\u00bb\"}", 20, "\u00bb"},
    {"the blocks' rule after content",
     "p::before{content:\"\u2022\"}p::after,p::before{display:block;height:4px}", 4, "\u2022"},
};
INSTANTIATE_TEST_SUITE_P(Rows, WebGeneratedContent, ::testing::ValuesIn(kGenerated), vtest::CaseName());

}  // namespace

namespace {

// A selector left out for its work spends nothing of the page's room: the honest rules after it apply,
// in the page's order. The costly one walks every path of ancestors in sixty nested boxes around the
// page's one <span> or <em>.
struct AfterACostlyRule {
    const char* name;
    std::string costly, honest;
    friend void PrintTo(const AfterACostlyRule& c, std::ostream* os) { *os << c.name; }
};

const AfterACostlyRule kAfterACostlyRule[] = {
    {"a class of thirty after one ending in the one span", "section div div div div div span",
     "p.c{height:3px}"},
    {"a tag of thirty after one ending in the one em", "section div div div div div em", "p{height:3px}"},
};

class WebRulesAfterACostlyOne : public vtest::PlatformFixture,
                                public ::testing::WithParamInterface<AfterACostlyRule> {};

TEST_P(WebRulesAfterACostlyOne, Apply) {
    const AfterACostlyRule& row = GetParam();
    std::string deep = "<section>";
    for (int i = 0; i < 60; ++i) deep += "<div>";
    deep += "<span></span><em></em>";
    for (int i = 0; i < 60; ++i) deep += "</div>";
    deep += "</section>";
    std::string paragraphs;
    for (int i = 0; i < 30; ++i) paragraphs += "<p class=\"c\"></p>";
    auto page = [&](const std::string& rules) {
        auto document =
            plat::WebDocument::build("<html><head><style>body{margin:0}p{margin:0;height:1px}" + rules +
                                         "</style></head><body>" + paragraphs + deep + "</body></html>",
                                     kPageAddress);
        document->layout(375, 667);
        return static_cast<int>(document->contentSize().height);
    };
    EXPECT_EQ(page(row.costly + "{color:red}" + row.honest), page("") + 2 * 30);
    EXPECT_NE(allLogText().find(row.costly), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Rows, WebRulesAfterACostlyOne, ::testing::ValuesIn(kAfterACostlyRule),
                         vtest::CaseName());

// The same first in a framework's sheet: its rules after it, those hiding content too, lay the page out
// as without it.
TEST_F(WebRulesAfterACostlyOne, FirstInAFrameworksSheet) {
    const std::string address = "http://pages.velmora.test/framework.css";
    std::string html = sim::frameworkPage(2000, address);
    std::string deep = "<section>";
    for (int i = 0; i < 60; ++i) deep += "<div>";
    deep += "<span>deep</span>";
    for (int i = 0; i < 60; ++i) deep += "</div>";
    html.insert(html.find("<div class=\"page-end\">"), deep + "</section><div hidden>Hidden</div>");
    auto page = [&](const std::string& sheet) {
        auto document = plat::WebDocument::build(html, kPageAddress, {{address, sheet}});
        document->layout(375, 667);
        return std::pair{document->contentSize().height, document->laidOutText()};
    };
    const auto with = page("section div div div div div span{color:red}\n" + sim::frameworkSheet());
    const auto without = page(sim::frameworkSheet());
    EXPECT_EQ(with.first, without.first);
    EXPECT_EQ(with.second, without.second);
    EXPECT_EQ(with.second.find("Hidden"), std::string::npos);
    EXPECT_NE(allLogText().find("section div div div div div span"), std::string::npos);
}

}  // namespace

namespace {

// Attribute tests match as Selectors Level 3 defines their operators, on class and id as on any other
// attribute (on the attribute's whole text, case and spaces kept), and no index keeps a rule from an
// element it matches: a <p> one point high, three where the rule matches.
struct AttributeRow {
    const char* name;
    std::string selector, attributes;
    bool matches;
    friend void PrintTo(const AttributeRow& c, std::ostream* os) { *os << c.name; }
};

const AttributeRow kAttributeRows[] = {
    {"class equal to two words", "[class=\"a b\"]", "class=\"a b\"", true},
    {"class equal, words in another order", "[class=\"a b\"]", "class=\"b a\"", false},
    {"class equal, one of its words", "[class=\"a b\"]", "class=\"a\"", false},
    {"class equal with two spaces", "[class=\"a  b\"]", "class=\"a  b\"", true},
    {"class equal with two spaces, one given", "[class=\"a  b\"]", "class=\"a b\"", false},
    {"class equal to nothing", "[class=\"\"]", "class=\"\"", true},
    {"class equal to nothing, a class given", "[class=\"\"]", "class=\"a\"", false},
    {"class equal to nothing, none given", "[class=\"\"]", "", false},
    {"tag and class equal", "p[class=\"x y\"]", "class=\"x y\"", true},
    {"class a word", "[class~=\"b\"]", "class=\"a b c\"", true},
    {"class a word, part of one", "[class~=\"b\"]", "class=\"ab\"", false},
    {"class dash", "[class|=\"en\"]", "class=\"en-us\"", true},
    {"class dash, the word", "[class|=\"en\"]", "class=\"en\"", true},
    {"class dash, a longer word", "[class|=\"en\"]", "class=\"english\"", false},
    {"class prefix", "[class^=\"co\"]", "class=\"col-4 x\"", true},
    {"class prefix of nothing", "[class^=\"\"]", "class=\"x\"", false},
    {"class suffix", "[class$=\"-4\"]", "class=\"x col-4\"", true},
    {"class substring", "[class*=\"l-\"]", "class=\"col-4\"", true},
    {"class substring missing", "[class*=\"l-\"]", "class=\"cool\"", false},
    {"class equal beside a class selector", ".a[class=\"a b\"]", "class=\"a b\"", true},
    {"id equal", "[id=\"Main\"]", "id=\"Main\"", true},
    {"id equal, another case", "[id=\"Main\"]", "id=\"main\"", false},
    {"id a word", "[id~=\"main\"]", "id=\"main\"", true},
    {"id dash", "[id|=\"ma\"]", "id=\"ma-in\"", true},
    {"id prefix", "[id^=\"ma\"]", "id=\"main\"", true},
    {"id suffix", "[id$=\"in\"]", "id=\"main\"", true},
    {"id substring", "[id*=\"ai\"]", "id=\"main\"", true},
    {"id substring missing", "[id*=\"ia\"]", "id=\"main\"", false},
    {"data equal with a comma", "[data-x=\"a,b\"]", "data-x=\"a,b\"", true},
    {"data equal, another case", "[data-x=\"A\"]", "data-x=\"a\"", false},
    {"data a word", "[data-x~=\"b\"]", "data-x=\"a b c\"", true},
    {"data a word with a space", "[data-x~=\"b c\"]", "data-x=\"a b c\"", false},
    {"data dash", "[data-x|=\"b\"]", "data-x=\"b-c\"", true},
    {"data dash, a longer word", "[data-x|=\"b\"]", "data-x=\"bc\"", false},
    {"data prefix unquoted", "[data-x^=a]", "data-x=\"ab\"", true},
    {"data suffix in single quotes", "[data-x$='c']", "data-x=\"abc\"", true},
    {"data substring with a space", "[data-x*=\"b c\"]", "data-x=\"a b c\"", true},
    {"data suffix, another attribute", "[data-x$=\"c\"]", "data-y=\"abc\"", false},
    {"negated, matching", "p:not([data-x=\"a\"])", "data-x=\"a\"", false},
    {"negated, another value", "p:not([data-x=\"a\"])", "data-x=\"b\"", true},
    {"on the left of a chain", "div[data-d=\"a b\"] > p", "", true},
};

class WebAttributeSelectors : public vtest::PlatformFixture,
                              public ::testing::WithParamInterface<AttributeRow> {};

TEST_P(WebAttributeSelectors, MatchAsCssDefinesThem) {
    const AttributeRow& row = GetParam();
    for (const bool linked : {false, true}) {
        const std::string sheet = "p{margin:0;height:1px}" + row.selector + "{height:3px}";
        const std::string address = "http://pages.velmora.test/a.css";
        const std::string head =
            linked ? "<link rel=\"stylesheet\" href=\"" + address + "\">" : "<style>" + sheet + "</style>";
        auto document = plat::WebDocument::build(
            "<html><head>" + head + "</head><body style=\"margin:0\"><div data-d=\"a b\"><p " +
                row.attributes + "></p></div></body></html>",
            kPageAddress, {{address, sheet}});
        document->layout(375, 667);
        EXPECT_EQ(document->contentSize().height, row.matches ? 3 : 1) << (linked ? "linked" : "in the page");
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, WebAttributeSelectors, ::testing::ValuesIn(kAttributeRows), vtest::CaseName());

}  // namespace

namespace {

// Places among siblings as Selectors Level 3 defines them, from its own examples: an+b in each of its
// written forms, counted among element siblings alone. The list's twelve children (p and span, numbered)
// sit beside a ::before and an ::after with content and comments; a second parent holds one <b>, 13.
// Each rule hides what it matches; the numbers left shown tell which.
struct PlaceRow {
    std::string selector;
    std::vector<int> matched;
    friend void PrintTo(const PlaceRow& c, std::ostream* os) { *os << c.selector; }
};

const PlaceRow kPlaceRows[] = {
    {"p:nth-child(2n+1)", {1, 5, 9, 11}},
    {"p:nth-child(odd)", {1, 5, 9, 11}},
    {":nth-child(2n+0)", {2, 4, 6, 8, 10, 12}},
    {":nth-child(2n)", {2, 4, 6, 8, 10, 12}},
    {":nth-child(even)", {2, 4, 6, 8, 10, 12}},
    {":nth-child(10n-1)", {9}},
    {":nth-child(10n+9)", {9}},
    {":nth-child(10n+-1)", {}},
    {":nth-child(0n+5)", {5}},
    {":nth-child(5)", {5}},
    {":nth-child(+5)", {5}},
    {":nth-child(1n+0)", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}},
    {":nth-child(n+0)", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}},
    {":nth-child(n)", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}},
    {":nth-child(N)", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}},
    {":nth-child(n+10)", {10, 11, 12}},
    {":nth-child( 3n + 1 )", {1, 4, 7, 10, 13}},
    {":nth-child( +3n - 2 )", {1, 4, 7, 10, 13}},
    {":nth-child( -n+ 6)", {1, 2, 3, 4, 5, 6, 13}},
    {":nth-child( +6 )", {6}},
    {":nth-child(-n+3)", {1, 2, 3, 13}},
    {":nth-child(-2n+3)", {1, 3, 13}},
    {":nth-child(0n+0)", {}},
    {":nth-child(3 n)", {}},
    {":nth-child(+ 2n)", {}},
    {":nth-child(+ 2)", {}},
    {":nth-child(first)", {}},
    {":nth-child()", {}},
    {":nth-last-child(-n+2)", {11, 12, 13}},
    {":nth-last-child(odd)", {2, 4, 6, 8, 10, 12, 13}},
    {"p:nth-of-type(2n+1)", {1, 4, 6, 9, 11}},
    {"p:nth-of-type(2n)", {2, 5, 8, 10}},
    {"span:nth-of-type(-n+2)", {3, 7}},
    {"p:nth-last-of-type(n+2)", {1, 2, 4, 5, 6, 8, 9, 10}},
    {"span:nth-last-of-type(1)", {12}},
    {"p:nth-of-type(n+2):nth-last-of-type(n+2)", {2, 4, 5, 6, 8, 9, 10}},
    {"p:not(:first-of-type):not(:last-of-type)", {2, 4, 5, 6, 8, 9, 10}},
    {":first-child", {1, 13}},
    {"p:first-child", {1}},
    {":last-child", {12, 13}},
    {"span:last-child", {12}},
    {":only-child", {13}},
    {"b:only-of-type", {13}},
    {"span:only-of-type", {}},
    {"span + p", {4, 8}},
    {"p + span", {3, 7, 12}},
    {"span ~ span", {7, 12}},
    {"span ~ p", {4, 5, 6, 8, 9, 10, 11}},
    {":not(:nth-child(2n+1))", {2, 4, 6, 8, 10, 12}},
};

class WebPlacesAsCssCountsThem : public vtest::PlatformFixture,
                                 public ::testing::WithParamInterface<PlaceRow> {};

TEST_P(WebPlacesAsCssCountsThem, AmongElementSiblings) {
    const PlaceRow& row = GetParam();
    std::string html =
        "<html><head><style>p,span,b{display:block}.list::before,.list::after,.one::before,"
        ".one::after{content:\"\";display:block}.list>" +
        row.selector + ",.one>" + row.selector +
        "{display:none}</style></head><body><div class=\"list\"><!-- c -->";
    for (int i = 1; i <= 12; ++i) {
        const std::string tag = i == 3 || i == 7 || i == 12 ? "span" : "p";
        html += "<" + tag + ">" + std::to_string(i) + "</" + tag + ">";
        if (i % 3 == 0) html += "<!-- c -->";
    }
    html += "</div><div class=\"one\"><!-- c --><b>13</b><!-- c --></div></body></html>";
    auto document = plat::WebDocument::build(html, kPageAddress);
    document->layout(375, 667);
    std::string expected;
    for (int i = 1; i <= 13; ++i)
        if (std::find(row.matched.begin(), row.matched.end(), i) == row.matched.end())
            expected += (expected.empty() ? "" : " ") + std::to_string(i);
    EXPECT_EQ(document->laidOutText(), expected);
}

// Selectors differ by signs alone ("span + p", "span ~ p"): each row is named by its place too.
INSTANTIATE_TEST_SUITE_P(Rows, WebPlacesAsCssCountsThem, ::testing::ValuesIn(kPlaceRows),
                         [](const ::testing::TestParamInfo<PlaceRow>& info) {
                             std::string name = std::to_string(info.index) + "_" + info.param.selector;
                             for (auto& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

}  // namespace
