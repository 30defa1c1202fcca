#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/graphics/CairoText.h"
#include "platform/graphics/Text.h"

namespace {

using namespace plat;

struct Measured {
    int width, height, lines;
};

Measured measure(PangoLayout* layout) {
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    Measured m{logical.width, logical.height, pango_layout_get_line_count(layout)};
    g_object_unref(layout);
    return m;
}

// A kept layout is one laid out for exactly these arguments: each row changes one thing the layout
// depends on after the row before it was kept, and must not get the row before's lines.
TEST(KeptLayoutTest, EveryChangeOfTextStyleOrBoxGetsItsOwnLayout) {
    struct Row {
        const char* name;
        std::string text;
        TextStyle style;
        double width, height;
    };
    TextStyle base;
    base.font = Font::systemFont(15);
    base.numberOfLines = 0;
    base.lineBreakMode = LineBreakMode::WordWrap;
    TextStyle bigger = base;
    bigger.font = Font::systemFont(22);
    TextStyle bold = base;
    bold.font = Font::boldSystemFont(15);
    TextStyle twoLines = base;
    twoLines.numberOfLines = 2;
    twoLines.lineBreakMode = LineBreakMode::TruncatingTail;
    TextStyle charWrap = base;
    charWrap.lineBreakMode = LineBreakMode::CharWrap;
    TextStyle truncatedByHeight = base;
    truncatedByHeight.lineBreakMode = LineBreakMode::TruncatingTail;
    const std::string text = "城市无线网络 free public Wi-Fi in every square of the old town";
    const std::vector<Row> rows = {
        {"plain", text, base, 120, 0},
        {"another text", text + " and the harbour", base, 120, 0},
        {"wider", text, base, 200, 0},
        {"unlimited width", text, base, 0, 0},
        {"larger font", text, bigger, 120, 0},
        {"bold font", text, bold, 120, 0},
        {"two lines", text, twoLines, 120, 0},
        {"character wrap", text, charWrap, 37, 0},
        {"height limits truncation", text, truncatedByHeight, 120, 40},
        {"another height limit", text, truncatedByHeight, 120, 20},
        {"plain again", text, base, 120, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        AttributedString attributed(row.text);
        Measured kept = measure(detail::keptLayout(nullptr, attributed, row.style, row.width, row.height));
        Measured fresh = measure(detail::makeLayout(nullptr, attributed, row.style, row.width, row.height));
        EXPECT_EQ(kept.width, fresh.width);
        EXPECT_EQ(kept.height, fresh.height);
        EXPECT_EQ(kept.lines, fresh.lines);
    }
}

// Attributes of the text's own runs are part of what is laid out, not only its characters.
TEST(KeptLayoutTest, TheSameCharactersWithOtherAttributesAreLaidOutAgain) {
    TextStyle style;
    style.numberOfLines = 0;
    AttributedString plain("Kessmont 城市");
    AttributedString large = plain;
    TextAttributes attributes;
    attributes.font = Font::systemFont(40);
    large.addAttributes(attributes, 0, 3);
    Size before = measureText(plain, style);
    Size after = measureText(large, style);
    EXPECT_GT(after.height, before.height);
    EXPECT_EQ(measureText(plain, style).height, before.height);
}

// The one that goes when a new layout is kept is the least recently used, not the oldest made: a label
// drawn every frame stays kept however many other texts pass through.
TEST(KeptLayoutTest, TheLeastRecentlyUsedLayoutGoesFirst) {
    TextStyle style;
    style.numberOfLines = 0;
    auto kept = [&](const std::string& text) {
        return detail::isLayoutKept(nullptr, AttributedString(text), style, 100, 0);
    };
    auto use = [&](const std::string& text) {
        g_object_unref(detail::keptLayout(nullptr, AttributedString(text), style, 100, 0));
    };
    use("label drawn every frame");
    use("a text passing once");
    int passed = 0;
    for (; kept("a text passing once") && passed < 200000; ++passed) {
        ASSERT_TRUE(kept("label drawn every frame")) << "after " << passed << " other texts";
        use("label drawn every frame");
        use("word " + std::to_string(passed));
    }
    EXPECT_FALSE(kept("a text passing once"));
    EXPECT_TRUE(kept("label drawn every frame"));
}

// Within a frame nothing the frame used is let go: past the bound a new text is laid out and used but
// not kept, and the frame's first text is still kept at its end; the next frame lets the oldest go.
TEST(KeptLayoutTest, AFrameNeverLetsGoOfWhatItUsed) {
    TextStyle style;
    style.font = Font::systemFont(8);
    style.numberOfLines = 0;
    auto kept = [&](const std::string& text) {
        return detail::isLayoutKept(nullptr, AttributedString(text), style, 0, 0);
    };
    auto use = [&](const std::string& text) {
        PangoLayout* layout = detail::keptLayout(nullptr, AttributedString(text), style, 0, 0);
        const int lines = pango_layout_get_line_count(layout);
        g_object_unref(layout);
        return lines;
    };
    detail::beginTextFrame();
    int words = 0;
    for (; detail::keptLayoutsHaveRoom() && words < 200000; ++words)
        use("frame word " + std::to_string(words));
    ASSERT_FALSE(detail::keptLayoutsHaveRoom()) << words << " words";
    // The room is told full a little before the bound is: words go on being kept up to it.
    for (; kept("frame word " + std::to_string(words - 1)) && words < 200000; ++words)
        use("frame word " + std::to_string(words));
    ASSERT_FALSE(kept("frame word " + std::to_string(words - 1))) << words << " words";
    EXPECT_EQ(use("one word too many"), 1);
    EXPECT_FALSE(kept("one word too many"));
    EXPECT_TRUE(kept("frame word 0"));
    EXPECT_TRUE(kept("frame word " + std::to_string(words - 2)));
    detail::endTextFrame();
    detail::beginTextFrame();
    use("the next frame's word");
    EXPECT_TRUE(kept("the next frame's word"));
    EXPECT_FALSE(kept("frame word 0"));
    detail::endTextFrame();
}

}  // namespace

// A line whose pieces a page placed: each piece begins where it was placed, its glyphs keep their
// advances within it, and the same text unplaced is another layout.
TEST(KeptLayoutTest, PiecesOfALineBeginWhereTheyArePlaced) {
    struct Row {
        double size;
        std::string text;
        TextPieces pieces;
    };
    const std::vector<Row> rows = {
        {2, "pale ox hum", {{5, 9}, {8, 14}}},   {11, "pale ox hum", {{5, 31}, {8, 52}}},
        {17, "pale ox hum", {{5, 47}, {8, 79}}}, {11, "a  b", {{3, 20}}},
        {11, "vowel", {{2, 13}, {4, 25}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.size) + " " + row.text);
        TextStyle style;
        style.font = Font::systemFont(row.size);
        style.numberOfLines = 0;
        const AttributedString text(row.text);
        PangoLayout* natural = detail::keptLayout(nullptr, text, style, 0, 0);
        PangoLayout* placed = detail::keptLayout(nullptr, text, style, 0, 0, row.pieces);
        ASSERT_NE(natural, placed);
        auto xOf = [](PangoLayout* layout, std::size_t at) {
            PangoRectangle pos;
            pango_layout_index_to_pos(layout, static_cast<int>(at), &pos);
            return pos.x / double(PANGO_SCALE);
        };
        for (const TextPiece& piece : row.pieces) {
            EXPECT_DOUBLE_EQ(xOf(placed, piece.at), piece.x);
            EXPECT_DOUBLE_EQ(xOf(placed, piece.at + 1) - xOf(placed, piece.at),
                             xOf(natural, piece.at + 1) - xOf(natural, piece.at));
        }
        EXPECT_DOUBLE_EQ(xOf(placed, 1), xOf(natural, 1));
        g_object_unref(natural);
        g_object_unref(placed);
    }
}
