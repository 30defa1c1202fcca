#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Shutdown.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageBytes.h"
#include "platform/graphics/PixelBudget.h"
#include "platform/net/HttpClient.h"
#include "tests/support/PlatformFixture.h"
#include "tests/support/TestImages.h"

namespace {

using namespace plat;

std::string sampleJpeg() {
    unsigned char rgb[8 * 8 * 3];
    for (int i = 0; i < 8 * 8 * 3; ++i) rgb[i] = static_cast<unsigned char>(i * 7);
    return vtest::encodeJpeg(8, 8, 3, rgb, 90);
}

std::string samplePng() {
    unsigned char grey[4] = {0, 85, 170, 255};
    return vtest::encodePng(2, 2, 1, grey);
}

// The JPEG with the code counts of its first Huffman table raised so that they add up to 257.
std::string withOversizedHuffmanTable(std::string jpeg) {
    const auto at = jpeg.find("\xFF\xC4");
    if (at == std::string::npos) return {};
    const std::size_t counts = at + 5;  // marker, length, table class and number
    for (int i = 0; i < 16; ++i) jpeg[counts + i] = 0;
    jpeg[counts + 15] = static_cast<char>(255);
    jpeg[counts + 14] = 2;
    return jpeg;
}

TEST(ImageBytesTest, JpegWhoseHuffmanTablesDeclareTooManyCodesIsRefused) {
    const std::string good = sampleJpeg();
    ASSERT_TRUE(Image::fromData(good));

    const std::string bad = withOversizedHuffmanTable(good);
    ASSERT_FALSE(bad.empty());
    EXPECT_FALSE(imageBytesAreSafeToDecode(bad));
    EXPECT_FALSE(Image::fromData(bad));
    // Fill bytes before the start marker still make a JPEG for the decoder.
    EXPECT_FALSE(Image::fromData("\xFF\xFF" + bad));
}

// A 2 x 1 bitmap file, 24 bits a pixel: red, then blue.
std::string sampleBmp() {
    auto le = [](std::uint32_t v, int bytes) {
        std::string out;
        for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
        return out;
    };
    const std::string pixels("\x00\x00\xFF\xFF\x00\x00\x00\x00", 8);  // BGR, rows padded to 4 bytes
    return "BM" + le(54 + 8, 4) + le(0, 4) + le(54, 4) + le(40, 4) + le(2, 4) + le(1, 4) + le(1, 2) +
           le(24, 2) + le(0, 4) + le(8, 4) + le(2835, 4) + le(2835, 4) + le(0, 4) + le(0, 4) + pixels;
}

std::string greyPng(int width, int height) {
    const std::vector<unsigned char> grey(static_cast<std::size_t>(width) * height, 128);
    return vtest::encodePng(width, height, 1, grey.data());
}

// Pictures from files and image answers from servers go through one decoder.
TEST(ImageBytesTest, FilesAndAnswersTakeTheSameFormatsAndLimits) {
    // Image answers decode on the pixel budget's queue, which an earlier test's end shut.
    plat::resumeAfterShutdown();
    struct Case {
        const char* name;
        std::string bytes;
        int width, height;  // 0 when refused
    };
    const Case cases[] = {
        {"png", samplePng(), 2, 2},
        {"jpeg", sampleJpeg(), 8, 8},
        {"gif",
         std::string("GIF89a\x01\x00\x01\x00\x80\x00\x00\xFF\xFF\xFF\x00\x00\x00\x21\xF9\x04\x01\x00\x00"
                     "\x00\x00\x2C\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3B",
                     43),
         1, 1},
        {"bmp", sampleBmp(), 2, 1},
        {"bmp cut in its pixels", sampleBmp().substr(0, 58), 0, 0},
        {"widest allowed", greyPng(kMaxDecodedImageDimension, 1), kMaxDecodedImageDimension, 1},
        {"too wide", greyPng(kMaxDecodedImageDimension + 1, 1), 0, 0},
        {"too tall", greyPng(1, kMaxDecodedImageDimension + 1), 0, 0},
        {"unsafe jpeg", withOversizedHuffmanTable(sampleJpeg()), 0, 0},
        {"truncated png", samplePng().substr(0, 40), 0, 0},
        {"text", "<html>not found</html>", 0, 0},
        {"empty", "", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto image = Image::fromData(c.bytes);
        const auto answer = ImageResponseSerializer::decode(c.bytes);
        ASSERT_EQ(image != nullptr, c.width > 0);
        ASSERT_EQ(answer.has_value(), c.width > 0);
        if (!image) continue;
        EXPECT_EQ(image->pixelWidth(), c.width);
        EXPECT_EQ(image->pixelHeight(), c.height);
        EXPECT_EQ(answer->width, c.width);
        EXPECT_EQ(answer->height, c.height);
    }
    const auto bmp = Image::fromData(sampleBmp());
    ASSERT_TRUE(bmp);
    EXPECT_EQ(bmp->pixelAt(0, 0), Color::rgb(255, 0, 0));
    EXPECT_EQ(bmp->pixelAt(1, 0), Color::rgb(0, 0, 255));
}

TEST(ImageBytesTest, OnlyJpegTablesAreChecked) {
    struct Case {
        const char* name;
        std::string bytes;
        bool safe;
    };
    const std::string huge = std::string("\xFF\xC4\x00\x20\x00", 5) + std::string(16, '\x20');
    const Case cases[] = {
        {"valid jpeg", sampleJpeg(), true},
        {"valid png", samplePng(), true},
        {"png carrying the table bytes", samplePng() + huge, true},
        {"bare table after the start marker", "\xFF\xD8" + huge, false},
        {"table past the end reads as zero counts", std::string("\xFF\xD8\xFF\xC4\x00\x40\x01", 7), true},
        {"table of an unknown class ends the segment",
         std::string("\xFF\xD8\xFF\xC4\x00\x20\x25", 7) + std::string(16, '\x20'), true},
        {"empty", "", true},
    };
    for (const auto& c : cases) EXPECT_EQ(imageBytesAreSafeToDecode(c.bytes), c.safe) << c.name;
}

// An empty PNG data chunk with its check bytes.
const std::string kEmptyDataChunk("\0\0\0\0IDAT\x35\xAF\x06\x1E", 12);

// The PNG with `chunk` put before its first data chunk.
std::string withChunkBeforeData(const std::string& png, const std::string& chunk) {
    const auto type = png.find("IDAT");
    if (type == std::string::npos) return {};
    return png.substr(0, type - 4) + chunk + png.substr(type - 4);
}

TEST(ImageBytesTest, PngWithEmptyDataChunksDecodesAsWithout) {
    const std::string png = samplePng();
    const std::string withEmpty = withChunkBeforeData(png, kEmptyDataChunk);
    ASSERT_FALSE(withEmpty.empty());
    const auto expected = decodeImage(png);
    ASSERT_TRUE(expected);

    const auto decoded = decodeImage(withEmpty);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width, 2);
    EXPECT_EQ(decoded->height, 2);
    EXPECT_EQ(decoded->pixels, expected->pixels);
    // An empty data chunk alone, with no data at all, is no picture.
    const std::string body = png.substr(0, png.find("IDAT") - 4);
    EXPECT_FALSE(decodeImage(body + kEmptyDataChunk + png.substr(png.size() - 12)));
}

TEST(ImageBytesTest, OnlyEmptyPngDataChunksAreLeftOut) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string expected;
    };
    const std::string png = samplePng();
    const std::string end = png.substr(png.size() - 12);  // the end chunk
    const std::string body = png.substr(0, png.size() - 12);
    const std::string signature = png.substr(0, 8);
    const std::string emptyText("\0\0\0\0tEXt\0\0\0\0", 12);
    const Case cases[] = {
        {"png without empty chunks", png, png},
        {"empty chunk before the data", withChunkBeforeData(png, kEmptyDataChunk), png},
        {"empty chunks before and after the data",
         withChunkBeforeData(body + kEmptyDataChunk + kEmptyDataChunk + end, kEmptyDataChunk), png},
        {"empty chunk cut before its check bytes", body + kEmptyDataChunk.substr(0, 8), body},
        {"empty text chunk stays", withChunkBeforeData(png, emptyText), withChunkBeforeData(png, emptyText)},
        {"chunk longer than the file ends the walk", signature + "\x7F\xFF\xFF\xFFIHDR" + kEmptyDataChunk,
         signature + "\x7F\xFF\xFF\xFFIHDR" + kEmptyDataChunk},
        {"not a png", kEmptyDataChunk, kEmptyDataChunk},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        std::string storage;
        EXPECT_EQ(withoutEmptyPngDataChunks(c.bytes, storage), c.expected) << c.name;
    }
}

// A small JPEG with a few bytes changed: its Huffman codes disagree with its tables, which trips a
// check inside the decoder.
const std::string kInconsistentJpeg(
    "\xff\xd8\xff\xe0\x00\x10\x4a\x46\x49\x46\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00\xff\xdb\x00\x84"
    "\x00\x06\x04\x05\x06\x05\x04\x06\x06\x05\x06\x07\x07\x06\x08\x0a\x10\x0a\x0a\x09\x09\x0a\x14\x0e"
    "\x0f\x0c\x10\x17\x14\x18\x18\x17\x14\x16\x16\x1a\x1d\x25\x1f\x1a\x1b\x23\x1c\x16\x16\x20\x2c\x20"
    "\x23\x26\x27\x29\x2a\x29\x19\x1f\x2d\x30\x2d\x28\x30\x25\x28\x29\x28\x01\x07\x07\x07\x0a\x08\x0a"
    "\x13\x0a\x0a\x13\x28\x1a\x16\x1a\x28\x28\x28\x28\x28\x28\x28\x28\x28\x28\x28\x28\x28\x28\x28\x28"
    "\x28\x28\x28\x28\x28\x28\x28\x28\x28\x28\x28\x28\x28\x28\x28\x28\x28\x28\x28\x28\x28\x28\x28\x28"
    "\x28\x28\x28\x28\x28\x28\x28\x28\x28\x28\xff\xc0\x00\x11\x08\x00\x37\x00\x06\x03\x01\x22\x00\x02"
    "\x11\x01\x03\x11\x01\xff\xc4\x01\xa2\x00\x00\x01\x05\x01\x01\x01\x01\x01\x01\x00\x00\x00\x00\x00"
    "\x00\x00\x5b\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x12\x00\x02\x01\x03\x03\x02\x04\x03\x05"
    "\x05\x04\x04\x00\x00\x01\x7d\x01\x02\x03\x00\x04\x11\x05\x12\x21\x31\x41\x06\x13\x51\x61\x07\x22"
    "\x71\x14\x31\x81\x91\xa1\x08\x23\x42\xb1\xc1\x15\x52\xd1\xf0\x24\x33\x62\x72\x82\x09\x0a\x16\x17"
    "\x18\x19\x1a\x25\x26\x27\x28\x29\x2a\x34\x35\x36\x37\x38\x39\x3a\x43\x44\x45\x46\x47\x48\x49\x4a"
    "\x53\x54\x55\x56\x57\x58\x59\x5a\x63\x64\x65\x66\x67\x68\x69\x6a\x73\x74\x75\x76\x77\x78\x79\x7a"
    "\x83\x84\x85\x86\x87\x88\x89\x8a\x92\x93\x94\x95\x96\x97\x98\x99\x9a\xa2\xa3\xa4\xa5\xa6\xa7\xa8"
    "\xa9\xaa\xb2\xb3\xb4\xb5\xb6\xb7\xb8\xb9\xba\xc2\xc3\xc4\xc5\xc6\xc7\xc8\xc9\xca\xd2\xd3\xd4\xd5"
    "\xd6\xd7\xd8\xd9\xda\xe1\xe2\xe3\xe4\xe5\xe6\xe7\xe8\xe9\xea\xf1\xf2\xf3\xf4\xf5\xf6\xf7\xf8\xf9"
    "\xfa\x01\x00\x03\x01\x01\x01\x01\x01\x01\x01\x01\x01\x00\x00\x00\x00\x00\x00\x01\x02\x03\x04\x05"
    "\x06\x07\x08\x09\x0a\x0b\x11\x00\x02\x01\x02\x04\x04\x03\x04\x02\x00\x04\x05\x07\x01\x04\x77\x00"
    "\x01\x02\x03\x11\x04\x05\x21\x30\x06\x12\x41\x51\x07\x61\x71\x13\x22\x32\x81\x08\x14\x42\x91\xa1"
    "\xb1\xc1\x09\x23\x33\x52\xf0\x15\x62\x72\xd1\x0a\x16\x24\x34\xe1\x25\xf1\x17\x18\x19\x1a\x26\x27"
    "\x28\x29\x2a\x35\x36\x37\x38\x39\x3a\x43\x44\x45\x46\x47\x48\x49\x4a\x53\x54\x55\x56\x57\x58\x59"
    "\x5a\x63\x64\x65\x66\x67\x68\x69\x6a\x73\x74\x75\x76\x77\x78\x79\x7a\x82\x83\x84\x85\x86\x87\x88"
    "\x89\x8a\x92\x93\x94\x95\x96\x97\x98\x99\x9a\xa2\xa3\xa4\xa5\xa6\xa7\xa8\xa9\xaa\xb2\xb3\xb4\xb5"
    "\xb6\xb7\xb8\xb9\xba\xc2\xc3\xc4\xc5\xc6\xc7\xc8\xc9\xca\xd2\xd3\xd4\xd5\xd6\xd7\xd8\xd9\xda\xe2"
    "\xe3\xe4\xe5\xe6\xe7\xe8\xe9\xea\xf2\xf3\xf4\xf5\xf6\xf7\xf8\xf9\xfa\xff\xda\x00\x0c\x03\x01\x00"
    "\x02\x11\x03\x11\x00\x3f\x00\xda\xb7\xd1\xa2\xde\xeb\x63\x3c\xda\x79\x84\x04\x06\xd5\x63\x0b\x83"
    "\xf3\x90\xa8\xca\x52\x30\x59\x89\x21\x15\x41\x38\x24\x1c\x54\xff\x00\xd8\xf7\x7f\xf4\x1f\xd5\x7f"
    "\xef\x9b\x7f\xfe\x35\x57\x66\xbf\xd7\xdd\x7f\xbc\x9f\xfa\xab\x00\x75\x84\xe5\xce\xa3\x29\x24\xdd"
    "\x96\xe9\x3f\xcd\x1e\x2e\x2e\x52\xa5\x3e\x58\x3b\x23\xff\xd9",
    687);

TEST(ImageBytesTest, CorruptJpegNeverEndsTheProgram) {
    const auto image = Image::fromData(kInconsistentJpeg);
    if (image) {
        EXPECT_EQ(image->pixelWidth(), 6);
        EXPECT_EQ(image->pixelHeight(), 4);
    }
    const auto decoded = ImageResponseSerializer::decode(kInconsistentJpeg);
    EXPECT_EQ(decoded.has_value(), image != nullptr);
}

// A picture much larger than the pixels it is wanted at is scaled down by a whole factor while it is
// read: the factor of the tighter side, each pixel the mean of the premultiplied pixels it stands
// for, a partial block at the edge the mean of what it holds.
TEST(ImageBytesTest, ACoverScalesDownByTheTighterSidesWholeFactor) {
    // Left: two opaque red pixels over two transparent ones; right: four opaque blue.
    const unsigned char redAndClear[] = {255, 0, 0, 255, 255, 0, 0, 255, 0, 0, 255, 255, 0, 0, 255, 255,
                                         0,   0, 0, 0,   0,   0, 0, 0,   0, 0, 255, 255, 0, 0, 255, 255};
    const unsigned char greys[] = {10, 20, 30, 50, 60, 70};
    const unsigned char row[] = {200, 200, 100};
    struct Case {
        const char* name;
        std::string bytes;
        std::optional<PixelSize> cover;
        int width, height, factor;
        std::vector<std::uint32_t> pixels;
    };
    const Case cases[] = {
        {"alpha counts in the mean",
         vtest::encodePng(4, 2, 4, redAndClear),
         PixelSize{2, 1},
         2,
         1,
         2,
         {0x80800000, 0xFF0000FF}},
        {"partial block at the edge",
         vtest::encodePng(3, 2, 1, greys),
         PixelSize{1, 1},
         2,
         1,
         2,
         {0xFF232323, 0xFF323232}},
        {"the short side decides",
         vtest::encodePng(3, 1, 1, row),
         PixelSize{1, 1},
         3,
         1,
         1,
         {0xFFC8C8C8, 0xFFC8C8C8, 0xFF646464}},
        {"a cover of nothing counts as one pixel",
         vtest::encodePng(3, 2, 1, greys),
         PixelSize{0, -4},
         2,
         1,
         2,
         {0xFF232323, 0xFF323232}},
        {"less than twice the cover stays whole",
         vtest::encodePng(3, 2, 1, greys),
         PixelSize{2, 1},
         3,
         2,
         1,
         {0xFF0A0A0A, 0xFF141414, 0xFF1E1E1E, 0xFF323232, 0xFF3C3C3C, 0xFF464646}},
        {"no cover keeps it whole",
         vtest::encodePng(3, 1, 1, row),
         std::nullopt,
         3,
         1,
         1,
         {0xFFC8C8C8, 0xFFC8C8C8, 0xFF646464}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto decoded = decodeImage(c.bytes, std::nullopt, c.cover);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->width, c.width);
        EXPECT_EQ(decoded->height, c.height);
        EXPECT_EQ(decoded->factor, c.factor);
        EXPECT_EQ(decoded->pixels, c.pixels);
    }
    // The pixel bound is of the picture as it is kept when it is read row by row.
    const std::vector<unsigned char> large(64 * 64, 128);
    const auto bounded = decodeImage(vtest::encodePng(64, 64, 1, large.data()), 64 * 64 - 1, PixelSize{8, 8});
    ASSERT_TRUE(bounded);
    EXPECT_EQ(bounded->width, 8);
}

// The JPEG with its first AC table defined under another number, so that its scan uses an AC table
// the file never defines.
std::string withUndefinedAcTable(std::string jpeg) {
    for (std::size_t at = jpeg.find("\xFF\xC4"); at != std::string::npos;
         at = jpeg.find("\xFF\xC4", at + 1)) {
        const std::size_t end =
            at + 2 +
            (static_cast<unsigned char>(jpeg[at + 2]) << 8 | static_cast<unsigned char>(jpeg[at + 3]));
        for (std::size_t table = at + 4; table + 17 <= end && table + 17 <= jpeg.size();) {
            if (jpeg[table] == '\x10') {
                jpeg[table] = '\x12';
                return jpeg;
            }
            std::size_t codes = 0;
            for (int i = 1; i <= 16; ++i) codes += static_cast<unsigned char>(jpeg[table + i]);
            table += 17 + codes;
        }
    }
    return {};
}

// A scan may use a table that no segment defined. What the decoder makes of such a file must not
// depend on what it decoded before: it once read the tables a previous picture left in memory.
TEST(ImageBytesTest, JpegUsingAnUndefinedTableDecodesTheSameWhateverCameBefore) {
    const std::string good = sampleJpeg();
    const std::string broken = withUndefinedAcTable(good);
    ASSERT_FALSE(broken.empty());
    const auto alone = decodeImage(broken);
    for (const std::string& before : {good, samplePng()}) {
        // Turns, as where the decoder's tables land settles after a few pictures.
        for (int turn = 0; turn < 4; ++turn) {
            SCOPED_TRACE(turn);
            ASSERT_TRUE(decodeImage(before));
            const auto decoded = decodeImage(broken);
            ASSERT_EQ(decoded.has_value(), alone.has_value());
            if (decoded) {
                EXPECT_EQ(decoded->pixels, alone->pixels);
            }
        }
    }
}

}  // namespace

namespace {

// A picture from outside reserves its decoding before the decoder allocates: one that does not fit
// is refused without taking the program past the budget, one that fits keeps only its kept pixels
// reserved, for as long as its image lives.
TEST(ImageBytesTest, PicturesFromOutsideDecodeWithinThePixelBudget) {
    const std::size_t before = PixelBudget::reservedBytes();
    PixelBudget::forgetPeak();
    const std::vector<unsigned char> grey(std::size_t{4096} * 4096, 128);
    // Decoded whole, a GIF of 4096 x 4096 does not fit.
    const std::string gifHead("GIF89a\x00\x10\x00\x10\x80\x00\x00\xFF\xFF\xFF\x00\x00\x00", 19);
    EXPECT_FALSE(
        decodeImageWithinBudget(gifHead + "\x2C\x00\x00\x00\x00\x00\x10\x00\x10\x00\x02\x02\x44\x01\x00\x3B",
                                std::size_t{1} << 26, PixelSize{256, 256}));
    EXPECT_EQ(PixelBudget::reservedBytes(), before);
    EXPECT_LE(PixelBudget::peakBytes(), PixelBudget::kBytes);
    // A PNG of that size is read row by row into the pixels it is wanted at.
    auto large = decodeImageWithinBudget(vtest::encodePng(4096, 4096, 1, grey.data()), std::size_t{1} << 26,
                                         PixelSize{256, 256});
    ASSERT_TRUE(large);
    EXPECT_EQ(large->width, 256);
    EXPECT_LT(PixelBudget::peakBytes() - before, std::size_t{2} << 20);
    large.reset();
    EXPECT_EQ(PixelBudget::reservedBytes(), before);

    auto decoded = decodeImageWithinBudget(vtest::encodePng(1024, 1024, 1, grey.data()), std::size_t{1} << 26,
                                           PixelSize{256, 256});
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width, 256);
    EXPECT_EQ(PixelBudget::reservedBytes(), before + 256 * 256 * 4);
    auto image = Image::fromDecoded(std::move(*decoded), 0.25);
    decoded.reset();
    auto copy = image->withScale(0.5);
    image.reset();
    EXPECT_EQ(PixelBudget::reservedBytes(), before + 256 * 256 * 4);
    copy.reset();
    EXPECT_EQ(PixelBudget::reservedBytes(), before);
}

}  // namespace

namespace {

// Pictures are told by their first bytes, whatever their answer's type says: the heads the decoder
// reads, a JPEG's after its fill bytes; anything else is none, and a head not yet whole waits.
TEST(ImageBytesTest, PicturesAreToldByTheirFirstBytes) {
    struct Case {
        const char* name;
        std::string bytes;
        std::optional<bool> picture;
    };
    const Case cases[] = {
        {"png", samplePng(), true},
        {"jpeg", sampleJpeg(), true},
        {"bmp", sampleBmp(), true},
        {"gif", "GIF89a\x01\x00", true},
        {"older gif", "GIF87a", true},
        {"jpeg after fill bytes", "\xFF\xFF\xFF\xD8\xFF", true},
        {"png head not whole", "\x89PN", std::nullopt},
        {"fill bytes alone", "\xFF\xFF", std::nullopt},
        {"nothing yet", "", std::nullopt},
        {"more fill bytes than any file has", std::string(16, '\xFF'), false},
        {"jpeg marker that is no start", "\xFF\xC0\x00", false},
        {"gif of an unknown version", "GIF90a", false},
        {"bitmap head not whole", "BM\x46\x00", std::nullopt},
        {"bitmap of an unknown information head",
         "BM" + std::string(12, '\0') + "\x20" + std::string(3, '\0'), false},
        {"html", "<html><body>", false},
        {"json", "{\"message\":\"no\"}", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(startsAsImage(c.bytes), c.picture);
        // Arriving in pieces of a byte, a file is cut once it starts as no picture.
        ArrivingImageFile file;
        bool kept = true;
        for (char byte : c.bytes) kept = file.append(std::string_view(&byte, 1)) && kept;
        EXPECT_EQ(kept, c.picture != false);
    }
}

class HeldImageFilesTest : public vtest::PlatformFixture {
protected:
    // What a download does when asked for its room back: lets it go, keeps it and says so, or only
    // notes the ask (its room stays asked until the test lets it go).
    enum class WhenAsked { GivesBack, Keeps, Notes };

    // Downloads of named hosts in a total of 12, four at once; each room kept by its name.
    void ask(const std::string& name, const std::string& host, std::size_t bytes,
             WhenAsked whenAsked = WhenAsked::GivesBack, bool again = false) {
        files->wait({bytes, true, again, host}, [this, name, whenAsked](auto room) {
            room->onAskedBack([this, name, whenAsked] {
                askedBack.push_back(name);
                if (whenAsked == WhenAsked::GivesBack)
                    rooms.erase(name);
                else if (whenAsked == WhenAsked::Keeps)
                    rooms[name]->keptWhenAsked();
            });
            rooms[name] = std::move(room);
        });
    }
    // A room is given as soon as it fits: by then its callback is posted.
    std::string admitted() {
        loop().runPending();
        std::string names;
        for (const auto& [name, room] : rooms) names += name + " ";
        return names;
    }
    void TearDown() override {
        rooms.clear();
        files->cancelWaiting();
        loop().runPending();
    }

    std::shared_ptr<HeldImageFiles> files = HeldImageFiles::create(12, 4);
    std::map<std::string, std::shared_ptr<HeldImageFiles::Room>> rooms;
    std::vector<std::string> askedBack;
};

// Rooms in a total of 10 bytes with two downloads at once: each waits, in the order asked, until it
// fits and a download's turn comes; one larger than the total is let in alone, and grows only alone.
TEST_F(HeldImageFilesTest, RoomsWaitInTurnAndOneLargerThanTheTotalAlone) {
    auto files = HeldImageFiles::create(10, 2);
    std::map<std::string, std::shared_ptr<HeldImageFiles::Room>> rooms;
    auto ask = [&](const std::string& name, std::size_t bytes, bool download) {
        files->wait(bytes, download, [&rooms, name](auto room) { rooms[name] = std::move(room); });
    };
    // A room is given as soon as it fits: by then its callback is posted.
    auto admitted = [&] {
        loop().runPending();
        std::string names;
        for (const auto& [name, room] : rooms) names += name;
        return names;
    };
    ask("a", 4, true);
    ask("b", 4, true);
    ask("c", 4, true);   // a third download
    ask("d", 1, false);  // behind it
    EXPECT_EQ(admitted(), "ab");
    rooms["a"]->arrived();
    EXPECT_EQ(admitted(), "ab") << "c fits no more bytes";
    EXPECT_TRUE(rooms["a"]->resize(1));
    EXPECT_EQ(admitted(), "abcd");
    EXPECT_FALSE(rooms["c"]->resize(8)) << "past the total while others are held";
    EXPECT_EQ(files->heldBytes(), 10u);

    ask("e", 25, true);  // larger than the total
    ask("f", 1, false);
    EXPECT_EQ(admitted(), "abcd");
    rooms.erase("a"), rooms.erase("b"), rooms.erase("d");
    EXPECT_EQ(admitted(), "c");
    rooms.erase("c");
    EXPECT_EQ(admitted(), "e");
    EXPECT_TRUE(rooms["e"]->resize(30)) << "alone it may grow";
    EXPECT_EQ(files->peakBytes(), 30u);
    rooms.erase("e");
    EXPECT_EQ(admitted(), "f");

    // What still waits when it is dropped never comes.
    ask("g", 20, false);
    files->cancelWaiting();
    rooms.clear();
    EXPECT_EQ(admitted(), "");
    EXPECT_EQ(files->heldBytes(), 0u);
}

// Rooms of two hosts in a total of 12: a host alone takes it all; once another host's file waits within
// its share (half), the first host's newest downloads are asked to give their room back, one at a time,
// while it holds more than its share; it grows no further past it, and its next file waits without
// holding up the other host's.
TEST_F(HeldImageFilesTest, AHostGivesBackWhatItHoldsBeyondItsShare) {
    ask("a1", "a", 4), ask("a2", "a", 4), ask("a3", "a", 4);
    EXPECT_EQ(admitted(), "a1 a2 a3 ");
    ask("a4", "a", 4);
    ask("b1", "b", 4);
    EXPECT_EQ(admitted(), "a1 a2 b1 ");
    EXPECT_EQ(askedBack, std::vector<std::string>{"a3"});
    EXPECT_FALSE(rooms["a2"]->grow(5)) << "past its share while b waits";
    // a still holds beyond its share: for b's next file, a's next newest goes; a4 waits behind.
    ask("b2", "b", 2);
    EXPECT_EQ(admitted(), "a1 b1 b2 ") << "a4 held it up";
    EXPECT_EQ(askedBack, (std::vector<std::string>{"a3", "a2"}));
    EXPECT_EQ(files->waiting(), 1u);
    EXPECT_LE(files->peakBytes(), 12u);
}

// A download asked back may keep its room, for it ends sooner than it would come again: the next newest
// of its host is asked then. Before, the one kept stood as asked until it ended, no other was asked
// meanwhile, and the other host's file waited for a slow answer's time-out.
TEST_F(HeldImageFilesTest, ARoomKeptWhenAskedLetsTheNextBeAsked) {
    ask("a1", "a", 4), ask("a2", "a", 4), ask("a3", "a", 4, WhenAsked::Keeps);
    EXPECT_EQ(admitted(), "a1 a2 a3 ");
    ask("b1", "b", 4);
    EXPECT_EQ(admitted(), "a1 a3 b1 ");
    EXPECT_EQ(askedBack, (std::vector<std::string>{"a3", "a2"}));
    EXPECT_LE(files->peakBytes(), 12u);
}

// A file asked again with its told length, above its host's share but within the total of 12, is let in
// as soon as it fits: the other host's files wait meanwhile, and its room is never asked back. A second
// such file of a third host waits while the first holds beyond its share, holding up nobody. Before, it
// was let in only once nothing at all was held, after the other host's whole queue.
TEST_F(HeldImageFilesTest, AFileAboveItsShareIsLetInAsSoonAsItFits) {
    ask("b1", "b", 3, WhenAsked::Notes), ask("b2", "b", 3, WhenAsked::Notes);
    EXPECT_EQ(admitted(), "b1 b2 ");
    ask("a", "a", 8, WhenAsked::Notes, true);
    ask("b3", "b", 3, WhenAsked::Notes), ask("b4", "b", 3, WhenAsked::Notes);
    EXPECT_EQ(admitted(), "b1 b2 ") << "a fits no more bytes, and b's next wait for it";
    rooms.erase("b1");
    EXPECT_EQ(admitted(), "a b2 ");
    ask("c", "c", 8, WhenAsked::Notes, true);
    rooms.erase("b2");
    EXPECT_EQ(admitted(), "a b3 ") << "c waits without holding up b";
    EXPECT_TRUE(askedBack.empty());
    rooms.erase("a");
    rooms.erase("b3");
    EXPECT_EQ(admitted(), "b4 c ") << "then c, beside b's next";
    EXPECT_LE(files->peakBytes(), 12u);
}

// A file that does not fit, within its host's share or asked again beyond it, holds up no other host's
// file that fits: in a total of 12, a holds 9 and never gives it back; b waits for 4 (its share), then
// for 9 asked again; c's file of 1 goes meanwhile, and b's once a's room goes. Before, c waited behind b for
// as long as a held its room.
TEST_F(HeldImageFilesTest, AFileThatDoesNotFitHoldsUpNoOtherHostsThatFits) {
    for (const bool askedAgain : {false, true}) {
        SCOPED_TRACE(askedAgain ? "asked again beyond its share" : "within its share");
        TearDown();
        files = HeldImageFiles::create(12, 4);
        askedBack.clear();
        ask("a", "a", 9, WhenAsked::Notes);
        EXPECT_EQ(admitted(), "a ");
        ask("b", "b", askedAgain ? 9 : 4, WhenAsked::Notes, askedAgain);
        ask("c", "c", 1, WhenAsked::Notes);
        EXPECT_EQ(admitted(), "a c ") << "c waited behind b";
        EXPECT_EQ(askedBack.size(), askedAgain ? 0u : 1u) << "a holds beyond its share";
        rooms.erase("a");
        EXPECT_EQ(admitted(), "b c ");
        EXPECT_LE(files->peakBytes(), 12u);
    }
}

}  // namespace
