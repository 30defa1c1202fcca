// Image bytes from a server or a file, through the bitmap of the drawing layer and the image answer of
// the HTTP client: the answer takes the bytes the bitmap takes, unless decoding them does not fit the
// pixel budget, and finds the same size. A picture kept scaled down for a small view must still cover
// its whole size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/graphics/Image.h"
#include "platform/graphics/ImageBytes.h"
#include "platform/graphics/PixelBudget.h"
#include "platform/net/HttpClient.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    auto image = plat::Image::fromData(bytes, 2.0);
    if (image) {
        if (image->pixelWidth() <= 0 || image->pixelHeight() <= 0 ||
            image->pixels().size() != static_cast<std::size_t>(image->pixelWidth()) * image->pixelHeight())
            std::abort();
        image->pixelAt(image->pixelWidth() - 1, image->pixelHeight() - 1);
    }
    // The image answer also refuses a picture whose decoding does not fit the pixel budget.
    auto decoded = plat::ImageResponseSerializer::decode(bytes);
    if (decoded && !image) std::abort();
    // At most 20 bytes a pixel while decoding (16-bit samples with alpha), the bytes besides.
    const bool fits = image && static_cast<std::size_t>(image->pixelWidth()) * image->pixelHeight() * 20 +
                                       bytes.size() + 4 <=
                                   plat::PixelBudget::kBytes;
    if (fits && !decoded) std::abort();
    if (decoded && (decoded->width != image->pixelWidth() || decoded->height != image->pixelHeight()))
        std::abort();
    if (image) {
        const auto kept = plat::decodeImage(bytes, std::nullopt, plat::PixelSize{3, 2});
        if (!kept || kept->factor < 1 ||
            kept->pixels.size() != static_cast<std::size_t>(kept->width) * kept->height)
            std::abort();
        const long w = image->pixelWidth(), h = image->pixelHeight(), f = kept->factor;
        if (kept->width * f < w || kept->width * f >= w + f || kept->height * f < h ||
            kept->height * f >= h + f)
            std::abort();
    }
    // However large the picture, what is kept stays within the pixels asked for.
    if (const auto bounded = plat::decodeImageWithinBudget(bytes, 64 * 64, std::nullopt)) {
        if (static_cast<std::size_t>(bounded->width) * bounded->height > 64 * 64 ||
            bounded->pixels.size() != static_cast<std::size_t>(bounded->width) * bounded->height)
            std::abort();
    }
    return 0;
}
