/*
 * Shows the playing episode full screen and passes the user's commands to the shared
 * VLMFMPlayerManager. viewDidLoad builds the views and subscribes to the manager's notifications,
 * and viewWillAppear then hands it itemInfo and starts the cover's turn. Taps and slider releases
 * go to the manager, whose notifications bring the play icon, title, times and bars up to date.
 * The slider's tracking state and moveDate hold time reports off while the user's own position
 * should stand. The cover's turn is a layer animation, paused and continued through the layer's
 * clock.
 */
#include "ui/fm/VLMFMPlayerViewController.h"

#include <cmath>

#include <fmt/format.h>

#include "module/fm/VLMFMPlayerManager.h"
#include "module/fm/VLMFmDataGetter.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/RunLoop.h"
#include "platform/core/WeakSelf.h"
#include "platform/graphics/Screen.h"
#include "platform/net/ImageLoader.h"
#include "platform/net/Url.h"
#include "platform/system/Application.h"
#include "platform/text/Localization.h"
#include "platform/ui/Animation.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Layer.h"
#include "ui/common/Palette.h"
#include "ui/fm/VLMFMImages.h"

namespace {

// The largest cover side in points; layout shrinks the cover when the room above the slider is
// smaller.
constexpr double kCoverSide = 240;
// Seconds after a slider release, and after loading, in which time reports leave the slider alone.
constexpr double kSettleTime = 0.25;
constexpr double kCloseDrag = 75;

// Seconds on the main loop's steady clock, meant for differences between two calls and not as a
// time of day.
double now() {
    return std::chrono::duration<double>(plat::RunLoop::main().clock().steadyNow()).count();
}

std::shared_ptr<plat::Label> label(double size) {
    auto made = std::make_shared<plat::Label>();
    made->setFont(plat::Font::systemFont(size));
    made->setTextColor(paletteWhiteColor());
    return made;
}

// Both states get the same picture, so a press does not change it; showPlayState has to replace
// both for the same reason.
std::shared_ptr<plat::Button> button(const char* image) {
    auto made = std::make_shared<plat::Button>();
    made->setImage(plat::Image::named(image), plat::ControlStateNormal);
    made->setImage(plat::Image::named(image), plat::ControlStateHighlighted);
    return made;
}

// Where the title sits; its width is known when the screen loads, before the first title is measured.
plat::Rect titleFrame(double width, double topSpace) {
    // Keeps 56 points free at both sides: a width of 375 leaves 263 for the title. topSpace moves
    // the frame down without changing its size.
    return {56, 20 + topSpace, width - 112, 36};
}

// A share the player reports as not a number (duration unknown) shows as nothing played.
double share(double value) {
    // Not a number is unequal to everything, itself included, so unfiltered it would also make the
    // time observer's comparison succeed at each report.
    return std::isnan(value) ? 0 : value;
}

}  // namespace

// No image in gives no image out, which covers loadCover's case of a missing placeholder picture.
plat::ImagePtr applyDIYEffect(const plat::ImagePtr& image) {
    if (!image) return nullptr;
    return image->blurred(3, plat::Color::rgb(255, 255, 255, 0.1), 1.8);
}

// The name is ignored, since viewDidLoad builds the interface in code.
std::shared_ptr<VLMFMPlayerViewController> VLMFMPlayerViewController::initWithNibName(const std::string&) {
    return std::make_shared<VLMFMPlayerViewController>();
}

// The limits are exclusive: a width of 376 gets the first row, 375 the middle one and 320 the
// last.
std::tuple<double, double, double> VLMFMPlayerViewController::spacings(double width) {
    if (width > 375) return {48, 32, 48};
    if (width > 320) return {32, 32, 48};
    return {16, 16, 16};
}

void VLMFMPlayerViewController::viewDidLoad() {
    plat::ViewController::viewDidLoad();
    auto root = view();
    root->setBackgroundColor(paletteDarkSlateColor());
    backgroundImage = std::make_shared<plat::ImageView>(root->bounds());
    backgroundImage->contentMode = plat::ContentMode::ScaleAspectFill;
    backgroundImage->setClipsToBounds(true);
    auto shade = std::make_shared<plat::View>(root->bounds());
    shade->setBackgroundColor(plat::Color::rgba(0, 0, 0, 0.25));
    itemImage = std::make_shared<plat::ImageView>();
    itemImage->contentMode = plat::ContentMode::ScaleAspectFill;
    itemImage->setClipsToBounds(true);
    backView = std::make_shared<plat::View>(plat::Rect{4, 20, 48, 44});
    auto backIcon = std::make_shared<plat::ImageView>(plat::Image::named("btn_close"));
    backIcon->setFrame({12, 10, 24, 24});
    backView->addSubview(backIcon);
    // top_space still has its default here; the marquee needs just the size, and
    // viewDidLayoutSubviews sets the final place.
    titleLabelBackground = std::make_shared<plat::View>(titleFrame(root->bounds().width(), top_space));
    radioUserName = label(14);
    radioUserName->setTextAlignment(plat::TextAlignment::Center);
    itemCurrentTime = label(12);
    itemTotalTime = label(12);
    itemTotalTime->setTextAlignment(plat::TextAlignment::Right);
    progress = std::make_shared<plat::ProgressView>();
    progress->progressTintColor = plat::Color::rgb(255, 255, 255, 0.55);
    progress->trackTintColor = plat::Color::rgb(255, 255, 255, 0.2);
    sliderProgress = std::make_shared<plat::ProgressView>();
    sliderProgress->progressTintColor = paletteThemeRedColor();
    sliderProgress->trackTintColor = paletteClearColor();
    slider = std::make_shared<plat::Slider>();
    playButton = button("icon_play_white");
    lastButton = button("icon_last_white");
    nextButton = button("icon_next_white");
    // Later parts lie on top: the shade covers the background, the played bar covers the loaded
    // one, and the slider lies over both to take the touches.
    for (const auto& part : std::initializer_list<std::shared_ptr<plat::View>>{
             backgroundImage, shade, itemImage, backView, titleLabelBackground, radioUserName,
             itemCurrentTime, itemTotalTime, progress, sliderProgress, slider, lastButton, playButton,
             nextButton})
        root->addSubview(part);

    // Loading, in the order the screen's interface file sets it up.
    addObservers();
    updateTitle();
    loadCover();
    const auto& getter = VLMFmDataGetter::sharedInstance();
    // The user is looked up by the radio of itemInfo, not of the manager's current episode;
    // without a match nothing follows the colon.
    radioUserName->setText(fmt::format("{}:{}", plat::localized("播主"),
                                       itemInfo ? getter.userName(itemInfo->radioId).value_or("") : ""));
    slider->setThumbImage(plat::Image::named("icon_play_pot"), plat::ControlStateNormal);
    slider->setThumbImage(plat::Image::named("icon_play_pot"), plat::ControlStateHighlighted);
    // The slider's own track is made invisible, leaving its thumb above the two progress views
    // that draw the shares.
    const auto clear = plat::Image::withColor(paletteClearColor());
    slider->setMinimumTrackImage(clear, plat::ControlStateNormal);
    slider->setMaximumTrackImage(clear, plat::ControlStateNormal);
    // The controls and recognizers belong to this screen's views, so strong references in their
    // callbacks would form a cycle and keep the screen alive.
    auto weak = plat::weakSelf(this);
    // A release outside the slider counts too; otherwise a finger that strayed off it would end
    // the drag without a seek.
    slider->addTarget(
        [weak](plat::Control& sender) {
            if (auto self = weak.lock()) self->sliderTouchUpInsideAction(static_cast<plat::Slider&>(sender));
        },
        plat::ControlEventTouchUpInside | plat::ControlEventTouchUpOutside);
    slider->addTarget(
        [weak](plat::Control& sender) {
            if (auto self = weak.lock())
                self->sliderTouchDragInsideAction(static_cast<plat::Slider&>(sender));
        },
        plat::ControlEventTouchDragInside | plat::ControlEventTouchDragOutside);
    // Chosen by the screen's width, not the view's; the layout pass reads all three.
    std::tie(top_space, bottom_space, label_bottom_space) = spacings(plat::Screen::bounds().width());
    backView->addGestureRecognizer(
        plat::TapGestureRecognizer::make(plat::bindWeak(weak, &VLMFMPlayerViewController::backAction)));
    playButton->addTarget(plat::bindWeak(weak, &VLMFMPlayerViewController::playButtonAction),
                          plat::ControlEventTouchUpInside);
    lastButton->addTarget(plat::bindWeak(weak, &VLMFMPlayerViewController::lastButtonAction),
                          plat::ControlEventTouchUpInside);
    nextButton->addTarget(plat::bindWeak(weak, &VLMFMPlayerViewController::nextButtonAction),
                          plat::ControlEventTouchUpInside);
    root->addGestureRecognizer(plat::PanGestureRecognizer::make([weak](plat::GestureRecognizer& recognizer) {
        auto self = weak.lock();
        if (!self) return;
        auto& pan = static_cast<plat::PanGestureRecognizer&>(recognizer);
        self->handlePan(pan.translationInView(self->view().get()).y);
    }));
    // Counts like a release, so time reports in the first quarter second after loading do not move
    // the slider.
    moveDate = now();
}

// Places the lower parts upward from the bottom edge and gives the cover what is left. For 375 by
// 667 the spacings are 32, 32 and 48, so the buttons start at 571, the slider at 523 and the
// cover's room at 128.
void VLMFMPlayerViewController::viewDidLayoutSubviews() {
    plat::ViewController::viewDidLayoutSubviews();
    const double w = view()->bounds().width(), h = view()->bounds().height();
    backgroundImage->setFrame(view()->bounds());
    titleLabelBackground->setFrame(titleFrame(w, top_space));
    radioUserName->setFrame({40, 20 + top_space + 40, w - 80, 20});
    const double buttonsY = h - bottom_space - 64;
    const double sliderY = buttonsY - label_bottom_space;
    const double coverTop = 20 + top_space + 76;
    // Keeps at least 24 points of the room free. With 128 and 523 that allows 371, so the cover
    // gets its full 240 and is centred at y 205.5.
    const double side = std::min(kCoverSide, sliderY - coverTop - 24);
    itemImage->setFrame({(w - side) / 2, coverTop + (sliderY - coverTop - side) / 2, side, side});
    itemImage->layer()->cornerRadius = side / 2;
    itemImage->layer()->borderWidth = 4;
    itemImage->layer()->borderColor = plat::Color::rgb(255, 255, 255, 0.35);
    itemCurrentTime->setFrame({12, sliderY, 60, 30});
    itemTotalTime->setFrame({w - 72, sliderY, 60, 30});
    slider->setFrame({76, sliderY, w - 152, 30});
    // Two points high in the middle of the slider's 30, so that the thumb runs along the bars.
    progress->setFrame({78, sliderY + 14, w - 156, 2});
    sliderProgress->setFrame({78, sliderY + 14, w - 156, 2});
    lastButton->setFrame({w / 2 - 118, buttonsY, 64, 64});
    playButton->setFrame({w / 2 - 32, buttonsY, 64, 64});
    nextButton->setFrame({w / 2 + 54, buttonsY, 64, 64});
}

// The manager gets the episode before the turn starts, because rotateItemImageView asks it whether
// to run or stand still.
void VLMFMPlayerViewController::viewWillAppear(bool animated) {
    plat::ViewController::viewWillAppear(animated);
    showPlayState();
    VLMFMPlayerManager::sharedInstance().loadItemInfo(itemInfo);
    rotateItemImageView();
    auto weak = plat::weakSelf(this);
    foreground_ = plat::NotificationCenter::defaultCenter().addObserver(
        plat::kApplicationWillEnterForegroundNotification,
        plat::bindWeak(weak, &VLMFMPlayerViewController::appWillEnterForegroundNotification));
}

// Ends just the foreground subscription, which viewWillAppear makes anew; those from addObservers
// stay.
void VLMFMPlayerViewController::viewDidDisappear(bool animated) {
    plat::ViewController::viewDidDisappear(animated);
    foreground_.reset();
}

void VLMFMPlayerViewController::addObservers() {
    auto weak = plat::weakSelf(this);
    auto& center = plat::NotificationCenter::defaultCenter();
    // A change of playing state may come with another episode, so the title is compared here as
    // well as the icon and the turn. The label may not exist yet, since viewDidLoad subscribes
    // before it calls updateTitle.
    isplayingChanged_ = center.addObserver(kVLMFMPlayerIsplayingDidChangeNotification, [weak](const auto&) {
        auto self = weak.lock();
        if (!self) return;
        self->showPlayState();
        if (VLMFMPlayerManager::sharedInstance().isplaying())
            self->resumeRotation();
        else
            self->pauseRotation();
        const auto& current = VLMFMPlayerManager::sharedInstance().currentItem();
        const std::string name = current ? current->name.value_or("") : "";
        if (!self->titleLabel || self->titleLabel->getText().empty() || self->titleLabel->getText() != name)
            self->updateTitle();
    });
    currentTimeChanged_ =
        center.addObserver(kVLMFMPlayerCurrentTimeDidChangeNotification, [weak](const auto&) {
            auto self = weak.lock();
            if (!self) return;
            const auto& player = VLMFMPlayerManager::sharedInstance();
            // While the user drags, or just after a release, a report would pull the thumb, red
            // bar and times away from the chosen position.
            if (!self->slider->isTracking() && self->sliderCanUpdate()) {
                // 30 of 120 seconds gives 0.25. A total of zero or not a number fails the
                // comparison and gives 0 instead of an unusable division.
                const double played = player.totalTime() > 0 ? player.currentTime() / player.totalTime() : 0;
                self->slider->setValue(played, true);
                self->sliderProgress->setProgress(played);
                self->itemCurrentTime->setText(VLMFMPlayerManager::convertTime(player.currentTime()));
                self->itemTotalTime->setText(VLMFMPlayerManager::convertTime(player.totalTime()));
            }
            // Stands outside the check above, so the loaded share keeps growing during a drag.
            if (share(player.cacheProgress()) != self->progress->progress()) self->showCacheProgress();
        });
    cacheProgressChanged_ =
        center.addObserver(kVLMFMPlayerCacheProgressDidChangeNotification,
                           plat::bindWeak(weak, &VLMFMPlayerViewController::showCacheProgress));
}

void VLMFMPlayerViewController::removeObservers() {
    isplayingChanged_.reset();
    currentTimeChanged_.reset();
    cacheProgressChanged_.reset();
}

void VLMFMPlayerViewController::showPlayState() {
    const char* name =
        VLMFMPlayerManager::sharedInstance().isplaying() ? "icon_pause_white" : "icon_play_white";
    playButton->setImage(plat::Image::named(name), plat::ControlStateNormal);
    playButton->setImage(plat::Image::named(name), plat::ControlStateHighlighted);
}

void VLMFMPlayerViewController::showCacheProgress() {
    progress->setProgress(share(VLMFMPlayerManager::sharedInstance().cacheProgress()));
}

// Once, at load: the episode current then gives the cover and background for the screen's life.
void VLMFMPlayerViewController::loadCover() {
    const auto& current = VLMFMPlayerManager::sharedInstance().currentItem();
    const auto placeholder = plat::Image::namedIfPresent(kVLMFMPlaceholderImage);
    itemImage->setImage(placeholder);
    const auto url = plat::Url::parse(current ? current->cover.value_or("") : "");
    // Without a usable address no answer will come, so the background is set at once from the
    // placeholder.
    if (!url) {
        backgroundImage->setImage(applyDIYEffect(placeholder));
        return;
    }
    auto weak = plat::weakSelf(this);
    plat::ImageLoader::shared().loadImage(
        *url, plat::ImageLoader::kNone, [weak, placeholder](plat::ImagePtr image, const auto&, auto) {
            auto self = weak.lock();
            if (!self) return;
            // A failed load leaves the placeholder in the cover, while the background still has to
            // be filled because nothing has set it so far.
            if (image) self->itemImage->setImage(image);
            self->backgroundImage->setImage(applyDIYEffect(image ? image : placeholder));
        });
}

void VLMFMPlayerViewController::updateTitle() {
    const auto& current = VLMFMPlayerManager::sharedInstance().currentItem();
    const std::string name = current ? current->name.value_or("") : "";
    // Made on first use, when titleLabelBackground already has its width; later calls reuse the
    // view and touch its text only if the name differs.
    if (!titleLabel) {
        titleLabel = std::make_shared<TextFlowView>(titleLabelBackground->bounds(), name);
        titleLabelBackground->addSubview(titleLabel);
    }
    if (titleLabel->getText() != name) titleLabel->setText(name);
}

// The flag is never cleared: a drag keeps reporting after it passes the limit, and each report
// would otherwise dismiss again.
void VLMFMPlayerViewController::backAction() {
    if (closing_) return;
    closing_ = true;
    dismissViewController(true);
}

void VLMFMPlayerViewController::playButtonAction() {
    VLMFMPlayerManager::sharedInstance().playOrPause();
}

void VLMFMPlayerViewController::lastButtonAction() {
    VLMFMPlayerManager::sharedInstance().moveToLastItem();
}

void VLMFMPlayerViewController::nextButtonAction() {
    VLMFMPlayerManager::sharedInstance().moveToNextItem();
}

// Previews the position without seeking; the manager hears of it on release. At 0.5 of 125 seconds
// the label gets 62, as the fraction is cut off.
void VLMFMPlayerViewController::sliderTouchDragInsideAction(plat::Slider& sender) {
    const double v = sender.value();
    if (v < 0 || v > 1) return;
    itemCurrentTime->setText(
        VLMFMPlayerManager::convertTime(std::floor(v * VLMFMPlayerManager::sharedInstance().totalTime())));
    sliderProgress->setProgress(v);
}

void VLMFMPlayerViewController::sliderTouchUpInsideAction(plat::Slider& sender) {
    const double v = sender.value();
    if (v < 0 || v > 1) return;
    // The seek's own time report still moves the slider: the settling starts after it.
    VLMFMPlayerManager::sharedInstance().moveTo(v);
    moveDate = now();
}

// With a release at 10.0 the answer is false at 10.2 and true from 10.25 on; with no moveDate it
// is true.
bool VLMFMPlayerViewController::sliderCanUpdate() const {
    return !moveDate || now() - *moveDate >= kSettleTime;
}

// Downward is positive, and the limit itself does not close: 75 stays open, 76 closes.
void VLMFMPlayerViewController::handlePan(double translationY) {
    if (translationY > kCloseDrag) backAction();
}

// One full turn, two pi, takes 12 seconds and repeats without end. The animation is added first
// and then matched to the playing state, so a paused episode shows a still cover.
void VLMFMPlayerViewController::rotateItemImageView() {
    auto spin = plat::BasicAnimation::withKeyPath("transform.rotation");
    spin->fromValue = 0.0;
    spin->toValue = 6.283185307179586;
    spin->duration = 12;
    spin->repeatCount = plat::Animation::kForever;
    itemImage->layer()->addAnimation(spin, kRotationKey);
    if (VLMFMPlayerManager::sharedInstance().isplaying())
        resumeRotation();
    else
        pauseRotation();
}

// Speed 0 stops the layer's clock and the stored offset holds it at the current angle; without the
// offset the cover would jump. A layer already stopped keeps the offset it has.
void VLMFMPlayerViewController::pauseRotation() {
    auto& layer = *itemImage->layer();
    if (layer.speed() == 0) return;
    const double t = layer.convertTime(plat::currentMediaTime());
    layer.setSpeed(0);
    layer.setTimeOffset(t);
}

// Continues at the angle where pauseRotation stopped. The offset must be read before it is
// cleared, and a running layer is left alone.
void VLMFMPlayerViewController::resumeRotation() {
    auto& layer = *itemImage->layer();
    if (layer.speed() != 0) return;
    const double paused = layer.timeOffset();
    layer.setSpeed(1);
    layer.setTimeOffset(0);
    layer.setBeginTime(0);
    // With the begin time at 0 the conversion yields plain layer time. Paused at 5 and resumed at
    // 20, the layer begins at 15, so its clock reads 5 again and goes on from there.
    layer.setBeginTime(layer.convertTime(plat::currentMediaTime()) - paused);
}

// Starts the turn afresh, because layer animations may not survive the time in the background; the
// playing state is applied again as well.
void VLMFMPlayerViewController::appWillEnterForegroundNotification() {
    itemImage->layer()->removeAllAnimations();
    rotateItemImageView();
}
