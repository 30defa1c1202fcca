/*
 * Shrinks a decoded image by resampling it into a second buffer and swapping that in only at the
 * end, so a refusal by the pixel budget leaves the image as it was.
 */
#include "platform/graphics/PixelScaling.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/graphics/PixelBudget.h"

namespace plat {

bool fitWithin(DecodedImage& image, PixelSize box) {
    const int width = std::min(box.width, image.width), height = std::min(box.height, image.height);
    // Each side is capped on its own, so the proportions change unless the box was computed from
    // them; an empty box counts as nothing to do.
    if (width < 1 || height < 1 || (width == image.width && height == image.height)) return true;
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    std::optional<PixelBudget::Reservation> room;
    // An image without a reservation is scaled uncounted and cannot be refused.
    if (image.reservation) {
        room = PixelBudget::reserve(count * sizeof(std::uint32_t));
        if (!room) return false;
    }
    std::vector<std::uint32_t> out(count);
    const double sx = double(image.width) / width, sy = double(image.height) / height;
    auto at = [&](int x, int y) { return image.pixels[std::size_t(y) * std::size_t(image.width) + x]; };
    for (int y = 0; y < height; ++y) {
        const double fy = std::max(0.0, (y + 0.5) * sy - 0.5);
        const int y0 = std::min(static_cast<int>(fy), image.height - 1),
                  y1 = std::min(y0 + 1, image.height - 1);
        const double ty = fy - y0;
        for (int x = 0; x < width; ++x) {
            // Pixel centres are mapped, not corners: from 300 to 200 wide, sx is 1.5 and x = 1
            // gives 1.75, a quarter of column 1 and three quarters of column 2.
            const double fx = std::max(0.0, (x + 0.5) * sx - 0.5);
            const int x0 = std::min(static_cast<int>(fx), image.width - 1),
                      x1 = std::min(x0 + 1, image.width - 1);
            const double tx = fx - x0;
            const std::uint32_t a = at(x0, y0), b = at(x1, y0), c = at(x0, y1), d = at(x1, y1);
            std::uint32_t pixel = 0;
            // Blending byte by byte keeps each result within 0 to 255, so no channel carries into
            // the next.
            for (int shift = 0; shift < 32; shift += 8) {
                auto channel = [shift](std::uint32_t v) { return double((v >> shift) & 0xff); };
                const double top = channel(a) + (channel(b) - channel(a)) * tx;
                const double bottom = channel(c) + (channel(d) - channel(c)) * tx;
                pixel |= static_cast<std::uint32_t>(std::lround(top + (bottom - top) * ty)) << shift;
            }
            out[std::size_t(y) * std::size_t(width) + x] = pixel;
        }
    }
    image.pixels = std::move(out);
    image.width = width;
    image.height = height;
    // Replaced after the old pixels are let go, so the budget does not count them as returned
    // early.
    if (room) image.reservation = std::make_shared<PixelBudget::Reservation>(std::move(*room));
    return true;
}

}  // namespace plat
