// Selectors whose matching litehtml would take minutes over (chains of compounds over deep nesting or
// long runs of siblings) are left out and named in the log; the page builds, lays out and shows its
// text with its honest rules. The page's style elements share the total of matches with its linked sheets.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "platform/ui/WebDocument.h"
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
