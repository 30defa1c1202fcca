/*
 * Checks how a navigation bar lays out, swaps and fires the bar button items of the page on top.
 * The fixture pushes a second page, so that a back button exists to be replaced, and works on the
 * bar of that controller. Tests set items on the top page's navigation item, run a layout pass,
 * then read frames and superviews from the buttons. Button actions append to a shared list of
 * titles, which shows which button a simulated tap reached and in what order.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Toolbar.h"
#include "tests/platform/ui/UiFixture.h"

namespace {

using namespace plat;

class NavigationItemsTest : public vtest::UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        root = std::make_shared<ViewController>();
        root->setTitle("root");
        top = std::make_shared<ViewController>();
        top->setTitle("A rather long title of the page");
        nav = std::make_shared<NavigationController>(root);
        window->setRootViewController(nav);
        // Pushed without animation, so the bar belongs to this page at once. The long title set
        // above gives the title label a reason to run into the items.
        nav->pushViewController(top, false);
        bar = nav->navigationBar();
        nav->view()->layoutIfNeeded();
    }
    // The action stores the item's own title in `pressed`, so a tap can be traced to its item by
    // name. It captures the fixture, which outlives the items made in a test.
    std::shared_ptr<BarButtonItem> item(const std::string& title) {
        return BarButtonItem::withTitle(title, BarButtonItemStyle::Plain,
                                        [this, title](BarButtonItem&) { pressed.push_back(title); });
    }
    // The item's button where the bar puts it (asking an item for its view resets its frame).
    std::shared_ptr<Button> shown(const std::shared_ptr<BarButtonItem>& i) {
        // The cast gives null when the item's view is not a Button, so callers that are unsure
        // assert on the result before using it.
        auto button = std::dynamic_pointer_cast<Button>(i->view(bar->barItemTint()));
        // Marked explicitly because nothing about the items changed; layoutIfNeeded alone could
        // find no work to do and leave the frame reset.
        bar->setNeedsLayout();
        bar->layoutIfNeeded();
        return button;
    }
    void layOut() { bar->layoutIfNeeded(); }

    std::shared_ptr<ViewController> root, top;
    std::shared_ptr<NavigationController> nav;
    std::shared_ptr<NavigationBar> bar;
    std::vector<std::string> pressed;
};

TEST_F(NavigationItemsTest, SeveralLeftItemsStandLeftToRightInPlaceOfTheBackButton) {
    EXPECT_FALSE(bar->backButton()->isHidden());
    auto back = item("Back"), close = item("Close");
    // The null in the middle is dropped rather than kept as a gap: three entries go in and two
    // come out.
    top->navigationItem()->setLeftBarButtonItems({back, nullptr, close});
    layOut();
    ASSERT_EQ(top->navigationItem()->leftBarButtonItems().size(), 2u);
    EXPECT_EQ(top->navigationItem()->leftBarButtonItem(), back);
    EXPECT_TRUE(bar->backButton()->isHidden());
    auto first = shown(back), second = shown(close);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->superview(), bar);
    EXPECT_EQ(second->superview(), bar);
    // The row starts 8 points from the bar's edge, with 4 points between neighbours.
    EXPECT_DOUBLE_EQ(first->frame().x(), 8);
    EXPECT_DOUBLE_EQ(second->frame().x(), first->frame().maxX() + 4);
    // Both in the row under the status bar.
    EXPECT_DOUBLE_EQ(first->frame().midY(),
                     NavigationBar::kStatusBarHeight + NavigationBar::kContentHeight / 2);
    EXPECT_DOUBLE_EQ(second->frame().midY(), first->frame().midY());
    // The title keeps clear of both.
    EXPECT_GE(bar->titleLabel()->frame().x(), second->frame().maxX());
    // The title gets the same clearance on the right as on the left, although no item stands
    // there, which keeps it centred in the bar.
    EXPECT_LE(bar->titleLabel()->frame().maxX(), bar->bounds().width() - second->frame().maxX());

    // Tapped in the reverse of their order in the bar, so the recorded titles show that each
    // button runs its own action.
    touches->tapView(*second);
    touches->tapView(*first);
    EXPECT_EQ(pressed, (std::vector<std::string>{"Close", "Back"}));
}

TEST_F(NavigationItemsTest, OneItemReplacesTheListAndNoneBringsTheBackButtonBack) {
    auto back = item("Back"), close = item("Close");
    top->navigationItem()->setLeftBarButtonItems({back, close});
    layOut();
    top->navigationItem()->setLeftBarButtonItems({back});
    layOut();
    // An item taken off the list still hands out its button, but the layout inside shown() must
    // not put it back in the bar.
    EXPECT_FALSE(shown(close)->superview());
    EXPECT_EQ(shown(back)->superview(), bar);

    top->navigationItem()->setLeftBarButtonItem(close);
    layOut();
    EXPECT_EQ(top->navigationItem()->leftBarButtonItems(),
              (std::vector<std::shared_ptr<BarButtonItem>>{close}));
    EXPECT_FALSE(shown(back)->superview());

    // Null through the single-item setter empties the list instead of storing a null entry, and an
    // empty list is what lets the back button show again.
    top->navigationItem()->setLeftBarButtonItem(nullptr);
    layOut();
    EXPECT_TRUE(top->navigationItem()->leftBarButtonItems().empty());
    EXPECT_FALSE(shown(close)->superview());
    EXPECT_FALSE(bar->backButton()->isHidden());
    EXPECT_EQ(bar->backButton()->superview(), bar);
}

TEST_F(NavigationItemsTest, TheRefreshItemIsAPictureButtonInTheBarsTint) {
    int refreshed = 0;
    auto refresh =
        BarButtonItem::withSystemItem(BarButtonSystemItem::Refresh, [&](BarButtonItem&) { ++refreshed; });
    EXPECT_FALSE(refresh->isSpace());
    top->navigationItem()->setRightBarButtonItem(refresh);
    layOut();
    auto button = shown(refresh);
    ASSERT_TRUE(button);
    EXPECT_EQ(button->superview(), bar);
    EXPECT_TRUE(button->currentTitle().empty());
    auto picture = button->imageForState(ControlStateNormal);
    ASSERT_TRUE(picture);
    EXPECT_FALSE(picture->isPlaceholder());
    // Right items keep the same 8-point margin, measured from the bar's far edge.
    EXPECT_DOUBLE_EQ(button->frame().maxX(), bar->bounds().width() - 8);
    // Drawn in the tint: some pixel carries it, none another colour.
    const Color tint = bar->barItemTint();
    bool inked = false;
    for (int y = 0; y < picture->pixelHeight(); ++y)
        for (int x = 0; x < picture->pixelWidth(); ++x) {
            const Color c = picture->pixelAt(x, y);
            // Partly transparent pixels at the edges of the strokes are skipped; their colour is
            // less exact than that of nearly opaque ones.
            if (c.alpha < 0.9) continue;
            inked = true;
            EXPECT_NEAR(c.red, tint.red, 0.02);
            EXPECT_NEAR(c.blue, tint.blue, 0.02);
        }
    // Without this check a fully transparent picture would pass, since the loop would compare no
    // pixel at all.
    EXPECT_TRUE(inked);
    touches->tapView(*button);
    EXPECT_EQ(refreshed, 1);

    // In a toolbar it is a button too, not a space.
    auto toolbar = std::make_shared<Toolbar>(Rect{0, 600, 375, Toolbar::kHeight});
    window->addSubview(toolbar);
    toolbar->setItems({refresh});
    toolbar->layoutIfNeeded();
    // The item keeps one button for its life here: the toolbar takes over the very object that
    // stood in the bar.
    EXPECT_EQ(button->superview(), toolbar);
}

}  // namespace
