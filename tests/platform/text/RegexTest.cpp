/*
 * These tests describe the regular expression wrapper: compiling a pattern, finding matches and
 * captures, byte ranges, matching a whole text, and the behaviour on bad patterns and costly
 * searches. Patterns are compiled through a helper that reports the reason when compiling fails,
 * and most capture checks go through a second helper that collects group 1 of the matches in
 * order. Texts are UTF-8 or raw bytes, so positions are counted in bytes while the dot and empty
 * matches move by whole characters.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/text/Regex.h"
#include "tests/support/PlatformFixture.h"

namespace {

using namespace std::string_literals;
using plat::Regex;
using RegexTest = vtest::PlatformFixture;  // a search that hits the work limit logs

// The doubled backslash reaches the pattern as an escaped dot, so "wlanXcarrier-portal" must not
// match. The parts are greedy, but the dot can't cross a line break, which keeps two tags on
// separate lines as two matches.
const char* kMetaRefresh = "<[ ]*META[ ]+HTTP-EQUIV[ ]*=[ ]*\"Refresh\".*URL=(.*wlan\\.carrier-portal.*)\">";
// Blanks are allowed around the dots and the equals sign. Group 1 is greedy and runs to the last
// quote on the line that still has "tportal" before it.
const char* kScript = "window[ ]*\\.[ ]*location[ ]*\\.[ ]*href[ ]*=[ ]*\"(.*tportal.*)\"";

// For patterns that are expected to compile. It uses EXPECT because ASSERT can't be used in a
// function that returns a value.
Regex make(const std::string& pattern, unsigned options = Regex::None) {
    plat::Error error;
    auto re = Regex::make(pattern, options, &error);
    EXPECT_TRUE(re) << pattern << ": " << error.localizedFailureReason;
    return std::move(re).value();
}

// A group that took no part reads as an empty string here, the same as a group that matched
// nothing.
std::vector<std::string> firstGroups(const Regex& re, const std::string& text) {
    std::vector<std::string> out;
    for (const auto& m : re.matches(text)) out.push_back(m.group(1));
    return out;
}

TEST_F(RegexTest, FindsCapturesOfEveryMatchInDocumentOrder) {
    struct Case {
        const char* pattern;
        unsigned options;
        std::string text;
        std::vector<std::string> groups;
    };
    // In "%05d%%" the greedy group first runs to the end and then backs up to the last d, leaving
    // "05". "%.1f" has no d, so there is no match and the list is empty, whereas "%i" does match
    // and gives one empty capture.
    const Case cases[] = {
        {kMetaRefresh,
         Regex::CaseInsensitive,
         "<html>\n<meta http-equiv=\"refresh\" content=\"0;url=http://wlan.carrier-portal.com/a?x=1\">\n"
         "<META HTTP-EQUIV = \"Refresh\" CONTENT=\"0;URL=http://WLAN.Carrier-Portal.com/b\">\n</html>",
         {"http://wlan.carrier-portal.com/a?x=1", "http://WLAN.Carrier-Portal.com/b"}},
        {kMetaRefresh,
         Regex::None,
         "<meta http-equiv=\"refresh\" content=\"0;url=http://wlan.carrier-portal.com/\">",
         {}},
        // The dot stops at a line break: a tag split over lines does not match.
        {kMetaRefresh,
         Regex::CaseInsensitive,
         "<META HTTP-EQUIV=\"Refresh\"\nCONTENT=\"0;URL=http://wlan.carrier-portal.com/\">",
         {}},
        {kMetaRefresh,
         Regex::CaseInsensitive,
         "<META HTTP-EQUIV=\"Refresh\" CONTENT=\"0;URL=http://wlanXcarrier-portal.com/\">",
         {}},
        {kScript,
         Regex::CaseInsensitive,
         "<script>\nwindow . location.href = \"http://x.test/tportal/login.jsp?a=1\";\n</script>",
         {"http://x.test/tportal/login.jsp?a=1"}},
        {"%(.*)d", Regex::None, "%05d%%", {"05"}},
        {"%(.*)d", Regex::None, "%.1f", {}},
        {"%(.*)i", Regex::None, "%i 次", {""}},
        {"(\\d+)元", Regex::None, "苹果5元，梨12元", {"5", "12"}},
        {"(é+)", Regex::CaseInsensitive, "CAFÉ café", {"É", "é"}},
        // A page in GB 18030 is searched byte by byte where it is not UTF-8.
        {"url=(http[^\"]*)",
         Regex::CaseInsensitive,
         "\xD6\xD0\xCE\xC4 URL=http://p.test/\"\xA2\xE3"s,
         {"http://p.test/"}},
    };
    for (const Case& c : cases) {
        // Prints bytes outside readable text as escapes, so the GB 18030 row stays legible in a
        // failure message.
        SCOPED_TRACE(c.pattern + " on "s + testing::PrintToString(c.text));
        EXPECT_EQ(firstGroups(make(c.pattern, c.options), c.text), c.groups);
    }
}

// The character before b takes three bytes in UTF-8, so b is found at offset 3 with length 1, not
// at offset 1.
TEST_F(RegexTest, ReportsRangesInBytesAndGroupsThatTookNoPart) {
    const Regex re = make("(a)?(b)");
    EXPECT_EQ(re.captureGroupCount(), 2u);
    auto m = re.firstMatch("中b");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->range, (Regex::Range{3, 1}));
    // Group 0 is the whole match, so two captures make three entries.
    ASSERT_EQ(m->groups.size(), 3u);
    // The groups list tells "took no part" (nullopt) from "matched empty". The group() accessor
    // folds both into an empty string, and gives the same for an index past the end.
    EXPECT_EQ(m->groups[1], std::nullopt);
    EXPECT_EQ(m->group(1), "");
    EXPECT_EQ(m->groups[2], "b");
    EXPECT_EQ(m->groupRanges[2], (Regex::Range{3, 1}));
    EXPECT_EQ(m->group(7), "");
    EXPECT_FALSE(re.firstMatch("aaa"));

    // Empty matches advance one character at a time without repeating.
    std::vector<Regex::Range> ranges;
    for (const auto& match : make("x*").matches("axx中")) ranges.push_back(match.range);
    // At 0 there is no x, so the match is empty; at 1 it takes both x; at 3 it is empty before the
    // last character; and at 6 it is empty at the end. Offsets 4 and 5 lie inside that three-byte
    // character and must not appear.
    EXPECT_EQ(ranges, (std::vector<Regex::Range>{{0, 0}, {1, 2}, {3, 0}, {6, 0}}));
}

TEST_F(RegexTest, WholeTextMatchLeavesNoCharacterOut) {
    // In many engines $ also matches before a final line break. The row with eleven digits and a
    // newline makes sure that such a text is refused as a whole.
    const Regex phone = make("^[0-9]{11}$");
    struct Case {
        std::string text;
        bool matches;
    };
    const Case cases[] = {{"13800000000", true},
                          {"1380000000", false},
                          {"138000000001", false},
                          {"13800000000\n", false},
                          {" 13800000000", false},
                          {"1380000000a", false},
                          {"１３８００００００００", false},
                          {"", false}};
    for (const Case& c : cases) EXPECT_EQ(phone.matchesWholeText(c.text), c.matches) << c.text;
    EXPECT_TRUE(make("a|ab").matchesWholeText("ab"));  // alternatives are tried until the end fits
}

TEST_F(RegexTest, LineBreaksOfEveryKindStopTheDot) {
    const Regex re = make("a.b");
    // Line feed, carriage return, line separator and next line, the last two being several bytes
    // long in UTF-8.
    for (const std::string& text : {"a\nb"s, "a\rb"s, "a\u2028b"s, "a\u0085b"s})
        EXPECT_FALSE(re.firstMatch(text)) << testing::PrintToString(text);
    EXPECT_TRUE(re.firstMatch("a\tb"));
    EXPECT_TRUE(re.firstMatch("a中b"));
}

TEST_F(RegexTest, BadPatternsAreErrorValues) {
    // In order: an open group, an open class, a range with its bounds reversed, a lone backslash,
    // a group name used twice, and a pattern that is not UTF-8.
    for (const std::string& pattern : {"("s, "[a-"s, "a{2,1}"s, "\\"s, "(?<n>a)(?<n>b)"s, "\xFF"s}) {
        plat::Error error;
        EXPECT_FALSE(Regex::make(pattern, Regex::None, &error)) << testing::PrintToString(pattern);
        EXPECT_EQ(error.domain, plat::kRegexErrorDomain);
        EXPECT_FALSE(error.localizedFailureReason.empty());
    }
    EXPECT_FALSE(Regex::make("("));  // no error object needed
}

// Three kinds of load: a long line that does match, a long line that can't, and nested repeats,
// where 64 letters can be split into groups in 2^63 ways.
TEST_F(RegexTest, HugeLinesAndRunawayPatternsEndCleanly) {
    // One line of a megabyte before the tag: a recursive matcher would overflow the stack here.
    const std::string page =
        "<html>" + std::string(1 << 20, 'a') +
        "<META HTTP-EQUIV=\"Refresh\" CONTENT=\"0;URL=http://wlan.carrier-portal.com/x\">\n";
    EXPECT_EQ(firstGroups(make(kMetaRefresh, Regex::CaseInsensitive), page),
              std::vector<std::string>{"http://wlan.carrier-portal.com/x"});
    // Trying each of the 1,048,576 starts and backing up from the end each time would take about
    // 5.5e11 steps. The outcome must be an empty list, not a crash or a hang.
    EXPECT_TRUE(make("(.*)y").matches(std::string(1 << 20, 'x')).empty());

    // Exponential backtracking hits the work limit and gives no match instead of running for ages.
    EXPECT_FALSE(make("^(a+)+$").firstMatch(std::string(64, 'a') + "b"));
}

}  // namespace
