#pragma once

#include <cstdint>

namespace plat {

// Blurs a bitmap in place: `passes` box blurs of 2 * radius + 1 pixels along every row, then along
// every column, each of the `channels` interleaved bytes of a pixel on its own. Pixels beyond the
// edges repeat the edge. Three passes come close to a Gaussian.
void boxBlurInPlace(std::uint8_t* pixels, int width, int height, int bytesPerRow, int channels, int radius,
                    int passes = 3);

// The box radius whose three passes approximate a Gaussian of standard deviation `sigma` pixels.
int boxRadiusForGaussian(double sigma);

struct PixelArea {
    int x = 0, y = 0, width = 0, height = 0;
};

// Blurs one area of a bitmap of four-byte pixels (premultiplied) with close to a Gaussian of
// standard deviation `sigma` pixels, at a cost that hardly grows with sigma: the area and 2 sigma
// around it (as far as the bitmap goes) are averaged down, box blurred and scaled back up. Only
// `area` is written; `strength` (0...1) mixes the blurred pixels with those that were there.
void blurArea(std::uint8_t* pixels, int width, int height, int bytesPerRow, PixelArea area, double sigma,
              double strength = 1);

}  // namespace plat
