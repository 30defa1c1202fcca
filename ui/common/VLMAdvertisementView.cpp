/*
 * Builds the advertisement's view tree in code and draws its skip ring. loadFromNib creates the
 * picture and the ring, adds them as subviews and wakes the ring before the view. From then on the
 * presenter pushes progress in through updateProgess and reveals the ring with showSkip, while a
 * tap on the ring travels back through the weak presenter pointer to skip.
 */
#include "ui/common/VLMAdvertisementView.h"

#include <cmath>

#include "platform/core/WeakSelf.h"
#include "platform/graphics/BezierPath.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Layer.h"
#include "ui/common/Palette.h"
#include "ui/common/VLMAdvertisePresenter.h"

namespace {

constexpr double kRingMargin = 16.0;
constexpr double kRingTop = 28.0;

}  // namespace

VLMProgessSkipView::VLMProgessSkipView() : plat::View(plat::Rect{0, 0, kSize, kSize}) {
    setBackgroundColor(plat::Color::rgba(0, 0, 0, 0.45));
}

void VLMProgessSkipView::awakeFromNib() {
    titleLabel = std::make_shared<plat::Label>(bounds());
    titleLabel->setText("跳过");
    titleLabel->setFont(plat::Font::systemFont(10));
    titleLabel->setTextColor(plat::Color::whiteColor());
    titleLabel->setTextAlignment(plat::TextAlignment::Center);
    // The label covers the whole ring, so it must let touches through to the ring's tap
    // recognizer.
    titleLabel->userInteractionEnabled = false;
    addSubview(titleLabel);
    layer()->cornerRadius = 16.0;
    setClipsToBounds(true);
    progress_ = 0;
}

void VLMProgessSkipView::updateProgress(double progress) {
    progress_ = progress;
    setNeedsDisplay();
}

void VLMProgessSkipView::draw(plat::GraphicsContext& context, const plat::Rect& rect) {
    plat::View::draw(context, rect);
    // The radius leaves room for half the line: a 32 point rect gives 15.5, so the 1 point stroke
    // ends at the edge and is not clipped. Progress 0.5 adds half a turn to the start angle,
    // ending the arc straight down.
    const plat::Point centre{rect.midX(), rect.midY()};
    auto arc = plat::BezierPath::arc(centre, (rect.width() - 1) * 0.5, kStartAngle,
                                     kStartAngle + progress_ * 2 * M_PI, true);
    arc.lineWidth = 1.0;
    context.save();
    context.setStrokeColor(paletteThemeRedColor());
    context.strokePath(arc);
    context.restore();
}

std::shared_ptr<VLMAdvertisementView> VLMAdvertisementView::loadFromNib() {
    auto view = std::make_shared<VLMAdvertisementView>();
    view->setBackgroundColor(plat::Color::blackColor());
    auto image = std::make_shared<plat::ImageView>();
    image->contentMode = plat::ContentMode::ScaleAspectFill;
    image->setClipsToBounds(true);
    view->addSubview(image);
    // The member is weak; the view's subview list is what keeps the picture alive after this
    // function returns.
    view->imageView = image;
    auto skip = std::make_shared<VLMProgessSkipView>();
    skip->awakeFromNib();
    view->addSubview(skip);
    view->skipView = skip;
    // Must follow the assignment of skipView: without a ring it returns early, leaving the ring
    // visible from the start and deaf to taps.
    view->awakeFromNib();
    return view;
}

void VLMAdvertisementView::awakeFromNib() {
    auto skip = skipView.lock();
    if (!skip) return;
    skip->userInteractionEnabled = true;
    skip->addGestureRecognizer(
        plat::TapGestureRecognizer::make(plat::bindWeak(this, &VLMAdvertisementView::onSkipViewPressed)));
    skip->setHidden(true);
}

void VLMAdvertisementView::layoutSubviews() {
    plat::View::layoutSubviews();
    if (auto image = imageView.lock()) image->setFrame(bounds());
    if (auto skip = skipView.lock())
        skip->setFrame({bounds().width() - VLMProgessSkipView::kSize - kRingMargin, kRingTop,
                        VLMProgessSkipView::kSize, VLMProgessSkipView::kSize});
}

void VLMAdvertisementView::updateProgess(double progress) {
    if (auto skip = skipView.lock()) skip->updateProgress(progress);
}

void VLMAdvertisementView::showSkip() {
    if (auto skip = skipView.lock()) skip->setHidden(false);
}

void VLMAdvertisementView::onSkipViewPressed() {
    if (auto owner = presenter.lock()) owner->skip();
}
