/*
 * Draws one series of numbers as a curve with a dot and a text at each point. A pass insets the
 * rectangle, scales the values into points, strokes the curve, lays dots and texts over it, and
 * last hands the points to the delegate. Setting a series only stores it and asks for a redraw, so
 * valuePositions changes in the next pass and not in the setter.
 */
#include "ui/city/VLMSingleChartView.h"

#include "ui/common/BezierPathExtension.h"

plat::Rect VLMSingleChartView::getInnerRectForRect(const plat::Rect& rect, const plat::EdgeInsets& padding) {
    return {padding.left, padding.top, rect.size.width - padding.left - padding.right,
            rect.size.height - padding.top - padding.bottom};
}

std::vector<plat::Point> VLMSingleChartView::getValuePositionsInBoundingRect(
    const plat::Rect& rect, const std::vector<double>& values) const {
    const auto scale = vlm_chartScale(values);
    // Without a scale there are no points; draw then paints no curve or dots but still tells the
    // delegate, with an empty list.
    if (!scale) return {};
    return vlm_chartPositions(rect, values, *scale, vlm_edgeToEdge(rect.size.width, values.size()));
}

void VLMSingleChartView::drawCircle(plat::GraphicsContext& context, plat::Point center, double radius,
                                    const plat::Color& color) {
    vlm_chartRingDot(context, marks_, center, radius, plat::Color::whiteColor(), color);
}

void VLMSingleChartView::drawCurve(plat::GraphicsContext& context, const std::vector<plat::Point>& points,
                                   const plat::Color& color) {
    vlm_chartStroke(context, marks_, smoothCubicCurvedPathWithPoints(points), color, 3);
}

void VLMSingleChartView::drawText(plat::GraphicsContext& context, plat::Point position,
                                  const std::string& text, const plat::Color& color, const plat::Font& font) {
    // The box's centre 10.5 points above the point.
    vlm_chartText(context, marks_, text, position, -10.5, color, font);
}

void VLMSingleChartView::setValues(std::optional<std::vector<double>> values) {
    values_ = std::move(values);
    setNeedsDisplay();
}

void VLMSingleChartView::draw(plat::GraphicsContext& context, const plat::Rect& rect) {
    plat::View::draw(context, rect);
    // Cleared ahead of the early return, so that a pass without a series also drops the marks of
    // the pass before.
    marks_.clear();
    if (!values_) return;
    valuePositions = getValuePositionsInBoundingRect(getInnerRectForRect(rect, kPadding), *values_);
    if (!valuePositions.empty()) drawCurve(context, valuePositions, lineColor);
    const plat::Font font = plat::Font::systemFont(9);
    // One index reads both lists, so there must never be more positions than values.
    for (std::size_t i = 0; i < valuePositions.size(); ++i) {
        drawCircle(context, valuePositions[i], 5, lineColor);
        drawText(context, valuePositions[i], vlm_chartPlainNumber((*values_)[i]), lineColor, font);
    }
    if (auto told = delegate.lock()) told->onChartDrawedWithPositions(valuePositions);
}
