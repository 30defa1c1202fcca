/*
 * Draws the mini player bar and passes its button taps to the shared player. make constructs the
 * view and then its parts; the two buttons call VLMFMPlayerManager directly, and
 * updatePlayerToolbar copies the player's time, item and playing flag back into the views. Nothing
 * here watches the player, so a tap does not redraw the bar by itself: the host has to call
 * updatePlayerToolbar.
 */
#include "ui/fm/VLMPlayerToolbar.h"

#include "module/fm/VLMFMPlayerManager.h"
#include "platform/core/NotificationCenter.h"
#include "platform/graphics/Image.h"
#include "ui/common/Palette.h"
#include "ui/fm/VLMFMImages.h"

std::shared_ptr<VLMPlayerToolbar> VLMPlayerToolbar::make(const plat::Rect& frame) {
    auto bar = std::make_shared<VLMPlayerToolbar>(frame);
    bar->commonInit();
    return bar;
}

void VLMPlayerToolbar::commonInit() {
    setBackgroundColor(paletteDarkSlateColor());
    progress = std::make_shared<plat::ProgressView>();
    progress->progressTintColor = paletteThemeRedColor();
    progress->trackTintColor = paletteBackgroundGrayColor();
    progress->setProgress(0);
    image = std::make_shared<plat::ImageView>();
    image->contentMode = plat::ContentMode::ScaleAspectFill;
    image->setClipsToBounds(true);
    itemTitle = std::make_shared<TextFlowView>(plat::Rect{0, 0, 0, 0}, "");
    itemTitle->setTextAlignment(0);
    itemTitle->setFont(plat::Font::systemFont(20));
    playButton = std::make_shared<plat::Button>();
    playButton->setImageEdgeInsets({0, 8, 0, 8});
    nextButton = std::make_shared<plat::Button>();
    nextButton->setImage(plat::Image::named("icon_bar_next"), plat::ControlStateNormal);
    nextButton->setImage(plat::Image::named("icon_bar_next"), plat::ControlStateHighlighted);
    nextButton->setImageEdgeInsets({0, 8, 0, 8});
    addSubview(progress);
    addSubview(image);
    addSubview(playButton);
    addSubview(nextButton);
    addSubview(itemTitle);
    playButton->addTarget([this](plat::Control&) { playButtonAction(); }, plat::ControlEventTouchUpInside);
    nextButton->addTarget([this](plat::Control&) { nextButtonAction(); }, plat::ControlEventTouchUpInside);
    built_ = true;
}

void VLMPlayerToolbar::playButtonAction() {
    VLMFMPlayerManager::sharedInstance().playOrPause();
}

void VLMPlayerToolbar::nextButtonAction() {
    VLMFMPlayerManager::sharedInstance().moveToNextItem();
}

void VLMPlayerToolbar::layoutSubviews() {
    plat::View::layoutSubviews();
    // The constructor leaves the part pointers null and built_ is set last in commonInit, so a
    // layout pass that comes before then must not touch them.
    if (!built_) return;
    const double w = bounds().width(), h = bounds().height();
    progress->setFrame({0, 0, w, 2});
    image->setFrame({0, 2, h - 2, h - 2});
    // The title gets what the square cover and the buttons leave. At 320 by 49 it starts at 51 and
    // is 173 wide, ending at 224 where the play button begins; the next button runs from 272 to
    // 316.
    itemTitle->setFrame({h + 2, 2, w - h - 98, h - 2});
    playButton->setFrame({w - 96, 13, 44, 26});
    nextButton->setFrame({w - 48, 13, 44, 26});
}

void VLMPlayerToolbar::updatePlayerToolbar() {
    const auto& player = VLMFMPlayerManager::sharedInstance();
    // With a total of 0 the division has no meaning, so the line is drawn empty; 30 of 120 seconds
    // gives 0.25.
    progress->setProgress(
        player.totalTime() > 0 ? static_cast<float>(player.currentTime() / player.totalTime()) : 0.0);
    const auto& item = player.currentItem();
    vlm_fmLoadImage(*image, item ? item->cover : std::nullopt);
    itemTitle->setText(item ? item->name.value_or("") : "");
    showPlayState();
}

void VLMPlayerToolbar::showPlayState() {
    const auto& player = VLMFMPlayerManager::sharedInstance();
    // The icon shows what a tap will do, not the present state. Both control states get it, or a
    // pressed button would flash the old icon.
    const char* name = player.isplaying() ? "icon_bar_pause" : "icon_bar_play";
    playButton->setImage(plat::Image::named(name), plat::ControlStateNormal);
    playButton->setImage(plat::Image::named(name), plat::ControlStateHighlighted);
}
