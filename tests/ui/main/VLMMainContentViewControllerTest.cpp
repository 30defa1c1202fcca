/*
 * Tests a home pager with three content pages, and separately the strip of titles above them.
 * Control runs both ways: a swipe changes the page and the strip follows, while a tap on a title
 * goes through the strip's delegate to the pager, which shows that page. The strip tests leave the
 * pager out and put a recorder in its place as delegate, with fixed button widths so that
 * positions can be worked out by hand. Scrolling and page changes take time, so tests run the loop
 * before they look at the result. The radio icon depends on a shared player instance.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "module/fm/VLMFMPlayerManager.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "tests/platform/ui/UiFixture.h"
#include "ui/city/VLMKessmontViewController.h"
#include "ui/common/Palette.h"
#include "ui/common/VLMViewController.h"
#include "ui/finance/VLMFinanceViewController.h"
#include "ui/fm/VLMFMRootViewController.h"
#include "ui/main/VLMMainContentViewController.h"
#include "ui/portal/VLMDistrictsViewController.h"

namespace {

using namespace std::chrono_literals;
using plat::Point;
using plat::Rect;

// Stands in for the pager as the strip's delegate and keeps the reported indexes in order, so
// silent selections and repeated taps can be told apart.
class Picks : public VLMMainContentTopBarDelegate {
public:
    std::vector<long> indexes;
    void onTopButtonSelected(long index) override { indexes.push_back(index); }
};

class HomePagerTest : public vtest::UiFixture {
protected:
    // The pager is given its main controller before it becomes the window's root, so the pages can
    // be handed that controller when they are set up. Layout and the pending work then run, so
    // each test starts from a settled first page.
    void SetUp() override {
        UiFixture::SetUp();
        main = std::make_shared<VLMViewController>();
        main->isRoot = true;
        pager = std::make_shared<VLMMainContentViewController>();
        pager->setMainViewController(main);
        window->setRootViewController(pager);
        window->layoutIfNeeded();
        loop().runPending();
    }
    void TearDown() override {
        pager.reset();
        main.reset();
        UiFixture::TearDown();
    }
    // Finds the page on show by comparing controller pointers with the content list. The result is
    // -1 when nothing is shown or the controller is not one of the pages.
    long shownIndex() const {
        const auto& shown = pager->viewControllers();
        for (std::size_t i = 0; i < pager->contentViewControllers.size(); ++i)
            if (!shown.empty() && shown[0] == pager->contentViewControllers[i]) return static_cast<long>(i);
        return -1;
    }
    // The finger moves left to reach a later page, here from x 320 to 40, and right to go back.
    // The drag runs at y 400, well below the 64-point strip, and the extra second lets the page
    // change finish.
    void swipe(bool towardsLater) {
        const Point right{320, 400}, left{40, 400};
        touches->drag(towardsLater ? right : left, towardsLater ? left : right, 0.2s);
        loop().runFor(1s);
    }

    std::shared_ptr<VLMViewController> main;
    std::shared_ptr<VLMMainContentViewController> pager;
};

TEST_F(HomePagerTest, ThreePagesUnderAStripOfTitlesAndTheRadioButton) {
    ASSERT_EQ(pager->contentViewControllers.size(), 3u);
    // The casts pin down both the type and the order of the pages, which must match the order of
    // the titles checked below.
    auto city = std::dynamic_pointer_cast<VLMKessmontViewController>(pager->contentViewControllers[0]);
    auto finance = std::dynamic_pointer_cast<VLMFinanceViewController>(pager->contentViewControllers[1]);
    auto districts = std::dynamic_pointer_cast<VLMDistrictsViewController>(pager->contentViewControllers[2]);
    ASSERT_TRUE(city && finance && districts);
    // These two pages hold the container weakly, so a container that was already gone would give
    // null here and fail the comparison.
    EXPECT_EQ(city->containerViewController.lock(), main);
    EXPECT_EQ(finance->containerViewController.lock(), main);
    EXPECT_EQ(districts->containerViewController(), main);
    EXPECT_EQ(shownIndex(), 0);

    auto& strip = *pager->topBar;
    EXPECT_EQ(strip.frame(), (Rect{0, 0, 375, 64}));
    EXPECT_EQ(strip.backgroundColor(), paletteThemeRedColor());
    EXPECT_EQ(strip.offset(), 44);
    EXPECT_EQ(strip.items(), (std::vector<std::string>{"城市", "财经", "区县"}));
    EXPECT_EQ(strip.selectedIndex(), 0);
    // The offset of 44 comes off the left, which leaves 331 of 375 points. The top 20 points stay
    // free, which leaves 44 of the 64 in height.
    EXPECT_EQ(strip.scrollView->frame(), (Rect{44, 20, 331, 44}));
    EXPECT_EQ(strip.delegate.lock(), std::static_pointer_cast<VLMMainContentTopBarDelegate>(pager));

    // The radio button lies over the strip's left end.
    EXPECT_EQ(pager->view()->subviews().back(), pager->radioButton);
    // The button is as wide as the strip's offset, so it covers the space left free and no part of
    // the scrolling titles.
    EXPECT_EQ(pager->radioButton->frame(), (Rect{0, 0, 44, 64}));
    EXPECT_EQ(pager->radioView->frame(), (Rect{10, 26, 32, 32}));
    EXPECT_EQ(pager->radioView->image()->name(), "icon_radio01");
    std::vector<std::string> frames;
    for (const auto& image : pager->radioView->animationImages) frames.push_back(image->name());
    EXPECT_EQ(frames, (std::vector<std::string>{"icon_radio01", "icon_radio02", "icon_radio03",
                                                "icon_radio04", "icon_radio05"}));
    EXPECT_EQ(pager->radioView->animationDuration, 1.0);
}

TEST_F(HomePagerTest, SwipesMoveOnePageWithoutWrappingAndTheStripFollows) {
    struct Step {
        bool towardsLater;
        long page;
    };
    // The third swipe pushes on from the last page and the sixth back from the first. Both must
    // stay where they are.
    const std::vector<Step> steps = {{true, 1}, {true, 2}, {true, 2}, {false, 1}, {false, 0}, {false, 0}};
    for (const auto& step : steps) {
        swipe(step.towardsLater);
        EXPECT_EQ(shownIndex(), step.page);
        EXPECT_EQ(pager->topBar->selectedIndex(), step.page);
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_EQ(pager->topBar->buttons[i]->isSelected(), static_cast<long>(i) == step.page);
    }
    EXPECT_NE(allLogText().find("home pager: selected page 2"), std::string::npos);
}

TEST_F(HomePagerTest, ATitleShowsItsPageAtOnce) {
    auto& strip = *pager->topBar;
    touches->tapView(*strip.buttons[2]);
    // No loop time passes between the tap and this check, so the page has to change within the tap
    // itself and not at the end of an animation.
    EXPECT_EQ(shownIndex(), 2);
    EXPECT_EQ(strip.selectedIndex(), 2);
    EXPECT_NE(allLogText().find("home pager: selected page 2"), std::string::npos);

    // The title of the page on screen changes and reloads nothing.
    auto page = pager->viewControllers()[0];
    auto view = page->view();
    touches->tapView(*strip.buttons[2]);
    EXPECT_EQ(pager->viewControllers()[0], page);
    EXPECT_EQ(page->view(), view);

    // With three pages the valid indexes are 0 to 2. One past the end and one before the start
    // must leave page 2 on show.
    pager->onTopButtonSelected(3);
    pager->onTopButtonSelected(-1);
    EXPECT_EQ(shownIndex(), 2);
    touches->tapView(*strip.buttons[0]);
    EXPECT_EQ(shownIndex(), 0);
}

TEST_F(HomePagerTest, TheRadioIconFollowsThePlayer) {
    auto& player = VLMFMPlayerManager::sharedInstance();
    EXPECT_FALSE(pager->radioView->isAnimating());
    player.setIsplaying(true);
    // The loop has not run since the player changed, so the icon must react during the setter
    // call.
    EXPECT_TRUE(pager->radioView->isAnimating());
    loop().runFor(0.5s);
    // Five images in one second are 0.2 s each, so at 0.5 s the third is on show. Half a second is
    // also clear of the moment when the cycle returns to the first image.
    EXPECT_NE(pager->radioView->displayedImage()->name(), "icon_radio01");
    player.setIsplaying(false);
    EXPECT_FALSE(pager->radioView->isAnimating());
    EXPECT_EQ(pager->radioView->displayedImage()->name(), "icon_radio01");

    // A pager that appears while the radio plays starts at once.
    player.setIsplaying(true);
    auto other = std::make_shared<VLMMainContentViewController>();
    other->setMainViewController(main);
    other->loadViewIfNeeded();
    // Stopped by hand after loading, so that the animation seen below can come from the pager
    // appearing and not from its view being loaded.
    other->radioView->stopAnimating();
    window->setRootViewController(other);
    loop().runPending();
    EXPECT_TRUE(other->radioView->isAnimating());
}

TEST_F(HomePagerTest, TheRadioButtonOpensTheRadioHome) {
    touches->tapView(*pager->radioButton);
    auto navigation = std::dynamic_pointer_cast<plat::NavigationController>(pager->presentedViewController());
    ASSERT_TRUE(navigation);
    auto home = std::dynamic_pointer_cast<VLMFMRootViewController>(navigation->topViewController());
    ASSERT_TRUE(home);
    // Asserted before the name is read, because the next line dereferences the image.
    ASSERT_TRUE(navigation->navigationBar()->backgroundImage());
    EXPECT_EQ(navigation->navigationBar()->backgroundImage()->name(), "btn_gray_normal");
    // Lets the presentation finish before going back. The dismissal then gets its own second
    // before the pager is asked what it still presents.
    loop().runFor(1s);
    home->backAction();
    loop().runFor(1s);
    EXPECT_FALSE(pager->presentedViewController());
}

TEST_F(HomePagerTest, OnlyTheCityPageRefreshesOnRequest) {
    auto city = std::dynamic_pointer_cast<VLMKessmontViewController>(pager->contentViewControllers[0]);
    pager->updateInitialValue();
    EXPECT_EQ(city->updateRequests, 1);
    pager->onTopButtonSelected(1);
    pager->updateInitialValue();
    // The finance page is on show by now, so the second request must not reach the city page, and
    // its count stays at 1.
    EXPECT_EQ(city->updateRequests, 1);
}

class TabStripTest : public vtest::UiFixture {
protected:
    // Builds a strip on its own in the window. The delegate is set before the titles, so a report
    // sent while the items are being set would be recorded too.
    std::shared_ptr<VLMMainContentTopBar> strip(double width, const std::vector<std::string>& titles,
                                                long index = 0) {
        auto bar = VLMMainContentTopBar::make({0, 0, width, 64});
        window->addSubview(bar);
        bar->delegate = picks;
        bar->setItems(titles, index);
        bar->layoutIfNeeded();
        return bar;
    }
    // Gives every button the same width, as titles of that width would.
    static void resize(VLMMainContentTopBar& bar, double width) {
        // Real title widths depend on the font, so fixed ones make the expected positions exact.
        // The strip is marked for layout afterwards because the x positions must be worked out
        // again from the new widths.
        for (auto& button : bar.buttons) button->setFrame({0, 0, width, 44});
        bar.setNeedsLayout();
        bar.layoutIfNeeded();
    }
    std::shared_ptr<Picks> picks = std::make_shared<Picks>();
};

TEST_F(TabStripTest, Layouts) {
    auto three = strip(276, {"甲", "乙", "丙"});
    resize(*three, 40);
    std::vector<double> xs;
    for (auto& button : three->buttons) xs.push_back(button->frame().x());
    // Titles that fit are spread evenly: 276 less three times 40 leaves 156, or 39 for each of the
    // four gaps. That gives 39, then 39 + 40 + 39 = 118, then 197.
    EXPECT_EQ(xs, (std::vector<double>{39, 118, 197}));
    EXPECT_EQ(three->scrollView->contentSize(), (plat::Size{276, 44}));

    auto ten = strip(276, std::vector<std::string>(10, "标题"));
    resize(*ten, 60);
    EXPECT_EQ(ten->buttons[1]->frame().x() - ten->buttons[0]->frame().maxX(), 15);
    // Ten titles of 60 do not fit in 276, so the gap is a fixed 15 and the content grows: 600 for
    // the titles and 165 for eleven gaps, outer ones included.
    EXPECT_EQ(ten->scrollView->contentSize(), (plat::Size{765, 44}));

    auto one = strip(375, {"门户"});
    auto& only = *one->buttons[0];
    // A lone title leaves nothing to choose, so it is disabled. It sits directly in the strip
    // rather than in the scroll view, and is centred on the full width.
    EXPECT_FALSE(only.isEnabled());
    EXPECT_EQ(only.superview(), one);
    one->layoutIfNeeded();
    EXPECT_EQ(only.frame().y(), 20);
    EXPECT_GE(only.frame().width(), 44);
    EXPECT_DOUBLE_EQ(only.frame().x() + only.frame().width() / 2, 375 / 2.0);

    auto offset = strip(375, {"甲", "乙"});
    offset->setOffset(44);
    offset->layoutIfNeeded();
    EXPECT_EQ(offset->scrollView->frame(), (Rect{44, 20, 331, 44}));
}

TEST_F(TabStripTest, Selection) {
    // Index 5 lies beyond the three titles, so the strip starts with the first one instead.
    auto bar = strip(375, {"城市", "财经", "区县"}, 5);
    EXPECT_EQ(bar->selectedIndex(), 0);
    EXPECT_EQ(bar->buttons[0]->alpha(), 1.0);
    EXPECT_EQ(bar->buttons[1]->alpha(), 0.5);
    bar->setSelectedIndex(2);
    EXPECT_EQ(bar->selectedIndex(), 2);
    EXPECT_FALSE(bar->buttons[0]->isSelected());
    EXPECT_TRUE(bar->buttons[2]->isSelected());
    // Code tells nobody; taps always do.
    EXPECT_TRUE(picks->indexes.empty());
    // Title 2 is already selected, yet the tap is still reported.
    touches->tapView(*bar->buttons[2]);
    touches->tapView(*bar->buttons[1]);
    EXPECT_EQ(picks->indexes, (std::vector<long>{2, 1}));
    EXPECT_EQ(bar->selectedIndex(), 1);
}

TEST_F(TabStripTest, TheChosenTitleScrollsIntoViewAFifthOfASecondLater) {
    auto bar = strip(375, std::vector<std::string>(10, "标题"));
    resize(*bar, 60);
    // Lets anything started by setting up the strip run out, so that a later movement can be put
    // down to the selection under test.
    loop().runFor(1s);
    ASSERT_EQ(bar->scrollView->contentOffset().x, 0);
    bar->setSelectedIndex(8);
    // Stops short of the 0.2 s delay, when the scroll must not have begun.
    loop().runFor(0.15s);
    EXPECT_EQ(bar->scrollView->contentOffset().x, 0);
    loop().runFor(1s);
    // The title and 100 points to its right are on show (as far as the content goes).
    const Rect title = bar->buttons[8]->frame();
    // With 15-point gaps title 8 spans 615 to 675. Another 100 would be 775, so the content width
    // of 765 caps it, and an offset of 390 is enough in a 375-point strip.
    const double right = std::min(title.maxX() + 100, bar->scrollView->contentSize().width);
    EXPECT_GE(bar->scrollView->contentOffset().x + bar->scrollView->bounds().width(), right - 0.5);
    EXPECT_LE(bar->scrollView->contentOffset().x, title.x());

    // The same index again moves nothing.
    bar->scrollView->setContentOffset({0, 0});
    // The offset was put back by hand just before, so a scroll started by this repeated selection
    // would show.
    bar->setSelectedIndex(8);
    loop().runFor(1s);
    EXPECT_EQ(bar->scrollView->contentOffset().x, 0);
}

// Every selection scrolls its own title into view 0.2 s later, even when another selection follows
// before that.
TEST_F(TabStripTest, EachSelectionRunsItsOwnScroll) {
    struct Case {
        const char* name;
        double gap;  // seconds between the two selections
    };
    // A gap of 0.1 s falls inside the 0.2 s delay, while 0.6 s leaves time for the first scroll to
    // start before the second selection.
    const Case cases[] = {{"second selection while the first waits", 0.1},
                          {"second selection after the first scrolled", 0.6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto bar = strip(375, std::vector<std::string>(10, "标题"));
        resize(*bar, 60);
        loop().runFor(1s);
        ASSERT_EQ(bar->scrollView->contentOffset().x, 0);
        bar->setSelectedIndex(8);
        loop().runFor(plat::Seconds(c.gap));
        bar->setSelectedIndex(0);
        // The first selection's scroll has started towards title 8 by the time both were due.
        loop().runFor(plat::Seconds(0.25 - std::min(c.gap, 0.25)));
        // With the 0.1 s gap this makes 0.27 s since the first selection. Its scroll was due at
        // 0.2 s and the second is not due until 0.3 s, so the offset shows the first one alone.
        loop().runFor(0.02s);
        if (c.gap < 0.2) {
            EXPECT_GT(bar->scrollView->contentOffset().x, 0);
        }
        loop().runFor(2s);
        // The last selection's scroll ran last: title 0 is in view again.
        EXPECT_LE(bar->scrollView->contentOffset().x, bar->buttons[0]->frame().x());
    }
}

TEST_F(TabStripTest, TitleButtonsPutTheMarkerUnderTheTitle) {
    auto bar = strip(375, {"城市", "财经"});
    auto& button = *bar->buttons[0];
    EXPECT_EQ(button.imageForState(plat::ControlStateSelected)->name(), "btn_bottom_selected");
    // With no image for the normal state, the marker appears under the selected title and vanishes
    // from the others.
    EXPECT_FALSE(button.imageForState(plat::ControlStateNormal));
    EXPECT_EQ(button.titleColorForState(plat::ControlStateNormal), paletteWhiteColor());
    EXPECT_TRUE(button.titleLabel()->font().bold);
    EXPECT_EQ(button.titleLabel()->font().pointSize, 17);
    EXPECT_EQ(button.tag, 0);
    EXPECT_EQ(bar->buttons[1]->tag, 1);
    button.layoutIfNeeded();
    const Rect title = button.titleLabel()->frame();
    // The first title is selected by default, so its button has the marker image to lay out. The
    // marker spans the whole button, two points below the text.
    const Rect marker = button.imageView()->frame();
    EXPECT_NEAR(title.x() + title.width() / 2, button.bounds().width() / 2, 0.5);
    EXPECT_EQ(marker.y(), title.maxY() + 2);
    EXPECT_EQ(marker.x(), 0);
    EXPECT_EQ(marker.width(), button.bounds().width());
}

}  // namespace
