#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/Color.h"
#include "platform/ui/View.h"
#include "ui/city/VLMChartDrawing.h"

// Told where a chart put its values, after every drawing pass, in the chart's own coordinates.
class VLMSingleChartViewDelegate {
public:
    virtual ~VLMSingleChartViewDelegate() = default;
    virtual void onChartDrawedWithPositions(const std::vector<plat::Point>& positions) = 0;
};

// One series as a smooth line with a ringed dot and the value's text at every point, the first value
// on the left edge and the last on the right.
class VLMSingleChartView : public VLMChartView {
public:
    static constexpr plat::EdgeInsets kPadding{20, 15, 8, 15};

    explicit VLMSingleChartView(const plat::Rect& frame = {}) : VLMChartView(frame) {}

    void draw(plat::GraphicsContext& context, const plat::Rect& rect) override;
    // The rectangle less the insets; its own origin is not added.
    static plat::Rect getInnerRectForRect(const plat::Rect& rect, const plat::EdgeInsets& padding);
    std::vector<plat::Point> getValuePositionsInBoundingRect(const plat::Rect& rect,
                                                             const std::vector<double>& values) const;
    void drawCircle(plat::GraphicsContext& context, plat::Point center, double radius,
                    const plat::Color& color);
    void drawCurve(plat::GraphicsContext& context, const std::vector<plat::Point>& points,
                   const plat::Color& color);
    void drawText(plat::GraphicsContext& context, plat::Point position, const std::string& text,
                  const plat::Color& color, const plat::Font& font);

    // Redraws; nothing is drawn until a series is set.
    void setValues(std::optional<std::vector<double>> values);
    const std::optional<std::vector<double>>& values() const { return values_; }

    std::weak_ptr<VLMSingleChartViewDelegate> delegate;
    plat::Color lineColor = plat::Color::blackColor();  // setting it does not redraw
    std::vector<plat::Point> valuePositions;            // of the last pass

private:
    std::optional<std::vector<double>> values_;
};
