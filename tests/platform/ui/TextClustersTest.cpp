// A letter and its marks are set in one font when the letter's own font lacks one of the marks and
// another font has them all: drawn in one run, the marks on their letter, and measured as drawn.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/graphics/CairoText.h"
#include "platform/graphics/Text.h"
#include "platform/graphics/TextAdvances.h"
#include "tests/support/CaseName.h"
#include "tests/support/PlatformFixture.h"

namespace {

using namespace plat;

struct Cluster {
    const char* name;
    std::string text;
    friend void PrintTo(const Cluster& c, std::ostream* os) { *os << c.name; }
};

// U+20D2 (a long vertical line overlay) is a mark the Latin family lacks and the mathematical one has,
// with the letters and the other marks.
const Cluster kClusters[] = {
    {"LetterWithAMarkItsFontLacks", "x\u20D2"},
    {"LetterWithManyMarksOneOfThemLacked", "x\u0301\u0302\u0307\u20D2\u0308\u0303\u0304"},
    {"WordOfSuchLetters", "x\u0301\u20D2y\u20D2\u0303"},
};

class TextClusters : public vtest::PlatformFixture, public ::testing::WithParamInterface<Cluster> {};

TEST_P(TextClusters, ALetterAndItsMarksAreDrawnInOneFontAndMeasuredAsDrawn) {
    const Cluster& cluster = GetParam();
    TextStyle style;
    style.font = Font{"sans-serif", 16};
    style.numberOfLines = 0;
    PangoLayout* layout = detail::makeLayout(nullptr, AttributedString(cluster.text), style, 0, 0);
    ASSERT_EQ(pango_layout_get_line_count(layout), 1);
    int runs = 0, unknown = 0;
    for (GSList* r = pango_layout_get_line_readonly(layout, 0)->runs; r; r = r->next, ++runs) {
        const PangoGlyphString* glyphs = static_cast<PangoGlyphItem*>(r->data)->glyphs;
        for (int i = 0; i < glyphs->num_glyphs; ++i)
            unknown += (glyphs->glyphs[i].glyph & PANGO_GLYPH_UNKNOWN_FLAG) != 0;
    }
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    g_object_unref(layout);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(unknown, 0);
    EXPECT_DOUBLE_EQ(TextAdvances::forFont(style.font)->width(cluster.text),
                     logical.width / double(PANGO_SCALE));
}

INSTANTIATE_TEST_SUITE_P(Clusters, TextClusters, ::testing::ValuesIn(kClusters), vtest::CaseName());

}  // namespace
