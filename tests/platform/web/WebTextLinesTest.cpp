// Where the web view breaks the lines of Chinese text: at every width, no line begins with closing
// punctuation and none ends with opening punctuation, and no character is lost or doubled.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/WebDocument.h"
#include "tests/support/CaseName.h"
#include "tests/support/PlatformFixture.h"

namespace {

struct Paragraph {
    const char* name;
    const char* html;
    // The text as the lines hold it, spaces aside.
    const char* text;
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

}  // namespace
