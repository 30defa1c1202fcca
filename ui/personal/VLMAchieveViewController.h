#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewController.h"
#include "ui/personal/VLMAchieveChartView.h"

// The strip of value columns under the rings: per page a dot, a caption and the value text; the
// column of the page in view takes the page's colour and a larger dot.
class VLMAchieveLabelView : public plat::View {
public:
    static constexpr double kDotWide = 10, kDotNarrow = 6;

    static std::shared_ptr<VLMAchieveLabelView> make(const plat::Rect& frame);
    explicit VLMAchieveLabelView(const plat::Rect& frame) : plat::View(frame) {}
    void layoutSubviews() override;

    // Any page outside 0...2 leaves the colours and widths as they are.
    void setPointView(long page);
    void setLayer();
    void setTextAndNumber();

    // Durations keep their units: 3600 s is "1 hour", 60 s "1 min"; negative values show as 0.
    static std::string onlineDurationFromValue(std::int64_t seconds);
    static std::string downloadOctetsFromValue(std::int64_t bytes);
    static std::string onlineDaysFromValue(std::int64_t days);

    std::shared_ptr<plat::View> pointView[3];
    double pointViewWidth[3] = {kDotNarrow, kDotWide, kDotNarrow};
    std::shared_ptr<plat::Label> labelView[3];
    std::shared_ptr<plat::Label> numberView[3];
};

// Takes the touches over its whole area for the label strip, whose neighbouring pages show outside
// its own bounds.
class VLMAchieveLabelViewBackView : public plat::View {
public:
    using plat::View::View;
    std::shared_ptr<plat::View> hitTest(plat::Point point) override;
    std::weak_ptr<plat::ScrollView> scrollView;
};

// The achievements: three ring pages over a strip of value columns, the two strips paging together.
// Landing on a page counts its ring and sentence up to the rank. The figures are fetched once.
class VLMAchieveViewController : public plat::ViewController, public plat::ScrollViewDelegate {
public:
    static constexpr int kChartTag = 110;
    static constexpr double kLabelPageShare = 5.0 / 12.0;
    static constexpr const char* kPageName = "AchievementView";
    VLMAchieveViewController() { setPageName(kPageName); }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    void updateChartScrollViewHeight();
    void addAchieveChartView();
    void addAchieveLabelView();
    void scrollViewDidScroll(plat::ScrollView& scrollView) override;
    void scrollViewDidEndDecelerating(plat::ScrollView& scrollView) override;
    void updateCurrentPage(plat::ScrollView& scrollView);
    void slider(int tag);
    void updateUI();
    // floor(100 x p) within 0...100.
    static double floorFunc(double p);

    std::shared_ptr<plat::ScrollView> chartScrollView;

    double chartScrollViewHeight = 0;
    std::shared_ptr<plat::View> chartScrollViewContentView;
    std::shared_ptr<plat::ScrollView> labelScrollView;
    std::shared_ptr<plat::View> labelScrollViewContentView;
    std::shared_ptr<VLMAchieveLabelViewBackView> labelScrollViewBackView;
    std::shared_ptr<VLMAchieveChartView> achieveChartView;
    std::shared_ptr<VLMAchieveLabelView> achieveLabelView;
    long pageIndex = 1;
    long lastAnimationPageIndex = 0;
    bool stopDoIt = false;

private:
    // Three pages of `page` width in a content view, paged, at the middle page.
    std::shared_ptr<plat::View> setUpStrip(plat::ScrollView& strip, double page);
    // Set while one strip moves the other, so the follower does not echo back and stop the leader's snap.
    bool following_ = false;
};
