/*
 * Turns raw pixels into PNG or JPEG bytes in memory: stb_image_write hands its output to a
 * callback that appends it to a string. The library is compiled in here with static linkage, so
 * its functions cannot clash with another copy in the program.
 */
#include "tests/support/TestImages.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace vtest {
namespace {

// One image may arrive in several pieces, so each is added to the end.
void appendBytes(void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                               static_cast<std::size_t>(size));
}

}  // namespace

std::string encodePng(int width, int height, int channels, const unsigned char* pixels) {
    std::string out;
    // The last argument is the length of a row in bytes, here without padding.
    stbi_write_png_to_func(appendBytes, &out, width, height, channels, pixels, width * channels);
    return out;
}

std::string encodeJpeg(int width, int height, int channels, const unsigned char* pixels, int quality) {
    std::string out;
    stbi_write_jpg_to_func(appendBytes, &out, width, height, channels, pixels, quality);
    return out;
}

}  // namespace vtest
