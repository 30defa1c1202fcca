/*
 * Tests the drawing layer by making small pictures, paths and texts and comparing pixels, geometry
 * and sizes with values worked out beforehand. Contexts and images are sized in points, and the
 * scale turns these into the pixels that `pixelAt` counts. The blur tests work directly on byte
 * buffers and place marker values in the padding after each row, so that a write outside the
 * picture shows up. Later tests cover state that must not leak from one frame into the next, and
 * groups that are drawn in several passes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/core/Files.h"
#include "platform/graphics/BezierPath.h"
#include "platform/graphics/Blur.h"
#include "platform/graphics/CairoText.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/Text.h"
#include "tests/support/PlatformFixture.h"
#include "tests/support/TestImages.h"

namespace {

using namespace plat;
using GraphicsTest = vtest::PlatformFixture;
using Type = BezierPath::ElementType;

// A 4 x 2 picture: left half red, right half blue, as RGB bytes.
std::string encodeSample(const char* format) {
    unsigned char rgb[4 * 2 * 3];
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) {
            // Rows follow each other without padding, three bytes to a pixel: pixel (3, 1) starts
            // at byte (1 * 4 + 3) * 3 = 21.
            unsigned char* p = rgb + (y * 4 + x) * 3;
            p[0] = x < 2 ? 255 : 0;
            p[1] = 0;
            p[2] = x < 2 ? 0 : 255;
        }
    // Anything other than "png" is encoded as JPEG.
    if (std::string(format) == "png") return vtest::encodePng(4, 2, 3, rgb);
    return vtest::encodeJpeg(4, 2, 3, rgb, 100);
}

TEST_F(GraphicsTest, PathRecordsItsElementsInOrder) {
    BezierPath path;
    path.moveTo({1, 2});
    path.addLineTo({3, 4});
    // The end point comes first and the control points after it, both for this curve and for the
    // cubic one below.
    path.addQuadCurveTo({5, 6}, {7, 8});
    path.addCurveTo({9, 10}, {11, 12}, {13, 14});
    path.closePath();
    const auto& e = path.elements();
    ASSERT_EQ(e.size(), 5u);
    EXPECT_EQ(e[0].type, Type::MoveTo);
    EXPECT_EQ(e[1].point, (Point{3, 4}));
    EXPECT_EQ(e[2].type, Type::QuadCurveTo);
    EXPECT_EQ(e[2].control1, (Point{7, 8}));
    EXPECT_EQ(e[3].control1, (Point{11, 12}));
    EXPECT_EQ(e[3].control2, (Point{13, 14}));
    EXPECT_EQ(e[4].type, Type::Close);
    // Closing moves the current point back to where the subpath began, not to the end of the last
    // curve.
    EXPECT_EQ(path.currentPoint(), (Point{1, 2}));
}

TEST_F(GraphicsTest, ArcStartsWithLineFromCurrentPointAndEndsOnCircle) {
    BezierPath path;
    path.moveTo({0, 0});
    // The arc starts at angle pi, which is (10 - 5, 10) = (5, 10). The current point is elsewhere,
    // so a line to that place is recorded before the arc.
    path.addArc({10, 10}, 5, M_PI, 0, true);
    ASSERT_EQ(path.elements().size(), 3u);
    EXPECT_EQ(path.elements()[1].type, Type::LineTo);
    EXPECT_EQ(path.elements()[1].point, (Point{5, 10}));
    EXPECT_EQ(path.elements()[2].type, Type::Arc);
    EXPECT_NEAR(path.currentPoint()->x, 15, 1e-9);
    // Clockwise on screen from pi to 0 runs over the top of the circle.
    Rect b = path.bounds();
    // The 0 comes from the path's start at (0, 0); the arc itself reaches up only to 10 - 5 = 5.
    EXPECT_NEAR(b.minY(), 0, 1e-9);
    // Half a circle of radius 10 is about 31.4 long. The tolerance leaves room for a length
    // measured along an approximation of the curve.
    EXPECT_NEAR(BezierPath::arc({0, 0}, 10, 0, M_PI, true).length(), M_PI * 10, 0.05);
}

TEST_F(GraphicsTest, ShapesContainTheirInsideOnly) {
    struct Case {
        BezierPath path;
        Point p;
        bool inside;
    };
    // The points near the corners lie inside the bounding box but outside the shape. For the oval,
    // (1, 1) is about 5.7 from the centre with a radius of 5. For the rounded rectangle, (0.5,
    // 0.5) is about 10.6 from the corner's centre (8, 8) with a radius of 8.
    std::vector<Case> cases = {
        {BezierPath::rect({0, 0, 10, 10}), {5, 5}, true},
        {BezierPath::rect({0, 0, 10, 10}), {11, 5}, false},
        {BezierPath::ovalInRect({0, 0, 10, 10}), {1, 1}, false},
        {BezierPath::ovalInRect({0, 0, 10, 10}), {5, 9}, true},
        {BezierPath::roundedRect({0, 0, 20, 20}, 8), {0.5, 0.5}, false},
        {BezierPath::roundedRect({0, 0, 20, 20}, 8), {10, 0.5}, true},
    };
    for (auto& c : cases) EXPECT_EQ(c.path.containsPoint(c.p), c.inside) << c.p.x << "," << c.p.y;
}

TEST_F(GraphicsTest, TangentArcRoundsTheCorner) {
    BezierPath path;
    path.moveTo({0, 0});
    // The circle must touch both the line y = 0 and the line x = 10, so with radius 4 its centre
    // is 4 away from each, at (6, 4). It leaves the first line at (6, 0) and ends on the second at
    // (10, 4).
    path.addArcToPoint({10, 0}, {10, 10}, 4);
    ASSERT_EQ(path.elements().back().type, Type::Arc);
    EXPECT_NEAR(path.elements().back().center.x, 6, 1e-9);
    EXPECT_NEAR(path.elements().back().center.y, 4, 1e-9);
    EXPECT_NEAR(path.currentPoint()->x, 10, 1e-9);
    EXPECT_NEAR(path.currentPoint()->y, 4, 1e-9);
}

TEST_F(GraphicsTest, DecodesPngAndJpegFromBytesAndRefusesGarbage) {
    for (const char* format : {"png", "jpg"}) {
        auto image = Image::fromData(encodeSample(format));
        ASSERT_TRUE(image) << format;
        EXPECT_EQ(image->pixelWidth(), 4);
        EXPECT_EQ(image->pixelHeight(), 2);
        // The wide margin is for JPEG, which is lossy and may mix colours where red meets blue.
        EXPECT_GT(image->pixelAt(0, 0).red, 0.8) << format;
        EXPECT_GT(image->pixelAt(3, 1).blue, 0.8) << format;
    }
    // A one-pixel GIF whose only colour is red.
    const char gif[] =
        "GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\x00\x00\x00\x00\x00"
        ",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;";
    // The length is passed explicitly because the data contains zero bytes, at which a plain C
    // string would end. The 1 taken off is the terminator the literal adds.
    auto red = Image::fromData(std::string(gif, sizeof gif - 1));
    ASSERT_TRUE(red);
    EXPECT_EQ(red->pixelAt(0, 0), Color::redColor());
    EXPECT_FALSE(Image::fromData("not an image"));
    EXPECT_FALSE(Image::fromData(""));
    // A PNG's signature and header chunk take 33 bytes, so a cut at 30 leaves a file that starts
    // like a PNG but has neither a whole header nor any pixels.
    std::string truncated = encodeSample("png").substr(0, 30);
    EXPECT_FALSE(Image::fromData(truncated));
}

TEST_F(GraphicsTest, PngEncodingRoundTripsAndFileScaleComesFromTheName) {
    // The size is in points: 3 x 2 at scale 2 makes 6 x 4 pixels.
    auto image = Image::withColor(Color::rgb(10, 200, 30, 0.5), {3, 2}, 2);
    EXPECT_EQ(image->pixelWidth(), 6);
    EXPECT_EQ(image->size(), (Size{3, 2}));
    auto path = home() / "pic@2x.png";
    ASSERT_TRUE(image->writePNG(path));
    auto back = Image::fromFile(path);
    ASSERT_TRUE(back);
    // The scale of 2 is read from the "@2x" in the file name. Without it the 6 pixels would count
    // as 6 points instead of 3.
    EXPECT_EQ(back->scale(), 2);
    EXPECT_EQ(back->size(), (Size{3, 2}));
    // The colour comes back without the alpha multiplied in: green is still 200 / 255 although the
    // pixel is half transparent.
    EXPECT_NEAR(back->pixelAt(1, 1).green, 200 / 255.0, 0.02);
    EXPECT_NEAR(back->pixelAt(1, 1).alpha, 0.5, 0.01);
}

TEST_F(GraphicsTest, MissingNamedImageIsALabelledPlaceholder) {
    auto image = Image::named("no_such_picture");
    ASSERT_TRUE(image);
    EXPECT_TRUE(image->isPlaceholder());
    EXPECT_EQ(image->name(), "no_such_picture");
    // The two lookups differ only when the picture is missing: `named` always gives something to
    // draw, this one gives null.
    EXPECT_FALSE(Image::namedIfPresent("no_such_picture"));
}

TEST_F(GraphicsTest, NamedImageComesFromTheResourcesFolder) {
    auto dir = home() / "resources";
    // The variable must be set before the lookup, which finds the picture by its bare name in the
    // "images" folder and chooses the "@2x" file itself.
    setenv("VELMORA_RESOURCES", dir.c_str(), 1);
    ASSERT_TRUE(Image::withColor(Color::redColor(), {5, 5}, 2)->writePNG(dir / "images" / "dot@2x.png"));
    auto image = Image::namedIfPresent("dot");
    // Removed before the assertion below, which would leave the test on failure and let later
    // tests see the folder.
    unsetenv("VELMORA_RESOURCES");
    ASSERT_TRUE(image);
    EXPECT_FALSE(image->isPlaceholder());
    EXPECT_EQ(image->size(), (Size{5, 5}));
}

TEST_F(GraphicsTest, CropBlurAndStretchKeepTheirPromises) {
    GraphicsContext ctx({20, 10}, 1);
    ctx.setFillColor(Color::blackColor());
    ctx.fillRect({0, 0, 10, 10});
    ctx.setFillColor(Color::whiteColor());
    ctx.fillRect({10, 0, 10, 10});
    auto image = ctx.makeImage();

    auto right = image->cropped({10, 0, 10, 10});
    ASSERT_TRUE(right);
    EXPECT_EQ(right->pixelWidth(), 10);
    EXPECT_NEAR(right->pixelAt(0, 0).red, 1.0, 0.01);
    // The area starts beyond the picture's 20 points, so there is nothing to cut out and the
    // result is null.
    EXPECT_FALSE(image->cropped({30, 0, 5, 5}));

    auto blurred = image->blurred(3, Color::white(1, 0.1), 1.8);
    EXPECT_EQ(blurred->pixelWidth(), 20);
    // Pixel 10 is the first white one. A value strictly between the two colours shows that black
    // has bled across the edge.
    double edge = blurred->pixelAt(10, 5).red;
    EXPECT_GT(edge, 0.2);
    EXPECT_LT(edge, 0.9);
    EXPECT_GT(blurred->pixelAt(0, 5).red, 0.05);  // the white tint over black

    // A stretched image keeps its caps: a 3-point black frame stays 3 points wide.
    GraphicsContext framed({9, 9}, 1);
    framed.setFillColor(Color::blackColor());
    framed.fillRect({0, 0, 9, 9});
    framed.setFillColor(Color::whiteColor());
    framed.fillRect({3, 3, 3, 3});
    // With caps of 3 on each side only the white 3 x 3 centre is stretched.
    auto stretchable = framed.makeImage()->resizableImage({3, 3, 3, 3});
    GraphicsContext big({30, 30}, 1);
    big.drawImage(*stretchable, {0, 0, 30, 30});
    auto out = big.makeImage();
    EXPECT_LT(out->pixelAt(1, 15).red, 0.1);
    EXPECT_GT(out->pixelAt(15, 15).red, 0.9);
    // Scaled as a whole, the frame would be 3 * 30 / 9 = 10 points wide and pixel 4 would still be
    // black.
    EXPECT_GT(out->pixelAt(4, 15).red, 0.9);
}

TEST_F(GraphicsTest, LongerTextMeasuresLargerAndWrapsWithinWidth) {
    Font font = Font::systemFont(15);
    Size shortSize = measureText("登录", font);
    Size longSize = measureText("登录成功，欢迎使用城市无线网络", font);
    EXPECT_GT(shortSize.width, 0);
    EXPECT_GT(longSize.width, shortSize.width);
    // The height of 0 sets no limit: the text wraps at 60 points and grows taller than its single
    // line.
    Size wrapped = measureText("登录成功，欢迎使用城市无线网络", font, {60, 0});
    EXPECT_LE(wrapped.width, 60);
    EXPECT_GT(wrapped.height, longSize.height);
    EXPECT_GT(measureText("Hi", Font::systemFont(30)).height, measureText("Hi", Font::systemFont(10)).height);
}

// Symbols of Chinese texts that the CJK font lists but draws empty must still leave ink, in a plain
// text and inside a run with its own font, without pulling the Chinese around them out of that font.
TEST_F(GraphicsTest, SymbolsTheCjkFontDrawsEmptyStillShow) {
    // Measures the ink, the pixels actually marked, and not the logical width, because an empty
    // glyph still advances the text. The layout belongs to the caller and has to be released.
    auto inkWidth = [](const AttributedString& text) {
        PangoLayout* layout = detail::makeLayout(nullptr, text, TextStyle{}, 0, 0);
        PangoRectangle ink;
        pango_layout_get_pixel_extents(layout, &ink, nullptr);
        g_object_unref(layout);
        return ink.width;
    };
    for (const char* symbol : {"℃", "Ⅴ", "ǎ", "℉"}) {
        SCOPED_TRACE(symbol);
        EXPECT_GT(inkWidth(AttributedString(symbol)), 0);
        // The same symbol again, now with a font set on its run, since an explicit font must not
        // prevent the replacement.
        AttributedString bold(symbol);
        TextAttributes attributes;
        attributes.font = Font::boldSystemFont(20);
        bold.addAttributes(attributes, 0, bold.length());
        EXPECT_GT(inkWidth(bold), 0);
    }
    PangoLayout* layout = detail::makeLayout(nullptr, AttributedString("Ⅴ类水"), TextStyle{}, 0, 0);
    PangoLayoutIter* iter = pango_layout_get_iter(layout);
    std::vector<std::string> families;
    do {
        // Pango reports a null run at the end of every line, so the iterator's result has to be
        // checked before use.
        if (PangoLayoutRun* run = pango_layout_iter_get_run_readonly(iter)) {
            PangoFontDescription* desc = pango_font_describe(run->item->analysis.font);
            // The name belongs to the description, so it is copied into a string before the
            // description is freed.
            families.push_back(pango_font_description_get_family(desc));
            pango_font_description_free(desc);
        }
    } while (pango_layout_iter_next_run(iter));
    pango_layout_iter_free(iter);
    g_object_unref(layout);
    // Two runs are expected: the symbol in a replacement font, and the two Chinese characters
    // together in their own.
    ASSERT_EQ(families.size(), 2u);
    EXPECT_NE(families[0], families[1]);
}

TEST_F(GraphicsTest, AttributedRunsMergeAndCountCharacters) {
    AttributedString s("价格 12%");
    // Counts characters, not bytes: two Chinese ones, a space and three more make 6, while the
    // UTF-8 text is 10 bytes long.
    EXPECT_EQ(s.length(), 6u);
    TextAttributes big;
    big.font = Font::systemFont(48);
    s.addAttributes(big, 0, 5);
    TextAttributes red;
    red.foregroundColor = Color::redColor();
    red.underline = UnderlineStyle::Single;
    // A range that reaches past the end is cut to the text. The font covers characters 0 to 4 and
    // the red 3 to 5, so 3 and 4 carry both and neither setting may erase the other.
    s.addAttributes(red, 3, 100);
    EXPECT_EQ(s.attributesAt(0).font, big.font);
    EXPECT_FALSE(s.attributesAt(0).foregroundColor);
    EXPECT_EQ(s.attributesAt(4).font, big.font);
    EXPECT_EQ(s.attributesAt(5).foregroundColor, Color::redColor());
    EXPECT_FALSE(s.attributesAt(5).font);
    // Each of the two Chinese characters before position 2 takes 3 bytes in UTF-8.
    EXPECT_EQ(s.byteOffset(2), 6u);
    TextStyle style;
    EXPECT_GT(measureText(s, style).height, measureText(AttributedString("价格 12%"), style).height);
}

TEST_F(GraphicsTest, ContextDrawsPathsGradientsAndPartialClips) {
    GraphicsContext ctx({10, 10}, 2);
    ctx.setFillColor(Color::redColor());
    // Clips only ever narrow, so each half gets its own save and restore. Without the restore the
    // second clip would meet the first in an empty area and the gradient would not show.
    ctx.save();
    ctx.clipToRect({0, 0, 5, 10});
    ctx.fillRect({0, 0, 10, 10});
    ctx.restore();
    ctx.save();
    ctx.clipToRect({5, 0, 5, 10});
    ctx.drawLinearGradient({Color::blackColor(), Color::whiteColor()}, {0, 1}, {5, 0}, {10, 0});
    ctx.restore();
    auto image = ctx.makeImage();
    EXPECT_EQ(image->pixelWidth(), 20);
    EXPECT_NEAR(image->pixelAt(2, 10).red, 1.0, 0.01);
    // The gradient runs from x 5 to 10. Pixel 11 has its centre at 5.75, which is 15 percent of
    // the way and still dark; pixel 19 is at 9.75, or 95 percent.
    EXPECT_LT(image->pixelAt(11, 10).red, 0.2);
    EXPECT_GT(image->pixelAt(19, 10).red, 0.8);
}

TEST_F(GraphicsTest, BoxBlurWorksInPlaceOnEachChannel) {
    // One pass of radius 1 turns a single value into a 3 x 3 square of a ninth of it, nowhere else,
    // and leaves the bytes past each row's width alone.
    const int w = 5, h = 5, stride = 8;
    std::vector<std::uint8_t> plane(stride * h, 0);
    // A row is 5 wide but 8 bytes long, so byte 6 is padding. A blur that read it would spoil the
    // sums, and one that wrote it would lose the 77.
    for (int y = 0; y < h; ++y) plane[y * stride + 6] = 77;
    // 90 divides evenly by the 9 cells it spreads over, so each must hold exactly 10.
    plane[2 * stride + 2] = 90;
    boxBlurInPlace(plane.data(), w, h, stride, 1, 1, 1);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            EXPECT_EQ(plane[y * stride + x], std::abs(x - 2) <= 1 && std::abs(y - 2) <= 1 ? 10 : 0)
                << x << "," << y;
    for (int y = 0; y < h; ++y) EXPECT_EQ(plane[y * stride + 6], 77);

    // Four channels stay apart; an even field stays even up to its edges.
    std::vector<std::uint32_t> px(16 * 9, 0xc8000000u);
    // Marks a second channel in a single pixel, while the top channel is the same everywhere and
    // the other two are zero.
    px[4 * 16 + 8] |= 0x0000ff00u;
    boxBlurInPlace(reinterpret_cast<std::uint8_t*>(px.data()), 16, 9, 16 * 4, 4, 2);
    for (auto p : px) {
        EXPECT_EQ(p >> 24, 0xc8u);
        // This mask picks the two channels that started at zero; anything in them would have
        // leaked over from a neighbouring byte.
        EXPECT_EQ(p & 0x00ff00ffu, 0u);
    }
    EXPECT_GT((px[4 * 16 + 8] >> 8) & 0xff, 0u);
    EXPECT_GT((px[4 * 16 + 9] >> 8) & 0xff, 0u);

    // Nothing to do, or rows too short for the width: the bitmap is left as it was.
    std::vector<std::uint8_t> same = plane;
    // In order: a radius of 0; rows of 4 bytes for a width of 5; three channels, which need 15
    // bytes where a row has 8; and no bitmap at all.
    boxBlurInPlace(plane.data(), w, h, stride, 1, 0);
    boxBlurInPlace(plane.data(), w, h, w - 1, 1, 2);
    boxBlurInPlace(plane.data(), w, h, stride, 3, 2);
    boxBlurInPlace(nullptr, w, h, stride, 1, 2);
    EXPECT_EQ(plane, same);
}

TEST_F(GraphicsTest, AnAreaBlurStaysInItsAreaAndItsBitmap) {
    // Black then white, with bytes past each row's width that must stay as they are.
    const int w = 40, h = 10, stride = 44;
    auto fresh = [&] {
        // Fills everything with the marker first; the loop then overwrites the picture, so only
        // the padding keeps it.
        std::vector<std::uint32_t> px(stride * h, 0x5a5a5a5au);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) px[y * stride + x] = x < 20 ? 0xff000000u : 0xffffffffu;
        return px;
    };
    auto blur = [&](std::vector<std::uint32_t>& px, PixelArea area, double sigma, double strength = 1) {
        blurArea(reinterpret_cast<std::uint8_t*>(px.data()), w, h, stride * 4, area, sigma, strength);
    };
    const auto before = fresh();

    // Hanging off the top left corner: the edge inside blurs, beyond the area nothing changes.
    auto px = fresh();
    // Cut to the bitmap, the area covers columns 0 to 24 and every row. The black and white edge
    // between 19 and 20 is inside it, and from column 25 on each pixel must be identical.
    blur(px, {-5, -5, 30, 30}, 4);
    for (int y = 0; y < h; ++y) {
        const std::uint32_t a = px[y * stride + 19] & 0xff, b = px[y * stride + 20] & 0xff;
        EXPECT_GT(a, 0x10u) << y;
        EXPECT_LT(b, 0xf0u) << y;
        // Blurring opaque pixels must leave them opaque, also where the area is cut off by the
        // bitmap's border.
        EXPECT_EQ(px[y * stride + 19] >> 24, 0xffu) << y;
        for (int x = 25; x < stride; ++x)
            EXPECT_EQ(px[y * stride + x], before[y * stride + x]) << x << "," << y;
    }

    // A blur far wider than the bitmap evens it out and stays inside it.
    px = fresh();
    // The enormous sigma checks that the reach of the blur is limited to the bitmap before it is
    // used for indexing or sums.
    blur(px, {0, 0, w, h}, 1e12);
    for (int y = 0; y < h; ++y)
        for (int x = w; x < stride; ++x) EXPECT_EQ(px[y * stride + x], 0x5a5a5a5au);
    EXPECT_NEAR(double(px[0] & 0xff), double(px[w - 1] & 0xff), 16);

    // Half strength lies halfway between the sharp and the blurred.
    auto full = fresh(), half = fresh();
    blur(full, {0, 0, w, h}, 4);
    blur(half, {0, 0, w, h}, 4, 0.5);
    // Column 18 was black, so its sharp value is 0 and halfway to the blurred one is simply half
    // of it. The tolerance of 2 covers rounding.
    EXPECT_NEAR(double(half[5 * stride + 18] & 0xff), double(full[5 * stride + 18] & 0xff) / 2, 2);

    // Nothing to do: the bitmap is left as it was.
    px = fresh();
    // In order: a sigma too small to matter, one that is not a number, no strength, an area to the
    // right of the bitmap, a negative width, rows one pixel shorter than the width, and no bitmap.
    blur(px, {0, 0, w, h}, 0.2);
    blur(px, {0, 0, w, h}, std::nan(""));
    blur(px, {0, 0, w, h}, 4, 0);
    blur(px, {50, 0, 10, 10}, 4);
    blur(px, {0, 0, -3, 10}, 4);
    blurArea(reinterpret_cast<std::uint8_t*>(px.data()), w, h, w * 4 - 4, {0, 0, w, h}, 4);
    blurArea(nullptr, w, h, stride * 4, {0, 0, w, h}, 4);
    EXPECT_EQ(px, before);
}

TEST_F(GraphicsTest, ResetStartsAFrameOnTheSameBitmap) {
    GraphicsContext ctx({10, 10}, 2);
    // Kept for comparison after the reset, which has to clear the bitmap in place and not allocate
    // another.
    const std::uint8_t* bytes = ctx.pixelBytes();
    // No restore follows, so the reset also has to get rid of a saved state that is still open.
    ctx.save();
    ctx.translate(5, 5);
    ctx.setAlpha(0.5);
    ctx.clipToRect({0, 0, 1, 1});
    ctx.setFillColor(Color::redColor());
    ctx.fillRect({0, 0, 10, 10});
    ctx.reset();
    EXPECT_EQ(ctx.pixelBytes(), bytes);
    EXPECT_TRUE(std::all_of(bytes, bytes + ctx.bytesPerRow() * ctx.pixelHeight(),
                            [](std::uint8_t b) { return b == 0; }));
    EXPECT_TRUE(ctx.ctm().isIdentity());
    EXPECT_EQ(ctx.fillColor(), Color::blackColor());
    EXPECT_EQ(ctx.deviceScale(), 2);
    // Neither the clip nor the alpha of the last frame remain.
    ctx.fillRect({0, 0, 10, 10});
    // The last pixel lies far outside the old one-point clip, and a full alpha shows that the 0.5
    // is gone as well.
    EXPECT_EQ(ctx.makeImage()->pixelAt(19, 19).alpha, 1.0);

    GraphicsContext opaque({4, 4}, 1, true);
    opaque.setFillColor(Color::blackColor());
    opaque.fillRect({0, 0, 4, 4});
    opaque.reset();
    // An opaque context starts its frame in opaque white, where the other one above starts fully
    // transparent.
    EXPECT_EQ(opaque.makeImage()->pixels().front(), 0xffffffffu);
}

// A translucent group shows what it holds as a whole: blue over red inside it, composited at one half
// over white, also on the rows where one band of a large group meets the next; a drawing that blurs
// what the group holds is drawn into the whole group instead.
TEST_F(GraphicsTest, ALargeTranslucentGroupIsDrawnBandByBandAsOneGroup) {
    struct Case {
        Size size;
        bool blurs;
        bool banded;
    };
    for (const Case& c :
         {Case{{100, 100}, false, false}, Case{{375, 667}, false, true}, Case{{375, 667}, true, false}}) {
        SCOPED_TRACE(testing::Message()
                     << c.size.width << " x " << c.size.height << (c.blurs ? " blurs" : ""));
        GraphicsContext ctx(c.size, 2, true);
        const int height = ctx.pixelHeight();
        // The number of whole pixel rows, at 4 bytes a pixel, that fit into the largest group
        // bitmap; one band is this tall.
        const int rows = static_cast<int>(GraphicsContext::kMaxGroupBytes / (ctx.pixelWidth() * 4u));
        // The first row of the second band. A group that fits into one band uses a row near its
        // bottom instead, kept 2 above the end so that `edge + 1` still exists.
        const int edge = std::min(rows, height - 2);
        int runs = 0;
        // The drawing may be called several times for one group, so it has to draw the same thing
        // on each run; the counter is the only thing that changes.
        ctx.drawTransparent(0.5, [&] {
            ++runs;
            ctx.setFillColor(Color::redColor());
            ctx.fillRect({0, 0, c.size.width, c.size.height});
            if (c.blurs) ctx.blurBeneath({0, 0, c.size.width, c.size.height}, 4);
            ctx.setFillColor(Color::blueColor());
            // The blue strip is 40 pixels wide and reaches 20 pixels below the seam, so the rows
            // checked around it have blue at x 10 and bare red at x 100.
            ctx.fillRect({0, 0, 20, edge / 2.0 + 10});
        });
        // A blurring drawing runs once for the first band, then once for the whole group.
        EXPECT_EQ(runs, c.banded ? (height + rows - 1) / rows : c.blurs ? 2 : 1);
        auto image = ctx.makeImage();
        for (int y : {edge - 1, edge, edge + 1}) {
            SCOPED_TRACE(y);
            const Color blue = image->pixelAt(10, y), red = image->pixelAt(100, y);
            // Blue at one half over white gives red 0.5 and blue 1. If the shapes were made
            // translucent one by one, the red beneath would show through and blue would be only
            // 0.75.
            EXPECT_NEAR(blue.red, 0.5, 0.02);
            EXPECT_NEAR(blue.blue, 1.0, 0.02);
            EXPECT_NEAR(red.red, 1.0, 0.02);
            EXPECT_NEAR(red.blue, 0.5, 0.02);
        }
    }
}

TEST_F(GraphicsTest, ShadowIsMadeAtTheDeviceScaleAroundItsShape) {
    GraphicsContext ctx({100, 100}, 2);
    // The current scaling multiplies the device's: 1.5 * 2 = 3 pixels to a point, which is the
    // scale the shadow's image must have to stay sharp.
    ctx.scaleBy(1.5, 1.5);
    BezierPath shape = BezierPath::rect({10, 10, 40, 20});
    auto shadow = ctx.makeShadow(shape, Color::blackColor().withAlpha(0.5), {4, 6}, 3);
    ASSERT_TRUE(shadow);
    EXPECT_EQ(shadow->image->scale(), 3);
    // A margin of twice the radius and two points on every side, moved by the offset.
    EXPECT_EQ(shadow->area, (Rect{6, 8, 56, 36}));
    // The image covers that area at scale 3: 56 * 3 = 168 and 36 * 3 = 108.
    EXPECT_EQ(shadow->image->pixelWidth(), 168);
    EXPECT_EQ(shadow->image->pixelHeight(), 108);

    // No shadow is made for an empty path, for a colour that is fully transparent, or for a shape
    // as wide as 5000 points, whose image would be over 15000 pixels across. Callers have to
    // expect null.
    EXPECT_FALSE(ctx.makeShadow(BezierPath(), Color::blackColor(), {}, 3));
    EXPECT_FALSE(ctx.makeShadow(shape, Color::clearColor(), {}, 3));
    EXPECT_FALSE(ctx.makeShadow(BezierPath::rect({0, 0, 5000, 10}), Color::blackColor(), {}, 3));
}

}  // namespace
