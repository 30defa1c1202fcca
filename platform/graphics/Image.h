#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"

namespace plat {

class Image;
struct DecodedImage;
using ImagePtr = std::shared_ptr<const Image>;

// An immutable bitmap with a point size and a scale. Pixels are 32-bit premultiplied ARGB in native
// byte order (Cairo's ARGB32), row after row.
class Image {
public:
    Image(int pixelWidth, int pixelHeight, double scale, std::vector<std::uint32_t> pixels);

    // PNG, JPEG, GIF (its first frame) or BMP, through decodeImage; null when the bytes are not one.
    static ImagePtr fromData(std::string_view bytes, double scale = 1.0);
    // A decoded bitmap; a pixel budget's hold on its pixels lasts as long as the image (and its copies).
    static ImagePtr fromDecoded(DecodedImage&& decoded, double scale);
    // A file; "@2x"/"@3x" before the extension sets the scale. Null when unreadable.
    static ImagePtr fromFile(const std::filesystem::path& path);
    // An image the application names: from the image catalogue (NamedImages), else from the
    // resources' images folder (with or without extension, the best of name@2x.png, name.png,
    // name@3x.png, name.jpg). A missing image is logged once and gives a labelled placeholder.
    static ImagePtr named(const std::string& name);
    // The same, but null when the image does not exist.
    static ImagePtr namedIfPresent(const std::string& name);
    // A grey box with the name written on it, 40 x 40 points.
    static ImagePtr placeholder(const std::string& label, Size size = {40, 40});
    // Drawing contexts report every placeholder they draw, so that a test can tell whether a
    // render drew one: the labels drawn since the last forget, each once, in order.
    static void notePlaceholderDrawn(const Image& placeholder);
    static std::vector<std::string> placeholdersDrawn();
    static void forgetPlaceholdersDrawn();
    static ImagePtr withColor(const Color& color, Size size = {1, 1}, double scale = 2.0);

    Size size() const { return {width_ / scale_, height_ / scale_}; }
    double scale() const { return scale_; }
    int pixelWidth() const { return width_; }
    int pixelHeight() const { return height_; }
    const std::vector<std::uint32_t>& pixels() const { return pixels_; }
    // The colour of a pixel, not premultiplied; clear outside the bitmap.
    Color pixelAt(int x, int y) const;

    // Where the image came from: the name given to named(), else empty.
    const std::string& name() const { return name_; }
    bool isPlaceholder() const { return placeholder_; }

    // Stretchable copy: the cap insets (points) keep their size, the middle stretches.
    ImagePtr resizableImage(const EdgeInsets& capInsets) const;
    const EdgeInsets& capInsets() const { return capInsets_; }
    bool isResizable() const { return resizable_; }
    // Copy whose alignment rectangle (what layout lines up) is its frame inset by `insets`; negative
    // insets reach past the drawn pixels.
    ImagePtr imageWithAlignmentRectInsets(const EdgeInsets& insets) const;
    const EdgeInsets& alignmentRectInsets() const { return alignmentInsets_; }

    // The part inside `rect` (points), clipped to the image.
    ImagePtr cropped(const Rect& rect) const;
    // Blurred (box blur passes approximating a Gaussian of `radius` points), saturation scaled by
    // `saturationDeltaFactor`, then `tint` filled over it.
    ImagePtr blurred(double radius, const std::optional<Color>& tint, double saturationDeltaFactor) const;
    // The same image at another scale (pixels unchanged).
    ImagePtr withScale(double scale) const;
    // PNG bytes; empty on failure.
    std::string pngData() const;
    bool writePNG(const std::filesystem::path& path) const;

private:
    friend class NamedImages;
    int width_ = 0, height_ = 0;
    double scale_ = 1;
    std::vector<std::uint32_t> pixels_;
    std::string name_;
    bool placeholder_ = false;
    EdgeInsets capInsets_;
    bool resizable_ = false;
    EdgeInsets alignmentInsets_;
    std::shared_ptr<const void> budgetHold_;
};

}  // namespace plat
