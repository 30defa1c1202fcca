#include "platform/graphics/ImageBytes.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <limits>
#include <string>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
// The decoder's internal checks abort the program on some corrupt files (release builds compile them
// out); a bad picture must never end the program.
#define STBI_ASSERT(x) ((void)0)
// A JPEG may use tables it never defines, which the decoder then reads as its memory holds them: the
// tables of the picture decoded before, so the same bytes decoded differently from one call to the
// next. Zeroed memory makes such a table fail the same way every time.
#define STBI_MALLOC(size) std::calloc(1, size)
#define STBI_REALLOC(pointer, size) std::realloc(pointer, size)
#define STBI_FREE(pointer) std::free(pointer)
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_GIF
#define STBI_ONLY_BMP
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace plat {
namespace {

// Reads as the decoder does: past the end every byte is 0.
class Reader {
public:
    Reader(std::string_view bytes, std::size_t at) : bytes_(bytes), at_(at) {}
    int byte() { return at_ < bytes_.size() ? static_cast<unsigned char>(bytes_[at_++]) : (at_++, 0); }
    int word() {
        const int high = byte();
        return high << 8 | byte();
    }
    void skip(int count) { at_ += static_cast<std::size_t>(count); }

private:
    std::string_view bytes_;
    std::size_t at_;
};

// The tables of one define-Huffman-table segment whose length field is at `at`.
bool huffmanTablesFit(std::string_view bytes, std::size_t at) {
    Reader in(bytes, at);
    int left = in.word() - 2;
    while (left > 0) {
        const int q = in.byte();
        if ((q >> 4) > 1 || (q & 15) > 3) return true;  // the decoder stops at such a table
        int codes = 0;
        for (int i = 0; i < 16; ++i) codes += in.byte();
        if (codes > 256) return false;
        in.skip(codes);
        left -= 17 + codes;
    }
    return true;
}

std::uint32_t bigEndian32(std::string_view bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

}  // namespace

bool imageBytesAreSafeToDecode(std::string_view bytes) {
    // A JPEG starts with the start-of-image marker, which the decoder accepts after any fill bytes.
    const std::size_t marker = bytes.find_first_not_of('\xFF');
    const bool jpeg = marker != 0 && marker != std::string_view::npos && bytes[marker] == '\xD8';
    if (!jpeg) return true;
    // Every table segment the decoder reads follows the bytes FF C4, wherever it finds them.
    for (std::size_t at = bytes.find("\xFF\xC4"); at != std::string_view::npos;
         at = bytes.find("\xFF\xC4", at + 1))
        if (!huffmanTablesFit(bytes, at + 2)) return false;
    return true;
}

std::string_view withoutEmptyPngDataChunks(std::string_view bytes, std::string& storage) {
    constexpr std::string_view kSignature("\x89PNG\r\n\x1a\n", 8);
    constexpr std::size_t kHead = 8;  // length and type
    constexpr std::size_t kCrc = 4;
    if (!bytes.starts_with(kSignature)) return bytes;
    bool dropped = false;
    std::size_t copiedUpTo = 0;
    // A chunk without its check bytes at the very end is still read by the decoder, so it counts.
    for (std::size_t at = kSignature.size(); bytes.size() - at >= kHead;) {
        const std::uint32_t length = bigEndian32(bytes, at);
        if (length > bytes.size() - at - kHead) break;  // the decoder stops there
        if (length == 0 && bytes.substr(at + 4, 4) == "IDAT") {
            if (!dropped) storage.clear();
            storage.append(bytes.substr(copiedUpTo, at - copiedUpTo));
            copiedUpTo = std::min(at + kHead + kCrc, bytes.size());
            dropped = true;
        }
        at += kHead + length + kCrc;
        if (at > bytes.size()) break;
    }
    if (!dropped) return bytes;
    storage.append(bytes.substr(copiedUpTo));
    return storage;
}

namespace {

enum class Budget { Counted, Limited };

std::optional<DecodedImage> decode(std::string_view bytes, std::optional<std::size_t> maxPixels,
                                   std::optional<PixelSize> cover, int minFactor, Budget budget) {
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()) ||
        !imageBytesAreSafeToDecode(bytes))
        return std::nullopt;
    std::string storage;
    const std::string_view decodable = withoutEmptyPngDataChunks(bytes, storage);
    const auto* data = reinterpret_cast<const stbi_uc*>(decodable.data());
    const int length = static_cast<int>(decodable.size());
    int w = 0, h = 0, comp = 0;
    if (!stbi_info_from_memory(data, length, &w, &h, &comp)) return std::nullopt;
    if (w <= 0 || h <= 0 || w > kMaxDecodedImageDimension || h > kMaxDecodedImageDimension)
        return std::nullopt;
    const std::size_t pixelCount = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    if (maxPixels && pixelCount > *maxPixels) return std::nullopt;
    const int factor = std::max(coverFactor({w, h}, cover), std::clamp(minFactor, 1, std::max(w, h)));
    const PixelSize kept = keptSize({w, h}, factor);
    const std::size_t keptBytes = static_cast<std::size_t>(kept.width) * kept.height * 4;
    // The decoder has no scaled or row-by-row decoding: it makes the whole bitmap (4 bytes a pixel)
    // from its working copy (the file's samples, at most twice that with 16-bit ones) and keeps a copy
    // of the compressed bytes; the kept pixels come on top.
    const std::size_t sampleBytes =
        static_cast<std::size_t>(std::max(comp, 1)) * (stbi_is_16_bit_from_memory(data, length) ? 2 : 1);
    const std::size_t workingBytes = pixelCount * (4 + 2 * sampleBytes) + decodable.size() + keptBytes;
    std::optional<PixelBudget::Reservation> reservation;
    if (budget == Budget::Limited)
        reservation = PixelBudget::reserve(workingBytes);
    else
        reservation = PixelBudget::take(workingBytes);
    if (!reservation) return std::nullopt;
    stbi_uc* rgba = stbi_load_from_memory(data, length, &w, &h, &comp, 4);
    if (!rgba) return std::nullopt;
    DecodedImage image{kept.width, kept.height,
                       std::vector<std::uint32_t>(static_cast<std::size_t>(kept.width) * kept.height), factor,
                       nullptr};
    const int outWidth = kept.width;
    const int outHeight = kept.height;
    // Premultiplied before the mean, so that transparent pixels lend no colour to their neighbours.
    std::vector<std::uint64_t> sums(static_cast<std::size_t>(outWidth) * 4);
    for (int oy = 0; oy < outHeight; ++oy) {
        std::fill(sums.begin(), sums.end(), 0);
        const int rows = std::min(factor, h - oy * factor);
        for (int y = oy * factor; y < oy * factor + rows; ++y) {
            const stbi_uc* p = rgba + static_cast<std::size_t>(y) * w * 4;
            for (int x = 0; x < w; ++x, p += 4) {
                const std::uint32_t a = p[3];
                std::uint64_t* sum = &sums[static_cast<std::size_t>(x / factor) * 4];
                sum[0] += a;
                sum[1] += (p[0] * a + 127) / 255;
                sum[2] += (p[1] * a + 127) / 255;
                sum[3] += (p[2] * a + 127) / 255;
            }
        }
        for (int ox = 0; ox < outWidth; ++ox) {
            const std::uint64_t count = static_cast<std::uint64_t>(rows) *
                                        static_cast<std::uint64_t>(std::min(factor, w - ox * factor));
            const std::uint64_t* sum = &sums[static_cast<std::size_t>(ox) * 4];
            auto mean = [count](std::uint64_t total) {
                return static_cast<std::uint32_t>((total + count / 2) / count);
            };
            image.pixels[static_cast<std::size_t>(oy) * outWidth + ox] =
                (mean(sum[0]) << 24) | (mean(sum[1]) << 16) | (mean(sum[2]) << 8) | mean(sum[3]);
        }
    }
    stbi_image_free(rgba);
    if (budget == Budget::Limited) {
        reservation->shrinkTo(keptBytes);
        image.reservation = std::make_shared<PixelBudget::Reservation>(std::move(*reservation));
    }
    return image;
}

}  // namespace

int coverFactor(PixelSize size, std::optional<PixelSize> cover) {
    if (!cover) return 1;
    return std::max(
        1, std::min(size.width / std::max(cover->width, 1), size.height / std::max(cover->height, 1)));
}

PixelSize keptSize(PixelSize size, int factor) {
    factor = std::max(factor, 1);
    return {(size.width + factor - 1) / factor, (size.height + factor - 1) / factor};
}

std::optional<PixelSize> declaredImageSize(std::string_view bytes) {
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()) ||
        !imageBytesAreSafeToDecode(bytes))
        return std::nullopt;
    std::string storage;
    const std::string_view decodable = withoutEmptyPngDataChunks(bytes, storage);
    int w = 0, h = 0, comp = 0;
    if (!stbi_info_from_memory(reinterpret_cast<const stbi_uc*>(decodable.data()),
                               static_cast<int>(decodable.size()), &w, &h, &comp) ||
        w <= 0 || h <= 0)
        return std::nullopt;
    return PixelSize{w, h};
}

std::optional<DecodedImage> decodeImage(std::string_view bytes, std::optional<std::size_t> maxPixels,
                                        std::optional<PixelSize> cover) {
    return decode(bytes, maxPixels, cover, 1, Budget::Counted);
}

std::optional<DecodedImage> decodeImageWithinBudget(std::string_view bytes, std::size_t maxPixels,
                                                    std::optional<PixelSize> cover, int minFactor) {
    return decode(bytes, maxPixels, cover, minFactor, Budget::Limited);
}

}  // namespace plat
