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

void blurArea(std::uint8_t* pixels, int width, int height, int bytesPerRow, PixelArea area, double sigma,
              double strength) {
    if (!pixels || width <= 0 || height <= 0 || bytesPerRow < width * 4) return;
    if (!(sigma >= 0.5) || !(strength > 0)) return;
    sigma = std::min(sigma, 2000.0);
    const int x0 = std::max(area.x, 0), y0 = std::max(area.y, 0);
    const int x1 = std::min(area.x + std::max(area.width, 0), width);
    const int y1 = std::min(area.y + std::max(area.height, 0), height);
    if (x0 >= x1 || y0 >= y1) return;

    // About three small pixels to a sigma: fewer show the grid, more cost without looking better.
    const int f = std::clamp(static_cast<int>(sigma / 3), 1, 16);
    const int margin = static_cast<int>(std::ceil(2 * sigma));
    const int sx = std::max(0, x0 - margin), sy = std::max(0, y0 - margin);
    const int sw = std::min(width, x1 + margin) - sx, sh = std::min(height, y1 + margin) - sy;
    const int w = (sw + f - 1) / f, h = (sh + f - 1) / f;

    std::vector<std::uint8_t> small(static_cast<std::size_t>(w) * h * 4);
    std::vector<std::uint32_t> sums(static_cast<std::size_t>(w) * 4);
    for (int j = 0; j < h; ++j) {
        std::fill(sums.begin(), sums.end(), 0);
        const int rowEnd = std::min(sy + (j + 1) * f, sy + sh);
        for (int y = sy + j * f; y < rowEnd; ++y) {
            const std::uint8_t* p = pixels + static_cast<std::ptrdiff_t>(y) * bytesPerRow + sx * 4;
            for (int i = 0, x = 0; i < w; ++i) {
                std::uint32_t* sum = &sums[static_cast<std::size_t>(i) * 4];
                for (const int end = std::min(x + f, sw); x < end; ++x, p += 4) {
                    sum[0] += p[0], sum[1] += p[1], sum[2] += p[2], sum[3] += p[3];
                }
            }
        }
        const int tall = rowEnd - (sy + j * f);
        for (int i = 0; i < w; ++i) {
            const int count = tall * (std::min((i + 1) * f, sw) - i * f);
            for (int c = 0; c < 4; ++c)
                small[(static_cast<std::size_t>(j) * w + i) * 4 + c] =
                    static_cast<std::uint8_t>((sums[i * 4 + c] + count / 2) / count);
        }
    }
    boxBlurInPlace(small.data(), w, h, w * 4, 4, boxRadiusForGaussian(sigma / f));

    // Back up through bilinear steps in 1/256ths, the small pixels' centres as the grid.
    struct Tap {
        int first, second, weight;
    };
    auto taps = [f](int from, int to, int origin, int n) {
        std::vector<Tap> out;
        out.reserve(static_cast<std::size_t>(to - from));
        for (int p = from; p < to; ++p) {
            double u = std::clamp((p - origin + 0.5) / f - 0.5, 0.0, static_cast<double>(n - 1));
            int i = static_cast<int>(u);
            out.push_back({i, std::min(i + 1, n - 1), static_cast<int>(std::lround((u - i) * 256))});
        }
        return out;
    };
    const auto columns = taps(x0, x1, sx, w), rows = taps(y0, y1, sy, h);
    const int keep = 256 - static_cast<int>(std::lround(std::min(1.0, strength) * 256));
    // Each output row: its two small rows mixed once (in 1/256ths), then spread along the row.
    std::vector<int> mixed(static_cast<std::size_t>(w) * 4);
    for (int y = y0; y < y1; ++y) {
        const Tap& ty = rows[y - y0];
        const std::uint8_t* top = small.data() + static_cast<std::size_t>(ty.first) * w * 4;
        const std::uint8_t* bottom = small.data() + static_cast<std::size_t>(ty.second) * w * 4;
        for (int i = 0; i < w * 4; ++i) mixed[i] = top[i] * (256 - ty.weight) + bottom[i] * ty.weight;
        std::uint8_t* out = pixels + static_cast<std::ptrdiff_t>(y) * bytesPerRow + x0 * 4;
        for (int x = x0; x < x1; ++x, out += 4) {
            const Tap& tx = columns[x - x0];
            const int* a = &mixed[static_cast<std::size_t>(tx.first) * 4];
            const int* b = &mixed[static_cast<std::size_t>(tx.second) * 4];
            for (int c = 0; c < 4; ++c) {
                int v = (a[c] * (256 - tx.weight) + b[c] * tx.weight + 32768) >> 16;
                if (keep > 0) v += ((out[c] - v) * keep) / 256;
                out[c] = static_cast<std::uint8_t>(v);
            }
        }
    }
}

}  // namespace plat
