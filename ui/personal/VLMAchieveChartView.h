#pragma once

#include <memory>
#include <string>

#include "platform/graphics/AttributedString.h"
#include "platform/ui/Animation.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Layer.h"
#include "platform/ui/View.h"
#include "ui/common/VLMCountingLabel.h"

// The coloured band of a ring: an arc from 12 o'clock clockwise over `percent` of the circle, drawn
// with a line as wide as the band. While `isAnimation` is set each drawing pass replays the stroke.
class VLMGoalBarPercentLayer : public plat::ShapeLayer, public plat::AnimationDelegate {
public:
    static constexpr const char* kAnimationKey = "bas";
    static constexpr double kFullTurnDuration = 1.5;

    VLMGoalBarPercentLayer();
    void drawInContext(plat::GraphicsContext& context) override;
    void DrawRight(plat::GraphicsContext& context);
    void drawLineAnimation(double unused);

    double percent = 0;  // 0...1; a pass that finds 1 or more stores exactly 1
    float inRadious = 0, outRadious = 0;
    float width = 0;
    bool isAnimation = false;
};

// A ring with its percentage counted up in the middle, the digits large and the sign small.
class VLMGoalBar : public plat::View {
public:
    static constexpr double kBandWidth = 40, kShadeWidth = 8;

    // initWithFrame:WithColor:
    static std::shared_ptr<VLMGoalBar> make(const plat::Rect& frame, std::optional<plat::Color> color);
    explicit VLMGoalBar(const plat::Rect& frame) : plat::View(frame) {}

    void setup();
    // `percent` 0...100.
    void setPercent(double percent, bool animated);
    void layoutSubviews() override;
    plat::AttributedString convert(const std::string& text) const;

    double myPercent = 0;
    bool isShowStr = true;
    float offSetY = 0;
    std::optional<plat::Color> strokeColor;
    std::shared_ptr<VLMCountingLabel> percentLabel;
    std::shared_ptr<VLMGoalBarPercentLayer> percentLayer;
    std::shared_ptr<VLMGoalBarPercentLayer> percentLayerShadow;
    std::shared_ptr<plat::ImageView> bgImgView;
};

// The three ring pages of the achievements, one screen width each: time online, data volume, days
// online, each a ring over discs and a sentence box with a pointer.
class VLMAchieveChartView : public plat::View {
public:
    static std::shared_ptr<VLMAchieveChartView> make(const plat::Rect& frame);
    explicit VLMAchieveChartView(const plat::Rect& frame) : plat::View(frame) {}
    void awakeFromNib();

    // The discs' top margin for a screen `screenHeight` high.
    static double topMargin(double screenHeight) { return screenHeight > 480 ? 32 : 16; }

    std::weak_ptr<plat::View> pageViewFirst, pageViewSecond, pageViewThree;
    std::shared_ptr<VLMGoalBar> circleViewFirst, circleViewSecond, circleViewThree;
    std::shared_ptr<VLMCountingLabel> labelFirst, labelSecond, labelThree;

private:
    std::shared_ptr<plat::View> pages_[3];
};
