#include "platform/graphics/Blur.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace plat {
namespace {

// One box pass over a line of n pixels of C channels, from `in` to `out`.
template <int C>
void boxLine(const std::uint8_t* in, std::uint8_t* out, int n, int r) {
    const int size = 2 * r + 1, half = size / 2;
    int sum[C] = {};
    auto at = [&](int x) { return in + std::clamp(x, 0, n - 1) * C; };
    for (int x = -r; x <= r; ++x)
        for (int c = 0; c < C; ++c) sum[c] += at(x)[c];
    for (int x = 0; x < n; ++x) {
        for (int c = 0; c < C; ++c) out[x * C + c] = static_cast<std::uint8_t>((sum[c] + half) / size);
        const std::uint8_t *add = at(x + r + 1), *sub = at(x - r);
        for (int c = 0; c < C; ++c) sum[c] += add[c] - sub[c];
    }
}

// Blurs n pixels spaced `step` bytes apart, through two line-sized scratch buffers.
template <int C>
void blurLine(std::uint8_t* first, int n, std::ptrdiff_t step, int r, int passes, std::uint8_t* a,
              std::uint8_t* b) {
    for (int i = 0; i < n; ++i)
        for (int c = 0; c < C; ++c) a[i * C + c] = first[i * step + c];
    for (int p = 0; p < passes; ++p) {
        boxLine<C>(a, b, n, r);
        std::swap(a, b);
    }
    for (int i = 0; i < n; ++i)
        for (int c = 0; c < C; ++c) first[i * step + c] = a[i * C + c];
}

template <int C>
void blur(std::uint8_t* pixels, int w, int h, int stride, int r, int passes) {
    std::vector<std::uint8_t> scratch(2 * static_cast<std::size_t>(std::max(w, h)) * C);
    std::uint8_t *a = scratch.data(), *b = a + scratch.size() / 2;
    for (int y = 0; y < h; ++y)
        blurLine<C>(pixels + static_cast<std::ptrdiff_t>(y) * stride, w, C, r, passes, a, b);
    for (int x = 0; x < w; ++x) blurLine<C>(pixels + x * C, h, stride, r, passes, a, b);
}

}  // namespace

void boxBlurInPlace(std::uint8_t* pixels, int width, int height, int bytesPerRow, int channels, int radius,
                    int passes) {
    if (!pixels || width <= 0 || height <= 0 || radius <= 0 || passes <= 0) return;
    if (bytesPerRow < width * channels) return;
    switch (channels) {
        case 1:
            blur<1>(pixels, width, height, bytesPerRow, radius, passes);
            break;
        case 4:
            blur<4>(pixels, width, height, bytesPerRow, radius, passes);
            break;
        default:
            break;
    }
}

int boxRadiusForGaussian(double sigma) {
    int box = static_cast<int>(std::floor(sigma * 3 * std::sqrt(2 * M_PI) / 4 + 0.5));
    return std::max(1, box / 2);
}

}  // namespace plat
