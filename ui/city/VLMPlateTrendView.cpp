/*
 * Draws a chart of dated points in three bands: two smoothed price curves at the top, rate bars
 * below them and a strip of dates at the bottom. setValuesWithTimeline stores four lists of equal
 * length and asks for a redraw; draw then divides its rectangle, turns values into points and
 * hands the shapes to the small drawing methods. Dates and bars take their x positions from the
 * points of the average curve, so neither appears when that curve has none.
 */
#include "ui/city/VLMPlateTrendView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "module/common/DateFormatting.h"
#include "ui/common/BezierPathExtension.h"
#include "ui/common/Palette.h"

namespace {

double barShare() {
    return static_cast<double>(VLMPlateTrendView::kBarShare);
}

}  // namespace

plat::Rect VLMPlateTrendView::getTimelineBoundingRectWithinRect(const plat::Rect& rect) {
    return {rect.x(), rect.y() + rect.height() - kTimelineHeight, rect.width(), kTimelineHeight};
}

plat::Rect VLMPlateTrendView::getBarBoundingRectWithinRect(const plat::Rect& rect) {
    const double above = rect.height() - kTimelineHeight;
    // The bars take their share of the height above the timeline strip; the curves get the rest.
    const double b = barShare() * above;
    return {rect.x(), above - b, rect.width(), b};
}

plat::Rect VLMPlateTrendView::getLineBoundingRectWithinRect(const plat::Rect& rect) {
    const double above = rect.height() - kTimelineHeight;
    return {rect.x(), rect.y(), rect.width(), above - barShare() * above};
}

std::vector<plat::Point> VLMPlateTrendView::getValuePositionsInBoundingRect(
    const plat::Rect& rect, const std::vector<double>& values) const {
    const auto scale = vlm_chartScale(values);
    // No scale means no points. The loops in draw are bounded by the number of points, so an empty
    // result draws nothing.
    if (!scale) return {};
    return vlm_chartPositions(rect, values, *scale, vlm_edgeToEdge(rect.size.width, values.size()));
}

void VLMPlateTrendView::setValuesWithTimeline(std::vector<std::optional<plat::Date>> timeline,
                                              std::vector<double> lowestInfo, std::vector<double> avgInfo,
                                              std::vector<double> rateInfo) {
    const std::size_t n = timeline.size();
    // All or nothing: if one list differs in length, the old data stays and no redraw is asked
    // for. draw uses one index across the lists, so equal lengths must hold.
    if (lowestInfo.size() != n || avgInfo.size() != n || rateInfo.size() != n) return;
    timeline_ = std::move(timeline);
    lowestArray_ = std::move(lowestInfo);
    avgArray_ = std::move(avgInfo);
    rateArray_ = std::move(rateInfo);
    setNeedsDisplay();
}

void VLMPlateTrendView::drawBackground(plat::GraphicsContext& context, const plat::Rect& rect,
                                       const plat::Color& color) {
    vlm_chartFill(context, marks_, plat::BezierPath::rect(rect), rect, color);
}

void VLMPlateTrendView::drawLine(plat::GraphicsContext& context, plat::Point start, plat::Point end,
                                 double width, const plat::Color& color) {
    plat::BezierPath line;
    line.moveTo(start);
    line.addLineTo(end);
    vlm_chartStroke(context, marks_, line, color, width);
}

// Only the top corners are rounded; the bottom ones stay square so that the bar stands flat on the
// baseline. With a radius of 4, a bar 6 high gets corners of 3.
void VLMPlateTrendView::drawBar(plat::GraphicsContext& context, const plat::Rect& rect, double cornerRadius,
                                const plat::Color& color) {
    // A bar lower than its corners gets smaller corners; one of no height draws nothing.
    const double r = std::max(0.0, std::min({cornerRadius, rect.height() / 2, rect.width() / 2}));
    const double left = rect.x(), right = rect.x() + rect.width();
    const double top = rect.y(), bottom = rect.y() + rect.height();
    constexpr double pi = std::numbers::pi;
    plat::BezierPath bar;
    bar.moveTo({left, bottom});
    bar.addLineTo({left, top + r});
    // With y growing downwards, pi points left and 1.5 pi points up, so this arc turns from the
    // left side into the top edge. The second arc goes on from there to the right side.
    bar.addArc({left + r, top + r}, r, pi, 1.5 * pi, true);
    bar.addLineTo({right - r, top});
    bar.addArc({right - r, top + r}, r, 1.5 * pi, 2 * pi, true);
    bar.addLineTo({right, bottom});
    bar.closePath();
    vlm_chartFill(context, marks_, bar, rect, color);
}

void VLMPlateTrendView::drawCurve(plat::GraphicsContext& context, const std::vector<plat::Point>& points,
                                  const plat::Color& color) {
    vlm_chartStroke(context, marks_, smoothCubicCurvedPathWithPoints(points), color, 3);
}

void VLMPlateTrendView::drawCircle(plat::GraphicsContext& context, plat::Point center, double radius,
                                   const plat::Color& color) {
    vlm_chartRingDot(context, marks_, center, radius, plat::Color::whiteColor(), color);
}

void VLMPlateTrendView::draw(plat::GraphicsContext& context, const plat::Rect& rect) {
    plat::View::draw(context, rect);
    // Emptied first, so that nothing from an earlier pass is left among the marks of this one.
    marks_.clear();
    const plat::Rect lines = getLineBoundingRectWithinRect(rect);
    const plat::Rect bars = getBarBoundingRectWithinRect(rect);
    const plat::Rect strip = getTimelineBoundingRectWithinRect(rect);
    const double lh = lines.height(), lw = lines.width();
    const double baseline = bars.y() + bars.height();

    // Both curves use the same left edge and width, so points of equal index line up. For lh = 200
    // the averages lie between 65 and 115 and the lowest prices between 85 and 135. Each list is
    // scaled on its own, so the distance between the curves does not show the price difference;
    // the labels carry the real values.
    const auto avg = getValuePositionsInBoundingRect({40, 0.375 * lh - 10, lw - 80, 0.25 * lh}, avgArray_);
    const auto lowest =
        getValuePositionsInBoundingRect({40, 0.375 * lh + 10, lw - 80, 0.25 * lh}, lowestArray_);
    const plat::Font priceFont = plat::Font::systemFont(12);
    if (!avg.empty()) drawCurve(context, avg, paletteChartGreenColor());
    // The dots come after the curve, so they lie on top of it. Average labels sit 15 points above
    // their dots and lowest ones 15 below, which keeps the two sets apart.
    for (std::size_t i = 0; i < avg.size(); ++i) {
        drawCircle(context, avg[i], 5, paletteChartGreenColor());
        drawText(context, avg[i], -15, vlm_chartWholeNumber(avgArray_[i]), paletteChartGreenColor(),
                 priceFont);
    }
    if (!lowest.empty()) drawCurve(context, lowest, paletteOrangeColor());
    for (std::size_t i = 0; i < lowest.size(); ++i) {
        drawCircle(context, lowest[i], 5, paletteOrangeColor());
        drawText(context, lowest[i], 15, vlm_chartWholeNumber(lowestArray_[i]), paletteOrangeColor(),
                 priceFont);
    }

    drawBackground(context, strip, paletteBackgroundGrayColor());
    for (std::size_t i = 0; i < timeline_.size() && i < avg.size(); ++i) {
        // A missing date leaves its place in the strip blank, while its points and bar are still
        // drawn.
        if (!timeline_[i]) continue;
        const double x = avg[i].x;
        drawText(context, {x, strip.y() + 15}, 0, std::to_string(month(*timeline_[i])),
                 paletteDarkTextColor(), plat::Font::systemFont(20));
        drawText(context, {x, strip.y() + 35}, 0, std::to_string(year(*timeline_[i])), paletteGrayTextColor(),
                 plat::Font::systemFont(16));
    }

    // The highest rate reaches 30 points below the band's top and a negative one hangs below the
    // baseline. With no rate above zero every bar stays flat: the formula would divide by zero, or
    // stand negative rates upright in reverse order.
    const double highest = rateArray_.empty() ? 0 : *std::max_element(rateArray_.begin(), rateArray_.end());
    for (std::size_t i = 0; i < rateArray_.size() && i < avg.size(); ++i) {
        const double rate = rateArray_[i];
        // For a band 130 high and a highest rate of 0.08, a rate of 0.04 gives (130 - 30) * 4 / 8
        // = 50 points. The 30 points left free make room for the label over the tallest bar.
        const double height = highest > 0 ? (bars.height() - 30) * (100 * rate) / (100 * highest) : 0;
        const double x = avg[i].x;
        // Centred on the point's x by moving left half a bar width.
        drawBar(context, {x - kBarWidth / 2, baseline - height, kBarWidth, height}, 4, paletteBlueColor());
        char text[48];
        // Rates are fractions: 0.0523 is shown as 5.2%.
        std::snprintf(text, sizeof text, "%.1f%%", 100 * rate);
        drawText(context, {x, baseline - height}, -10, text, paletteBlueColor(), plat::Font::systemFont(14));
    }

    // Drawn last, so the baseline covers the lower edges of the bars.
    drawLine(context, {0, baseline}, {rect.x() + rect.width(), baseline}, 2, paletteBlueColor());
}
