#pragma once

#include <memory>

#include "platform/core/Observation.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Indicators.h"
#include "platform/ui/View.h"
#include "ui/fm/TextFlowView.h"

// The mini player bar at the bottom of the FM screens: progress line, cover, scrolling title, play and
// next buttons. It keeps no state beyond its views: the host tells it to refresh from the player.
class VLMPlayerToolbar : public plat::View {
public:
    static constexpr double kHeight = 49;

    // initWithFrame: the view, then its parts.
    static std::shared_ptr<VLMPlayerToolbar> make(const plat::Rect& frame);
    explicit VLMPlayerToolbar(const plat::Rect& frame) : plat::View(frame) {}

    void updatePlayerToolbar();
    void playButtonAction();
    void nextButtonAction();
    void layoutSubviews() override;

    std::shared_ptr<plat::ProgressView> progress;
    std::shared_ptr<plat::ImageView> image;
    std::shared_ptr<TextFlowView> itemTitle;
    std::shared_ptr<plat::Button> playButton;
    std::shared_ptr<plat::Button> nextButton;

private:
    void commonInit();
    void showPlayState();
    bool built_ = false;
};
