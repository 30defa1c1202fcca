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

}  // namespace plat
