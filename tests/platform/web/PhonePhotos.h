#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/TestImages.h"

namespace vtest {

// A photo as a phone takes it: light and shade with the grain of a sensor, so that its file is the
// size a person meets for its pixels (`grain` sets it).
inline std::string phonePhoto(int width, int height, int grain, unsigned seed) {
    std::vector<unsigned char> rgb(std::size_t(width) * std::size_t(height) * 3);
    std::uint32_t state = seed * 2654435761u + 1;
    std::size_t at = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int channel = 0; channel < 3; ++channel) {
                state ^= state << 13;
                state ^= state >> 17;
                state ^= state << 5;
                const int light = (x * (80 + 40 * channel) / width + y * 120 / height + 40) % 256;
                rgb[at++] = static_cast<unsigned char>(
                    std::clamp(light + int(state % unsigned(grain)) - grain / 2, 0, 255));
            }
    return encodeJpeg(width, height, 3, rgb.data(), 85);
}

}  // namespace vtest
