#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/text/Date.h"
#include "platform/ui/View.h"
#include "ui/city/VLMChartDrawing.h"

// A row of car-plate auctions: the average price as a green curve over the lowest price as an orange
// one (each on its own scale), the success rate as blue bars standing on a baseline, and the month
// and year of each auction on a grey strip at the bottom.
class VLMPlateTrendView : public VLMChartView {
public:
    static constexpr double kTimelineHeight = 49;
    static constexpr float kBarShare = 0.35f;
    static constexpr double kBarWidth = 40;

    explicit VLMPlateTrendView(const plat::Rect& frame = {}) : VLMChartView(frame) {}

    void draw(plat::GraphicsContext& context, const plat::Rect& rect) override;
    void drawBackground(plat::GraphicsContext& context, const plat::Rect& rect, const plat::Color& color);
    void drawLine(plat::GraphicsContext& context, plat::Point start, plat::Point end, double width,
                  const plat::Color& color);
    // Rounded top corners, square bottom ones.
    void drawBar(plat::GraphicsContext& context, const plat::Rect& rect, double cornerRadius,
                 const plat::Color& color);
    void drawCurve(plat::GraphicsContext& context, const std::vector<plat::Point>& points,
                   const plat::Color& color);
    void drawCircle(plat::GraphicsContext& context, plat::Point center, double radius,
                    const plat::Color& color);
    std::vector<plat::Point> getValuePositionsInBoundingRect(const plat::Rect& rect,
                                                             const std::vector<double>& values) const;
    static plat::Rect getLineBoundingRectWithinRect(const plat::Rect& rect);
    static plat::Rect getBarBoundingRectWithinRect(const plat::Rect& rect);
    static plat::Rect getTimelineBoundingRectWithinRect(const plat::Rect& rect);

    // Takes the four only when they are equally long; otherwise keeps what it has.
    void setValuesWithTimeline(std::vector<std::optional<plat::Date>> timeline,
                               std::vector<double> lowestInfo, std::vector<double> avgInfo,
                               std::vector<double> rateInfo);

    const std::vector<std::optional<plat::Date>>& timeline() const { return timeline_; }
    const std::vector<double>& lowestArray() const { return lowestArray_; }
    const std::vector<double>& avgArray() const { return avgArray_; }
    const std::vector<double>& rateArray() const { return rateArray_; }

private:
    std::vector<std::optional<plat::Date>> timeline_;
    std::vector<double> lowestArray_, avgArray_, rateArray_;
};
