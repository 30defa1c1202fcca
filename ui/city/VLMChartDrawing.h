#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/BezierPath.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"
#include "platform/ui/View.h"

namespace plat {
class GraphicsContext;
}

// What the city's chart views share: mapping a series into a rectangle, and drawing curves, dots,
// bars and centred texts while keeping a record of the pass for reading back.

// The largest value of a series (drawn on the top edge) and the smallest (on the bottom edge).
struct VLMChartScale {
    double top = 0;
    double bottom = 0;
};
// Nothing for an empty series.
std::optional<VLMChartScale> vlm_chartScale(const std::vector<double>& values);
// The largest of `highs` over the smallest of `lows`; nothing when either is empty.
std::optional<VLMChartScale> vlm_chartScale(const std::vector<double>& highs,
                                            const std::vector<double>& lows);

// Where value i sits across: x0 + offset + step * i.
struct VLMChartColumns {
    double offset = 0;
    double step = 0;
};
// `count` equal columns, each value in the middle of its own.
VLMChartColumns vlm_centredColumns(double width, std::size_t count);
// The width cut into `intervals` equal steps from the left edge.
VLMChartColumns vlm_fixedSteps(double width, std::size_t intervals);
// First value on the left edge, last on the right; a lone value in the middle.
VLMChartColumns vlm_edgeToEdge(double width, std::size_t count);

// One point per value: the scale's top on the rectangle's top edge and its bottom on the bottom edge;
// a flat scale (or one too wide to divide) puts every value on the middle line.
std::vector<plat::Point> vlm_chartPositions(const plat::Rect& rect, const std::vector<double>& values,
                                            const VLMChartScale& scale, const VLMChartColumns& columns);

// The value cut toward zero as a whole number ("%zd"); values beyond the 64-bit range are held at it.
std::string vlm_chartWholeNumber(double value);
// The shortest text that reads back as the value ("7.58", "7").
std::string vlm_chartPlainNumber(double value);

// One thing a chart drew, in the order drawn.
struct VLMChartMark {
    enum class Kind { Stroke, Fill, Dot, Text, Image };
    Kind kind = Kind::Stroke;
    plat::BezierPath path{};  // Stroke and Fill
    plat::Point center{};     // Dot, Text, Image
    double radius = 0;        // Dot
    plat::Rect box{};         // Fill's area, the dot's square, the text's box, the image's rectangle
    std::string text{};       // Text; the image's name
    plat::Color color{};      // stroke or text colour; a dot's outline
    std::optional<plat::Color> fillColor{};  // Dot
    double lineWidth = 0;
    double fontSize = 0;
};
using VLMChartMarks = std::vector<VLMChartMark>;

// The drawing of one pass. Geometry that is not finite is neither drawn nor recorded.
void vlm_chartStroke(plat::GraphicsContext& context, VLMChartMarks& marks, const plat::BezierPath& path,
                     const plat::Color& color, double lineWidth);
void vlm_chartFill(plat::GraphicsContext& context, VLMChartMarks& marks, const plat::BezierPath& path,
                   const plat::Rect& area, const plat::Color& color);
// The square of side 2r on the point, inset by 1: filled in `fill` and outlined 2 wide in `outline`.
void vlm_chartRingDot(plat::GraphicsContext& context, VLMChartMarks& marks, plat::Point center, double radius,
                      const plat::Color& fill, const plat::Color& outline);
// The disc of radius r, filled.
void vlm_chartDisc(plat::GraphicsContext& context, VLMChartMarks& marks, plat::Point center, double radius,
                   const plat::Color& color);
// The text's box centred on (x, y + yAdjust).
void vlm_chartText(plat::GraphicsContext& context, VLMChartMarks& marks, const std::string& text,
                   plat::Point position, double yAdjust, const plat::Color& color, const plat::Font& font);
// The image at `scale` of its size, centred on the point.
void vlm_chartImage(plat::GraphicsContext& context, VLMChartMarks& marks, const plat::ImagePtr& image,
                    plat::Point center, double scale);

// Base of the chart views: they draw everything in their own pass and keep what it drew.
class VLMChartView : public plat::View {
public:
    explicit VLMChartView(const plat::Rect& frame) : plat::View(frame) {}

    // The text's box centred on (x, y + yAdjust).
    void drawText(plat::GraphicsContext& context, plat::Point position, double yAdjust,
                  const std::string& text, const plat::Color& color, const plat::Font& font);
    // What the last drawing pass drew, in order.
    const VLMChartMarks& drawnMarks() const { return marks_; }

protected:
    VLMChartMarks marks_;
};
