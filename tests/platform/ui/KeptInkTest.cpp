// Text whose letters pile marks keeps its ink at the drawing's scale, so that a frame drawing it again
// composites one mask instead of thousands of glyphs; other text keeps none, and the masks kept stay
// within their bound however many such texts pass.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "platform/graphics/CairoText.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Text.h"
#include "tests/support/CaseName.h"
#include "tests/support/PlatformFixture.h"

namespace {

using namespace plat;

// Steps by 7 through the 79 code points U+0300 to U+034E. As 7 and 79 share no factor, up to 79
// marks in a row are all different, and another start gives another sequence. For i = 10 the
// offset is 70, so U+0346, written as the bytes CD 86; two bytes are enough for the whole range.
std::string marks(int count, int from) {
    std::string out;
    for (int i = from; i < from + count; ++i) {
        unsigned c = 0x300 + static_cast<unsigned>(i * 7) % 0x4F;
        out += {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
    }
    return out;
}

struct Inked {
    const char* name;
    std::string text;
    bool kept;
    friend void PrintTo(const Inked& i, std::ostream* os) { *os << i.name; }
};

// The rows expecting no mask carry marks too, up to four on a letter, so the mere presence of
// combining marks must not be enough; eight on one letter must be.
const Inked kTexts[] = {
    {"LettersWithThirtyMarksEach", "a" + marks(30, 0) + "b" + marks(30, 5) + "c" + marks(30, 9), true},
    {"ALetterWithEightMarks", "q" + marks(8, 3), true},
    {"VietnameseStackedAccents", "Vi\u1ec7t e\u0323\u0302o\u031b\u0300", false},
    {"PointedHebrew", "\u05e9\u05c1\u05b8\u05dc\u05d5\u05b9\u05dd\u0591", false},
    {"Devanagari", "\u0939\u093f\u0928\u094d\u0926\u0940", false},
    {"LettersWithAFewMarksEach", "z\u0351\u0315\u0329\u0302a\u0300\u0317\u0359\u0362l", false},
};

class KeptInk : public vtest::PlatformFixture, public ::testing::WithParamInterface<Inked> {};

TEST_P(KeptInk, OnlyTextPilingMarksKeepsItsInkCoveringWhatItDraws) {
    const Inked& row = GetParam();
    TextStyle style;
    style.font = Font{"sans-serif", 16};
    style.numberOfLines = 0;
    GraphicsContext frame({200, 400}, 2);
    frame.drawText(row.text, Point{20, 150}, style.font, Color::blackColor());
    // 400 by 800 pixels at scale 2 match the frame above, so the ink is asked for at the scale the
    // text was just drawn at.
    cairo_t* cr = cairo_create(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 400, 800));
    cairo_scale(cr, 2, 2);
    const detail::KeptInk ink = detail::keptInk(cr, AttributedString(row.text), style, 0, 0);
    EXPECT_EQ(ink.mask != nullptr, row.kept);
    if (ink.mask) {
        PangoLayout* layout = detail::keptLayout(cr, AttributedString(row.text), style, 0, 0);
        PangoRectangle inkBox;
        pango_layout_get_pixel_extents(layout, &inkBox, nullptr);
        g_object_unref(layout);
        // The layout measures in unscaled units and the mask in pixels, hence the factor 2. The
        // mask may be larger than the ink but must not cut it: ink from 3 to 13 needs a mask from
        // 6 or less to 26 or more.
        EXPECT_LE(ink.x, inkBox.x * 2);
        EXPECT_LE(ink.y, inkBox.y * 2);
        EXPECT_GE(ink.x + cairo_image_surface_get_width(ink.mask), (inkBox.x + inkBox.width) * 2);
        EXPECT_GE(ink.y + cairo_image_surface_get_height(ink.mask), (inkBox.y + inkBox.height) * 2);
    }
    // The context holds its own reference to the surface, so the creator's is dropped here, while
    // the context can still name its target.
    cairo_surface_destroy(cairo_get_target(cr));
    cairo_destroy(cr);
}

INSTANTIATE_TEST_SUITE_P(Texts, KeptInk, ::testing::ValuesIn(kTexts), vtest::CaseName());

TEST(KeptInkBound, TheMasksKeptStayWithinTheirBound) {
    TextStyle style;
    style.font = Font{"sans-serif", 40};
    style.numberOfLines = 0;
    cairo_t* cr = cairo_create(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 10, 10));
    cairo_scale(cr, 3, 3);
    std::size_t kept = 0, made = 0;
    for (int i = 0; i < 600; ++i) {
        // The number at the end makes each text distinct, so none can be served by an earlier
        // one's mask.
        const std::string text = std::string(1, static_cast<char>('a' + i % 26)) + marks(30, i) + "w" +
                                 marks(30, i + 1) + std::to_string(i);
        const detail::KeptInk ink = detail::keptInk(cr, AttributedString(text), style, 0, 0);
        if (!ink.mask) continue;
        ++made;
        kept += static_cast<std::size_t>(cairo_image_surface_get_stride(ink.mask) *
                                         cairo_image_surface_get_height(ink.mask));
    }
    EXPECT_EQ(made, 600u);
    // Shows that the masks together overran the bound; otherwise the next check could pass with
    // nothing ever let go.
    EXPECT_GT(kept, detail::kKeptInkBytes);
    EXPECT_LE(detail::keptInkBytes(), detail::kKeptInkBytes);
    cairo_surface_destroy(cairo_get_target(cr));
    cairo_destroy(cr);
}

}  // namespace
