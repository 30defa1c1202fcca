/*
 * Draws a rating as a row of star views and lets a touch change it. A touch is turned into a whole
 * rating by countWithTouches and goes through setRate to refresh, which hands each star its share
 * between 0 and 1 and then starts the jump on the lit ones. Each star redraws itself from its
 * value and radius. The row must be created through make, since the constructor alone leaves it
 * without stars.
 */
#include "ui/common/KPXRateView.h"

#include <algorithm>
#include <cmath>

#include "platform/core/WeakSelf.h"
#include "platform/graphics/BezierPath.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Touch.h"
#include "ui/common/Palette.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// cos 72° / cos 36°: the inner radius of a regular five-pointed star.
constexpr double kInnerRatio = 0.3090169943749474 / 0.8090169943749475;

// Angles run anticlockwise from the right, hence the minus on y: view coordinates grow downwards.
plat::Point pointAt(plat::Point centre, double degrees, double distance) {
    const double a = degrees * kPi / 180.0;
    return {centre.x + distance * std::cos(a), centre.y - distance * std::sin(a)};
}

plat::Point midpoint(plat::Point a, plat::Point b) {
    return {(a.x + b.x) / 2, (a.y + b.y) / 2};
}

double halfSmallerSide(const plat::Rect& r) {
    return std::min(r.width(), r.height()) / 2;
}

}  // namespace

// ---- one star

KPXStartView::KPXStartView(const plat::Rect& frame) : plat::View(frame), radius_(halfSmallerSide(frame)) {
    setBackgroundColor(paletteClearColor());
    opaque = false;
    contentMode = plat::ContentMode::Redraw;
}

void KPXStartView::setFrame(const plat::Rect& frame) {
    radius_ = halfSmallerSide(frame);
    plat::View::setFrame(frame);
    setNeedsDisplay();
}

void KPXStartView::setBounds(const plat::Rect& bounds) {
    plat::View::setBounds(bounds);
    setNeedsDisplay();
}

void KPXStartView::setValue(double value) {
    // The clamp gives exactly 1.0 for anything at or above 1, which the equality test in draw
    // depends on.
    value_ = std::clamp(value, 0.0, 1.0);
    setNeedsDisplay();
}

void KPXStartView::draw(plat::GraphicsContext& context, const plat::Rect& rect) {
    const plat::Point c{rect.width() / 2, rect.height() / 2};
    const double outer = radius_;
    const double inner = outer * kInnerRatio;
    // Outer tips lie at 75°, 147° and so on, inner corners at 39°, 111° and so on, so they
    // alternate every 36°. The modulo lets index 5 mean the first one again.
    auto O = [&](int i) { return pointAt(c, 75.0 + 72.0 * (i % 5), outer); };
    auto I = [&](int i) { return pointAt(c, 39.0 + 72.0 * (i % 5), inner); };
    plat::BezierPath path;
    // The curve runs between edge midpoints and uses the tips and corners only as controls, which
    // rounds them. The last pass, i = 4, ends at the midpoint of O(0) and I(0), where the path
    // began.
    path.moveTo(midpoint(O(0), I(0)));
    for (int i = 0; i < 5; ++i) {
        path.addQuadCurveTo(midpoint(O(i), I(i + 1)), O(i));
        path.addQuadCurveTo(midpoint(O(i + 1), I(i + 1)), I(i + 1));
    }
    path.closePath();
    context.setFillColor(value_ == 1.0 ? paletteYellowColor() : paletteLightTextColor());
    context.fillPath(path);
}

// ---- the row

std::shared_ptr<KPXRateView> KPXRateView::make(const plat::Rect& frame) {
    auto view = std::make_shared<KPXRateView>(frame);
    // Setup reaches plat::weakSelf through setRate and beginScale, so it follows make_shared, when
    // a shared owner already exists.
    view->baseInit();
    return view;
}

KPXRateView::KPXRateView(const plat::Rect& frame) : plat::View(frame) {
    setBackgroundColor(paletteClearColor());
}

void KPXRateView::baseInit() {
    rateViews.clear();
    setRate(0);
    setMaxRate(5);
    leftMargin = 0;
    rightMargin = 0;
    midMargin = 8;
    minImageSize = {0, 0, 12, 12};
}

void KPXRateView::setMaxRate(int maxRate) {
    maxRate_ = maxRate;
    while (static_cast<int>(rateViews.size()) < maxRate) {
        auto star = std::make_shared<KPXStartView>(plat::Rect{0, 0, 10, 10});
        rateViews.push_back(star);
        addSubview(star);
    }
    // Stars are added and removed at the end, so the remaining ones keep their places. A negative
    // maximum is treated as zero here and empties the row.
    while (static_cast<int>(rateViews.size()) > std::max(maxRate, 0)) {
        rateViews.back()->removeFromSuperview();
        rateViews.pop_back();
    }
    setNeedsLayout();
    // A new star starts with value 1 and would look lit until refresh gives it its share of the
    // current rate.
    refresh();
}

void KPXRateView::layoutSubviews() {
    plat::View::layoutSubviews();
    // Also keeps the division by maxRate_ below away from zero.
    if (maxRate_ <= 0) return;
    const plat::Rect b = bounds();
    // A width of 100 with no side margins, gaps of 8 and five stars gives (100 - 32) / 5 = 13.6
    // per star. At width 60 the result is 5.6, so the minimum of 12 wins and the row runs past its
    // bounds to 92.
    const double computed =
        (b.width() - leftMargin - rightMargin - static_cast<double>(midMargin) * (maxRate_ - 1)) / maxRate_;
    const float width = static_cast<float>(computed);
    const double starWidth = std::max(minImageSize.width(), static_cast<double>(width));
    const double starHeight = std::max(minImageSize.height(), b.height());
    for (std::size_t i = 0; i < rateViews.size(); ++i)
        rateViews[i]->setFrame(
            {leftMargin + static_cast<double>(i) * (starWidth + midMargin), 0, starWidth, starHeight});
}

void KPXRateView::setRate(float rate) {
    rate_ = rate;
    refresh();
}

void KPXRateView::refresh() {
    for (std::size_t i = 0; i < rateViews.size(); ++i) {
        const double star = static_cast<double>(i);
        // A rate of 3.5 gives stars 0 to 2 the value 1, star 3 the value 0.5 and star 4 the value
        // 0. Since only an exact 1 is drawn yellow, the half star looks grey.
        if (star + 1 <= rate_)
            rateViews[i]->setValue(1);
        else if (rate_ <= star)
            rateViews[i]->setValue(0);
        else
            rateViews[i]->setValue(rate_ - star);
    }
    jumpAnimation();
}

void KPXRateView::touchesBegan(const plat::TouchList& touches) {
    countWithTouches(touches);
}

void KPXRateView::touchesMoved(const plat::TouchList& touches) {
    countWithTouches(touches);
}

void KPXRateView::touchesEnded(const plat::TouchList&) {
    // The rating is the one left by the last began or moved touch; the lift itself does not
    // recalculate it. The delegate is held weakly and skipped once it is gone.
    if (auto listener = delegate.lock()) listener->didChangedRate(static_cast<double>(rate_));
}

void KPXRateView::countWithTouches(const plat::TouchList& touches) {
    if (!touchEnable || touches.empty()) return;
    const int x = static_cast<int>(touches.front()->locationInView(this).x);
    const int d = static_cast<int>(x - leftMargin);
    // The stride is the smallest star's, not the laid-out one.
    const float stride = static_cast<float>(minImageSize.width()) + midMargin;
    if (stride <= 0) return;
    // Rounds up to the star under the finger. With a stride of 20, d = 45 gives q = 2 with 5 left
    // over, so 3; d = 40 leaves nothing and gives 2. A touch left of the margin comes out at zero
    // or below and is clamped to 0.
    const double q = std::floor(d / stride);
    double rating = (d - q * stride > 0) ? q + 1 : q;
    rating = std::clamp(rating, 0.0, static_cast<double>(kMaxTouchRate));
    setRate(static_cast<float>(rating));
}

void KPXRateView::jumpAnimation() {
    auto jump = beginScale(static_cast<float>(kJumpDuration));
    if (!(rate_ > 0 && rate_ < 6)) return;
    // A partly filled star counts as lit here: 3.5 makes four stars jump. The loop also stops at
    // the row's end, because the rate may exceed the number of stars.
    const auto lit = static_cast<std::size_t>(std::ceil(rate_));
    for (std::size_t i = 0; i < lit && i < rateViews.size(); ++i)
        rateViews[i]->layer()->addAnimation(jump, "jumpAnimation");
}

std::shared_ptr<plat::Animation> KPXRateView::beginScale(float duration) {
    auto scale = plat::BasicAnimation::withKeyPath("transform.scale");
    // Starts enlarged and shrinks to the natural size, so the star does not snap when the
    // animation ends.
    scale->fromValue = 1.2;
    scale->toValue = 1.0;
    scale->duration = duration;
    scale->autoreverses = false;
    scale->cumulative = false;
    scale->fillMode = plat::FillMode::Forwards;
    // Not yet owned while the row is being made.
    scale->delegate = plat::weakSelf(this);
    return scale;
}
