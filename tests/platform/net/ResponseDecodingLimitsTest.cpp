#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/core/JsonDepth.h"
#include "platform/core/Shutdown.h"
#include "platform/net/HttpClient.h"
#include "tests/support/TestImages.h"

namespace {

using plat::ImageResponseSerializer;

std::string littleEndian16(int value) {
    return {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
}

// A GIF whose canvas is `width` x 2 pixels holding one 2 x 2 frame: a few bytes that ask the decoder
// for a canvas of any size.
std::string gifWithCanvas(int width) {
    std::string gif = "GIF89a" + littleEndian16(width) + littleEndian16(2) + std::string("\x80\x00\x00", 3);
    gif += std::string("\x00\x00\x00\xFF\xC8\x00", 6);
    gif += "\x2C" + littleEndian16(0) + littleEndian16(0) + littleEndian16(2) + littleEndian16(2) +
           std::string(1, '\0');
    gif += std::string("\x02\x03\x44\x02\x05\x00\x3B", 7);
    return gif;
}

TEST(ResponseDecodingLimitsTest, ImagesWiderOrTallerThanAnyScreenAreNotDecoded) {
    // Image answers decode on the pixel budget's queue, which an earlier test's end shut.
    plat::resumeAfterShutdown();
    auto fits = ImageResponseSerializer::decode(gifWithCanvas(8192));
    ASSERT_TRUE(fits);
    EXPECT_EQ(fits->width, 8192);
    EXPECT_EQ(fits->height, 2);
    EXPECT_FALSE(ImageResponseSerializer::decode(gifWithCanvas(8193)));
    EXPECT_FALSE(ImageResponseSerializer::decode(gifWithCanvas(65535)));
}

TEST(ResponseDecodingLimitsTest, JpegWithOversizedHuffmanTableIsNotDecoded) {
    plat::resumeAfterShutdown();
    unsigned char rgb[8 * 8 * 3] = {};
    std::string jpeg = vtest::encodeJpeg(8, 8, 3, rgb, 90);
    ASSERT_TRUE(ImageResponseSerializer::decode(jpeg));
    const auto table = jpeg.find("\xFF\xC4");
    ASSERT_NE(table, std::string::npos);
    jpeg[table + 5 + 14] = 2;  // the code counts now add up to more than 256
    jpeg[table + 5 + 15] = static_cast<char>(255);
    EXPECT_FALSE(ImageResponseSerializer::decode(jpeg));
}

// Copying or writing a parsed value recurses once per level of nesting, so a deep answer is refused
// before it is parsed.
TEST(ResponseDecodingLimitsTest, JsonNestedBeyondTheLimitIsNotDecoded) {
    const auto serializer = plat::JsonResponseSerializer::create();
    plat::HttpResponse response;
    response.statusCode = 200;
    response.headers.set("Content-Type", "application/json");
    auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };

    std::optional<plat::Error> error;
    const auto kept = serializer->responseObject(response, nested(plat::kMaxJsonDepth), error);
    EXPECT_FALSE(error);
    ASSERT_TRUE(std::holds_alternative<plat::Json>(kept));
    const plat::ResponseObject copy = kept;
    EXPECT_TRUE(std::get<plat::Json>(copy).is_array());

    const auto refused = serializer->responseObject(response, nested(200000), error);
    EXPECT_FALSE(plat::hasObject(refused));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, plat::kHttpResponseErrorCannotDecode);
}

}  // namespace
