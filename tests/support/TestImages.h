#pragma once

#include <string>

namespace vtest {

// Encodes raw pixels (rows of `channels` bytes per pixel, tightly packed) as image files for tests.
std::string encodePng(int width, int height, int channels, const unsigned char* pixels);
std::string encodeJpeg(int width, int height, int channels, const unsigned char* pixels, int quality);

}  // namespace vtest
