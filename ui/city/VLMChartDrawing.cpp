/*
 * Maps number series into chart rectangles and draws the resulting curves, bars, dots, texts and
 * images on a graphics context. A chart takes a scale from its values and a column layout from its
 * width, and vlm_chartPositions turns both into points. The drawing functions then check the
 * geometry, draw, and append one mark to the caller's list, so the list keeps the drawing order
 * and holds nothing that was skipped.
 */
#include "ui/city/VLMChartDrawing.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Text.h"

namespace {

using Kind = VLMChartMark::Kind;

bool finite(plat::Point p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}

bool finite(const plat::Rect& r) {
    return finite(r.origin) && std::isfinite(r.size.width) && std::isfinite(r.size.height);
}

bool finite(const plat::BezierPath& path) {
    for (const auto& e : path.elements())
        if (!finite(e.point) || !finite(e.control1) || !finite(e.control2) || !finite(e.center) ||
            !std::isfinite(e.radius))
            return false;
    return true;
}

}  // namespace

std::optional<VLMChartScale> vlm_chartScale(const std::vector<double>& values) {
    return vlm_chartScale(values, values);
}

std::optional<VLMChartScale> vlm_chartScale(const std::vector<double>& highs,
                                            const std::vector<double>& lows) {
    // Checked first because max_element on an empty range returns the end iterator, which must not
    // be dereferenced. The two series may differ in length.
    if (highs.empty() || lows.empty()) return std::nullopt;
    return VLMChartScale{*std::max_element(highs.begin(), highs.end()),
                         *std::min_element(lows.begin(), lows.end())};
}

VLMChartColumns vlm_centredColumns(double width, std::size_t count) {
    if (count == 0) return {};
    // Width 300 with 5 values gives columns of 60: offset 30, step 60, so the centres run 30, 90,
    // ... 270.
    const double column = width / static_cast<double>(count);
    return {column * 0.5, column};
}

VLMChartColumns vlm_fixedSteps(double width, std::size_t intervals) {
    if (intervals == 0) return {};
    return {0, width / static_cast<double>(intervals)};
}

VLMChartColumns vlm_edgeToEdge(double width, std::size_t count) {
    // Also keeps count - 1 from being zero, or wrapping round for an unsigned 0. Five values over
    // 300 are 75 apart.
    if (count < 2) return {width / 2, 0};
    return {0, width / static_cast<double>(count - 1)};
}

std::vector<plat::Point> vlm_chartPositions(const plat::Rect& rect, const std::vector<double>& values,
                                            const VLMChartScale& scale, const VLMChartColumns& columns) {
    const double x0 = rect.origin.x, y0 = rect.origin.y, h = rect.size.height;
    const double middle = y0 + h * 0.5;
    const double span = scale.top - scale.bottom;
    std::vector<plat::Point> points;
    points.reserve(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        double y = middle;
        if (scale.top != scale.bottom) {
            // With y0 10, h 100 and a scale of 30 to 10, a value of 25 lands at 10 + 100 * 5 / 20
            // = 35. Values outside the scale are not clamped and land outside the rectangle.
            y = y0 + h * (scale.top - values[i]) / span;
            // A NaN value still gets a point, so point i keeps belonging to value i.
            if (!std::isfinite(y)) y = middle;
        }
        points.push_back({x0 + columns.offset + columns.step * static_cast<double>(i), y});
    }
    return points;
}

std::string vlm_chartWholeNumber(double value) {
    if (std::isnan(value)) return "0";
    constexpr double kLimit = 9.2e18;  // inside the 64-bit range
    // Clamping comes before the cast, because converting a double outside the integer's range is
    // undefined; infinity prints as 9200000000000000000. NaN would pass through the clamp, hence
    // the test above.
    const double whole = std::trunc(std::clamp(value, -kLimit, kLimit));
    return std::to_string(static_cast<std::int64_t>(whole));
}

std::string vlm_chartPlainNumber(double value) {
    char text[64];
    // to_chars writes no terminating zero, so the string is cut at result.ptr. The shortest form
    // of a double needs at most 24 characters.
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

void vlm_chartStroke(plat::GraphicsContext& context, VLMChartMarks& marks, const plat::BezierPath& path,
                     const plat::Color& color, double lineWidth) {
    if (!finite(path)) return;
    context.save();
    // The width belongs to the path, so a copy carries it and the caller's path stays as it was.
    plat::BezierPath stroked = path;
    stroked.lineWidth = lineWidth;
    context.setStrokeColor(color);
    context.strokePath(stroked);
    context.restore();
    marks.push_back({.kind = Kind::Stroke, .path = path, .color = color, .lineWidth = lineWidth});
}

void vlm_chartFill(plat::GraphicsContext& context, VLMChartMarks& marks, const plat::BezierPath& path,
                   const plat::Rect& area, const plat::Color& color) {
    if (!finite(path) || !finite(area)) return;
    context.save();
    context.setFillColor(color);
    context.fillPath(path);
    context.restore();
    marks.push_back({.kind = Kind::Fill, .path = path, .box = area, .color = color});
}

namespace {

// A filled ellipse in `square`, outlined 2 wide when there is an outline.
void dot(plat::GraphicsContext& context, VLMChartMarks& marks, plat::Point center, double radius,
         const plat::Rect& square, const plat::Color& fill, const std::optional<plat::Color>& outline) {
    if (!finite(square)) return;
    context.save();
    context.setFillColor(fill);
    context.fillEllipse(square);
    if (outline) {
        context.setStrokeColor(*outline);
        context.setLineWidth(2);
        context.strokeEllipse(square);
    }
    context.restore();
    marks.push_back({.kind = Kind::Dot,
                     .center = center,
                     .radius = radius,
                     .box = square,
                     .color = outline.value_or(fill),
                     .fillColor = fill,
                     .lineWidth = outline ? 2.0 : 0.0});
}

}  // namespace

void vlm_chartRingDot(plat::GraphicsContext& context, VLMChartMarks& marks, plat::Point center, double radius,
                      const plat::Color& fill, const plat::Color& outline) {
    const plat::Rect square{center.x - radius, center.y - radius, 2 * radius, 2 * radius};
    // Radius 5 at (50, 50) gives a square from 46 to 54; the 2-wide outline adds 1 outside it, so
    // the ring ends at 45 and 55, the full radius.
    dot(context, marks, center, radius, square.insetBy(1, 1), fill, outline);
}

void vlm_chartDisc(plat::GraphicsContext& context, VLMChartMarks& marks, plat::Point center, double radius,
                   const plat::Color& color) {
    dot(context, marks, center, radius, {center.x - radius, center.y - radius, 2 * radius, 2 * radius}, color,
        std::nullopt);
}

void vlm_chartText(plat::GraphicsContext& context, VLMChartMarks& marks, const std::string& text,
                   plat::Point position, double yAdjust, const plat::Color& color, const plat::Font& font) {
    const plat::Size size = plat::measureText(text, font);
    // A 40 by 12 text at (100, 50) with yAdjust -10 is centred on (100, 40), its box starting at
    // (80, 34).
    const plat::Point center{position.x, position.y + yAdjust};
    const plat::Rect box{center.x - size.width / 2, center.y - size.height / 2, size.width, size.height};
    if (!finite(box)) return;
    {
        plat::GraphicsContext::Scope current(context);
        context.drawText(text, box.origin, font, color);
    }
    marks.push_back({.kind = Kind::Text,
                     .center = center,
                     .box = box,
                     .text = text,
                     .color = color,
                     .fontSize = font.pointSize});
}

void vlm_chartImage(plat::GraphicsContext& context, VLMChartMarks& marks, const plat::ImagePtr& image,
                    plat::Point center, double scale) {
    if (!image) return;
    const plat::Size size{image->size().width * scale, image->size().height * scale};
    const plat::Rect rect{center.x - size.width / 2, center.y - size.height / 2, size.width, size.height};
    if (!finite(rect)) return;
    context.drawImage(*image, rect);
    marks.push_back({.kind = Kind::Image, .center = center, .box = rect, .text = image->name()});
}

void VLMChartView::drawText(plat::GraphicsContext& context, plat::Point position, double yAdjust,
                            const std::string& text, const plat::Color& color, const plat::Font& font) {
    // Appends to marks_ without clearing it, so a pass has to begin with an empty list for
    // drawnMarks() to describe that pass alone.
    vlm_chartText(context, marks_, text, position, yAdjust, color, font);
}
