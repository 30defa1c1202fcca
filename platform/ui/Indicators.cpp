/*
 * Draws a progress bar, a spinner and a row of page dots from a few stored values. The setters for
 * progress and pages bring their input into range and ask for a redraw, so the draw methods can
 * use the values unchecked. The spinner stores only whether it runs; its position comes from the
 * media clock at each draw.
 */
#include "platform/ui/Indicators.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/Animation.h"

namespace plat {

ProgressView::ProgressView() : ProgressView(Rect{0, 0, 150, 2}) {}
ProgressView::ProgressView(const Rect& frame) : View(frame) {}

// The test for not-a-number comes before the clamp because comparisons with it are false, and
// clamp would pass it through.
void ProgressView::setProgress(double p, bool) {
    // Not-a-number counts as nothing done.
    progress_ = std::isnan(p) ? 0.0 : std::clamp(p, 0.0, 1.0);
    setNeedsDisplay();
}

void ProgressView::draw(GraphicsContext& ctx, const Rect&) {
    Rect b = bounds();
    // At progress 0.4, a bar 150 wide has 60 done. The done part is drawn second, over the
    // full-width track; for both, an image takes precedence over the tint colour.
    Rect done{b.x(), b.y(), b.width() * progress_, b.height()};
    if (trackImage)
        ctx.drawImage(*trackImage, b);
    else {
        ctx.setFillColor(trackTintColor.value_or(Color::white(0.72)));
        ctx.fillRect(b);
    }
    if (progressImage)
        ctx.drawImage(*progressImage, done);
    else {
        ctx.setFillColor(progressTintColor.value_or(Color::rgb(0, 122, 255)));
        ctx.fillRect(done);
    }
}

// style_ is initialised before the body runs, as sizeThatFits depends on it. hidesWhenStopped
// starts as true, so a new indicator is hidden until startAnimating.
ActivityIndicatorView::ActivityIndicatorView(Style style) : style_(style) {
    Size s = sizeThatFits({});
    setFrame({0, 0, s.width, s.height});
    userInteractionEnabled = false;
    setHidden(hidesWhenStopped);
}

void ActivityIndicatorView::startAnimating() {
    animating_ = true;
    setHidden(false);
}

// With hidesWhenStopped off the spokes stay visible, at rest with the top one brightest.
void ActivityIndicatorView::stopAnimating() {
    animating_ = false;
    if (hidesWhenStopped) setHidden(true);
}

Size ActivityIndicatorView::sizeThatFits(Size) const {
    return style_ == Style::WhiteLarge ? Size{37, 37} : Size{20, 20};
}

void ActivityIndicatorView::draw(GraphicsContext& ctx, const Rect&) {
    Rect b = bounds();
    Color c = color.value_or(style_ == Style::Gray ? Color::grayColor() : Color::whiteColor());
    // Twelve spokes, the brightest turning once a second.
    double turn = animating_ ? std::fmod(currentMediaTime(), 1.0) : 0;
    int lead = static_cast<int>(turn * 12);
    double r = std::min(b.width(), b.height()) / 2;
    ctx.setLineWidth(std::max(1.5, r / 5));
    ctx.setLineCap(LineCap::Round);
    for (int i = 0; i < 12; ++i) {
        // Spoke 0 points up, hence the quarter turn subtracted, and later spokes follow clockwise.
        double a = (i / 12.0) * 2 * M_PI - M_PI / 2;
        // Steps behind the leading spoke. Adding 12 avoids a negative remainder: with lead 3,
        // spoke 4 gives 11, the oldest. The opacity factor falls from 1 to 1 - 11 / 14, about
        // 0.21, so no spoke vanishes.
        int age = (lead - i + 12) % 12;
        ctx.setStrokeColor(c.withAlpha(c.alpha * (1.0 - age / 14.0)));
        ctx.strokeLine({b.midX() + std::cos(a) * r * 0.5, b.midY() + std::sin(a) * r * 0.5},
                       {b.midX() + std::cos(a) * r * 0.9, b.midY() + std::sin(a) * r * 0.9});
    }
}

PageControl::PageControl() : PageControl(Rect{}) {}
PageControl::PageControl(const Rect& frame) : Control(frame) {}

// Pulls the current page back when pages disappear: page 4 becomes 2 when 3 pages remain. The
// inner max keeps the upper bound at 0 when there are no pages.
void PageControl::setNumberOfPages(int n) {
    pages_ = std::max(0, n);
    current_ = std::clamp(current_, 0, std::max(0, pages_ - 1));
    setNeedsDisplay();
}

// Sends no event; value-changed comes only from a tap in endTracking.
void PageControl::setCurrentPage(int page) {
    current_ = std::clamp(page, 0, std::max(0, pages_ - 1));
    setNeedsDisplay();
}

// Three pages take 3 * 7 + 2 * 9 = 39. Zero pages is handled apart, since the formula would give
// -9.
Size PageControl::sizeForNumberOfPages(int pages) const {
    return {pages > 0 ? pages * kDotSize + (pages - 1) * kDotSpacing : 0, 37};
}

// The tapped half of the control decides the direction, wherever the current dot is. A touch
// lifted outside is ignored, and at either end the clamp leaves the page unchanged, so no event is
// sent.
void PageControl::endTracking(const Touch& touch) {
    Point p = touch.locationInView(this);
    Rect b = bounds();
    if (!b.contains(p) || pages_ == 0) return;
    int page = p.x < b.midX() ? current_ - 1 : current_ + 1;
    page = std::clamp(page, 0, pages_ - 1);
    if (page == current_) return;
    // Stored before the event goes out, so that handlers read the new page.
    current_ = page;
    setNeedsDisplay();
    sendActionsForControlEvents(ControlEventValueChanged);
}

void PageControl::draw(GraphicsContext& ctx, const Rect&) {
    if (pages_ == 0 || (hidesForSinglePage && pages_ == 1)) return;
    Rect b = bounds();
    Size s = sizeForNumberOfPages(pages_);
    // Centres the row: in a width of 100, three dots start at 30.5, 46.5 and 62.5.
    double x = b.midX() - s.width / 2;
    for (int i = 0; i < pages_; ++i) {
        Color c = i == current_ ? currentPageIndicatorTintColor.value_or(Color::whiteColor())
                                : pageIndicatorTintColor.value_or(Color::white(1, 0.3));
        ctx.setFillColor(c);
        ctx.fillEllipse({x + i * (kDotSize + kDotSpacing), b.midY() - kDotSize / 2, kDotSize, kDotSize});
    }
}

}  // namespace plat
