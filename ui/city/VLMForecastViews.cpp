/*
 * Draws the two forecast charts of the weather detail. A setter checks the list's length, stores
 * it, copies its temperatures into plain vectors and asks for a redraw; a list that is too short
 * leaves the earlier chart in place. The draw pass then finds a scale, turns the values into
 * points and paints the curve before the dots and texts that lie on it. The painting helpers are
 * given `marks_`, which each pass empties first.
 */
#include "ui/city/VLMForecastViews.h"

#include "platform/text/Date.h"
#include "ui/city/VLMWeatherParser.h"
#include "ui/common/BezierPathExtension.h"
#include "ui/common/Palette.h"

// Cuts rather than rounds: 23.9 gives "23°" and -3.7 gives "-3°".
std::string vlm_degreesText(double temperature) {
    return vlm_chartWholeNumber(temperature) + "°";
}

// ---- five days ------------------------------------------------------------------------------------

void VLMNextDaysView::setNextdays(const std::optional<VLMWeatherForcastNextDays>& list) {
    if (!list || list->days.size() < kDays) return;
    nextdays_ = list;
    // Rebuilt together with the list, so both vectors hold exactly kDays values and index i means
    // the same day in each.
    maxTempValues_.clear();
    minTempValues_.clear();
    for (std::size_t i = 0; i < kDays; ++i) {
        maxTempValues_.push_back(list->days[i].tempMax);
        minTempValues_.push_back(list->days[i].tempMin);
    }
    setNeedsDisplay();
}

// The maximum goes first in the braces, as the scale's top; draw passes the shared scale's ends
// here, not those of `values`.
std::vector<plat::Point> VLMNextDaysView::getValuePositionsInRect(const plat::Rect& rect,
                                                                  const std::vector<double>& values,
                                                                  double maxValue, double minValue) const {
    return vlm_chartPositions(rect, values, {maxValue, minValue}, vlm_centredColumns(rect.size.width, kDays));
}

void VLMNextDaysView::drawCurve(plat::GraphicsContext& context, const std::vector<plat::Point>& points,
                                const plat::Color& color) {
    vlm_chartStroke(context, marks_, smoothCubicCurvedPathWithPoints(points), color, 3);
}

void VLMNextDaysView::drawCircle(plat::GraphicsContext& context, plat::Point center, double radius,
                                 const plat::Color& color) {
    vlm_chartRingDot(context, marks_, center, radius, color, color);
}

void VLMNextDaysView::draw(plat::GraphicsContext& context, const plat::Rect& rect) {
    plat::View::draw(context, rect);
    // Emptied before the early returns, so a pass that draws nothing leaves no marks of the pass
    // before.
    marks_.clear();
    if (!nextdays_) return;
    // One scale over highs and lows together puts equal temperatures at equal heights on both
    // curves.
    const auto scale = vlm_chartScale(maxTempValues_, minTempValues_);
    if (!scale) return;
    // Keeps 30 points free above and below for the labels, which sit 18 points off their dots: a
    // height of 200 leaves 140 for the curves.
    const plat::Rect inner{rect.origin.x, rect.origin.y + 30, rect.size.width, rect.size.height - 60};
    const auto highs = getValuePositionsInRect(inner, maxTempValues_, scale->top, scale->bottom);
    const auto lows = getValuePositionsInRect(inner, minTempValues_, scale->top, scale->bottom);
    drawCurve(context, highs, paletteOrangeColor());
    drawCurve(context, lows, paletteBlueColor());
    const plat::Font font = plat::Font::systemFont(14);
    for (std::size_t i = 0; i < highs.size() && i < lows.size(); ++i) {
        drawCircle(context, highs[i], 5, paletteOrangeColor());
        drawCircle(context, lows[i], 5, paletteBlueColor());
        // The negative offset puts a high's label above its dot; a low's goes below, away from the
        // other curve.
        drawText(context, highs[i], -18, vlm_degreesText(maxTempValues_[i]), paletteOrangeColor(), font);
        drawText(context, lows[i], 18, vlm_degreesText(minTempValues_[i]), paletteBlueColor(), font);
    }
}

// ---- hours ----------------------------------------------------------------------------------------

void VLMNextHoursView::setNexthours(const std::optional<VLMWeatherForcastNextHours>& list) {
    if (!list || list->hours.size() < kMinimumHours) return;
    nexthours_ = list;
    tempValues_.clear();
    for (const auto& hour : list->hours) tempValues_.push_back(hour.temp);
    setNeedsDisplay();
}

// 24 hours have 23 gaps between them, hence kHourSteps: with 460 points of width an hour takes 460
// / 23 = 20.
std::vector<plat::Point> VLMNextHoursView::getValuePositionsInRect(const plat::Rect& rect,
                                                                   const std::vector<double>& values,
                                                                   double maxValue, double minValue) const {
    return vlm_chartPositions(rect, values, {maxValue, minValue},
                              vlm_fixedSteps(rect.size.width, kHourSteps));
}

void VLMNextHoursView::drawImage(plat::GraphicsContext& context, plat::Point center,
                                 const plat::ImagePtr& image) {
    vlm_chartImage(context, marks_, image, center, 0.8);
}

void VLMNextHoursView::drawCurve(plat::GraphicsContext& context, const std::vector<plat::Point>& points,
                                 const plat::Color& color) {
    vlm_chartStroke(context, marks_, linePathWithPoints(points), color, 2);
}

void VLMNextHoursView::drawCircle(plat::GraphicsContext& context, plat::Point center, double radius,
                                  const plat::Color& color) {
    vlm_chartDisc(context, marks_, center, radius, color);
}

void VLMNextHoursView::draw(plat::GraphicsContext& context, const plat::Rect& rect) {
    plat::View::draw(context, rect);
    marks_.clear();
    if (!nexthours_) return;
    const auto scale = vlm_chartScale(tempValues_);
    if (!scale) return;
    const double w = rect.size.width, h = rect.size.height;
    const auto points =
        getValuePositionsInRect({20, 40, w - 40, h - 80}, tempValues_, scale->top, scale->bottom);
    const plat::Color white = plat::Color::whiteColor();
    drawCurve(context, points, white);

    // Far below any real temperature, so the first hour gets its label. After that 20, 20, 21 is
    // labelled at the first and third hours only.
    double lastTemperature = -1000;
    std::optional<std::string> lastWeather;
    bool iconDrawn = false;
    for (std::size_t i = 0; i < points.size() && i < nexthours_->hours.size(); ++i) {
        const VLMWeatherForcastHour& hour = nexthours_->hours[i];
        const plat::Point p = points[i];
        drawCircle(context, p, 3, white);
        const std::string time =
            i == 0 ? "现在"
                   : (hour.hour ? plat::formatDate(*hour.hour, "HH:mm", plat::TimeZone::local()) : "");
        // The first hour reads "现在" (now) instead of a clock time, and an hour without a time gets
        // an empty text. The fixed y keeps the times on one line however the curve runs.
        drawText(context, {p.x, h - 10}, 0, time, white, plat::Font::systemFont(10));
        if (hour.temp != lastTemperature) {
            drawText(context, p, 10, vlm_degreesText(hour.temp), white, plat::Font::systemFont(12));
            lastTemperature = hour.temp;
        }
        // An hour without a weather text matches nothing, so it always gets its (default) icon.
        if (!iconDrawn || !hour.weather || hour.weather != lastWeather) {
            const plat::ImagePtr image = VLMWeatherParser::weatherImageFromString(hour.weather);
            const double height = image ? image->size().height : 0;
            // The image is drawn at 0.8 of its size, so 0.4 * height is half of what is drawn, and
            // the icon's lower edge ends 8 points above the dot: a height of 30 draws 24 high,
            // centred 20 above.
            drawImage(context, {p.x, p.y - 0.4 * height - 8}, image);
            // Also stores a missing weather, so the next hour that has one gets an icon even if it
            // repeats the weather before the gap.
            lastWeather = hour.weather;
            iconDrawn = true;
        }
    }
}
