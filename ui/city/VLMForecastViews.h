#pragma once

#include <optional>
#include <string>
#include <vector>

#include "module/city/VLMWeatherInfoGetter.h"
#include "platform/ui/View.h"
#include "ui/city/VLMChartDrawing.h"

// The weather detail's forecast charts. Each draws everything itself, with no subviews, and keeps
// what its last pass drew (`drawnMarks`).

// The next five days: the highs in orange and the lows in blue as smooth curves on one scale, a dot
// and a label at every day, one day per fifth of the width.
class VLMNextDaysView : public VLMChartView {
public:
    static constexpr std::size_t kDays = 5;

    explicit VLMNextDaysView(const plat::Rect& frame = {}) : VLMChartView(frame) {}

    // Takes a list of at least five days (and draws the first five); ignores a shorter one.
    void setNextdays(const std::optional<VLMWeatherForcastNextDays>& list);
    void draw(plat::GraphicsContext& context, const plat::Rect& rect) override;

    std::vector<plat::Point> getValuePositionsInRect(const plat::Rect& rect,
                                                     const std::vector<double>& values, double maxValue,
                                                     double minValue) const;
    void drawCurve(plat::GraphicsContext& context, const std::vector<plat::Point>& points,
                   const plat::Color& color);
    void drawCircle(plat::GraphicsContext& context, plat::Point center, double radius,
                    const plat::Color& color);

    const std::optional<VLMWeatherForcastNextDays>& nextdays() const { return nextdays_; }
    const std::vector<double>& maxTempValues() const { return maxTempValues_; }
    const std::vector<double>& minTempValues() const { return minTempValues_; }

private:
    std::optional<VLMWeatherForcastNextDays> nextdays_;
    std::vector<double> maxTempValues_, minTempValues_;
};

// The coming hours: a white polyline with a dot per hour, 24 hours across the width (later ones go on
// to the right), the time under each, the temperature where it changes and an icon where the weather
// changes.
class VLMNextHoursView : public VLMChartView {
public:
    static constexpr std::size_t kMinimumHours = 2;
    static constexpr double kHourSteps = 23;

    explicit VLMNextHoursView(const plat::Rect& frame = {}) : VLMChartView(frame) {}

    // Takes a list of at least two hours; ignores a shorter one.
    void setNexthours(const std::optional<VLMWeatherForcastNextHours>& list);
    void draw(plat::GraphicsContext& context, const plat::Rect& rect) override;

    std::vector<plat::Point> getValuePositionsInRect(const plat::Rect& rect,
                                                     const std::vector<double>& values, double maxValue,
                                                     double minValue) const;
    void drawImage(plat::GraphicsContext& context, plat::Point center, const plat::ImagePtr& image);
    void drawCurve(plat::GraphicsContext& context, const std::vector<plat::Point>& points,
                   const plat::Color& color);
    void drawCircle(plat::GraphicsContext& context, plat::Point center, double radius,
                    const plat::Color& color);

    const std::optional<VLMWeatherForcastNextHours>& nexthours() const { return nexthours_; }
    const std::vector<double>& tempValues() const { return tempValues_; }

private:
    std::optional<VLMWeatherForcastNextHours> nexthours_;
    std::vector<double> tempValues_;
};

// "%zd°" with the temperature cut toward zero.
std::string vlm_degreesText(double temperature);
