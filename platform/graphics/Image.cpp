/*
 * Builds, finds, alters and encodes bitmaps. Bytes from a file or caller pass through the decoder
 * into the constructor, which makes the pixel array match the declared size, so later code can
 * index it without checking its length. Images are handed out as pointers to const, so an
 * operation that changes something builds a new Image and returns that. Lookups by name try the
 * catalogue, then a cache of files on disk, and end in a drawn placeholder. That cache and the
 * list of drawn placeholders are shared by the process, each behind its own mutex.
 */
#include "platform/graphics/Image.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

#include "platform/core/Files.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/graphics/Blur.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/ImageBytes.h"
#include "platform/graphics/NamedImages.h"

namespace plat {
namespace {

// Colour is clamped before it is multiplied by alpha, so no channel can exceed the alpha byte, as
// premultiplied pixels require. Red at alpha 0.5 gives 127.5, rounded to 128 in both alpha and
// red: 0x80800000.
std::uint32_t packPremultiplied(double r, double g, double b, double a) {
    a = std::clamp(a, 0.0, 1.0);
    auto c = [&](double v) {
        return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0, 1.0) * a * 255));
    };
    return (static_cast<std::uint32_t>(std::lround(a * 255)) << 24) | (c(r) << 16) | (c(g) << 8) | c(b);
}

}  // namespace

Image::Image(int pixelWidth, int pixelHeight, double scale, std::vector<std::uint32_t> pixels)
    : width_(std::max(0, pixelWidth)),
      height_(std::max(0, pixelHeight)),
      scale_(scale > 0 ? scale : 1),
      pixels_(std::move(pixels)) {
    // A short array is padded with transparent pixels and a long one cut. The cast makes the
    // product a size_t, so large dimensions do not overflow int.
    pixels_.resize(static_cast<std::size_t>(width_) * height_, 0);
}

ImagePtr Image::fromData(std::string_view bytes, double scale) {
    auto decoded = decodeImage(bytes);
    if (!decoded) return nullptr;
    return std::make_shared<Image>(decoded->width, decoded->height, scale, std::move(decoded->pixels));
}

// The hold moves into a shared pointer member, so copies of the image share it and the budget is
// released only when the last of them goes. An image built anew from the pixels, as by cropped(),
// does not carry it.
ImagePtr Image::fromDecoded(DecodedImage&& decoded, double scale) {
    auto image = std::make_shared<Image>(decoded.width, decoded.height, scale, std::move(decoded.pixels));
    image->budgetHold_ = std::move(decoded.reservation);
    return image;
}

ImagePtr Image::fromFile(const std::filesystem::path& path) {
    auto bytes = readFile(path);
    if (!bytes) return nullptr;
    std::string stem = path.stem().string();
    double scale = 1;
    // The size test wants at least one character before the suffix: "icon@2x" gives 2, while a
    // file named just "@2x.png" stays at 1.
    if (stem.size() > 3 && stem.compare(stem.size() - 3, 3, "@2x") == 0) scale = 2;
    if (stem.size() > 3 && stem.compare(stem.size() - 3, 3, "@3x") == 0) scale = 3;
    return fromData(*bytes, scale);
}

ImagePtr Image::namedIfPresent(const std::string& name) {
    if (name.empty()) return nullptr;
    if (auto image = NamedImages::shared().image(name)) return image;
    static std::mutex cacheMutex;  // named from any thread, as the catalogue's images are
    static std::map<std::filesystem::path, ImagePtr> cache;
    auto dir = Paths::resourcesDir() / "images";
    std::filesystem::path given(name);
    std::string stem = given.has_extension() ? given.stem().string() : name;
    // Order is preference: the first candidate that exists and decodes wins, so a
    // double-resolution file beats the plain one.
    std::vector<std::filesystem::path> candidates;
    if (given.has_extension()) {
        std::string ext = given.extension().string();
        candidates = {dir / (stem + "@2x" + ext), dir / name, dir / (stem + "@3x" + ext)};
    } else {
        candidates = {dir / (name + "@2x.png"), dir / (name + ".png"),    dir / (name + "@3x.png"),
                      dir / (name + ".jpg"),    dir / (name + "@2x.jpg"), dir / (name + ".gif")};
    }
    for (const auto& path : candidates) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(path, ec)) continue;
        // Held through the decode, so two threads asking for the same file do not both decode it.
        // The existence check above stays outside the lock.
        std::lock_guard lock(cacheMutex);
        if (auto it = cache.find(path); it != cache.end()) return it->second;
        auto image = fromFile(path);
        if (!image) {
            LOG_WARN("Image::named cannot decode {}", path.filename().string());
            // A failed decode is not cached: the next candidate is tried now, and the same file is
            // tried again on the next call.
            continue;
        }
        // fromFile returns a pointer to const, so the name has to be set on a copy before that
        // copy is cached and shared.
        auto named = std::make_shared<Image>(*image);
        named->name_ = name;
        cache[path] = named;
        return named;
    }
    return nullptr;
}

ImagePtr Image::named(const std::string& name) {
    if (auto image = namedIfPresent(name)) return image;
    if (NamedImages::shared().firstTimeMissing(name))
        LOG_WARN("no image named \"{}\": drawn as a placeholder", name);
    auto image = std::make_shared<Image>(*placeholder(name));
    image->name_ = name;
    return image;
}

namespace {
// Guards the label list, which contexts may add to while another thread reads or clears it.
std::mutex placeholderMutex;
std::vector<std::string> placeholderLabels;
}  // namespace

void Image::notePlaceholderDrawn(const Image& placeholder) {
    std::lock_guard lock(placeholderMutex);
    if (std::find(placeholderLabels.begin(), placeholderLabels.end(), placeholder.name()) ==
        placeholderLabels.end())
        placeholderLabels.push_back(placeholder.name());
}

std::vector<std::string> Image::placeholdersDrawn() {
    std::lock_guard lock(placeholderMutex);
    return placeholderLabels;
}

void Image::forgetPlaceholdersDrawn() {
    std::lock_guard lock(placeholderMutex);
    placeholderLabels.clear();
}

ImagePtr Image::placeholder(const std::string& label, Size size) {
    GraphicsContext ctx(size, 2.0);
    Rect r{0, 0, size.width, size.height};
    ctx.setFillColor(Color::rgb(220, 220, 220));
    ctx.fillRect(r);
    ctx.setStrokeColor(Color::rgb(150, 150, 150));
    ctx.strokeRect(r.insetBy(0.5, 0.5));
    ctx.strokeLine({0, 0}, {size.width, size.height});
    ctx.strokeLine({size.width, 0}, {0, size.height});
    TextStyle style;
    // A third of the height, kept between 6 and 10 points: a height of 40 gives 10, 24 gives 8 and
    // 12 gives 6.
    style.font = Font::systemFont(std::max(6.0, std::min(10.0, size.height / 3)));
    style.color = Color::rgb(80, 80, 80);
    style.alignment = TextAlignment::Center;
    style.numberOfLines = 0;
    style.lineBreakMode = LineBreakMode::CharWrap;
    ctx.drawText(AttributedString(label), r.insetBy(1, 1), style);
    auto made = ctx.makeImage();
    auto image = std::make_shared<Image>(*made);
    image->placeholder_ = true;
    return image;
}

ImagePtr Image::withColor(const Color& color, Size size, double scale) {
    // Rounded up and at least 1, so a tiny or empty size still yields a pixel to draw. The default
    // 1 x 1 points at scale 2 makes 2 x 2 pixels.
    int w = std::max(1, static_cast<int>(std::ceil(size.width * scale)));
    int h = std::max(1, static_cast<int>(std::ceil(size.height * scale)));
    std::vector<std::uint32_t> px(static_cast<std::size_t>(w) * h,
                                  packPremultiplied(color.red, color.green, color.blue, color.alpha));
    return std::make_shared<Image>(w, h, scale, std::move(px));
}

Color Image::pixelAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return Color::clearColor();
    std::uint32_t p = pixels_[static_cast<std::size_t>(y) * width_ + x];
    double a = (p >> 24) / 255.0;
    // Nothing can be recovered from zero alpha, and the division below would fail. Otherwise
    // dividing by alpha undoes the premultiplication: 0x80800000 reads back as full red at alpha
    // 128/255.
    if (a == 0) return Color::clearColor();
    return {((p >> 16) & 0xff) / 255.0 / a, ((p >> 8) & 0xff) / 255.0 / a, (p & 0xff) / 255.0 / a, a};
}

// The copy duplicates the pixels as well as the name, insets and flags, so it costs memory in
// proportion to the bitmap.
ImagePtr Image::resizableImage(const EdgeInsets& capInsets) const {
    auto image = std::make_shared<Image>(*this);
    image->capInsets_ = capInsets;
    image->resizable_ = true;
    return image;
}

ImagePtr Image::imageWithAlignmentRectInsets(const EdgeInsets& insets) const {
    auto image = std::make_shared<Image>(*this);
    image->alignmentInsets_ = insets;
    return image;
}

// Changes the size in points only: 80 pixels across are 40 points at scale 2 and 80 at scale 1.
ImagePtr Image::withScale(double scale) const {
    auto image = std::make_shared<Image>(*this);
    image->scale_ = scale > 0 ? scale : 1;
    return image;
}

ImagePtr Image::cropped(const Rect& rect) const {
    Rect px{rect.x() * scale_, rect.y() * scale_, rect.width() * scale_, rect.height() * scale_};
    // Standardizing first lets a rectangle of negative size work; clipping then keeps the copy
    // below inside the bitmap.
    Rect clip = px.standardized().intersection(Rect{0, 0, double(width_), double(height_)});
    int x0 = static_cast<int>(std::floor(clip.minX())), y0 = static_cast<int>(std::floor(clip.minY()));
    // With the origin rounded down and the clipped extent rounded to nearest, origin plus extent
    // cannot pass the bitmap's edge. A clip from 0.5 to 2.5 becomes two pixels starting at 0.
    int w = static_cast<int>(std::round(clip.width())), h = static_cast<int>(std::round(clip.height()));
    if (w <= 0 || h <= 0) return nullptr;
    std::vector<std::uint32_t> out(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        std::copy_n(&pixels_[static_cast<std::size_t>(y0 + y) * width_ + x0], w,
                    &out[static_cast<std::size_t>(y) * w]);
    // Only pixels and scale carry over; name, insets and the resizable and placeholder flags
    // return to their defaults.
    return std::make_shared<Image>(w, h, scale_, std::move(out));
}

ImagePtr Image::blurred(double radius, const std::optional<Color>& tint, double saturationDeltaFactor) const {
    std::vector<std::uint32_t> px = pixels_;
    int w = width_, h = height_;
    if (w == 0 || h == 0) return std::make_shared<Image>(*this);
    // The radius comes in points, so the same value blurs equally on screen at any scale. At a
    // tenth of a pixel or less the blur is skipped.
    double inputRadius = radius * scale_;
    if (inputRadius > 0.1)
        boxBlurInPlace(reinterpret_cast<std::uint8_t*>(px.data()), w, h, w * 4, 4,
                       boxRadiusForGaussian(inputRadius));
    if (std::fabs(saturationDeltaFactor - 1.0) > 1e-6) {
        double s = saturationDeltaFactor;
        for (auto& p : px) {
            double a = (p >> 24), r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
            // Luminance by the Rec. 709 weights. Each channel moves away from it by the factor, or
            // towards it below 1, and 0 gives grey. An opaque pixel of 200, 100, 50 has luminance
            // 117.65; at factor 1.8 it becomes 255, 85, 0 after clamping and truncation.
            double lum = 0.2126 * r + 0.7152 * g + 0.0722 * b;
            auto ch = [&](double c) {
                // The upper bound is the pixel's alpha, not 255, to keep the result validly
                // premultiplied.
                return static_cast<std::uint32_t>(std::clamp(lum + s * (c - lum), 0.0, a));
            };
            p = (static_cast<std::uint32_t>(a) << 24) | (ch(r) << 16) | (ch(g) << 8) | ch(b);
        }
    }
    if (tint && tint->alpha > 0) {
        double ta = tint->alpha;
        for (auto& p : px) {
            double comps[4] = {double(p >> 24), double((p >> 16) & 0xff), double((p >> 8) & 0xff),
                               double(p & 0xff)};
            double src[4] = {255 * ta, 255 * tint->red * ta, 255 * tint->green * ta, 255 * tint->blue * ta};
            std::uint32_t out = 0;
            for (int c = 0; c < 4; ++c) {
                // Source-over on premultiplied values, alpha included. White at alpha 0.5 over
                // opaque black gives 127.5 in each colour, rounded to 128, and alpha stays 255.
                double v = src[c] + comps[c] * (1 - ta);
                out |= static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0, 255.0))) << ((3 - c) * 8);
            }
            p = out;
        }
    }
    return std::make_shared<Image>(w, h, scale_, std::move(px));
}

namespace {
// Cairo calls this repeatedly with successive pieces of the PNG; the closure is the string being
// built.
cairo_status_t appendToString(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}
}  // namespace

std::string Image::pngData() const {
    if (width_ == 0 || height_ == 0) return {};
    int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width_);
    // Cairo wants a writable buffer with its own stride, so rows are copied one by one. It does
    // not copy the buffer, which must therefore outlive the surface.
    std::vector<unsigned char> buffer(static_cast<std::size_t>(stride) * height_);
    for (int y = 0; y < height_; ++y)
        std::copy_n(reinterpret_cast<const unsigned char*>(&pixels_[static_cast<std::size_t>(y) * width_]),
                    width_ * 4, &buffer[static_cast<std::size_t>(y) * stride]);
    cairo_surface_t* surface =
        cairo_image_surface_create_for_data(buffer.data(), CAIRO_FORMAT_ARGB32, width_, height_, stride);
    std::string out;
    // A write that fails midway leaves part of a PNG in the string; clearing it makes empty the
    // single sign of failure.
    if (cairo_surface_write_to_png_stream(surface, appendToString, &out) != CAIRO_STATUS_SUCCESS) out.clear();
    cairo_surface_destroy(surface);
    return out;
}

bool Image::writePNG(const std::filesystem::path& path) const {
    std::string png = pngData();
    // When encoding fails nothing is written, so a file already at the path is left as it was.
    return !png.empty() && writeFileAtomically(path, png);
}

}  // namespace plat
