#pragma once

#include <memory>
#include <vector>

#include "platform/ui/Animation.h"
#include "platform/ui/View.h"

// One drawn star with rounded tips: yellow when its value is exactly 1, grey otherwise.
class KPXStartView : public plat::View {
public:
    explicit KPXStartView(const plat::Rect& frame);

    void setFrame(const plat::Rect& frame) override;
    void setBounds(const plat::Rect& bounds) override;
    void draw(plat::GraphicsContext& context, const plat::Rect& rect) override;
    // Held within 0 to 1.
    void setValue(double value);
    double value() const { return value_; }
    double radius() const { return radius_; }

private:
    double radius_ = 0;
    double value_ = 1.0;
};

class KPXRateViewDelegate {
public:
    virtual ~KPXRateViewDelegate() = default;
    virtual void didChangedRate(double rate) = 0;
};

// A row of stars that a finger sets to a whole number of stars; the lit stars jump at every change,
// and the delegate hears the rating when the finger lifts.
class KPXRateView : public plat::View, public plat::AnimationDelegate {
public:
    static constexpr double kJumpDuration = 0.15;
    // A touch never gives more than this, however many stars there are.
    static constexpr int kMaxTouchRate = 5;

    static std::shared_ptr<KPXRateView> make(const plat::Rect& frame = {});
    explicit KPXRateView(const plat::Rect& frame);

    void refresh();
    void layoutSubviews() override;
    void setMaxRate(int maxRate);
    int maxRate() const { return maxRate_; }
    void setRate(float rate);
    float rate() const { return rate_; }
    void touchesBegan(const plat::TouchList& touches) override;
    void touchesMoved(const plat::TouchList& touches) override;
    void touchesEnded(const plat::TouchList& touches) override;
    void countWithTouches(const plat::TouchList& touches);
    void jumpAnimation();
    std::shared_ptr<plat::Animation> beginScale(float duration);

    std::vector<std::shared_ptr<KPXStartView>> rateViews;
    float leftMargin = 0;
    float rightMargin = 0;
    float midMargin = 8;
    bool touchEnable = false;
    plat::Rect minImageSize{0, 0, 12, 12};
    std::weak_ptr<KPXRateViewDelegate> delegate;

private:
    void baseInit();

    float rate_ = 0;
    int maxRate_ = 0;
};
