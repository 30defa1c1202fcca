#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/BezierPath.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Text.h"

namespace plat {

class Image;
using ImagePtr = std::shared_ptr<const Image>;

// A drawing context over a bitmap, in points, backed by Cairo. The bitmap has size x scale pixels.
// Views draw into the context handed to them; BezierPath::fill and ::stroke use current().
class GraphicsContext {
public:
    GraphicsContext(Size size, double scale, bool opaque = false);
    // Draws into pixels the caller owns and keeps alive (premultiplied ARGB32 in native byte order,
    // bytesPerRow a multiple of 4; with `opaque` the top byte is unused); nothing is drawn when they
    // cannot hold the size given.
    GraphicsContext(std::uint32_t* pixels, int pixelWidth, int pixelHeight, int bytesPerRow, double scale,
                    bool opaque = false);
    ~GraphicsContext();
    GraphicsContext(const GraphicsContext&) = delete;
    GraphicsContext& operator=(const GraphicsContext&) = delete;

    Size size() const { return size_; }
    double scale() const { return scale_; }
    // The bitmap drawn so far, copied.
    ImagePtr makeImage() const;
    // The bitmap drawn so far, handed over without a copy where the context made it itself (a copy
    // otherwise); the context draws nothing more.
    ImagePtr takeImage();
    // The bitmap itself, valid while the context lives (null when it could not be made).
    const std::uint8_t* pixelBytes() const;
    int pixelWidth() const;
    int pixelHeight() const;
    int bytesPerRow() const;
    // Starts over on the same bitmap: cleared (white when opaque), no transform, clip or saved state.
    void reset();
    // Device pixels per point along x under the current transform.
    double deviceScale() const;
    // The bitmap in place, for a display to take without a copy: 32-bit pixels in Cairo's native
    // order (premultiplied ARGB; the top byte is unused in an opaque context), rows `stride` bytes
    // apart. Valid until the next drawing or the context's end.
    struct Pixels {
        const unsigned char* data = nullptr;
        int width = 0, height = 0, stride = 0;
    };
    Pixels pixels() const;

    // The context that drawing code without an explicit context draws into (innermost Scope).
    static GraphicsContext* current();
    class Scope {
    public:
        explicit Scope(GraphicsContext& ctx);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
    };

    void save();
    void restore();
    void translate(double x, double y);
    void scaleBy(double sx, double sy);
    void rotate(double radians);
    void concat(const AffineTransform& t);
    AffineTransform ctm() const;

    void setFillColor(const Color& c) { fillColor_ = c; }
    void setStrokeColor(const Color& c) { strokeColor_ = c; }
    Color fillColor() const { return fillColor_; }
    Color strokeColor() const { return strokeColor_; }
    void setLineWidth(double w) { lineWidth_ = w; }
    void setLineCap(LineCap c) { lineCap_ = c; }
    void setLineJoin(LineJoin j) { lineJoin_ = j; }
    void setMiterLimit(double m) { miterLimit_ = m; }
    void setLineDash(double phase, std::vector<double> lengths) {
        dashPhase_ = phase;
        dash_ = std::move(lengths);
    }
    // Multiplies everything drawn afterwards (until restore).
    void setAlpha(double a);

    // Path settings come from the context, except fillPath/strokePath of a BezierPath, which use
    // the path's own line width, cap, join, miter limit, dash and fill rule.
    void fillPath(const BezierPath& path);
    void strokePath(const BezierPath& path);
    void fillRect(const Rect& r);
    void strokeRect(const Rect& r);
    void clearRect(const Rect& r);
    void fillEllipse(const Rect& r);
    void strokeEllipse(const Rect& r);
    void strokeLine(Point from, Point to);

    void clipToRect(const Rect& r);
    void clipToPath(const BezierPath& path);

    // Colours at locations 0...1 along the line or between the circles.
    void drawLinearGradient(const std::vector<Color>& colors, const std::vector<double>& locations,
                            Point start, Point end);
    void drawRadialGradient(const std::vector<Color>& colors, const std::vector<double>& locations,
                            Point startCenter, double startRadius, Point endCenter, double endRadius);

    // Text laid out in `rect` from its top-left corner (wrapping at its width, never below its
    // height for truncating modes). Returns the size used.
    Size drawText(const AttributedString& text, const Rect& rect, const TextStyle& style);
    // One line; `pieces` places pieces of it (see TextPiece).
    Size drawText(const std::string& text, Point at, const Font& font, const Color& color,
                  const TextPieces& pieces = {});
    // Whether the text at this scale is laid out already, so that drawing it shapes nothing.
    bool hasTextLaidOut(const std::string& text, const Font& font, const TextPieces& pieces = {}) const;

    // Scales the image into rect; a resizable image keeps its cap insets unscaled (nine slices).
    void drawImage(const Image& image, const Rect& rect, double alpha = 1.0);
    // Another context's bitmap drawn with its top-left corner at `at`, a point of it for a point of this;
    // pixel for pixel where the scales agree (the nearest pixel where it lies between them).
    void drawBitmapOf(const GraphicsContext& source, Point at);
    // Fills rect in `color` through the image's alpha (template images).
    void drawImageMask(const Image& image, const Rect& rect, const Color& color);

    // Blurs in place what is already drawn under `rect` (its bounding box on the bitmap, within the
    // clip), blurRadius in points as for shadows; inside a transparency layer, what that layer holds.
    // `strength` (0...1) mixes the blur with what was there.
    void blurBeneath(const Rect& rect, double blurRadius, double strength = 1);

    // Groups the drawing until endTransparencyLayer into one layer composited with `alpha`.
    void beginTransparencyLayer();
    void endTransparencyLayer(double alpha);
    // What `draw` draws, grouped and composited with `alpha` as between begin- and
    // endTransparencyLayer. A group would cover the whole clip, however little is drawn in it: one
    // larger than kMaxGroupBytes is made band by band of rows instead, `draw` running once for each,
    // unless what it draws reads what the group holds (blurBeneath), which only the whole group gives.
    static constexpr std::size_t kMaxGroupBytes = 512 * 1024;
    void drawTransparent(double alpha, const std::function<void()>& draw);
    // A blurred shadow of `path` in `color`, moved by offset; blurRadius in points.
    void drawShadow(const BezierPath& path, const Color& color, Size offset, double blurRadius);
    // The same shadow made once at the current device scale, to be drawn again and again with
    // drawShadow(shadow) while nothing it was made from changes.
    struct Shadow {
        ImagePtr image;
        Rect area;  // where it lies, the offset included
    };
    std::optional<Shadow> makeShadow(const BezierPath& path, const Color& color, Size offset,
                                     double blurRadius) const;
    void drawShadow(const Shadow& shadow);

    struct Impl;
    Impl& impl() { return *impl_; }

private:
    void start();
    Size drawLaidOut(const AttributedString& text, const Rect& rect, const TextStyle& style,
                     const TextPieces& pieces);

    std::unique_ptr<Impl> impl_;
    Size size_;
    double scale_;
    Color fillColor_ = Color::blackColor();
    Color strokeColor_ = Color::blackColor();
    double lineWidth_ = 1.0;
    LineCap lineCap_ = LineCap::Butt;
    LineJoin lineJoin_ = LineJoin::Miter;
    double miterLimit_ = 10.0;
    std::vector<double> dash_;
    double dashPhase_ = 0;
    struct Saved;
    std::vector<Saved> savedStates_;
    double alpha_ = 1.0;
};

}  // namespace plat
