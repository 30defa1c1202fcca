/*
 * Draws paths, text, images, gradients, blurs and shadows on a Cairo image surface, in points that
 * a scale fixed at construction turns into pixels. Colours, line settings and alpha live in the
 * object and are handed to Cairo at each draw, while the transform and the clip live in Cairo
 * alone, so save and restore keep two stacks in step. Transparency layers are Cairo groups and
 * must nest properly with saved states. Finished pixels leave as a copy or by handing over the
 * bitmap, after which further drawing goes nowhere.
 */
#include "platform/graphics/GraphicsContext.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "platform/graphics/Blur.h"
#include "platform/graphics/CairoText.h"
#include "platform/graphics/Image.h"

namespace plat {

// Owns the Cairo objects. The surface may point into `owned`, so it has to be destroyed before
// that memory is freed or moved away.
struct GraphicsContext::Impl {
    // The bitmap of a context that made its own, so that takeImage can hand it over.
    std::vector<std::uint32_t> owned;
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    // Has an entry for each open layer, so that endTransparencyLayer can tell whether there is a
    // group to pop.
    std::vector<double> groupAlpha;
    // Set by blurBeneath, for drawTransparent to know that bands would blur differently.
    bool readGroup = false;
};

// The part of the drawing state that Cairo does not keep for us. save() fills it by position, so
// the order of the fields must match the list there.
struct GraphicsContext::Saved {
    Color fill, stroke;
    double lineWidth;
    LineCap cap;
    LineJoin join;
    double miter;
    std::vector<double> dash;
    double dashPhase;
    double alpha;
};

namespace {

// Holds borrowed pointers: a context must outlive the Scope that put it here.
std::vector<GraphicsContext*>& currentStack() {
    static std::vector<GraphicsContext*> stack;
    return stack;
}

// The two alphas multiply: a colour at 0.5 in a context at 0.5 is drawn at 0.25.
void setColor(cairo_t* cr, const Color& c, double alpha) {
    cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha * alpha);
}

// Replaces Cairo's current path. Points go through the transform in force as they are added, so
// the transform has to be set before this is called.
void addPath(cairo_t* cr, const BezierPath& path) {
    using T = BezierPath::ElementType;
    cairo_new_path(cr);
    for (const auto& e : path.elements()) {
        switch (e.type) {
            case T::MoveTo:
                cairo_move_to(cr, e.point.x, e.point.y);
                break;
            case T::LineTo:
                cairo_line_to(cr, e.point.x, e.point.y);
                break;
            case T::QuadCurveTo: {
                double x0 = 0, y0 = 0;
                // Cairo has cubic curves only. The same curve as a cubic has its controls two
                // thirds of the way from either end to the quadratic control: from (0, 0) over (3,
                // 3) to (6, 0) they are (2, 2) and (4, 2).
                if (cairo_has_current_point(cr)) cairo_get_current_point(cr, &x0, &y0);
                Point c = e.control1;
                cairo_curve_to(cr, x0 + 2.0 / 3 * (c.x - x0), y0 + 2.0 / 3 * (c.y - y0),
                               e.point.x + 2.0 / 3 * (c.x - e.point.x),
                               e.point.y + 2.0 / 3 * (c.y - e.point.y), e.point.x, e.point.y);
                break;
            }
            case T::CurveTo:
                cairo_curve_to(cr, e.control1.x, e.control1.y, e.control2.x, e.control2.y, e.point.x,
                               e.point.y);
                break;
            // Cairo joins the arc to the current point, if there is one, with a straight line.
            case T::Arc:
                // Cairo's angles grow clockwise on screen, as ours do.
                if (e.clockwise)
                    cairo_arc(cr, e.center.x, e.center.y, e.radius, e.startAngle, e.endAngle);
                else
                    cairo_arc_negative(cr, e.center.x, e.center.y, e.radius, e.startAngle, e.endAngle);
                break;
            case T::Close:
                cairo_close_path(cr);
                break;
        }
    }
}

cairo_line_cap_t capOf(LineCap c) {
    return c == LineCap::Round    ? CAIRO_LINE_CAP_ROUND
           : c == LineCap::Square ? CAIRO_LINE_CAP_SQUARE
                                  : CAIRO_LINE_CAP_BUTT;
}
cairo_line_join_t joinOf(LineJoin j) {
    return j == LineJoin::Round   ? CAIRO_LINE_JOIN_ROUND
           : j == LineJoin::Bevel ? CAIRO_LINE_JOIN_BEVEL
                                  : CAIRO_LINE_JOIN_MITER;
}

// A Cairo surface over an image's pixels: its own when their rows suit Cairo (Cairo only reads a
// source), else a stride-aligned copy.
cairo_surface_t* surfaceOf(const Image& image) {
    int w = image.pixelWidth(), h = image.pixelHeight();
    // In this case the surface borrows the image's memory, so it must be destroyed while the image
    // still lives; the callers do so before they return. The const_cast is needed because Cairo
    // takes a plain pointer even for a surface that is just read.
    if (w > 0 && h > 0 && cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, w) == w * 4) {
        auto* data =
            const_cast<unsigned char*>(reinterpret_cast<const unsigned char*>(image.pixels().data()));
        return cairo_image_surface_create_for_data(data, CAIRO_FORMAT_ARGB32, w, h, w * 4);
    }
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(1, w), std::max(1, h));
    // Cairo asks for a flush before its pixels are touched directly and for mark_dirty afterwards.
    // Rows are copied one at a time because the two strides differ.
    cairo_surface_flush(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < h; ++y)
        std::copy_n(reinterpret_cast<const unsigned char*>(&image.pixels()[static_cast<std::size_t>(y) * w]),
                    w * 4, data + static_cast<std::size_t>(y) * stride);
    cairo_surface_mark_dirty(s);
    return s;
}

// The device-space bounding box (left, top, right, bottom) of a user-space box.
std::array<double, 4> deviceBox(cairo_t* cr, double ax, double ay, double bx, double by) {
    // Under rotation any corner can be the outermost, so all four are transformed before the
    // extremes are taken.
    double xs[4] = {ax, bx, ax, bx}, ys[4] = {ay, ay, by, by};
    for (int i = 0; i < 4; ++i) cairo_user_to_device(cr, &xs[i], &ys[i]);
    return {*std::min_element(xs, xs + 4), *std::min_element(ys, ys + 4), *std::max_element(xs, xs + 4),
            *std::max_element(ys, ys + 4)};
}

std::array<double, 4> deviceClip(cairo_t* cr) {
    double x1, y1, x2, y2;
    // Cairo reports the clip in user space. Under rotation that box is boxed once more in device
    // space, so the result can be larger than the real clip but does not cut into it.
    cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
    return deviceBox(cr, x1, y1, x2, y2);
}

void addStops(cairo_pattern_t* p, const std::vector<Color>& colors, const std::vector<double>& locations,
              double alpha) {
    for (std::size_t i = 0; i < colors.size(); ++i) {
        // Colours without a location are spread evenly by index: three of them with no locations
        // land at 0, 0.5 and 1. A single colour goes to 0, which avoids dividing by zero.
        double at = i < locations.size() ? locations[i]
                                         : (colors.size() == 1 ? 0.0 : double(i) / double(colors.size() - 1));
        const Color& c = colors[i];
        cairo_pattern_add_color_stop_rgba(p, at, c.red, c.green, c.blue, c.alpha * alpha);
    }
}

}  // namespace

GraphicsContext::GraphicsContext(Size size, double scale, bool opaque)
    : impl_(std::make_unique<Impl>()), size_(size), scale_(scale > 0 ? scale : 1) {
    // Rounded up so that a part of a pixel still gets a whole one: 10.5 points at scale 1.5 are
    // 15.75 and become 16 pixels. An empty size still gives a bitmap of one pixel.
    int w = std::max(1, static_cast<int>(std::ceil(size.width * scale_)));
    int h = std::max(1, static_cast<int>(std::ceil(size.height * scale_)));
    const cairo_format_t format = opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32;
    // Rows without padding are what an Image holds, so the vector can later be moved into one as
    // it is. With other strides Cairo allocates the memory, `owned` stays empty and takeImage
    // falls back to copying.
    if (cairo_format_stride_for_width(format, w) == w * 4) {
        impl_->owned.resize(static_cast<std::size_t>(w) * h);
        impl_->surface = cairo_image_surface_create_for_data(
            reinterpret_cast<unsigned char*>(impl_->owned.data()), format, w, h, w * 4);
    } else {
        impl_->surface = cairo_image_surface_create(format, w, h);
    }
    start();
    // A bitmap without alpha cannot start out transparent, so it starts white.
    if (opaque) {
        cairo_set_source_rgb(impl_->cr, 1, 1, 1);
        cairo_paint(impl_->cr);
    }
}

GraphicsContext::GraphicsContext(std::uint32_t* pixels, int pixelWidth, int pixelHeight, int bytesPerRow,
                                 double scale, bool opaque)
    : impl_(std::make_unique<Impl>()), scale_(scale > 0 ? scale : 1) {
    // Dividing the row length instead of multiplying the width avoids overflow for huge widths.
    // The memory stays the caller's and must outlive this context; what it holds is not cleared.
    bool usable =
        pixels && pixelWidth > 0 && pixelHeight > 0 && bytesPerRow / 4 >= pixelWidth && bytesPerRow % 4 == 0;
    // A surface in error state when unusable: Cairo then draws nothing.
    impl_->surface =
        usable ? cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels),
                                                     opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32,
                                                     pixelWidth, pixelHeight, bytesPerRow)
               : cairo_image_surface_create(CAIRO_FORMAT_ARGB32, -1, -1);
    if (usable) size_ = {pixelWidth / scale_, pixelHeight / scale_};
    start();
}

// The surface goes here, ahead of impl_ and the `owned` bitmap it may point into.
GraphicsContext::~GraphicsContext() {
    cairo_destroy(impl_->cr);
    cairo_surface_destroy(impl_->surface);
}

GraphicsContext::Pixels GraphicsContext::pixels() const {
    // Cairo may still hold back drawing, so the flush comes before the memory is handed out.
    cairo_surface_flush(impl_->surface);
    return {cairo_image_surface_get_data(impl_->surface), cairo_image_surface_get_width(impl_->surface),
            cairo_image_surface_get_height(impl_->surface), cairo_image_surface_get_stride(impl_->surface)};
}

// Needs the surface in place. The scale is the first transform on a new cairo_t, so everything
// drawn later is in points.
void GraphicsContext::start() {
    impl_->cr = cairo_create(impl_->surface);
    cairo_scale(impl_->cr, scale_, scale_);
}

void GraphicsContext::reset() {
    // A new cairo_t drops the clip, the transform, the saved states and any open groups in one go,
    // so the lists kept beside it, groupAlpha and savedStates_, are emptied too.
    cairo_destroy(impl_->cr);
    impl_->groupAlpha.clear();
    start();
    cairo_t* cr = impl_->cr;
    // SOURCE replaces the pixels. With the usual OVER, painting a transparent colour would leave
    // the old picture standing.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    if (cairo_image_surface_get_format(impl_->surface) == CAIRO_FORMAT_RGB24)
        cairo_set_source_rgb(cr, 1, 1, 1);
    else
        cairo_set_source_rgba(cr, 0, 0, 0, 0);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    savedStates_.clear();
    fillColor_ = strokeColor_ = Color::blackColor();
    lineWidth_ = 1.0;
    lineCap_ = LineCap::Butt;
    lineJoin_ = LineJoin::Miter;
    miterLimit_ = 10.0;
    dash_.clear();
    dashPhase_ = 0;
    alpha_ = 1.0;
}

const std::uint8_t* GraphicsContext::pixelBytes() const {
    cairo_surface_flush(impl_->surface);
    return cairo_image_surface_get_data(impl_->surface);
}
int GraphicsContext::pixelWidth() const {
    return cairo_image_surface_get_width(impl_->surface);
}
int GraphicsContext::pixelHeight() const {
    return cairo_image_surface_get_height(impl_->surface);
}
int GraphicsContext::bytesPerRow() const {
    return cairo_image_surface_get_stride(impl_->surface);
}

double GraphicsContext::deviceScale() const {
    AffineTransform m = ctm();
    // ctm() leaves the bitmap scale out, so it is multiplied back in. The length of the
    // transformed x unit is measured, which rotation does not change: scaleBy(3, 1) in a bitmap of
    // scale 2 gives 6.
    return scale_ * std::hypot(m.a, m.b);
}

ImagePtr GraphicsContext::makeImage() const {
    const std::uint8_t* data = pixelBytes();
    int w = pixelWidth(), h = pixelHeight(), stride = bytesPerRow();
    // A surface in error state has no data; the result is then an image of no pixels rather than a
    // null pointer.
    if (!data) return std::make_shared<Image>(0, 0, scale_, std::vector<std::uint32_t>{});
    bool opaque = cairo_image_surface_get_format(impl_->surface) == CAIRO_FORMAT_RGB24;
    std::vector<std::uint32_t> px;
    px.reserve(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::size_t>(y) * stride);
        px.insert(px.end(), row, row + w);
    }
    // Cairo leaves the top byte of RGB24 pixels undefined, while an Image reads it as alpha, so it
    // is set to opaque.
    if (opaque)
        for (auto& p : px) p |= 0xff000000u;
    return std::make_shared<Image>(w, h, scale_, std::move(px));
}

ImagePtr GraphicsContext::takeImage() {
    // Empty when the memory belongs to the caller or to Cairo, and after the bitmap was taken
    // once; a second call thus gives an image of no pixels.
    if (impl_->owned.empty()) return makeImage();
    // Read now, because the surface that knows them is replaced below.
    const int w = pixelWidth(), h = pixelHeight();
    const bool opaque = cairo_image_surface_get_format(impl_->surface) == CAIRO_FORMAT_RGB24;
    // Both Cairo objects go before the vector is moved, so that nothing can draw into pixels that
    // the image then owns.
    cairo_destroy(impl_->cr);
    cairo_surface_destroy(impl_->surface);
    std::vector<std::uint32_t> px = std::move(impl_->owned);
    impl_->owned.clear();
    // A surface in error state: whatever is drawn after this goes nowhere.
    impl_->surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, -1, -1);
    impl_->groupAlpha.clear();
    start();
    if (opaque)
        for (auto& p : px) p |= 0xff000000u;
    return std::make_shared<Image>(w, h, scale_, std::move(px));
}

GraphicsContext* GraphicsContext::current() {
    auto& s = currentStack();
    return s.empty() ? nullptr : s.back();
}

GraphicsContext::Scope::Scope(GraphicsContext& ctx) {
    currentStack().push_back(&ctx);
}
// Takes off the last entry without looking which it is, so scopes must end in the reverse order of
// their start.
GraphicsContext::Scope::~Scope() {
    currentStack().pop_back();
}

void GraphicsContext::save() {
    cairo_save(impl_->cr);
    savedStates_.push_back(
        {fillColor_, strokeColor_, lineWidth_, lineCap_, lineJoin_, miterLimit_, dash_, dashPhase_, alpha_});
}

void GraphicsContext::restore() {
    // An unmatched cairo_restore would put the context into an error state for good, so it is not
    // let through.
    if (savedStates_.empty()) return;
    cairo_restore(impl_->cr);
    // A reference into the stack: the entry may be popped only after the last field is copied out.
    const Saved& s = savedStates_.back();
    fillColor_ = s.fill;
    strokeColor_ = s.stroke;
    lineWidth_ = s.lineWidth;
    lineCap_ = s.cap;
    lineJoin_ = s.join;
    miterLimit_ = s.miter;
    dash_ = s.dash;
    dashPhase_ = s.dashPhase;
    alpha_ = s.alpha;
    savedStates_.pop_back();
}

void GraphicsContext::translate(double x, double y) {
    cairo_translate(impl_->cr, x, y);
}
void GraphicsContext::scaleBy(double sx, double sy) {
    cairo_scale(impl_->cr, sx, sy);
}
void GraphicsContext::rotate(double radians) {
    cairo_rotate(impl_->cr, radians);
}
void GraphicsContext::concat(const AffineTransform& t) {
    // Cairo's matrix lists its six numbers in the same order as ours. The new transform acts on
    // coordinates before the one already in force.
    cairo_matrix_t m{t.a, t.b, t.c, t.d, t.tx, t.ty};
    cairo_transform(impl_->cr, &m);
}
AffineTransform GraphicsContext::ctm() const {
    cairo_matrix_t m;
    cairo_get_matrix(impl_->cr, &m);
    // With scale 2, translate(10, 0) leaves x0 = 20 in Cairo, which the division by the scale
    // turns back into 10.
    AffineTransform t{m.xx, m.yx, m.xy, m.yy, m.x0, m.y0};
    // In points, without the bitmap scale.
    return t.concat(AffineTransform::scale(1 / scale_, 1 / scale_));
}

void GraphicsContext::setAlpha(double a) {
    alpha_ = std::clamp(a, 0.0, 1.0);
}

void GraphicsContext::fillPath(const BezierPath& path) {
    cairo_t* cr = impl_->cr;
    addPath(cr, path);
    cairo_set_fill_rule(cr, path.usesEvenOddFillRule ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    setColor(cr, fillColor_, alpha_);
    // Filling also uses the path up, so nothing of it is left for the next draw.
    cairo_fill(cr);
}

void GraphicsContext::strokePath(const BezierPath& path) {
    cairo_t* cr = impl_->cr;
    addPath(cr, path);
    // The line settings come from the path, not from the context; the stroke helpers below copy
    // the context's values into the path they build. The width is in user units, so the transform
    // scales it.
    cairo_set_line_width(cr, path.lineWidth);
    cairo_set_line_cap(cr, capOf(path.lineCapStyle));
    cairo_set_line_join(cr, joinOf(path.lineJoinStyle));
    cairo_set_miter_limit(cr, path.miterLimit);
    // An empty pattern passes a count of 0, which turns dashing off and so undoes a dash left by
    // an earlier stroke.
    cairo_set_dash(cr, path.dashPattern.data(), static_cast<int>(path.dashPattern.size()), path.dashPhase);
    setColor(cr, strokeColor_, alpha_);
    cairo_stroke(cr);
}

void GraphicsContext::fillRect(const Rect& r) {
    fillPath(BezierPath::rect(r));
}

void GraphicsContext::strokeRect(const Rect& r) {
    BezierPath p = BezierPath::rect(r);
    p.lineWidth = lineWidth_;
    p.lineJoinStyle = lineJoin_;
    p.dashPattern = dash_;
    p.dashPhase = dashPhase_;
    strokePath(p);
}

void GraphicsContext::clearRect(const Rect& r) {
    cairo_t* cr = impl_->cr;
    // The operator belongs to the saved state, so the restore brings back normal drawing. CLEAR
    // sets the pixels to transparent whatever the colour or alpha.
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_rectangle(cr, r.x(), r.y(), r.width(), r.height());
    cairo_fill(cr);
    cairo_restore(cr);
}

void GraphicsContext::fillEllipse(const Rect& r) {
    fillPath(BezierPath::ovalInRect(r));
}

void GraphicsContext::strokeEllipse(const Rect& r) {
    BezierPath p = BezierPath::ovalInRect(r);
    p.lineWidth = lineWidth_;
    p.dashPattern = dash_;
    p.dashPhase = dashPhase_;
    strokePath(p);
}

void GraphicsContext::strokeLine(Point from, Point to) {
    BezierPath p;
    p.moveTo(from);
    p.addLineTo(to);
    p.lineWidth = lineWidth_;
    p.lineCapStyle = lineCap_;
    p.dashPattern = dash_;
    p.dashPhase = dashPhase_;
    strokePath(p);
}

void GraphicsContext::clipToRect(const Rect& r) {
    cairo_rectangle(impl_->cr, r.x(), r.y(), r.width(), r.height());
    // Clips can only shrink by intersection; to widen one again, save before it and restore
    // afterwards.
    cairo_clip(impl_->cr);
}

void GraphicsContext::clipToPath(const BezierPath& path) {
    addPath(impl_->cr, path);
    cairo_set_fill_rule(impl_->cr,
                        path.usesEvenOddFillRule ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    cairo_clip(impl_->cr);
}

void GraphicsContext::drawLinearGradient(const std::vector<Color>& colors,
                                         const std::vector<double>& locations, Point start, Point end) {
    cairo_pattern_t* p = cairo_pattern_create_linear(start.x, start.y, end.x, end.y);
    addStops(p, colors, locations, alpha_);
    cairo_set_source(impl_->cr, p);
    // Paints the whole clip, not just the stretch from start to end: beyond both points the
    // outermost colours continue. Callers clip to the shape they want first.
    cairo_paint(impl_->cr);
    cairo_pattern_destroy(p);
}

void GraphicsContext::drawRadialGradient(const std::vector<Color>& colors,
                                         const std::vector<double>& locations, Point c0, double r0, Point c1,
                                         double r1) {
    cairo_pattern_t* p = cairo_pattern_create_radial(c0.x, c0.y, r0, c1.x, c1.y, r1);
    addStops(p, colors, locations, alpha_);
    // The source keeps its own reference to the pattern, so ours can be dropped after painting.
    cairo_set_source(impl_->cr, p);
    cairo_paint(impl_->cr);
    cairo_pattern_destroy(p);
}

Size GraphicsContext::drawText(const AttributedString& text, const Rect& rect, const TextStyle& style) {
    return drawLaidOut(text, rect, style, {});
}

Size GraphicsContext::drawLaidOut(const AttributedString& text, const Rect& rect, const TextStyle& style,
                                  const TextPieces& pieces) {
    if (text.empty()) return {0, 0};
    cairo_t* cr = impl_->cr;
    // The caller's share of the layout is ours to release, so each way out below unrefs it.
    PangoLayout* layout = detail::keptLayout(cr, text, style, rect.width(), rect.height(), pieces);
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    const double h = detail::heightOfLines(layout, style.numberOfLines);
    // Pango measures in 1/1024 of a unit; the size is rounded up to whole points, so a width of
    // 40.25 is reported as 41.
    const Size used{std::ceil(logical.width / double(PANGO_SCALE)), std::ceil(h)};
    // The mask holds the ink of the whole text and keptInk knows nothing of `pieces`, so text with
    // a line limit or with pieces is drawn from its glyphs instead.
    if (style.numberOfLines <= 0 && pieces.empty()) {
        const detail::KeptInk ink = detail::keptInk(cr, text, style, rect.width(), rect.height());
        if (ink.mask) {
            // Placed on whole device pixels, as glyphs are.
            double x = rect.x(), y = rect.y();
            // The origin is taken to device pixels first; then the transform is dropped, because
            // the mask is already at device scale and must be neither scaled nor moved again.
            cairo_user_to_device(cr, &x, &y);
            cairo_save(cr);
            cairo_identity_matrix(cr);
            setColor(cr, style.color, alpha_);
            cairo_mask_surface(cr, ink.mask, std::round(x) + ink.x, std::round(y) + ink.y);
            cairo_restore(cr);
            g_object_unref(layout);
            return used;
        }
    }
    cairo_save(cr);
    if (style.numberOfLines > 0) {
        // Lines beyond the limit are not shown (truncating modes never lay them out).
        cairo_rectangle(cr, rect.x() - 2, rect.y() - 2,
                        std::max(rect.width(), logical.width / double(PANGO_SCALE)) + 4, h + 2);
        cairo_clip(cr);
    }
    // Pango puts the top left corner of the layout at the current point, not the baseline.
    cairo_move_to(cr, rect.x(), rect.y());
    setColor(cr, style.color, alpha_);
    pango_cairo_show_layout(cr, layout);
    cairo_restore(cr);
    g_object_unref(layout);
    return used;
}

namespace {

TextStyle plainStyle(const Font& font, const Color& color = Color::blackColor()) {
    TextStyle style;
    style.font = font;
    style.color = color;
    style.numberOfLines = 0;
    return style;
}

}  // namespace

Size GraphicsContext::drawText(const std::string& text, Point at, const Font& font, const Color& color,
                               const TextPieces& pieces) {
    // A box of zero width and height means no limit, so the text is neither wrapped nor cut and
    // only the position counts.
    return drawLaidOut(AttributedString(text), Rect{at.x, at.y, 0, 0}, plainStyle(font, color), pieces);
}

bool GraphicsContext::hasTextLaidOut(const std::string& text, const Font& font,
                                     const TextPieces& pieces) const {
    // Style, box and transform must be those drawText would pass, or the answer would be about
    // another layout. The colour may differ, as it takes no part in the lookup.
    return detail::isLayoutKept(impl_->cr, AttributedString(text), plainStyle(font), 0, 0, pieces);
}

void GraphicsContext::drawImage(const Image& image, const Rect& rect, double alpha) {
    // Noted before the size check, so a placeholder is reported even when it has no pixels to
    // draw.
    if (image.isPlaceholder()) Image::notePlaceholderDrawn(image);
    if (image.pixelWidth() == 0 || image.pixelHeight() == 0 || rect.isEmpty()) return;
    cairo_t* cr = impl_->cr;
    cairo_surface_t* s = surfaceOf(image);
    double sc = image.scale();
    Size sz = image.size();
    auto blit = [&](Rect src, Rect dst) {
        // `src` is in points of the image and `dst` in user units. Slices without area are left
        // out, which also keeps the divisions below from dividing by zero.
        if (src.width() <= 0 || src.height() <= 0 || dst.width() <= 0 || dst.height() <= 0) return;
        cairo_save(cr);
        cairo_rectangle(cr, dst.x(), dst.y(), dst.width(), dst.height());
        cairo_clip(cr);
        cairo_translate(cr, dst.x(), dst.y());
        // After this, one unit is one image pixel: 20 points at image scale 2 are 40 pixels, so
        // stretched over 60 units each pixel takes 1.5.
        cairo_scale(cr, dst.width() / (src.width() * sc), dst.height() / (src.height() * sc));
        // A sub-surface so that smoothing at the slice's edges never reads its neighbours; the whole
        // image needs none, and Cairo copies a sub-surface whole at each paint that samples its edges.
        const bool whole = src.x() <= 0 && src.y() <= 0 && src.width() * sc >= image.pixelWidth() &&
                           src.height() * sc >= image.pixelHeight();
        // Taking a reference in the whole case lets the destroy at the end serve both cases.
        cairo_surface_t* part = whole
                                    ? cairo_surface_reference(s)
                                    : cairo_surface_create_for_rectangle(s, src.x() * sc, src.y() * sc,
                                                                         src.width() * sc, src.height() * sc);
        cairo_set_source_surface(cr, part, 0, 0);
        // When scaled, the edge pixels repeat outward instead of fading into the transparency
        // around the surface.
        cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
        cairo_paint_with_alpha(cr, alpha * alpha_);
        cairo_restore(cr);
        cairo_surface_destroy(part);
    };
    if (!image.isResizable()) {
        blit({0, 0, sz.width, sz.height}, rect);
    } else {
        const EdgeInsets& c = image.capInsets();
        // Caps that do not fit share the room: two caps of 12 in a rectangle 20 wide get 10 each,
        // and the middle column, now of zero width, is skipped by blit.
        double l = std::min(c.left, rect.width() / 2), r = std::min(c.right, rect.width() / 2);
        double t = std::min(c.top, rect.height() / 2), b = std::min(c.bottom, rect.height() / 2);
        // The source is cut at the full caps even when the drawn ones were shrunk, so a cap is
        // then scaled down rather than cropped.
        double sxs[4] = {0, c.left, sz.width - c.right, sz.width};
        double sys[4] = {0, c.top, sz.height - c.bottom, sz.height};
        double dxs[4] = {rect.x(), rect.x() + l, rect.maxX() - r, rect.maxX()};
        double dys[4] = {rect.y(), rect.y() + t, rect.maxY() - b, rect.maxY()};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                blit({sxs[i], sys[j], sxs[i + 1] - sxs[i], sys[j + 1] - sys[j]},
                     {dxs[i], dys[j], dxs[i + 1] - dxs[i], dys[j + 1] - dys[j]});
    }
    cairo_surface_destroy(s);
}

void GraphicsContext::drawBitmapOf(const GraphicsContext& source, Point at) {
    cairo_t* cr = impl_->cr;
    // A bitmap is not drawn onto itself, where it would be read while being written.
    if (!cr || !source.impl_->surface || &source == this) return;
    cairo_surface_flush(source.impl_->surface);
    cairo_save(cr);
    cairo_translate(cr, at.x, at.y);
    // The source surface is in pixels; dividing by its scale makes it cover as many units as the
    // source has points.
    cairo_scale(cr, 1 / source.scale_, 1 / source.scale_);
    cairo_set_source_surface(cr, source.impl_->surface, 0, 0);
    // At equal scales a pixel lands on a pixel, and nearest sampling copies it without softening.
    // The tolerance absorbs rounding from multiplied transforms.
    const bool same = std::abs(deviceScale() - source.scale_) < 1e-9;
    cairo_pattern_set_filter(cairo_get_source(cr), same ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD);
    cairo_paint_with_alpha(cr, alpha_);
    cairo_restore(cr);
}

void GraphicsContext::drawImageMask(const Image& image, const Rect& rect, const Color& color) {
    if (image.isPlaceholder()) Image::notePlaceholderDrawn(image);
    if (image.pixelWidth() == 0 || rect.isEmpty()) return;
    cairo_t* cr = impl_->cr;
    cairo_surface_t* s = surfaceOf(image);
    cairo_save(cr);
    cairo_translate(cr, rect.x(), rect.y());
    // Maps the pixels straight onto the rectangle, so the image's own scale does not matter here.
    cairo_scale(cr, rect.width() / image.pixelWidth(), rect.height() / image.pixelHeight());
    setColor(cr, color, alpha_);
    // The image gives just its alpha: where it is opaque the colour shows in full, and the image's
    // own colours are ignored.
    cairo_mask_surface(cr, s, 0, 0);
    cairo_restore(cr);
    cairo_surface_destroy(s);
}

void GraphicsContext::blurBeneath(const Rect& rect, double blurRadius, double strength) {
    cairo_t* cr = impl_->cr;
    // Written as negated comparisons so that NaN is turned away along with zero and negative
    // values.
    if (!cr || !(blurRadius > 0) || !(strength > 0) || rect.isEmpty()) return;
    // Set before the returns below: in drawTransparent the first band has to learn of the blur
    // even when the blurred rectangle lies wholly outside that band's clip.
    impl_->readGroup = true;
    // Inside a transparency layer this is the layer's own surface, so the blur sees what was drawn
    // in the layer and not what lies under it.
    cairo_surface_t* target = cairo_get_group_target(cr);
    if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE) return;
    const cairo_format_t format = cairo_image_surface_get_format(target);
    if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) return;
    auto box = deviceBox(cr, rect.minX(), rect.minY(), rect.maxX(), rect.maxY());
    auto clip = deviceClip(cr);
    double ox, oy;
    // A group's surface covers just the clip it was opened under, and the offset leads from device
    // coordinates to its pixels. For a group starting at device x = 100 the offset is -100, so
    // device 120 is pixel 20.
    cairo_surface_get_device_offset(target, &ox, &oy);
    const double left = std::max(box[0], clip[0]) + ox, top = std::max(box[1], clip[1]) + oy;
    const double right = std::min(box[2], clip[2]) + ox, bottom = std::min(box[3], clip[3]) + oy;
    // An infinite or undefined edge makes the sum not finite, so one test covers all four.
    if (!(right > left && bottom > top) || !std::isfinite(left + top + right + bottom)) return;
    const int w = cairo_image_surface_get_width(target), h = cairo_image_surface_get_height(target);
    PixelArea area;
    // Rounded outward to whole pixels and clamped while still a double, because converting an out
    // of range double to int is undefined.
    area.x = static_cast<int>(std::clamp(std::floor(left), 0.0, double(w)));
    area.y = static_cast<int>(std::clamp(std::floor(top), 0.0, double(h)));
    area.width = static_cast<int>(std::clamp(std::ceil(right), 0.0, double(w))) - area.x;
    area.height = static_cast<int>(std::clamp(std::ceil(bottom), 0.0, double(h))) - area.y;
    if (area.width <= 0 || area.height <= 0) return;
    // The pixels are changed behind Cairo's back, hence the flush before and mark_dirty after.
    cairo_surface_flush(target);
    std::uint8_t* data = cairo_image_surface_get_data(target);
    if (!data) return;
    // The standard deviation is half the blur radius, in pixels: a radius of 20 points at a device
    // scale of 2 gives 20.
    blurArea(data, w, h, cairo_image_surface_get_stride(target), area, blurRadius / 2 * deviceScale(),
             strength);
    cairo_surface_mark_dirty(target);
}

void GraphicsContext::beginTransparencyLayer() {
    // Cairo saves its state along with the group, so a transform or clip set inside the layer ends
    // with it. The colours and line settings kept in this object do not.
    cairo_push_group(impl_->cr);
    impl_->groupAlpha.push_back(alpha_);
}

void GraphicsContext::endTransparencyLayer(double alpha) {
    // Without an open layer there is no group, and popping one would put the Cairo context into an
    // error state.
    if (impl_->groupAlpha.empty()) return;
    impl_->groupAlpha.pop_back();
    cairo_pop_group_to_source(impl_->cr);
    cairo_paint_with_alpha(impl_->cr, std::clamp(alpha, 0.0, 1.0));
}

// Draws through a layer whose memory is bounded: a clip too large for one group is worked through
// in horizontal bands, each with a group of its own. `draw` may therefore run several times and
// must draw the same thing each time.
void GraphicsContext::drawTransparent(double alpha, const std::function<void()>& draw) {
    cairo_t* cr = impl_->cr;
    const auto clip = deviceClip(cr);
    const double left = std::floor(clip[0]), top = std::floor(clip[1]);
    const double width = std::ceil(clip[2]) - left, height = std::ceil(clip[3]) - top;
    const double rowBytes = width * 4;
    // An empty clip, one whose size is not finite and one that fits the bound take the plain way
    // with a single group.
    if (!(width > 0 && height > 0) || !std::isfinite(rowBytes * height) ||
        rowBytes * height <= double(kMaxGroupBytes)) {
        beginTransparencyLayer();
        draw();
        endTransparencyLayer(alpha);
        return;
    }
    // Rows on whole device pixels: a pixel of a band is drawn as it would be in the whole group.
    const double rows = std::max(1.0, std::floor(double(kMaxGroupBytes) / rowBytes));
    // Cleared so that it tells about this `draw` alone; the earlier value is merged back at the
    // end for an enclosing call.
    const bool outerReadGroup = std::exchange(impl_->readGroup, false);
    for (double y = top; y < top + height; y += rows) {
        save();
        cairo_matrix_t matrix;
        cairo_get_matrix(cr, &matrix);
        // The band is laid out in device pixels under the identity matrix. Cairo stores the path
        // in device space, so putting the matrix back before clipping does not move it.
        cairo_identity_matrix(cr);
        cairo_rectangle(cr, left, y, width, std::min(rows, top + height - y));
        cairo_set_matrix(cr, &matrix);
        cairo_clip(cr);
        beginTransparencyLayer();
        draw();
        // A blur near a band's edge would need pixels of the next band, so the bands would show
        // seams. The first band is enough to find out, since blurBeneath reports itself even where
        // it has nothing to blur.
        if (impl_->readGroup && y == top) {
            // Nothing of this band is shown: the whole group is drawn instead.
            impl_->groupAlpha.pop_back();
            // The group is thrown away unpainted. That bypasses endTransparencyLayer, which is why
            // its entry in groupAlpha is removed by hand.
            cairo_pattern_destroy(cairo_pop_group(cr));
            restore();
            beginTransparencyLayer();
            draw();
            endTransparencyLayer(alpha);
            // Stays set so that an enclosing drawTransparent gives up its bands as well.
            impl_->readGroup = true;
            return;
        }
        endTransparencyLayer(alpha);
        restore();
    }
    impl_->readGroup = impl_->readGroup || outerReadGroup;
}

void GraphicsContext::drawShadow(const BezierPath& path, const Color& color, Size offset, double blurRadius) {
    if (auto shadow = makeShadow(path, color, offset, blurRadius)) drawShadow(*shadow);
}

// Renders the shadow once as an image that can be drawn repeatedly. The image is made for the
// device scale in force now; nothing comes back for an empty path, a clear colour, an unusable
// scale or a shadow too large.
std::optional<GraphicsContext::Shadow> GraphicsContext::makeShadow(const BezierPath& path, const Color& color,
                                                                   Size offset, double blurRadius) const {
    if (path.isEmpty() || color.alpha <= 0) return std::nullopt;
    Rect area = path.bounds();
    // Room for the blur to run out: a radius of 8 gives 18 points on each side. As the deviation
    // is half the radius, that is four deviations and 2 points more.
    double margin = std::ceil(std::max(0.0, blurRadius) * 2 + 2);
    area = area.insetBy(-margin, -margin);
    double dev = deviceScale();
    if (!(dev > 0) || !std::isfinite(dev)) return std::nullopt;
    double pw = std::ceil(area.width() * dev), ph = std::ceil(area.height() * dev);
    // Limits the memory to 8192 pixels a side; the negated form also refuses NaN, before the
    // conversion to int.
    if (!(pw <= 8192 && ph <= 8192)) return std::nullopt;
    int w = std::max(1, static_cast<int>(pw)), h = std::max(1, static_cast<int>(ph));

    // The shape's coverage at device scale, blurred where it lies, then coloured.
    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
    cairo_t* mc = cairo_create(mask);
    cairo_scale(mc, dev, dev);
    // The shift comes after the scale in the code but acts on the points first, so it is in points
    // and brings the corner of `area` to pixel (0, 0).
    cairo_translate(mc, -area.x(), -area.y());
    addPath(mc, path);
    cairo_set_fill_rule(mc, path.usesEvenOddFillRule ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    cairo_fill(mc);
    cairo_destroy(mc);
    cairo_surface_flush(mask);
    std::uint8_t* coverage = cairo_image_surface_get_data(mask);
    int stride = cairo_image_surface_get_stride(mask);
    double sigma = std::max(0.0, blurRadius) / 2 * dev;
    // Below a tenth of a pixel a blur would not be seen, so the coverage is used as it is.
    if (sigma > 0.1) boxBlurInPlace(coverage, w, h, stride, 1, boxRadiusForGaussian(sigma));

    // There are just 256 levels of coverage, so the colour of each is worked out once and the
    // pixels become lookups.
    std::uint32_t shade[256];
    double alpha = std::clamp(color.alpha, 0.0, 1.0);
    auto premultiplied = [](double c, double a) {
        return static_cast<std::uint32_t>(std::lround(std::clamp(c, 0.0, 1.0) * a * 255));
    };
    for (int level = 0; level < 256; ++level) {
        double a = alpha * level / 255.0;
        // Premultiplied, alpha in the top byte: opaque red at level 128 gives 128 for alpha and
        // for red, 0x80800000.
        shade[level] = premultiplied(1, a) << 24 | premultiplied(color.red, a) << 16 |
                       premultiplied(color.green, a) << 8 | premultiplied(color.blue, a);
    }
    std::vector<std::uint32_t> px;
    px.reserve(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* row = coverage + static_cast<std::size_t>(y) * stride;
        for (int x = 0; x < w; ++x) px.push_back(shade[row[x]]);
    }
    cairo_surface_destroy(mask);
    // The offset moves just the area, not the pixels, and alpha_ is left to the time of drawing.
    return Shadow{std::make_shared<Image>(w, h, dev, std::move(px)),
                  area.offsetBy(offset.width, offset.height)};
}

void GraphicsContext::drawShadow(const Shadow& shadow) {
    if (!shadow.image || shadow.image->pixelWidth() == 0 || shadow.image->pixelHeight() == 0) return;
    cairo_t* cr = impl_->cr;
    cairo_surface_t* s = surfaceOf(*shadow.image);
    cairo_save(cr);
    cairo_translate(cr, shadow.area.x(), shadow.area.y());
    // The image holds device pixels, so dividing by its scale brings it back to points. If the
    // transform has changed since it was made, the bilinear filter smooths the difference.
    cairo_scale(cr, 1 / shadow.image->scale(), 1 / shadow.image->scale());
    cairo_set_source_surface(cr, s, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
    cairo_paint_with_alpha(cr, alpha_);
    cairo_restore(cr);
    cairo_surface_destroy(s);
}

}  // namespace plat
