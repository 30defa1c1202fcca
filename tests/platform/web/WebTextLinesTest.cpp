// Where the web view breaks the lines of Chinese text: at every width, no line begins with closing
// punctuation and none ends with opening punctuation, and no character is lost or doubled.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/TextAdvances.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/ScrollView.h"
#include "platform/web/WebDocument.h"
#include "platform/web/WebView.h"
#include "tests/platform/web/BoundByBytes.h"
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
    {"Devanagari", repeated("\u0939\u093f\u0928\u094d\u0926\u0940\u0915\u094d\u0937", 500), false},
    {"PointedHebrew", repeated("\u05e9\u05c1\u05b8\u05dc\u05d5\u05b9\u05dd\u0591", 500), false},
    {"VietnameseStackedAccents", repeated("e\u0323\u0302o\u031b\u0300", 1000), false},
    {"LettersWithAFewMarksEach", repeated("z\u0351\u0315\u0329\u0302a\u0300\u0317\u0359\u0362l", 500), false},
    {"EmojiSequences",
     repeated("\U0001F469\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466\U0001F44D\U0001F3FD"
              "\U0001F3F3\uFE0F\u200D\U0001F308\u2764\uFE0F",
              300),
     true},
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

// A page laid out at a screen's size and drawn frame after frame at a place of it, as the web view does.
struct Screen {
    Screen(const std::string& html, double width, double height)
        : doc(plat::WebDocument::build(html, std::nullopt)), size{width, height}, frame(size, 2) {
        doc->layout(width, height);
    }
    plat::WebDocument::DrawnText drawAt(double x, double y) {
        frame.reset();
        frame.save();
        frame.translate(-x, -y);
        doc->draw(frame, plat::Rect{x, y, size.width, size.height});
        frame.restore();
        return doc->drawnText();
    }
    plat::WebDocument::DrawnText drawAt(double y) { return drawAt(0, y); }

    std::unique_ptr<plat::WebDocument> doc;
    plat::Size size;
    plat::GraphicsContext frame;
};

// Text whose marks (or joiners, or invisible characters) never end: laid out with a letter's marks in
// a row cut to 30, as Unicode's Stream-Safe Text Format bounds them, and drawn frame after frame
// handing a bounded text to shaping, whichever part of the page the frame shows.
struct PileOfMarks {
    const char* name;
    std::string html;
    // The text as laid out.
    std::string laidOut;
    friend void PrintTo(const PileOfMarks& p, std::ostream* os) { *os << p.name; }
};

// Marks of the block U+0300 to U+036F, all but the grapheme joiner, one after another.
std::string marks(int count, int from = 0) {
    std::string out;
    for (int i = from; i < from + count; ++i) {
        unsigned c = 0x300 + static_cast<unsigned>(i) % 0x4F;
        out += {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
    }
    return out;
}

std::string lettersWithMarks(int words, int perLetter) {
    std::string out;
    for (int w = 0; w < words; ++w) {
        for (int l = 0; l < 4; ++l) out += static_cast<char>('a' + (w + l) % 26) + marks(perLetter, l);
        out += ' ';
    }
    return out;
}

const PileOfMarks kPiles[] = {
    {"OneLetterAndAMillionMarks", "<p>a" + marks(1 << 20) + "</p>", "a" + marks(30)},
    {"LettersWithHundredsOfMarks", "<p>" + lettersWithMarks(300, 300) + "</p>",
     withoutSpaces(lettersWithMarks(300, 30))},
    {"MarksGoingOnInTheNextElements", "<p>a" + repeated("<b>" + marks(20) + "</b>", 20000) + " z</p>",
     "a" + marks(20) + marks(10) + "z"},
    {"IdeographsChainedByJoiners", "<p>" + repeated("\u7f51\u200d", 100000) + "</p>",
     repeated("\u7f51\u200d", 100000)},
    {"ALetterAndInvisibleCharacters", "<p>a" + repeated("\u200b", 200000) + "b</p>",
     "a" + repeated("\u200b", 200000) + "b"},
};

class WebTextPiles : public vtest::PlatformFixture, public ::testing::WithParamInterface<PileOfMarks> {};

TEST_P(WebTextPiles, ALettersMarksAreCutToThirtyAndEachFrameShapesABoundedText) {
    const PileOfMarks& pile = GetParam();
    constexpr double kWidth = 320, kHeight = 480;
    Screen screen(pile.html, kWidth, kHeight);
    EXPECT_TRUE(withoutSpaces(screen.doc->laidOutText()) == pile.laidOut)
        << screen.doc->laidOutText().size() << " bytes laid out of " << pile.laidOut.size();
    const plat::Size content = screen.doc->contentSize();
    // Frames down the page and along its width, as a fling and jumps would show it.
    for (int i = 0; i <= 8; ++i) {
        const double x = std::max(0.0, content.width - kWidth) * i / 8;
        const double y = std::max(0.0, content.height - kHeight) * i / 8;
        SCOPED_TRACE("frame at " + std::to_string(x) + ", " + std::to_string(y));
        const plat::WebDocument::DrawnText drawn = screen.drawAt(x, y);
        EXPECT_GT(drawn.bytes, 0u);
        // No text drawn longer than a piece of a long word; a screenful of letters with 30 marks each.
        EXPECT_LE(drawn.longest, 1024u + 4);
        EXPECT_LE(drawn.bytes, 128u * 1024);
    }
}

INSTANTIATE_TEST_SUITE_P(Piles, WebTextPiles, ::testing::ValuesIn(kPiles), vtest::CaseName());

// A page drawn frame after frame as a fling moves it: a frame shapes only the text new to it, what the
// frame before it drew is kept, however many words a screen holds.
struct ScreenOfWords {
    const char* name;
    std::string html;
    friend void PrintTo(const ScreenOfWords& s, std::ostream* os) { *os << s.name; }
};

// Words of one to six letters, hardly any twice; each letter followed by `marksPerLetter` marks.
std::string words(int count, int marksPerLetter = 0) {
    std::string out;
    unsigned state = 72;
    for (int w = 0; w < count; ++w) {
        for (int l = 0; l <= w % 6; ++l) {
            state = state * 1103515245u + 12345u;
            out += static_cast<char>('a' + (state >> 8) % 26);
            out += marks(marksPerLetter, static_cast<int>(state >> 16));
        }
        out += ' ';
    }
    return out;
}

using BoundByBytes = vtest::BoundByBytes;

std::string inPixels(int px, const std::string& body) {
    return "<p style=\"font-size:" + std::to_string(px) + "px\">" + body + "</p>";
}

const ScreenOfWords kScreens[] = {
    {"ShortLatinWords", "<p>" + words(4000) + "</p>"},
    {"WordsOfLettersWithHundredsOfMarks", "<p>" + words(1500, 300) + "</p>"},
};

class WebTextFrames : public BoundByBytes, public ::testing::WithParamInterface<ScreenOfWords> {};

TEST_P(WebTextFrames, AFrameShapesOnlyWhatTheFrameBeforeDidNotDraw) {
    constexpr double kWidth = 320, kHeight = 480, kStep = 40;
    Screen screen(GetParam().html, kWidth, kHeight);
    const double top = screen.doc->contentSize().height / 3;
    ASSERT_GT(screen.doc->contentSize().height, top + kHeight + 4 * kStep);
    // The screen the fling starts from, whole.
    for (int i = 0; i < 64 && (i == 0 || screen.doc->drawnText().deferred > 0); ++i) screen.drawAt(top);
    ASSERT_EQ(screen.doc->drawnText().deferred, 0u);
    for (int i = 1; i <= 4; ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        const plat::WebDocument::DrawnText drawn = screen.drawAt(top + i * kStep);
        ASSERT_GT(drawn.bytes, 0u);
        // The lines that came into view, less than a fifth of the screen, with a line to spare.
        EXPECT_LE(drawn.shaped, drawn.bytes / 5) << drawn.bytes << " bytes drawn";
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, WebTextFrames, ::testing::ValuesIn(kScreens), vtest::CaseName());

// A jump to a screen of text new to the page: its first frame shapes a bounded text and draws what that
// holds, and the frames after it complete the screen with every text left for them, each letter with its
// thirty marks; a screen of an honest script is whole in its first frame.
struct Jump {
    const char* name;
    std::string html;
    bool wholeAtOnce;
    friend void PrintTo(const Jump& j, std::ostream* os) { *os << j.name; }
};

const Jump kJumps[] = {
    {"WordsOfLettersWithHundredsOfMarks", "<p>" + words(1500, 300) + "</p>", false},
    {"ShortLatinWords", "<p style=\"font-size:11px\">" + words(6000) + "</p>", true},
    {"ChineseParagraphs",
     repeated(
         "<p style=\"font-size:11px\">" + repeated("城市免费无线网络，欢迎使用（约需一分钟）。", 12) + "</p>",
         40),
     true},
    {"Devanagari",
     "<p style=\"font-size:11px\">" +
         repeated("\u0939\u093f\u0928\u094d\u0926\u0940 \u0915\u094d\u0937", 1500) + "</p>",
     true},
    {"VietnameseStackedAccents",
     "<p style=\"font-size:11px\">" + repeated("Vi\u1ec7t nam e\u0323\u0302o\u031b\u0300 ", 1500) + "</p>",
     true},
};

class WebTextJumps : public BoundByBytes, public ::testing::WithParamInterface<Jump> {};

TEST_P(WebTextJumps, AFrameShapesABoundedTextAndTheNextOnesCompleteTheScreen) {
    constexpr double kWidth = 375, kHeight = 667;
    // A text that starts within the bound may end past it.
    constexpr std::size_t kBound = plat::WebDocument::kMaxPiledMarksBytesPerFrame + 1024 + 4;
    Screen screen(GetParam().html, kWidth, kHeight);
    const double y = screen.doc->contentSize().height / 2;
    ASSERT_GT(screen.doc->contentSize().height, y + kHeight);
    auto draw = [&] { return screen.drawAt(y); };
    const plat::WebDocument::DrawnText first = draw();
    EXPECT_GT(first.bytes, 0u);
    if (GetParam().wholeAtOnce) {
        EXPECT_EQ(first.deferred, 0u);
    } else {
        EXPECT_LE(first.shaped, kBound);
    }
    plat::WebDocument::DrawnText drawn = first;
    int frames = 1;
    while (drawn.deferred > 0 && frames < 64) {
        drawn = draw();
        ++frames;
        EXPECT_LE(drawn.shaped, kBound) << "frame " << frames;
    }
    EXPECT_EQ(drawn.deferred, 0u) << "after " << frames << " frames";
    // Every text the first frame left out is drawn whole by the last.
    EXPECT_EQ(drawn.bytes, first.bytes + first.deferred);
    EXPECT_EQ(draw().shaped, 0u);
}

INSTANTIATE_TEST_SUITE_P(Jumps, WebTextJumps, ::testing::ValuesIn(kJumps), vtest::CaseName());

// In the web view, a frame that left text for later asks for the next one, until the screen is whole;
// then nothing more is asked for.
class WebTextJumpsInAView : public BoundByBytes {
protected:
    // Renders the page's frames as the window would, while the view asks for them, 64 at most.
    int framesUntilStill(plat::WebView& webView) {
        plat::GraphicsContext frame({375, 667}, 2);
        int frames = 0;
        do {
            frame.reset();
            plat::renderView(webView, frame);
            ++frames;
            loop().runPending();
        } while (plat::treeNeedsDisplay(webView) && frames < 64);
        return frames;
    }
};

// A screen of small marked print holds more than a frame shapes.
TEST_F(WebTextJumpsInAView, FramesFollowUntilTheScreenIsWholeThenNoneIsAskedFor) {
    auto webView = std::make_shared<plat::WebView>(plat::Rect{0, 0, 375, 667});
    webView->loadHTMLString(inPixels(8, words(4000, 300)), std::nullopt);
    webView->layoutIfNeeded();
    const int frames = framesUntilStill(*webView);
    EXPECT_GT(frames, 1);
    EXPECT_FALSE(plat::treeNeedsDisplay(*webView)) << "after " << frames << " frames";
}

// A snapshot shows the screen as the window does once the frames it asks for are drawn.
TEST_F(WebTextJumpsInAView, ASnapshotIsTakenOnceTheScreenIsWhole) {
    auto webView = std::make_shared<plat::WebView>(plat::Rect{0, 0, 375, 667});
    webView->loadHTMLString(inPixels(8, words(4000, 300)), std::nullopt);
    ASSERT_TRUE(plat::writeSnapshotPNG(*webView, home() / "page.png", 2));
    loop().runPending();
    EXPECT_FALSE(plat::treeNeedsDisplay(*webView));
}

// A screen of text in small print, with or without piles of marks: whole within a few frames, then a
// still screen shapes nothing, leaves nothing out and, in the web view, asks for no frame; what a frame
// drew is still kept for the next however many words the screen holds.
struct SmallPrint {
    const char* name;
    std::string html;
    friend void PrintTo(const SmallPrint& s, std::ostream* os) { *os << s.name; }
};

const SmallPrint kSmallPrint[] = {
    {"ShortLatinWordsAt16px", inPixels(16, words(3000))},
    {"ShortLatinWordsAt8px", inPixels(8, words(6000))},
    {"ShortLatinWordsAt6px", inPixels(6, words(9000))},
    {"ChineseAt6px", inPixels(6, repeated("城市免费无线网络，欢迎使用（约需一分钟）。", 700))},
    {"DevanagariAt6px",
     inPixels(6, repeated("\u0939\u093f\u0928\u094d\u0926\u0940 \u0915\u094d\u0937 ", 3000))},
    {"WordsOfLettersWithHundredsOfMarksAt8px", inPixels(8, words(4000, 300))},
    {"WordsOfLettersWithHundredsOfMarksAt6px", inPixels(6, words(6000, 300))},
};

class WebTextSmallPrint : public BoundByBytes, public ::testing::WithParamInterface<SmallPrint> {};

TEST_P(WebTextSmallPrint, AScreenIsWholeWithinAFewFramesThenShapesNothing) {
    constexpr double kWidth = 375, kHeight = 667;
    // A frame shapes at most kMaxPiledMarksBytesPerFrame of text piling marks afresh: a screen of it at
    // 6 px, about 500 KB, takes four frames; other text is whole in the first.
    constexpr int kFewFrames = 8;
    Screen screen(GetParam().html, kWidth, kHeight);
    const double y = screen.doc->contentSize().height / 3;
    ASSERT_GT(screen.doc->contentSize().height, y + kHeight);
    auto draw = [&] { return screen.drawAt(y); };
    plat::WebDocument::DrawnText drawn = draw();
    int frames = 1;
    while (drawn.deferred > 0 && frames < kFewFrames) {
        drawn = draw();
        ++frames;
    }
    EXPECT_EQ(drawn.deferred, 0u) << "after " << frames << " frames";
    EXPECT_EQ(drawn.leftOut, 0u);
    for (int still = 1; still <= 2; ++still) {
        SCOPED_TRACE("still frame " + std::to_string(still));
        const plat::WebDocument::DrawnText again = draw();
        EXPECT_EQ(again.shaped, 0u);
        EXPECT_EQ(again.deferred, 0u);
        EXPECT_EQ(again.bytes, drawn.bytes);
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, WebTextSmallPrint, ::testing::ValuesIn(kSmallPrint), vtest::CaseName());

// Bounded by the processor time it took, a frame still shapes one text at least, so a screen of small
// print, plain or piling marks, is whole however slow the machine, then shapes nothing.
class WebTextBoundByTime : public vtest::PlatformFixture, public ::testing::WithParamInterface<SmallPrint> {};

TEST_P(WebTextBoundByTime, EveryFrameShapesATextUntilTheScreenIsWhole) {
    constexpr double kWidth = 375, kHeight = 667;
    Screen screen(GetParam().html, kWidth, kHeight);
    const double y = screen.doc->contentSize().height / 3;
    auto draw = [&] { return screen.drawAt(y); };
    plat::WebDocument::DrawnText drawn = draw();
    const std::size_t whole = drawn.bytes + drawn.deferred;
    // Each frame shapes a text at least, and a text holds a letter at least.
    const std::size_t mostFrames = whole + 1;
    std::size_t frames = 1;
    while (drawn.deferred > 0 && frames < mostFrames) {
        drawn = draw();
        ++frames;
        if (drawn.deferred > 0) {
            ASSERT_GT(drawn.shaped, 0u) << "frame " << frames;
        }
    }
    EXPECT_EQ(drawn.deferred, 0u) << "after " << frames << " frames";
    EXPECT_EQ(drawn.bytes, whole);
    EXPECT_EQ(draw().shaped, 0u);
}

const SmallPrint kTimedPrint[] = {
    {"WordsOfLettersWithHundredsOfMarksAt8px", inPixels(8, words(4000, 300))},
    {"ShortLatinWordsAt6px", inPixels(6, words(9000))},
    {"ChineseAt6px", inPixels(6, repeated("城市免费无线网络，欢迎使用（约需一分钟）。", 700))},
};

INSTANTIATE_TEST_SUITE_P(Screens, WebTextBoundByTime, ::testing::ValuesIn(kTimedPrint), vtest::CaseName());

}  // namespace
