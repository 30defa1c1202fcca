#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics/PixelBudget.h"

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
    // Each pixel stands for `factor` x `factor` pixels of the picture; 1 when it was kept whole.
    int factor = 1;
    // The pixel budget's hold on `pixels`, when they were decoded within it.
    std::shared_ptr<PixelBudget::Reservation> reservation;
};

struct PixelSize {
    int width = 0;
    int height = 0;
};

// The one image decoder, for files and for answers from servers alike: PNG, JPEG, GIF (its first
// frame) or BMP of at most kMaxDecodedImageDimension pixels either way. Nullopt for anything else.
// With `cover`, a picture at least twice that size both ways is scaled down by the largest whole
// factor that still leaves it covering `cover`, each pixel the mean of those it stands for. PNG and
// JPEG are read row by row and scaled while they are read, so that only the kept pixels and a few rows
// are ever held (an interlaced PNG's pixels once); when they would keep more than `maxPixels`, the
// factor grows until they fit. A PNG is read no further than its last row; a JPEG of more scans than
// any encoder writes is refused. Other pictures are decoded whole and refused beyond `maxPixels`.
std::optional<DecodedImage> decodeImage(std::string_view bytes,
                                        std::optional<std::size_t> maxPixels = std::nullopt,
                                        std::optional<PixelSize> cover = std::nullopt);

// The same for a picture from outside, within the PixelBudget: the decoder's whole working memory is
// reserved before it starts, and only the kept pixels stay reserved. A picture whose decoding does
// not fit is refused as unreadable. `minFactor` scales it down at least that much. Without `cover`, a
// picture read row by row keeps at most half the budget, scaled down by the least whole factor that
// fits.
std::optional<DecodedImage> decodeImageWithinBudget(std::string_view bytes, std::size_t maxPixels,
                                                    std::optional<PixelSize> cover, int minFactor = 1);

// The size a picture's head declares, read without decoding it; nullopt when it is no picture.
std::optional<PixelSize> declaredImageSize(std::string_view bytes);

// How many pixels of a picture of `size` decodeImage makes one of, to cover `cover`.
int coverFactor(PixelSize size, std::optional<PixelSize> cover);
// The size of a picture of `size` kept at `factor`.
PixelSize keptSize(PixelSize size, int factor);

// The largest file a picture of `size` comes in: 16-bit RGBA stored plainly, and room for what the
// file holds besides its pixels.
std::size_t imageFileBytesFitting(PixelSize size);

// Bytes of pictures' files from outside that one holder (a web page, the image loader) keeps at once,
// arriving or waiting to be decoded.
inline constexpr std::size_t kMaxHeldImageFileBytes = PixelBudget::kBytes / 4;

// A picture's file from outside, read as it arrives: once its head is in, no larger than the picture
// it declares can take (imageFileBytesFitting).
class ArrivingImageFile {
public:
    // Adds a piece; false once the file has outgrown the picture its head declares.
    bool append(std::string_view piece);
    const std::string& bytes() const { return bytes_; }
    std::string take();
    // Whether an answer of `mimeType` may hold a picture: an image, or an answer that does not say.
    static bool mayBeImageType(std::string_view mimeType);
    // The size its head declares, once the head is in.
    std::optional<PixelSize> declared() const { return declared_; }

private:
    std::string bytes_;
    std::optional<PixelSize> declared_;
    std::size_t headReadAt_ = 0;  // a head not found is looked for again once the bytes doubled
};

}  // namespace plat
