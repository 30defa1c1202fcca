#include <gtest/gtest.h>

#include <time.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

#include "platform/graphics/ImageBytes.h"
#include "platform/graphics/PixelBudget.h"
#include "tests/support/CaseName.h"
#include "tests/support/HostilePictures.h"

namespace {

using namespace plat;

// A smooth picture with some of everything: colour that runs both ways and alpha that varies.
std::array<int, 4> sampleAt(int x, int y, int width, int height) {
    const int r = x * 255 / std::max(width - 1, 1);
    const int g = y * 255 / std::max(height - 1, 1);
    const int b = (x + y) * 255 / std::max(width + height - 2, 1);
    const int a = 40 + (x * 3 + y * 5) % 216;
    return {r, g, b, a};
}

enum class Png { Rgba, Rgb, Grey, GreyAlpha, Grey4, PaletteTrns, Rgba16, InterlacedRgba };

void pngWriteToString(png_structp png, png_bytep data, std::size_t size) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), size);
}

void pngFlushNothing(png_structp) {}

// Written a row at a time, so that pictures of any size cost a row here.
std::string writePng(Png kind, int width, int height,
                     const std::function<std::array<int, 4>(int, int)>& sample, int level = 6) {
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, pngWriteToString, pngFlushNothing);
    png_set_compression_level(png, level);
    int colorType = PNG_COLOR_TYPE_RGBA, depth = 8;
    switch (kind) {
        case Png::Rgb:
            colorType = PNG_COLOR_TYPE_RGB;
            break;
        case Png::Grey:
            colorType = PNG_COLOR_TYPE_GRAY;
            break;
        case Png::GreyAlpha:
            colorType = PNG_COLOR_TYPE_GRAY_ALPHA;
            break;
        case Png::Grey4:
            colorType = PNG_COLOR_TYPE_GRAY, depth = 4;
            break;
        case Png::PaletteTrns:
            colorType = PNG_COLOR_TYPE_PALETTE;
            break;
        case Png::Rgba16:
            depth = 16;
            break;
        default:
            break;
    }
    png_set_IHDR(png, info, width, height, depth, colorType,
                 kind == Png::InterlacedRgba ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (kind == Png::PaletteTrns) {
        std::array<png_color, 16> palette{};
        std::array<png_byte, 16> alpha{};
        for (int i = 0; i < 16; ++i) {
            palette[i] = {png_byte(i * 16), png_byte(255 - i * 16), png_byte(i * 5)};
            alpha[i] = png_byte(i < 12 ? 255 - i * 20 : 255);  // the last ones opaque, beyond tRNS
        }
        png_set_PLTE(png, info, palette.data(), 16);
        png_set_tRNS(png, info, alpha.data(), 12, nullptr);
    }
    png_write_info(png, info);
    const int passes = png_set_interlace_handling(png);
    std::vector<png_byte> row(static_cast<std::size_t>(width) * 8);
    for (int pass = 0; pass < passes; ++pass) {
        for (int y = 0; y < height; ++y) {
            std::fill(row.begin(), row.end(), 0);
            for (int x = 0; x < width; ++x) {
                const auto [r, g, b, a] = sample(x, y);
                png_byte* p = &row[0];
                switch (kind) {
                    case Png::Rgba:
                    case Png::InterlacedRgba:
                        p += x * 4, p[0] = png_byte(r), p[1] = png_byte(g), p[2] = png_byte(b),
                                    p[3] = png_byte(a);
                        break;
                    case Png::Rgb:
                        p += x * 3, p[0] = png_byte(r), p[1] = png_byte(g), p[2] = png_byte(b);
                        break;
                    case Png::Grey:
                        p[x] = png_byte(r);
                        break;
                    case Png::GreyAlpha:
                        p += x * 2, p[0] = png_byte(g), p[1] = png_byte(a);
                        break;
                    case Png::Grey4:
                        p[x / 2] |= png_byte((r >> 4) << (x % 2 ? 0 : 4));
                        break;
                    case Png::PaletteTrns:
                        p[x] = png_byte((x / 3 + y / 2) % 16);
                        break;
                    case Png::Rgba16:
                        p += x * 8;
                        for (int c = 0; c < 4; ++c) {
                            const int v = std::array{r, g, b, a}[c];
                            p[2 * c] = png_byte(v),
                                  p[2 * c + 1] = png_byte((x * 37 + c) & 0xFF);  // low byte: noise
                        }
                        break;
                }
            }
            png_write_row(png, row.data());
        }
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

struct JpegOptions {
    int components = 3;
    int quality = 95;
    bool progressive = false;
    bool fullChroma = false;  // no subsampled colour
};

std::string writeJpeg(int width, int height, const std::function<std::array<int, 4>(int, int)>& sample,
                      JpegOptions options) {
    jpeg_compress_struct jpeg{};
    jpeg_error_mgr errors{};
    jpeg.err = jpeg_std_error(&errors);
    jpeg_create_compress(&jpeg);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&jpeg, &buffer, &size);
    jpeg.image_width = static_cast<JDIMENSION>(width);
    jpeg.image_height = static_cast<JDIMENSION>(height);
    jpeg.input_components = options.components;
    jpeg.in_color_space = options.components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&jpeg);
    jpeg_set_quality(&jpeg, options.quality, TRUE);
    if (options.progressive) jpeg_simple_progression(&jpeg);
    if (options.fullChroma && options.components == 3)
        for (int c = 0; c < 3; ++c) jpeg.comp_info[c].h_samp_factor = jpeg.comp_info[c].v_samp_factor = 1;
    jpeg_start_compress(&jpeg, TRUE);
    std::vector<unsigned char> row(static_cast<std::size_t>(width) * options.components);
    while (jpeg.next_scanline < jpeg.image_height) {
        const int y = static_cast<int>(jpeg.next_scanline);
        for (int x = 0; x < width; ++x) {
            const auto s = sample(x, y);
            for (int c = 0; c < options.components; ++c)
                row[static_cast<std::size_t>(x) * options.components + c] = static_cast<unsigned char>(s[c]);
        }
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&jpeg, rows, 1);
    }
    jpeg_finish_compress(&jpeg);
    jpeg_destroy_compress(&jpeg);
    std::string out(reinterpret_cast<char*>(buffer), size);
    std::free(buffer);
    return out;
}

std::uint32_t premultiplied(const unsigned char* p) {
    const std::uint32_t a = p[3];
    auto pm = [a](std::uint32_t c) { return (c * a + 127) / 255; };
    return a << 24 | pm(p[0]) << 16 | pm(p[1]) << 8 | pm(p[2]);
}

// The whole bitmap as the general decoder makes it, premultiplied as Cairo wants it.
std::optional<DecodedImage> wholeBitmap(const std::string& bytes) {
    int w = 0, h = 0, comp = 0;
    stbi_uc* rgba = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                                          static_cast<int>(bytes.size()), &w, &h, &comp, 4);
    if (!rgba) return std::nullopt;
    DecodedImage image{w, h, std::vector<std::uint32_t>(static_cast<std::size_t>(w) * h), 1, nullptr};
    for (std::size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = premultiplied(rgba + i * 4);
    stbi_image_free(rgba);
    return image;
}

int channel(std::uint32_t pixel, int c) {
    return static_cast<int>((pixel >> (24 - 8 * c)) & 0xFF);
}

// The mean of each channel over the pixels of [x0, x1) x [y0, y1).
std::array<double, 4> meanOf(const DecodedImage& image, int x0, int y0, int x1, int y1) {
    std::array<double, 4> sum{};
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            for (int c = 0; c < 4; ++c)
                sum[c] += channel(image.pixels[static_cast<std::size_t>(y) * image.width + x], c);
    for (auto& s : sum) s /= double(x1 - x0) * double(y1 - y0);
    return sum;
}

struct FormatCase {
    std::string name;
    std::function<std::string(int, int)> make;  // a picture of that size
    int wholeTolerance;                         // per channel of each pixel, at full size
    int tolerance;                              // of a scaled picture's means, per channel
};

void PrintTo(const FormatCase& c, std::ostream* os) {
    *os << c.name;
}

FormatCase pngCase(std::string name, Png kind) {
    return {std::move(name),
            [kind](int w, int h) {
                return writePng(kind, w, h, [w, h](int x, int y) { return sampleAt(x, y, w, h); });
            },
            0, 1};
}

FormatCase jpegCase(std::string name, JpegOptions options) {
    return {std::move(name),
            [options](int w, int h) {
                return writeJpeg(
                    w, h, [w, h](int x, int y) { return sampleAt(x, y, w, h); }, options);
            },
            // The two decoders round the colour transform each its own way.
            options.components == 1 ? 1 : 2, 3};
}

class ImageDecodingFormats : public ::testing::TestWithParam<FormatCase> {};

// Read row by row at full size, every kind of PNG and JPEG comes out as the whole-bitmap decoder
// makes it, premultiplied.
TEST_P(ImageDecodingFormats, WholeMatchesTheWholeBitmapDecoder) {
    const std::string bytes = GetParam().make(37, 23);
    ASSERT_FALSE(bytes.empty());
    const auto expected = wholeBitmap(bytes);
    ASSERT_TRUE(expected);
    const auto decoded = decodeImage(bytes);
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->width, expected->width);
    ASSERT_EQ(decoded->height, expected->height);
    EXPECT_EQ(decoded->factor, 1);
    int worst = 0;
    for (std::size_t i = 0; i < expected->pixels.size(); ++i)
        for (int c = 0; c < 4; ++c)
            worst =
                std::max(worst, std::abs(channel(decoded->pixels[i], c) - channel(expected->pixels[i], c)));
    EXPECT_LE(worst, GetParam().wholeTolerance);
}

// Scaled to a cover while it is read, a picture has the cover's whole-factor size and keeps the
// colour of each of its quarters.
TEST_P(ImageDecodingFormats, ScaledKeepsTheSizeAndTheColourOfEachQuarter) {
    constexpr int kSide = 96;
    const std::string bytes = GetParam().make(kSide, kSide);
    const auto whole = decodeImage(bytes);
    ASSERT_TRUE(whole);
    for (const int factor : {2, 3, 4, 6, 8, 12}) {
        SCOPED_TRACE(factor);
        const auto decoded =
            decodeImageWithinBudget(bytes, std::size_t{1} << 20, PixelSize{kSide / factor, kSide / factor});
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->factor, factor);
        ASSERT_EQ(decoded->width, kSide / factor);
        ASSERT_EQ(decoded->height, kSide / factor);
        const int half = kSide / factor / 2;
        for (const auto& [qx, qy] : {std::pair{0, 0}, std::pair{1, 0}, std::pair{0, 1}, std::pair{1, 1}}) {
            const auto kept = meanOf(*decoded, qx * half, qy * half, (qx + 1) * half, (qy + 1) * half);
            const auto full =
                meanOf(*whole, qx * kSide / 2, qy * kSide / 2, (qx + 1) * kSide / 2, (qy + 1) * kSide / 2);
            for (int c = 0; c < 4; ++c)
                EXPECT_NEAR(kept[c], full[c], GetParam().tolerance) << qx << "," << qy << " channel " << c;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ImageDecodingFormats,
                         ::testing::Values(pngCase("png rgba", Png::Rgba), pngCase("png rgb", Png::Rgb),
                                           pngCase("png grey", Png::Grey),
                                           pngCase("png grey and alpha", Png::GreyAlpha),
                                           pngCase("png grey of 4 bits", Png::Grey4),
                                           pngCase("png palette with tRNS", Png::PaletteTrns),
                                           pngCase("png 16 bits", Png::Rgba16),
                                           pngCase("png interlaced", Png::InterlacedRgba),
                                           jpegCase("jpeg colour", {3, 95, false, true}),
                                           jpegCase("jpeg subsampled colour", {3, 80, false, false}),
                                           jpegCase("jpeg grey", {1, 90, false, false}),
                                           jpegCase("jpeg progressive", {3, 85, true, false})),
                         vtest::CaseName());

struct HugeCase {
    std::string name;
    std::function<std::string()> make;
};

void PrintTo(const HugeCase& c, std::ostream* os) {
    *os << c.name;
}

class ImageDecodingHuge : public ::testing::TestWithParam<HugeCase> {};

// A picture of 8192 x 8192 laid out at 200 x 200 points on a screen of scale 2 is read into the
// pixels that cover 400 x 400, and decoding it holds about those, never the picture's own size.
TEST_P(ImageDecodingHuge, LaidOutSmallDecodesSmallWithinTheBudget) {
    constexpr int kSide = 8192;
    const std::string bytes = GetParam().make();
    ASSERT_FALSE(bytes.empty());
    const std::size_t before = PixelBudget::reservedBytes();
    PixelBudget::forgetPeak();
    auto decoded = decodeImageWithinBudget(bytes, std::size_t{4096} * 4096, PixelSize{400, 400});
    ASSERT_TRUE(decoded);
    // The whole factor that still covers 400: 20, so 410 pixels a side.
    EXPECT_EQ(decoded->factor, 20);
    EXPECT_EQ(decoded->width, 410);
    EXPECT_EQ(decoded->height, 410);
    const std::size_t kept = std::size_t{410} * 410 * 4;
    const std::size_t wholeDecode = std::size_t{kSide} * kSide * 4;
    EXPECT_EQ(PixelBudget::reservedBytes(), before + kept);
    EXPECT_LT(PixelBudget::peakBytes() - before, kept + (std::size_t{2} << 20));
    EXPECT_LT(PixelBudget::peakBytes() - before, wholeDecode / 64);
    // The top rows are dark and the bottom ones light, as in the picture.
    const auto top = meanOf(*decoded, 0, 0, 410, 10);
    const auto bottom = meanOf(*decoded, 0, 400, 410, 410);
    EXPECT_LT(top[1], 16);
    EXPECT_GT(bottom[1], 239);
    decoded.reset();
    EXPECT_EQ(PixelBudget::reservedBytes(), before);
}

std::array<int, 4> darkToLight(int, int y) {
    const int grey = y * 255 / 8191;
    return {grey, grey, grey, 255};
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ImageDecodingHuge,
    ::testing::Values(HugeCase{"png", [] { return writePng(Png::Grey, 8192, 8192, darkToLight, 1); }},
                      HugeCase{"jpeg",
                               [] {
                                   return writeJpeg(8192, 8192, darkToLight, {1, 75, false, false});
                               }}),
    vtest::CaseName());

// Without a cover a picture from outside is kept at most at half the budget, scaled down by the least
// whole factor, instead of being refused; so is one beyond `maxPixels`, interlaced or not.
TEST(ImageDecodingTest, BeyondTheBoundsScaledDownWhenReadRowByRow) {
    const auto grey = [](int x, int y) { return sampleAt(x, y, 4096, 4096); };
    struct Case {
        const char* name;
        std::string bytes;
        std::size_t maxPixels;
        int width, height;  // 0 when refused
    };
    const Case cases[] = {
        {"png of 4096 without a cover", writePng(Png::Grey, 4096, 4096, grey, 1), std::size_t{4096} * 4096,
         2048, 2048},
        {"jpeg of 4096 without a cover", writeJpeg(4096, 4096, grey, {1, 75, false, false}),
         std::size_t{4096} * 4096, 2048, 2048},
        {"png beyond max pixels", writePng(Png::Rgba, 64, 64, grey), 32 * 32, 32, 32},
        {"png just within max pixels", writePng(Png::Rgba, 64, 64, grey), 64 * 64, 64, 64},
        {"interlaced png beyond max pixels", writePng(Png::InterlacedRgba, 64, 64, grey), 32 * 32, 32, 32},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = PixelBudget::reservedBytes();
        PixelBudget::forgetPeak();
        const auto decoded = decodeImageWithinBudget(c.bytes, c.maxPixels, std::nullopt);
        ASSERT_EQ(decoded.has_value(), c.width > 0);
        EXPECT_LE(PixelBudget::peakBytes(), PixelBudget::kBytes);
        if (!decoded) continue;
        EXPECT_EQ(decoded->width, c.width);
        EXPECT_EQ(decoded->height, c.height);
        EXPECT_LE(PixelBudget::peakBytes() - before, PixelBudget::kBytes / 2 + (std::size_t{2} << 20));
    }
}

// Cut or damaged files fail as unreadable, wherever the damage is, and give back what they reserved.
TEST(ImageDecodingTest, CutAndDamagedFilesFailCleanly) {
    const auto sample = [](int x, int y) { return sampleAt(x, y, 200, 150); };
    const std::string png = writePng(Png::Rgba, 200, 150, sample);
    const std::string jpeg = writeJpeg(200, 150, sample, {3, 90, false, false});
    const std::string progressive = writeJpeg(200, 150, sample, {3, 90, true, false});
    auto damaged = [](std::string bytes, std::size_t from) {
        for (std::size_t i = from; i < bytes.size() - 2 && i < from + 64; ++i)
            bytes[i] = static_cast<char>(i * 151);
        return bytes;
    };
    struct Case {
        const char* name;
        std::string bytes;
        bool mayDecode;  // damage inside the compressed data may still leave a picture
    };
    const Case cases[] = {
        {"png cut in its head", png.substr(0, 30), false},
        {"png cut in its data", png.substr(0, png.size() / 2), false},
        {"png without its end", png.substr(0, png.size() - 12), true},
        {"png with damaged data", damaged(png, png.find("IDAT") + 40), false},
        {"jpeg cut in its head", jpeg.substr(0, 100), false},
        {"jpeg cut in its data", jpeg.substr(0, jpeg.size() / 2), false},
        {"jpeg with damaged data", damaged(jpeg, jpeg.size() / 2), true},
        {"progressive jpeg cut", progressive.substr(0, progressive.size() / 2), false},
        {"progressive jpeg with damaged data", damaged(progressive, progressive.size() / 2), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = PixelBudget::reservedBytes();
        for (const std::optional<PixelSize> cover :
             {std::optional<PixelSize>{}, std::optional{PixelSize{50, 50}}}) {
            const auto decoded = decodeImageWithinBudget(c.bytes, std::size_t{1} << 20, cover);
            if (!c.mayDecode) {
                EXPECT_FALSE(decoded);
            }
        }
        EXPECT_EQ(PixelBudget::reservedBytes(), before);
    }
}

// Processor time of the calling thread, which a loaded machine does not stretch.
double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

struct HostileCase {
    std::string name;
    std::function<std::string()> make;
    bool decodes;  // a picture comes out (64 x 64, black and clear)
};

void PrintTo(const HostileCase& c, std::ostream* os) {
    *os << c.name;
}

class ImageDecodingHostile : public ::testing::TestWithParam<HostileCase> {};

// Files made to cost gigabytes or minutes cost what their picture does: a PNG stream that inflates
// to 1.5 GB of zeros is read up to its last row (interlaced or not), and a JPEG of 20,000 scans is
// refused after more scans than any encoder writes. Processor time is the calling thread's; the
// memory taken stays within what the decode reserved, a few rows or the JPEG's coefficients.
TEST_P(ImageDecodingHostile, CostsNoMoreThanThePicture) {
    const std::string bytes = GetParam().make();
    ASSERT_FALSE(bytes.empty());
    const std::size_t before = PixelBudget::reservedBytes();
    PixelBudget::forgetPeak();
    std::optional<DecodedImage> decoded;
    const double start = threadSeconds();
    const std::size_t grown = vtest::residentGrowth(
        [&] { decoded = decodeImageWithinBudget(bytes, std::size_t{4096} * 4096, std::nullopt); });
    const double spent = threadSeconds() - start;
    EXPECT_LT(spent, 1.0);
    EXPECT_LE(PixelBudget::peakBytes(), PixelBudget::kBytes);
    EXPECT_LT(grown, PixelBudget::peakBytes() - before + (std::size_t{2} << 20));
    ASSERT_EQ(decoded.has_value(), GetParam().decodes);
    if (decoded) {
        EXPECT_EQ(decoded->width, 64);
        EXPECT_EQ(decoded->height, 64);
        EXPECT_EQ(decoded->pixels.front(), 0u);
        EXPECT_EQ(decoded->pixels.back(), 0u);
    }
    decoded.reset();
    EXPECT_EQ(PixelBudget::reservedBytes(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ImageDecodingHostile,
    ::testing::Values(HostileCase{"png inflating to 1.5 GB",
                                  [] { return vtest::pngOfZeros(64, 64, false, 1536); }, true},
                      HostileCase{"interlaced png inflating to 1.5 GB",
                                  [] { return vtest::pngOfZeros(64, 64, true, 1536); }, true},
                      HostileCase{"jpeg of 20000 scans",
                                  [] { return vtest::jpegOfRepeatedScans(2000, 2000, 20000); }, false}),
    vtest::CaseName());

// A decode that runs past its share of processor time is abandoned, and gives back what it reserved.
TEST(ImageDecodingTest, ADecodePastItsShareIsAbandoned) {
    const std::string bytes = writePng(
        Png::Rgba, 2048, 2048, [](int x, int y) { return sampleAt(x, y, 2048, 2048); }, 1);
    const std::size_t before = PixelBudget::reservedBytes();
    PixelBudget::setDecodeShare(Seconds(0.001));
    const auto abandoned = decodeImageWithinBudget(bytes, std::size_t{4096} * 4096, std::nullopt);
    PixelBudget::setDecodeShare(PixelBudget::kDecodeShare);
    EXPECT_FALSE(abandoned);
    EXPECT_EQ(PixelBudget::reservedBytes(), before);
    EXPECT_TRUE(decodeImageWithinBudget(bytes, std::size_t{4096} * 4096, std::nullopt));
}

// A CMYK JPEG, as Adobe's programs write it (255 for no ink), is read with its four components: its
// reservation holds every coefficient of all four, the memory it took stays within what it reserved,
// and its colours come out as the ink makes them. Shown at no known size, where it would need more
// than the whole budget kept whole, it is read scaled down by half rather than refused.
TEST(ImageDecodingTest, CmykJpegReservesItsFourComponents) {
    constexpr int kSide = 1700;
    jpeg_compress_struct jpeg{};
    jpeg_error_mgr errors{};
    jpeg.err = jpeg_std_error(&errors);
    jpeg_create_compress(&jpeg);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&jpeg, &buffer, &size);
    jpeg.image_width = kSide;
    jpeg.image_height = kSide;
    jpeg.input_components = 4;
    jpeg.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&jpeg);
    jpeg_simple_progression(&jpeg);
    jpeg_start_compress(&jpeg, TRUE);
    // Stored as 255 minus the ink: left half orange, right half blue.
    std::vector<unsigned char> row(std::size_t{kSide} * 4);
    for (int x = 0; x < kSide; ++x) {
        const bool left = x < kSide / 2;
        const std::array<unsigned char, 4> ink = left ? std::array<unsigned char, 4>{255, 128, 0, 255}
                                                      : std::array<unsigned char, 4>{0, 0, 255, 255};
        std::copy(ink.begin(), ink.end(), &row[std::size_t(x) * 4]);
    }
    while (jpeg.next_scanline < jpeg.image_height) {
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&jpeg, rows, 1);
    }
    jpeg_finish_compress(&jpeg);
    jpeg_destroy_compress(&jpeg);
    const std::string bytes(reinterpret_cast<char*>(buffer), size);
    std::free(buffer);

    struct Case {
        const char* name;
        std::optional<PixelSize> cover;
        int keptSide;
    };
    for (const Case& c : {Case{"shown at 400 pixels", PixelSize{400, 400}, 425},
                          Case{"shown at no known size", std::nullopt, 850}}) {
        SCOPED_TRACE(c.name);
        const std::size_t before = PixelBudget::reservedBytes();
        PixelBudget::forgetPeak();
        std::optional<DecodedImage> decoded;
        const std::size_t grown = vtest::residentGrowth(
            [&] { decoded = decodeImageWithinBudget(bytes, std::size_t{4096} * 4096, c.cover); });
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->width, c.keptSide);
        const std::size_t reserved = PixelBudget::peakBytes() - before;
        EXPECT_GE(reserved, std::size_t{kSide} * kSide * 4 * 2);
        EXPECT_LE(PixelBudget::peakBytes(), PixelBudget::kBytes);
        EXPECT_LE(grown, reserved + (std::size_t{2} << 20));
        const auto left = meanOf(*decoded, 0, 0, decoded->width / 4, decoded->height);
        const auto right = meanOf(*decoded, decoded->width * 3 / 4, 0, decoded->width, decoded->height);
        const std::array<double, 4> orange{255, 255, 128, 0}, blue{255, 0, 0, 255};
        for (int ch = 0; ch < 4; ++ch) {
            EXPECT_NEAR(left[ch], orange[ch], 3) << "channel " << ch;
            EXPECT_NEAR(right[ch], blue[ch], 3) << "channel " << ch;
        }
    }
}

}  // namespace
