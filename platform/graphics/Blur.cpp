#include "platform/graphics/Blur.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace plat {
namespace {

// Columns are blurred this many bytes side by side, so that every row read is one short run.
constexpr int kBlock = 16;
// Wider boxes look no different and would need exact division.
constexpr int kMaxRadius = 500;

// One box pass over n pixels of C bytes; `in` holds r pixels more on each side (the edge repeated).
template <int C>
void boxPass(const std::uint8_t* in, std::uint8_t* out, int n, int r) {
    const int size = 2 * r + 1;
    // Rounded as (sum + size / 2) / size in integers: this quotient lies at least 0.5 / size from a
    // whole number, far beyond a float's error.
    const float inverse = 1.0f / static_cast<float>(size), half = static_cast<float>(size / 2) + 0.5f;
    int sum[C] = {};
    for (int i = 0; i < size; ++i)
        for (int c = 0; c < C; ++c) sum[c] += in[i * C + c];
    for (int x = 0;; ++x) {
        for (int c = 0; c < C; ++c)
            out[x * C + c] = static_cast<std::uint8_t>((static_cast<float>(sum[c]) + half) * inverse);
        if (x + 1 == n) break;
        for (int c = 0; c < C; ++c) sum[c] += in[(x + size) * C + c] - in[x * C + c];
    }
}

// Blurs n pixels of C bytes spaced `step` bytes apart, through two padded line buffers.
template <int C>
void blurLine(std::uint8_t* first, int n, std::ptrdiff_t step, int r, int passes, std::uint8_t* a,
              std::uint8_t* b) {
    for (int i = 0; i < n; ++i) std::memcpy(a + (r + i) * C, first + i * step, C);
    for (int p = 0; p < passes; ++p) {
        for (int i = 0; i < r; ++i) {
            std::memcpy(a + i * C, a + r * C, C);
            std::memcpy(a + (r + n + i) * C, a + (r + n - 1) * C, C);
        }
        boxPass<C>(a, b + r * C, n, r);
        std::swap(a, b);
    }
    for (int i = 0; i < n; ++i) std::memcpy(first + i * step, a + (r + i) * C, C);
}

template <int C>
void blur(std::uint8_t* pixels, int w, int h, int stride, int r, int passes) {
    std::size_t line = static_cast<std::size_t>(std::max(w, h) + 2 * r) * kBlock;
    std::vector<std::uint8_t> scratch(2 * line);
    std::uint8_t *a = scratch.data(), *b = a + line;
    for (int y = 0; y < h; ++y)
        blurLine<C>(pixels + static_cast<std::ptrdiff_t>(y) * stride, w, C, r, passes, a, b);
    int x = 0;
    for (; x * C + kBlock <= w * C; x += kBlock / C)
        blurLine<kBlock>(pixels + x * C, h, stride, r, passes, a, b);
    for (; x < w; ++x) blurLine<C>(pixels + x * C, h, stride, r, passes, a, b);
}

}  // namespace

void boxBlurInPlace(std::uint8_t* pixels, int width, int height, int bytesPerRow, int channels, int radius,
                    int passes) {
    if (!pixels || width <= 0 || height <= 0 || radius <= 0 || passes <= 0) return;
    if (bytesPerRow < width * channels) return;
    radius = std::min(radius, kMaxRadius);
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
    if (!(sigma > 0)) return 1;
    sigma = std::min(sigma, 1e6);
    int box = static_cast<int>(std::floor(sigma * 3 * std::sqrt(2 * M_PI) / 4 + 0.5));
    return std::max(1, box / 2);
}

}  // namespace plat
