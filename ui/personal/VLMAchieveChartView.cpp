/*
 * Draws three side-by-side pages, each with a percentage ring above a captioned number.
 * VLMAchieveChartView::make places the pages and awakeFromNib fills them, keeping each ring and
 * label in a field so that values can be set later. A ring's setPercent passes the share to two
 * stroked layers and asks them to redraw; their draw call then builds the arc and, if wanted,
 * animates it. The same call requests a layout pass, which refreshes the ring's text.
 */
#include "ui/personal/VLMAchieveChartView.h"

#include <cmath>
#include <numbers>

#include "platform/core/WeakSelf.h"
#include "platform/graphics/Screen.h"
#include "platform/text/Localization.h"
#include "ui/common/Palette.h"

namespace {

plat::Color rgb(int r, int g, int b) {
    return plat::Color::rgb(r, g, b);
}

// Half the side as corner radius turns the square into a circle: a side of 160 gets a radius of
// 80.
std::shared_ptr<plat::View> disc(double side, plat::Point centre, plat::Color colour) {
    auto view =
        std::make_shared<plat::View>(plat::Rect{centre.x - side / 2, centre.y - side / 2, side, side});
    view->setBackgroundColor(colour);
    view->layer()->cornerRadius = side / 2;
    view->setClipsToBounds(true);
    return view;
}

}  // namespace

VLMGoalBarPercentLayer::VLMGoalBarPercentLayer() {
    // A default that makeBand overwrites, even when it is given no colour.
    strokeColor = rgb(254, 226, 105);
}

// Nothing is painted into the context. The redraw request is used as the moment to set the layer's
// own path and stroke.
void VLMGoalBarPercentLayer::drawInContext(plat::GraphicsContext& context) {
    DrawRight(context);
}

void VLMGoalBarPercentLayer::DrawRight(plat::GraphicsContext&) {
    // The cap is written back to the field, so a share of 1.2 draws, and is timed, as one full
    // circle.
    if (percent >= 1) percent = 1;
    const plat::Rect b = bounds();
    const double start = -std::numbers::pi / 2;
    // The arc starts at twelve o'clock and runs clockwise: 0.25 ends at angle 0, three o'clock.
    // Its radius lies midway between the two radii because a stroke spreads equally to both sides
    // of its path.
    path = plat::BezierPath::arc({b.width() / 2, b.height() / 2}, (outRadious + inRadious) / 2.0, start,
                                 2 * std::numbers::pi * percent + start, true);
    lineWidth = outRadious - inRadious + width;
    fillColor = plat::Color::clearColor();
    // An empty arc has nothing to animate, and a zero duration would mean the default one.
    if (isAnimation && percent > 0) drawLineAnimation(percent);
}

void VLMGoalBarPercentLayer::drawLineAnimation(double) {
    // Growing strokeEnd from 0 to 1 reveals the finished path from its start, so the path must be
    // set first. A share of 0.5 takes half the full-turn time, 0.75 s.
    auto animation = plat::BasicAnimation::withKeyPath("strokeEnd");
    animation->fromValue = plat::AnimValue(0.0);
    animation->toValue = plat::AnimValue(1.0);
    // The arc's end turns at one full circle per 1.5 s whatever its length.
    animation->duration = kFullTurnDuration * std::min(percent, 1.0);
    animation->delegate = std::weak_ptr<plat::AnimationDelegate>(plat::sharedSelf(this));
    addAnimation(animation, kAnimationKey);
}

// The colour has to be stored before setup, which copies it into the label and the main band.
std::shared_ptr<VLMGoalBar> VLMGoalBar::make(const plat::Rect& frame, std::optional<plat::Color> color) {
    auto bar = std::make_shared<VLMGoalBar>(frame);
    bar->strokeColor = color;
    bar->setup();
    return bar;
}

// The image, label and bands all take their frames from the bounds here, so the bar needs its
// final size by now.
void VLMGoalBar::setup() {
    setBackgroundColor(plat::Color::clearColor());
    setClipsToBounds(false);
    bgImgView = std::make_shared<plat::ImageView>(plat::Image::named("百分比圈bg"));
    bgImgView->setFrame(bounds());
    addSubview(bgImgView);
    percentLabel = std::make_shared<VLMCountingLabel>(bounds());
    if (strokeColor) percentLabel->setTextColor(*strokeColor);
    percentLabel->setTextAlignment(plat::TextAlignment::Center);
    percentLabel->setBackgroundColor(plat::Color::clearColor());
    percentLabel->adjustsFontSizeToFitWidth = true;
    addSubview(percentLabel);
    auto makeBand = [&](std::optional<plat::Color> colour) {
        auto band = std::make_shared<VLMGoalBarPercentLayer>();
        band->strokeColor = colour;
        band->contentsScale = plat::Screen::scale();
        band->setFrame(bounds());
        band->masksToBounds = false;
        band->setNeedsDisplay();
        layer()->addSublayer(band);
        return band;
    };
    percentLayer = makeBand(strokeColor);
    // Added last, so the translucent black lies over the coloured band.
    percentLayerShadow = makeBand(plat::Color::blackColor().withAlpha(0.2));
}

// Takes a value on a 0 to 100 scale, while the layers use 0 to 1. The text keeps the uncapped
// number: 120 fills the circle and reads 120%.
void VLMGoalBar::setPercent(double percent, bool animated) {
    myPercent = percent;
    const double p = percent / 100;
    const double side = frame().width();
    percentLayer->isAnimation = animated;
    percentLayer->outRadious = static_cast<float>(side / 2);
    percentLayer->inRadious = static_cast<float>(side / 2 - kBandWidth);
    percentLayer->percent = p;
    percentLayerShadow->isAnimation = animated;
    // The shade shares the band's inner edge and reaches kShadeWidth outwards from it.
    percentLayerShadow->outRadious = percentLayer->inRadious + static_cast<float>(kShadeWidth);
    percentLayerShadow->inRadious = percentLayer->inRadious;
    percentLayerShadow->percent = p;
    setNeedsLayout();
    // Both bands draw, and animate, together.
    percentLayer->setNeedsDisplay();
    percentLayerShadow->setNeedsDisplay();
}

void VLMGoalBar::layoutSubviews() {
    plat::View::layoutSubviews();
    if (!isShowStr) {
        percentLabel->setHidden(true);
        return;
    }
    percentLabel->setHidden(false);
    auto text = [](double v) { return " " + std::to_string(static_cast<long long>(std::lround(v))) + "%"; };
    // The bar owns the label that stores this block, so a strong capture would keep both alive. If
    // the bar is gone, the text comes out without the two font sizes.
    percentLabel->attributedFormatBlock = [weak = plat::weakSelf(this), text](float v) {
        auto self = weak.lock();
        return self ? self->convert(text(v)) : plat::AttributedString(text(v));
    };
    percentLabel->setAttributedText(convert(text(myPercent)));
    const plat::Size size = frame().size;
    percentLabel->setCenter({size.width / 2, size.height / 2 + offSetY / 2.0});
}

// Splits off the final byte: " 42%" becomes " 42" at 48 points and "%" at 20. Empty text gives an
// empty result.
plat::AttributedString VLMGoalBar::convert(const std::string& text) const {
    plat::TextAttributes big, small;
    big.font = plat::Font::systemFont(48);
    small.font = plat::Font::systemFont(20);
    big.foregroundColor = small.foregroundColor = percentLabel->textColor();
    // The last character is the percent sign, one byte.
    plat::AttributedString result(text.substr(0, text.empty() ? 0 : text.size() - 1), big);
    if (!text.empty()) result.append(plat::AttributedString(text.substr(text.size() - 1), small));
    return result;
}

std::shared_ptr<VLMAchieveChartView> VLMAchieveChartView::make(const plat::Rect& frame) {
    auto chart = std::make_shared<VLMAchieveChartView>(frame);
    // Pages are spaced by the screen's width, not the frame's, matching awakeFromNib, which also
    // measures from the screen.
    const double pageWidth = plat::Screen::bounds().width();
    for (int i = 0; i < 3; ++i) {
        chart->pages_[i] =
            std::make_shared<plat::View>(plat::Rect{i * pageWidth, 0, pageWidth, frame.height()});
        chart->addSubview(chart->pages_[i]);
    }
    chart->pageViewFirst = chart->pages_[0];
    chart->pageViewSecond = chart->pages_[1];
    chart->pageViewThree = chart->pages_[2];
    // Has to follow the page assignments, because it skips a page that is not there.
    chart->awakeFromNib();
    return chart;
}

void VLMAchieveChartView::awakeFromNib() {
    const double W = plat::Screen::bounds().width(), Hs = plat::Screen::bounds().height();
    // S is the ring's side and T the space above it. On a screen 400 wide, S is 240 and the centre
    // sits at x 200, y 120 + T.
    const double S = 3 * W / 5, T = topMargin(Hs);
    const plat::Point centre{W / 2, S / 2 + T};
    struct Page {
        std::weak_ptr<plat::View> view;
        const char* suffixKey;
        plat::Color outer, ring;
        // Pointers to the chart's own fields let one loop store each page's ring and label in the
        // right place.
        std::shared_ptr<VLMGoalBar>* circle;
        std::shared_ptr<VLMCountingLabel>* label;
    };
    const Page pages[] = {
        {pageViewFirst, "achievement_onlineDuration", rgb(245, 203, 170), rgb(245, 130, 34), &circleViewFirst,
         &labelFirst},
        {pageViewSecond, "achievement_downloadOctets", rgb(245, 181, 170), rgb(220, 84, 97),
         &circleViewSecond, &labelSecond},
        {pageViewThree, "achievement_onlineDays", rgb(170, 221, 245), rgb(0, 149, 255), &circleViewThree,
         &labelThree},
    };
    for (const Page& page : pages) {
        auto view = page.view.lock();
        if (!view) continue;
        // Largest first, since later views cover earlier ones. With S at 240 the sides are 232,
        // 176 and 160, leaving a coloured rim 28 wide and a shaded one 8 wide around the white
        // middle.
        view->addSubview(disc(S - 8, centre, page.outer));
        view->addSubview(disc(S - 64, centre, plat::Color::blackColor().withAlpha(0.2)));
        view->addSubview(disc(S - 80, centre, plat::Color::whiteColor()));
        auto ring = VLMGoalBar::make({0, 0, S, S}, page.ring);
        ring->isShowStr = true;
        ring->userInteractionEnabled = false;
        // The ring is made at the origin and moved afterwards, which leaves its bounds, and the
        // layers laid out in them, unchanged.
        ring->setCenter(centre);
        view->addSubview(ring);
        *page.circle = ring;

        // At a width of 400 the box is 320 by 48.
        const double boxWidth = 4 * W / 5, boxHeight = boxWidth / 20 * 3;
        auto box =
            std::make_shared<plat::View>(plat::Rect{(W - boxWidth) / 2, S + T + 24, boxWidth, boxHeight});
        box->setBackgroundColor(plat::Color::whiteColor());
        box->layer()->cornerRadius = 6;
        box->setClipsToBounds(true);
        box->layer()->borderWidth = 1;
        box->layer()->borderColor = rgb(204, 204, 204);
        view->addSubview(box);
        auto pointer = std::make_shared<plat::ImageView>(plat::Image::named("com_bg_arrow"));
        // Ends at S + T + 26, 2 points below the box's top edge, and is added after the box, so it
        // covers the border where they meet.
        pointer->setFrame({W / 2 - 10, S + T + 21 - 5, 20, 10});
        view->addSubview(pointer);

        auto label = std::make_shared<VLMCountingLabel>(box->bounds());
        label->setTextAlignment(plat::TextAlignment::Center);
        label->setTextColor(rgb(102, 102, 102));
        label->formatBlock = [](float v) { return std::to_string(static_cast<long long>(std::lround(v))); };
        label->prefix = plat::localized("achievement_prefix");
        label->suffix = plat::localized(page.suffixKey);
        // Shows a zero in the same wording until a value is set.
        label->setText(label->prefix + "0" + label->suffix);
        box->addSubview(label);
        *page.label = label;
    }
}
