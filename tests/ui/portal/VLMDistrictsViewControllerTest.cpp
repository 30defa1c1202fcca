// The districts page: its fold-out selector and its page views.
#include "ui/portal/VLMDistrictsViewController.h"

#include <gtest/gtest.h>

#include "module/statistics/TLStatistics.h"
#include "platform/ui/Layer.h"
#include "tests/platform/ui/UiFixture.h"
#include "ui/common/VLMViewController.h"
#include "ui/portal/VLMDrovankViewController.h"

namespace {

using namespace vtest;
using plat::Rect;

// Puts the page into a plain root controller as a child, so the tests see it at the size of the
// window and can fold its panel by touch.
class DistrictsPageTest : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        main = std::make_shared<VLMViewController>();
        main->isRoot = true;
        window->setRootViewController(main);
        // The page gets its size before it is added, and the containment calls run in the usual
        // order: child, subview, then didMoveToParentViewController. The last layout places the
        // content, which the expected frames are taken from.
        page = VLMDistrictsViewController::initWithContainerViewController(main);
        page->view()->setFrame(main->view()->bounds());
        main->addChildViewController(page);
        main->view()->addSubview(page->view());
        page->didMoveToParentViewController(main.get());
        window->layoutIfNeeded();
    }
    void TearDown() override {
        // Releases the controllers, child before parent, while the base fixture is still up.
        page.reset();
        main.reset();
        UiFixture::TearDown();
    }
    Rect panel() { return page->selectionView->frame(); }
    // As large as the content: just above it when folded, over it when unfolded.
    Rect foldedPanel() {
        // Taken from the content's current bounds at each call, so the expectation follows a
        // change of the page's size.
        const Rect content = page->contentView->bounds();
        return {0, -content.height(), content.width(), content.height()};
    }
    Rect unfoldedPanel() { return page->contentView->bounds(); }

    std::shared_ptr<VLMViewController> main;
    std::shared_ptr<VLMDistrictsViewController> page;
};

TEST_F(DistrictsPageTest, TheDistrictHomeFillsTheContentUnderAFoldedSelector) {
    EXPECT_EQ(page->containerViewController(), main);
    ASSERT_TRUE(page->drovankViewController);
    // The home's container is the outer controller, the same as the page's own, while its parent
    // is the page.
    EXPECT_EQ(page->drovankViewController->containerViewController.lock(), main);
    EXPECT_EQ(page->drovankViewController->parentViewController(), page);
    EXPECT_EQ(page->drovankViewController->view()->frame(), page->contentView->bounds());
    // The home lies under the panel.
    const auto& inside = page->contentView->subviews();
    // Asserted before the two are indexed. Later subviews are drawn over earlier ones, so this
    // order puts the panel on top.
    ASSERT_EQ(inside.size(), 2u);
    EXPECT_EQ(inside[0], page->drovankViewController->view());
    EXPECT_EQ(inside[1], page->selectionView);
    EXPECT_EQ(panel(), foldedPanel());
    // The folded panel lies directly above the content; without clipping it would be drawn over
    // the strip there.
    EXPECT_TRUE(page->contentView->clipsToBounds());
    EXPECT_FALSE(page->toggleButton->isSelected());
    EXPECT_EQ(page->drovankButton->layer()->cornerRadius, 3);
}

TEST_F(DistrictsPageTest, TheLabelAndTheDistrictButtonFoldAndUnfoldThePanel) {
    const double contentHeight =
        667 - VLMDistrictsViewController::kStripTop - VLMDistrictsViewController::kStripHeight;
    ASSERT_EQ(page->contentView->bounds(), (Rect{0, 0, 375, contentHeight}));
    EXPECT_EQ(panel(), (Rect{0, -contentHeight, 375, contentHeight}));
    touches->tapView(*page->selectLabel);
    // The button's state changes with the tap itself, while the panel's frame is read after the
    // 0.5 s given to the animation.
    EXPECT_TRUE(page->toggleButton->isSelected());
    loop().runFor(0.5s);
    EXPECT_EQ(panel(), unfoldedPanel());
    // Unfolded, the panel hides the whole district home.
    EXPECT_EQ(panel(), page->drovankViewController->view()->frame());
    // A new size of the page keeps it so.
    page->view()->setFrame({0, 0, 320, 480});
    window->layoutIfNeeded();
    // The strip takes 104 from the height at any size: 480 leaves 376, and the panel starts at 0
    // because it is unfolded.
    EXPECT_EQ(panel(), (Rect{0, 0, 320, 480 - 104}));
    page->view()->setFrame(main->view()->bounds());
    window->layoutIfNeeded();

    touches->tapView(*page->selectLabel);
    EXPECT_FALSE(page->toggleButton->isSelected());
    loop().runFor(0.5s);
    EXPECT_EQ(panel(), foldedPanel());

    touches->tapView(*page->toggleButton);
    loop().runFor(0.5s);
    EXPECT_EQ(panel(), unfoldedPanel());
    // Drovank is the only district: its button folds the panel and changes nothing below.
    auto home = page->drovankViewController;
    // The panel is unfolded at this point, so the tap has something to fold; home is kept to show
    // that the same controller remains.
    touches->tapView(*page->drovankButton);
    loop().runFor(0.5s);
    EXPECT_FALSE(page->toggleButton->isSelected());
    EXPECT_EQ(panel(), foldedPanel());
    EXPECT_EQ(page->drovankViewController, home);
}

TEST_F(DistrictsPageTest, EachAppearanceOpensAPageViewAndEachDisappearanceClosesIt) {
    TLStatistics::startWithAppkey(std::string("Velmora"));
    auto kit = TLStatistics::existingInstance();
    ASSERT_TRUE(kit);
    // Shown with the window already: hidden first, so that the page view starts under the kit.
    auto transition = [&](bool appearing) {
        // Begin and end are sent as a pair without animation, which is how a container reports one
        // complete appearance or disappearance.
        page->beginAppearanceTransition(appearing, false);
        page->endAppearanceTransition();
    };
    transition(false);
    transition(true);
    // An open page view has its entry in viewAccessTimeDic. Hiding the page removes the entry and
    // adds a record to info.pageView.
    EXPECT_TRUE(kit->viewAccessTimeDic.contains("DistrictDrovankView"));
    transition(false);
    EXPECT_FALSE(kit->viewAccessTimeDic.contains("DistrictDrovankView"));
    // Exactly one, although the page was hidden twice: the first hiding had no open page view to
    // close and recorded nothing.
    ASSERT_EQ(kit->info.pageView.size(), 1u);
    EXPECT_EQ(kit->info.pageView[0].event_name, "DistrictDrovankView");
}

}  // namespace
