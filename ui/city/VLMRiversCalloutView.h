#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/BezierPath.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

// The white bubble over a selected river point: the point's name, its river and its class, with a
// pointer at the bottom centre. The setters only write the labels.
class VLMRiversCalloutView : public plat::View {
public:
    static constexpr double kArrowSize = 10;
    static constexpr double kCornerRadius = 6;

    static std::shared_ptr<VLMRiversCalloutView> initWithFrame(const plat::Rect& frame);
    explicit VLMRiversCalloutView(const plat::Rect& frame) : plat::View(frame) {}  // use initWithFrame

    void initSubViews();
    void setTitle(const std::optional<std::string>& title);
    void setRiverName(const std::optional<std::string>& riverName);
    void setQuality(const std::optional<std::string>& quality);

    void draw(plat::GraphicsContext& context, const plat::Rect& rect) override;
    void drawInContext(plat::GraphicsContext& context);
    // The bubble's outline in `rect`: a rounded body kArrowSize shorter than the rect, the pointer below.
    static plat::BezierPath getDrawPath(const plat::Rect& rect);

    std::shared_ptr<plat::Label> titleLabel, subtitleLabel, qualityLabel;

private:
    void applyShadow();
};
