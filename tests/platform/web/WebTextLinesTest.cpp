// Where the web view breaks the lines of Chinese text: at every width, no line begins with closing
// punctuation and none ends with opening punctuation, and no character is lost or doubled.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/graphics/TextAdvances.h"
#include "platform/ui/WebDocument.h"
#include "tests/support/CaseName.h"
#include "tests/support/PlatformFixture.h"

namespace {

struct Paragraph {
    const char* name;
    const char* html;
    // The text as the lines hold it, spaces aside.
    const char* text;
    friend void PrintTo(const Paragraph& p, std::ostream* os) { *os << p.name; }
};

const Paragraph kParagraphs[] = {
    {"Chinese",
     "<p>您好，欢迎使用城市免费无线网络、移动门户和活动信息。您已经连接了吗？请先阅读《服务条款》，"
     "再按「同意」继续（约需一分钟）！</p>",
     "您好，欢迎使用城市免费无线网络、移动门户和活动信息。您已经连接了吗？请先阅读《服务条款》，"
     "再按「同意」继续（约需一分钟）！"},
    {"ChineseWithLatin",
     "<p style=\"font-size:18px\">活动时间：每周六 10:00，地点：Velmora 中心广场、"
     "东门。可以参加吗？“报名”请点击这里。</p>",
     "活动时间：每周六10:00，地点：Velmora中心广场、东门。可以参加吗？“报名”请点击这里。"},
};

class WebTextLines : public vtest::PlatformFixture, public ::testing::WithParamInterface<Paragraph> {};

std::string firstCharacter(const std::string& line) {
    std::size_t n = 1;
    while (n < line.size() && (static_cast<unsigned char>(line[n]) & 0xC0) == 0x80) ++n;
    return line.substr(0, n);
}

std::string lastCharacter(const std::string& line) {
    std::size_t start = line.size() - 1;
    while (start > 0 && (static_cast<unsigned char>(line[start]) & 0xC0) == 0x80) --start;
    return line.substr(start);
}

std::string withoutSpaces(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c != ' ') out += c;
    return out;
}

TEST_P(WebTextLines, NoLineStartsWithClosingOrEndsWithOpeningPunctuation) {
    const Paragraph& p = GetParam();
    const std::vector<std::string> closing = {"，", "、", "。", "？", "！", "：", "）", "」", "》", "”"};
    const std::vector<std::string> opening = {"（", "「", "《", "“"};
    auto doc = plat::WebDocument::build(p.html, std::nullopt);
    int wrapped = 0;
    // Every width from a few characters to the whole paragraph on two lines puts some punctuation
    // where a line would end.
    for (int width = 60; width <= 420; width += 3) {
        SCOPED_TRACE("width " + std::to_string(width));
        doc->layout(width);
        const std::vector<std::string> lines = doc->laidOutLines();
        ASSERT_FALSE(lines.empty());
        std::string joined;
        for (const auto& line : lines) {
            ASSERT_FALSE(line.empty());
            EXPECT_EQ(std::count(closing.begin(), closing.end(), firstCharacter(line)), 0)
                << "line: " << line;
            EXPECT_EQ(std::count(opening.begin(), opening.end(), lastCharacter(line)), 0) << "line: " << line;
            joined += line;
        }
        EXPECT_EQ(withoutSpaces(joined), p.text);
        if (lines.size() > 1) ++wrapped;
    }
    EXPECT_GT(wrapped, 100);
}

INSTANTIATE_TEST_SUITE_P(Paragraphs, WebTextLines, ::testing::ValuesIn(kParagraphs), vtest::CaseName());

// A run of text between two words, laid out at a phone's width: one that may break fills lines no
// wider than the page, one with nowhere to break stands whole on a line of its own, as wide as the
// run measured whole, however long it is.
struct TextRun {
    const char* name;
    std::string text;
    bool breaks;
    friend void PrintTo(const TextRun& r, std::ostream* os) { *os << r.name; }
};

std::string repeated(const std::string& piece, int times, const std::string& between = "") {
    std::string out;
    for (int i = 0; i < times; ++i) out += (i ? between : "") + piece;
    return out;
}

std::string letters(int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += static_cast<char>('a' + (i * 7) % 26);
    return out;
}

const TextRun kRuns[] = {
    {"ChineseParagraph", repeated("城市免费无线网络，欢迎使用（约需一分钟）。", 150), true},
    {"LongAddress", "https://portal.velmora.example/" + letters(2000), false},
    {"AsciiWord", letters(40000), false},
    {"IdeographsJoinedByWordJoiners", repeated("网", 4000, "\u2060"), false},
    {"IdeographsJoinedByNoBreakSpaces", repeated("网", 4000, "\u00a0"), false},
    {"Thai", repeated("\u0e20\u0e32\u0e29\u0e32\u0e44\u0e17\u0e22", 900), false},
    {"CombiningMarks", repeated("a\u0301", 4000), false},
};

class WebTextRuns : public vtest::PlatformFixture, public ::testing::WithParamInterface<TextRun> {};

TEST_P(WebTextRuns, ARunWrapsWhereItMayBreakAndStandsWholeWhereItMayNot) {
    const TextRun& run = GetParam();
    constexpr int kWidth = 320, kMargins = 16;
    auto doc = plat::WebDocument::build("<p>前文 " + run.text + " 后文</p>", std::nullopt);
    doc->layout(kWidth);
    const std::vector<std::string> lines = doc->laidOutLines();
    ASSERT_GE(lines.size(), 3u);
    std::string joined;
    for (const auto& line : lines) joined += line;
    // Compared whole, not printed: the runs are long.
    EXPECT_TRUE(withoutSpaces(joined) == withoutSpaces("前文" + run.text + "后文"))
        << joined.size() << " bytes laid out of " << run.text.size() + 12;
    const double whole = plat::TextAdvances::forFont(plat::Font{"sans-serif", 16})->width(run.text);
    if (run.breaks) {
        EXPECT_GT(lines.size(), 20u);
        EXPECT_LE(doc->contentSize().width, kWidth);
    } else {
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines.front(), "前文");
        EXPECT_TRUE(lines[1] == run.text);
        EXPECT_EQ(lines.back(), "后文");
        EXPECT_NEAR(doc->contentSize().width, std::ceil(whole) + kMargins, 1 + whole / 1000);
    }
}

INSTANTIATE_TEST_SUITE_P(Runs, WebTextRuns, ::testing::ValuesIn(kRuns), vtest::CaseName());

}  // namespace
