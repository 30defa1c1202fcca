#pragma once

#include <memory>
#include <optional>
#include <string>

#include "module/fm/VLMFmModels.h"
#include "platform/core/Observation.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Indicators.h"
#include "platform/ui/Label.h"
#include "platform/ui/Slider.h"
#include "platform/ui/ViewController.h"
#include "ui/fm/TextFlowView.h"

// The blurred copy of a cover behind the full-screen player: radius 3, white tint at 0.1, saturation 1.8.
plat::ImagePtr applyDIYEffect(const plat::ImagePtr& image);

// The full-screen player: a turning round cover over its blurred copy, the title as a marquee, the
// radio's user, times, a seek slider over the played and loaded shares, and play, previous and next.
// Closes with a tap on its back area or a downward drag of more than 75 points.
class VLMFMPlayerViewController : public plat::ViewController {
public:
    static constexpr const char* kRotationKey = "connecting-animation";

    static std::shared_ptr<VLMFMPlayerViewController> initWithNibName(const std::string& nibName);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;

    void backAction();
    void playButtonAction();
    void lastButtonAction();
    void nextButtonAction();
    void sliderTouchDragInsideAction(plat::Slider& slider);
    void sliderTouchUpInsideAction(plat::Slider& slider);
    bool sliderCanUpdate() const;
    void handlePan(double translationY);
    void rotateItemImageView();
    void appWillEnterForegroundNotification();
    void updateTitle();
    void addObservers();
    void removeObservers();
    // The spacings by screen width: top, bottom, label bottom.
    static std::tuple<double, double, double> spacings(double screenWidth);

    std::optional<VLMFMItemInfo> itemInfo;
    std::shared_ptr<TextFlowView> titleLabel;
    std::optional<double> moveDate;  // clock seconds of the last slider release

    std::shared_ptr<plat::ImageView> itemImage, backgroundImage;
    std::shared_ptr<plat::View> backView, titleLabelBackground;
    std::shared_ptr<plat::Button> playButton, lastButton, nextButton;
    std::shared_ptr<plat::Slider> slider;
    std::shared_ptr<plat::ProgressView> sliderProgress, progress;
    std::shared_ptr<plat::Label> itemCurrentTime, itemTotalTime, radioUserName;
    double top_space = 32, bottom_space = 32, label_bottom_space = 48;

private:
    void showPlayState();
    void showCacheProgress();
    void loadCover();
    void pauseRotation();
    void resumeRotation();

    plat::Subscription isplayingChanged_, currentTimeChanged_, cacheProgressChanged_, foreground_;
    bool closing_ = false;
};
