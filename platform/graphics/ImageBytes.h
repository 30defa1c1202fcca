#pragma once

#include <string_view>

namespace plat {

// Larger pictures are refused rather than decoded: no screen shows one, and a hostile file of a few
// bytes could ask for gigabytes.
inline constexpr int kMaxDecodedImageDimension = 8192;

// Whether encoded image bytes may be handed to the image decoder. The decoder trusts the code counts
// of a JPEG's Huffman tables and writes past its tables when they add up to more than 256, so such
// files (never valid) are refused before decoding.
bool imageBytesAreSafeToDecode(std::string_view bytes);

}  // namespace plat
