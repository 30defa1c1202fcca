#pragma once

#include <memory>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

class VLMAdvertisePresenter;

// The skip ring: a thin red arc that fills clockwise from the top as the advertisement runs out.
class VLMProgessSkipView : public plat::View {
public:
    static constexpr double kSize = 32.0;
    static constexpr double kStartAngle = 4.71238898038469;  // straight up

    VLMProgessSkipView();
    void awakeFromNib();
    // Stores the progress (0 empty, 1 full) and asks for a redraw.
    void updateProgress(double progress);
    double progress() const { return progress_; }
    void setProgress(double progress) { progress_ = progress; }
    void draw(plat::GraphicsContext& context, const plat::Rect& rect) override;

    std::shared_ptr<plat::Label> titleLabel;

private:
    double progress_ = 0;
};

// The full-screen advertisement: its picture over the whole view and the skip ring in the top right
// corner, hidden until the presenter shows it.
class VLMAdvertisementView : public plat::View {
public:
    // The view as its layout makes it, awake.
    static std::shared_ptr<VLMAdvertisementView> loadFromNib();

    void awakeFromNib();
    void updateProgess(double progress);
    void showSkip();
    void onSkipViewPressed();
    void layoutSubviews() override;

    std::weak_ptr<plat::ImageView> imageView;
    std::weak_ptr<VLMAdvertisePresenter> presenter;
    std::weak_ptr<VLMProgessSkipView> skipView;
};
