#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// Larger pictures are refused rather than decoded: no screen shows one, and a hostile file of a few
// bytes could ask for gigabytes.
inline constexpr int kMaxDecodedImageDimension = 8192;

// Whether encoded image bytes may be handed to the image decoder. The decoder trusts the code counts
// of a JPEG's Huffman tables and writes past its tables when they add up to more than 256, so such
// files (never valid) are refused before decoding.
bool imageBytesAreSafeToDecode(std::string_view bytes);

// The bytes to hand to the image decoder: a PNG loses its empty data chunks (they carry nothing), as
// the decoder copies one met before any data into a buffer it has not allocated yet. `storage` holds
// the bytes when they had to change; otherwise `bytes` comes back.
std::string_view withoutEmptyPngDataChunks(std::string_view bytes, std::string& storage);

// A decoded bitmap: 32-bit premultiplied ARGB in native byte order (Cairo's ARGB32), row after row.
struct DecodedImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
};

// The one image decoder, for files and for answers from servers alike: PNG, JPEG, GIF (its first
// frame) or BMP of at most kMaxDecodedImageDimension pixels either way, and of at most `maxPixels`
// pixels in all when given. Nullopt for anything else.
std::optional<DecodedImage> decodeImage(std::string_view bytes,
                                        std::optional<std::size_t> maxPixels = std::nullopt);

}  // namespace plat
