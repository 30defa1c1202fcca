/*
 * Builds a screen of two paged strips, rings above and value columns below, and keeps them in
 * step. Each scroll report first works out pageIndex from the offset, then moves the other strip
 * in proportion. When a strip settles or the fetch succeeds, updateUI reads the shared getter's
 * figures, counts up the ring of a newly reached page and rewrites the columns. viewDidLoad has to
 * compute the chart height, then add the charts, then the labels, as each step uses the result of
 * the one before.
 */
#include "ui/personal/VLMAchieveViewController.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/core/Log.h"
#include "platform/core/WeakSelf.h"
#include "platform/graphics/Screen.h"
#include "platform/text/Localization.h"
#include "platform/ui/Layer.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/Toast.h"
#include "ui/personal/VLMAchievementDataGetter.h"

namespace {

// Measured from the top of the strip, the dot's band ends at 18, the caption runs from 22 to 42
// and the number from 44 to 68, within a height of 76.
constexpr double kLabelStripHeight = 76, kDotTop = 8, kCaptionTop = 22, kCaptionHeight = 20, kNumberTop = 44,
                 kNumberHeight = 24;

// The index is not checked here; setPointView calls this only after it has ruled out pages outside
// 0...2.
plat::Color accent(long page) {
    static const plat::Color colours[] = {plat::Color::rgb(245, 130, 34), plat::Color::rgb(220, 84, 97),
                                          plat::Color::rgb(0, 149, 255)};
    return colours[page];
}
plat::Color grey() {
    return plat::Color::rgb(102, 102, 102);
}

double screenWidth() {
    return plat::Screen::bounds().width();
}
double screenHeight() {
    return plat::Screen::bounds().height();
}

// The page order here must match the formatters in setTextAndNumber and the rings in updateUI. The
// result is null until an answer has brought that figure.
VLMAchievementInfoPtr figure(long page) {
    auto& getter = VLMAchievementDataGetter::sharedInstance();
    if (page == 0) return getter.onlineDuration;
    if (page == 1) return getter.downloadOctets;
    return getter.onlineDays;
}

std::string count(std::int64_t n, const char* key) {
    return std::to_string(n) + " " + plat::localized(key);
}

// "%.0f": the nearest whole number, as printf rounds it.
std::string wholeText(double value) {
    // The values come from a 64-bit count of seconds, at most 19 digits, so 64 characters hold the
    // text.
    char text[64];
    std::snprintf(text, sizeof text, "%.0f", value);
    return text;
}

}  // namespace

// --- Label strip ----------------------------------------------------------------------------------

std::shared_ptr<VLMAchieveLabelView> VLMAchieveLabelView::make(const plat::Rect& frame) {
    auto view = std::make_shared<VLMAchieveLabelView>(frame);
    for (int i = 0; i < 3; ++i) {
        view->pointView[i] = std::make_shared<plat::View>();
        view->addSubview(view->pointView[i]);
        auto label = [&](double size) {
            auto l = std::make_shared<plat::Label>();
            l->setFont(plat::Font::systemFont(size));
            l->setTextAlignment(plat::TextAlignment::Center);
            l->adjustsFontSizeToFitWidth = true;
            view->addSubview(l);
            return l;
        };
        view->labelView[i] = label(13);
        view->numberView[i] = label(17);
        // The dashes stand until setTextAndNumber first runs.
        view->labelView[i]->setText("--");
        view->numberView[i]->setText("--");
    }
    view->setLayer();
    view->setBackgroundColor(plat::Color::rgb(217, 217, 217));
    // The middle page shows first.
    view->setPointView(1);
    return view;
}

void VLMAchieveLabelView::layoutSubviews() {
    plat::View::layoutSubviews();
    const double column = bounds().width() / 3;
    for (int i = 0; i < 3; ++i) {
        const double x = i * column, dot = pointViewWidth[i];
        // The dot is centred in a band kDotWide high, so its middle stays at 13 whatever its size:
        // the wide dot starts at 8, the narrow one at 8 + (10 - 6) / 2 = 10.
        pointView[i]->setFrame({x + (column - dot) / 2, kDotTop + (kDotWide - dot) / 2, dot, dot});
        labelView[i]->setFrame({x + 4, kCaptionTop, column - 8, kCaptionHeight});
        numberView[i]->setFrame({x + 4, kNumberTop, column - 8, kNumberHeight});
    }
    setLayer();
}

void VLMAchieveLabelView::setPointView(long page) {
    if (page >= 0 && page <= 2) {
        for (long i = 0; i < 3; ++i) {
            const plat::Color colour = i == page ? accent(page) : grey();
            pointView[i]->setBackgroundColor(colour);
            labelView[i]->setTextColor(colour);
            numberView[i]->setTextColor(colour);
            pointViewWidth[i] = i == page ? kDotWide : kDotNarrow;
            // The neighbouring columns reach past the screen's edges: their texts lean inwards.
            const auto alignment = i < page   ? plat::TextAlignment::Right
                                   : i > page ? plat::TextAlignment::Left
                                              : plat::TextAlignment::Center;
            labelView[i]->setTextAlignment(alignment);
            numberView[i]->setTextAlignment(alignment);
        }
        // Only pointViewWidth has changed so far; the dots get their new frames from
        // layoutSubviews.
        setNeedsLayout();
    }
    setLayer();
}

// The radius comes from pointViewWidth rather than the frame, so it can be set before the dots are
// laid out.
void VLMAchieveLabelView::setLayer() {
    for (int i = 0; i < 3; ++i) {
        pointView[i]->setClipsToBounds(true);
        pointView[i]->layer()->cornerRadius = pointViewWidth[i] / 2;
    }
}

// Column i pairs formatter i with figure(i). A figure not yet received gives an empty caption and
// the text for zero, such as "0 B"; one without a name also gets an empty caption.
void VLMAchieveLabelView::setTextAndNumber() {
    std::string (*const texts[])(std::int64_t) = {onlineDurationFromValue, downloadOctetsFromValue,
                                                  onlineDaysFromValue};
    for (int i = 0; i < 3; ++i) {
        auto info = figure(i);
        labelView[i]->setText(info ? info->name.value_or("") : "");
        numberView[i]->setText(texts[i](info ? info->value : 0));
    }
}

std::string VLMAchieveLabelView::onlineDurationFromValue(std::int64_t v) {
    if (v <= 0) return count(0, "time_sec");
    // Quotients in single precision, each unit taken only when above 1: 3600 s read as 60 min.
    auto units = [](const char* key, float quotient) {
        return wholeText(std::floor(quotient)) + " " + plat::localized(key);
    };
    auto rest = [](const char* key, float quotient) {
        return " " + wholeText(quotient) + " " + plat::localized(key);
    };
    // The leading unit is rounded down and the second to the nearest whole number. For 100000 s,
    // 1.16 days gives 1, and the remaining 13600 s, 3.78 hours, gives 4.
    const auto value = static_cast<float>(v);
    if (value / 86400.0f > 1) {
        std::string text = units("time_day", value / 86400.0f);
        if (const float hours = static_cast<float>(v % 86400) / 3600.0f; hours > 1)
            text += rest("time_hour", hours);
        return text;
    }
    if (value / 3600.0f > 1) {
        std::string text = units("time_hour", value / 3600.0f);
        if (const float minutes = static_cast<float>(v % 3600) / 60.0f; minutes > 1)
            text += rest("time_min", minutes);
        return text;
    }
    if (value / 60.0f > 1) {
        std::string text = units("time_min", value / 60.0f);
        // For whole seconds this is the same test as "above 1": 61 s shows the minute alone, 62 s
        // adds the seconds.
        if (const std::int64_t seconds = v % 60; seconds >= 2)
            text += rest("time_sec", static_cast<float>(seconds));
        return text;
    }
    return wholeText(value) + " " + plat::localized("time_sec");
}

std::string VLMAchieveLabelView::downloadOctetsFromValue(std::int64_t v) {
    // Whole-number tests: a float would take 1024^3 - 1 bytes for a full GB and show "0 GB".
    constexpr std::int64_t kKB = 1024, kMB = kKB * 1024, kGB = kMB * 1024, kTB = kGB * 1024;
    // Clamped first, because a negative count would pass the next test and be printed with its
    // sign.
    if (v < 0) v = 0;
    if (v < kKB) return std::to_string(v) + " B";
    // The shifts divide by the unit and drop the fraction: 1536 bytes show as "1 KB". The last
    // exact figure is "1023 GB"; from 1024 GB upwards the text stays fixed.
    if (v < kMB) return std::to_string(v >> 10) + " KB";
    if (v < kGB) return std::to_string(v >> 20) + " MB";
    if (v < kTB) return std::to_string(v >> 30) + " GB";
    return ">1024 GB";
}

std::string VLMAchieveLabelView::onlineDaysFromValue(std::int64_t v) {
    return count(std::max<std::int64_t>(v, 0), "time_day");
}

// Returning the scroll view itself, whatever lies under the finger, lets a drag that starts beside
// its narrow frame scroll it too. A point outside, or a scroll view that is gone, gives null.
std::shared_ptr<plat::View> VLMAchieveLabelViewBackView::hitTest(plat::Point point) {
    if (!bounds().contains(point)) return nullptr;
    return scrollView.lock();
}

// --- Screen --------------------------------------------------------------------------------------

void VLMAchieveViewController::viewDidLoad() {
    plat::ViewController::viewDidLoad();
    setTitle(plat::localized("my_achievement"));
    view()->setBackgroundColor(plat::Color::rgb(239, 239, 244));
    pageIndex = 1;
    // This differs from pageIndex, so the first updateUI on the middle page counts its ring up.
    lastAnimationPageIndex = 0;
    updateChartScrollViewHeight();
    addAchieveChartView();
    addAchieveLabelView();
    // The answer may arrive after the screen is gone; the callback then does nothing.
    auto weak = plat::weakSelf(this);
    VLMAchievementDataGetter::sharedInstance().update([weak](bool ok) {
        auto screen = weak.lock();
        if (!screen) return;
        if (ok) return screen->updateUI();
        plat::Toast::show(plat::localized("server_error"), screen->view(), plat::Seconds(1.0));
    });
}

void VLMAchieveViewController::updateChartScrollViewHeight() {
    const double W = screenWidth(), Hs = screenHeight();
    // Top margin, ring, gap, sentence box and bottom space add up. For a 320 by 568 screen this is
    // 32 + 192 + 16 + 38.4 + 32 = 310.4; at a height of 480 the smaller margin and gap make it
    // 286.4.
    chartScrollViewHeight =
        VLMAchieveChartView::topMargin(Hs) + 3 * W / 5 + (Hs > 480 ? 16 : 8) + (4 * W / 5) / 20 * 3 + 32;
}

std::shared_ptr<plat::View> VLMAchieveViewController::setUpStrip(plat::ScrollView& strip, double page) {
    const double height = strip.bounds().height();
    auto content = std::make_shared<plat::View>(plat::Rect{0, 0, 3 * page, height});
    strip.addSubview(content);
    strip.setContentSize({3 * page, height});
    strip.pagingEnabled = true;
    strip.showsHorizontalScrollIndicator = false;
    strip.flashScrollIndicators();
    strip.directionalLockEnabled = false;
    // The middle page shows first; the delegate comes after, as both strips must exist to follow.
    strip.setContentOffset({page, 0});
    // The cast starts from shared_from_this, so the controller must already be owned by a
    // shared_ptr. The strip gets a weak pointer and does not keep the controller alive.
    strip.setDelegate(std::weak_ptr<plat::ScrollViewDelegate>(
        std::dynamic_pointer_cast<VLMAchieveViewController>(shared_from_this())));
    return content;
}

void VLMAchieveViewController::addAchieveChartView() {
    const double W = screenWidth();
    chartScrollView = std::make_shared<plat::ScrollView>(
        plat::Rect{0, plat::NavigationBar::kHeight, view()->bounds().width(), chartScrollViewHeight});
    // The delegate methods tell the strips apart by this tag alone and treat any other tag as the
    // label strip.
    chartScrollView->tag = kChartTag;
    view()->addSubview(chartScrollView);
    chartScrollViewContentView = setUpStrip(*chartScrollView, W);
    achieveChartView = VLMAchieveChartView::make(chartScrollViewContentView->bounds());
    chartScrollViewContentView->addSubview(achieveChartView);
}

// A label page is 5/12 of the screen, centred: with a width of 360 it is 150 wide and starts at
// 105, which leaves 105 on either side for parts of the neighbouring columns.
void VLMAchieveViewController::addAchieveLabelView() {
    const double W = screenWidth(), page = kLabelPageShare * W;
    const double top = chartScrollView->frame().maxY();
    labelScrollViewBackView = std::make_shared<VLMAchieveLabelViewBackView>(
        plat::Rect{0, top, view()->bounds().width(), kLabelStripHeight});
    labelScrollViewBackView->setBackgroundColor(plat::Color::rgb(217, 217, 217));
    view()->addSubview(labelScrollViewBackView);
    labelScrollView =
        std::make_shared<plat::ScrollView>(plat::Rect{(W - page) / 2, 0, page, kLabelStripHeight});
    labelScrollViewBackView->addSubview(labelScrollView);
    labelScrollViewContentView = setUpStrip(*labelScrollView, page);
    // Without this the neighbouring columns would be cut off at the edges of the narrow scroll
    // view.
    labelScrollView->setClipsToBounds(false);
    achieveLabelView = VLMAchieveLabelView::make(labelScrollViewContentView->bounds());
    labelScrollViewContentView->addSubview(achieveLabelView);
    // Until this is set, the back view's hitTest finds no target.
    labelScrollViewBackView->scrollView = labelScrollView;
}

void VLMAchieveViewController::viewWillAppear(bool animated) {
    plat::ViewController::viewWillAppear(animated);
    stopDoIt = false;
    // Takes back the clipping that viewWillDisappear turned on.
    labelScrollView->setClipsToBounds(false);
}

void VLMAchieveViewController::viewWillDisappear(bool animated) {
    plat::ViewController::viewWillDisappear(animated);
    // From here on a moving strip no longer pulls the other one along; viewWillAppear lifts this.
    stopDoIt = true;
    // The neighbouring pages would show during the transition.
    labelScrollView->setClipsToBounds(true);
}

void VLMAchieveViewController::scrollViewDidScroll(plat::ScrollView& scrollView) {
    // The page is tracked even while stopDoIt holds the strips apart, so pageIndex stays current
    // for updateUI.
    updateCurrentPage(scrollView);
    if (!stopDoIt) slider(scrollView.tag);
}

void VLMAchieveViewController::scrollViewDidEndDecelerating(plat::ScrollView& scrollView) {
    LOG_INFO("achievements pager: settled on page {} (offset {:g}, page width {:g})", pageIndex,
             scrollView.contentOffset().x, scrollView.bounds().width());
    updateUI();
}

// A page counts as reached within 5 of its offset; in between, the former pageIndex stays. With a
// screen width of 360, chart offset 357 is page 1, while 200 changes nothing. Label offsets are
// measured in their own page width, 150 here.
void VLMAchieveViewController::updateCurrentPage(plat::ScrollView& scrollView) {
    const double page = scrollView.tag == kChartTag ? screenWidth() : kLabelPageShare * screenWidth();
    const double x = scrollView.contentOffset().x;
    for (long k = 0; k < 3; ++k) {
        const double off = x - k * page;
        if (off > -5 && off < 5) {
            pageIndex = k;
            return;
        }
    }
}

// Offsets scale by the ratio of the page widths: chart offset 360 puts the labels at 150, and
// label offset 75 puts the charts at 180. An offset that already matches is not set again.
void VLMAchieveViewController::slider(int tag) {
    // Both strips exist once the screen has loaded.
    if (!chartScrollView || !labelScrollView || following_) return;
    following_ = true;
    if (tag == kChartTag) {
        const plat::Point to{chartScrollView->contentOffset().x * kLabelPageShare, 0};
        if (labelScrollView->contentOffset() != to) labelScrollView->setContentOffset(to);
    } else {
        const plat::Point to{labelScrollView->contentOffset().x / kLabelPageShare, 0};
        if (chartScrollView->contentOffset() != to) chartScrollView->setContentOffset(to);
    }
    following_ = false;
}

void VLMAchieveViewController::updateUI() {
    // Settling again on the page last animated does not replay its ring, while returning from
    // another one does. The range test also protects the array lookups below.
    if (pageIndex != lastAnimationPageIndex && pageIndex >= 0 && pageIndex <= 2) {
        auto info = figure(pageIndex);
        const double n = floorFunc(info ? info->percentRank : 0);
        std::shared_ptr<VLMGoalBar> rings[] = {achieveChartView->circleViewFirst,
                                               achieveChartView->circleViewSecond,
                                               achieveChartView->circleViewThree};
        std::shared_ptr<VLMCountingLabel> labels[] = {
            achieveChartView->labelFirst, achieveChartView->labelSecond, achieveChartView->labelThree};
        // The ring's digits, its arc and the sentence all get the same n, so they end on the same
        // number. A missing figure counts to 0.
        rings[pageIndex]->percentLabel->countToInt(static_cast<std::int64_t>(n));
        rings[pageIndex]->setPercent(n, true);
        labels[pageIndex]->countToInt(static_cast<std::int64_t>(n));
        lastAnimationPageIndex = pageIndex;
    }
    // Done on every call, so fresh data reach the columns even when no ring is replayed.
    achieveLabelView->setPointView(pageIndex);
    achieveLabelView->setTextAndNumber();
}

double VLMAchieveViewController::floorFunc(double p) {
    // Above 100 the figure shows 99; a rank below 0 or not a number shows 0.
    if (std::isnan(p)) return 0;
    // A rank of 0.873 gives 87 and 1.0 gives 100, while 1.5 gives 150 and so 99; -0.2 ends as 0.
    const double v = std::floor(100 * p);
    if (v > 100) return 99;
    return std::max(v, 0.0);
}
