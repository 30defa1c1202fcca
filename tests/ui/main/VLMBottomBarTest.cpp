/*
 * Checks a five-button bottom tab bar placed in a window, laid out, tapped through simulated
 * touches and watched as the event loop moves time on. A tap reaches a button, the bar moves its
 * selection, and the index goes to the delegate, where a recorder keeps it for comparison. The
 * fixture builds a new bar for each test and lays it out first, since taps and frame checks depend
 * on real geometry. Badge and highlight are driven by direct calls, and their results are read
 * back from subviews and layers.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "tests/platform/ui/UiFixture.h"
#include "ui/common/Palette.h"
#include "ui/main/VLMBottomBar.h"

namespace {

using namespace std::chrono_literals;
using plat::Rect;

// Keeps each reported index in order, repeats included, so a test can compare the full sequence of
// taps rather than just the last one.
class Taps : public VLMBottomBarDelegate {
public:
    std::vector<long> indexes;
    void onBottomButtonSelected(long index) override { indexes.push_back(index); }
};

class BottomBarTest : public vtest::UiFixture {
protected:
    // The base fixture goes first because the window used below comes from it. The frame puts the
    // 49-point bar at y 618, and the final layout gives the buttons their frames before a test
    // taps them.
    void SetUp() override {
        UiFixture::SetUp();
        bar = VLMBottomBar::make();
        bar->setFrame({0, 667 - 49, 375, 49});
        window->addSubview(bar);
        bar->delegate = taps;
        window->layoutIfNeeded();
    }
    void TearDown() override {
        bar.reset();
        UiFixture::TearDown();
    }
    // Reads the flag of each button instead of asking selectedIndex(), so a second button left
    // selected would show up as an extra entry.
    std::vector<long> selected() const {
        std::vector<long> on;
        for (std::size_t i = 0; i < bar->buttons.size(); ++i)
            if (bar->buttons[i]->isSelected()) on.push_back(static_cast<long>(i));
        return on;
    }
    // The network button's background colour as drawn now.
    double pulseAlpha() const {
        auto value = bar->networkButton->layer()->presentationValue("backgroundColor");
        // An alpha lies between 0 and 1, so -1 for a missing or non-colour value fails even the
        // check that expects an alpha near 0.
        if (!value || !std::holds_alternative<plat::Color>(*value)) return -1;
        return std::get<plat::Color>(*value).alpha;
    }

    std::shared_ptr<VLMBottomBar> bar;
    // The fixture holds its own reference, so the recorder lives through the test however the bar
    // keeps its delegate.
    std::shared_ptr<Taps> taps = std::make_shared<Taps>();
};

TEST_F(BottomBarTest, FiveTabsWithTheHomeTabSelected) {
    // This bar is in no window and has had no layout, so the checks cover what make() sets up by
    // itself: height 49 and width 0.
    const auto fresh = VLMBottomBar::make();
    EXPECT_EQ(fresh->frame(), (Rect{0, 0, 0, 49}));
    EXPECT_EQ(fresh->selectedIndex(), 0);
    ASSERT_EQ(fresh->buttons.size(), 5u);
    // The position in this list is the index used for selection and sent to the delegate: the
    // network button is 3 and the last one is 4.
    EXPECT_EQ(fresh->buttons, (std::vector<std::shared_ptr<VLMBadgeButton>>{
                                  fresh->mainButton, fresh->portalButton, fresh->activityButton,
                                  fresh->networkButton, fresh->myButton}));
    struct Tab {
        const char* title;
        const char* normal;
        const char* selected;
    };
    const std::vector<Tab> tabs = {{"首页", "icon_home_normal", "icon_home_highlighted"},
                                   {"门户", "icon_live_normal", "icon_live_highlighted"},
                                   {"活动", "icon_activity_normal", "icon_activity_highlighted"},
                                   {"网络", "icon_net_normal", "icon_net_highlighted"},
                                   {"我的", "icon_set_normal", "icon_set_highlighted"}};
    for (std::size_t i = 0; i < tabs.size(); ++i) {
        SCOPED_TRACE(tabs[i].title);
        auto& button = *fresh->buttons[i];
        EXPECT_EQ(button.titleForState(plat::ControlStateNormal), tabs[i].title);
        EXPECT_EQ(button.imageForState(plat::ControlStateNormal)->name(), tabs[i].normal);
        EXPECT_EQ(button.imageForState(plat::ControlStateSelected)->name(), tabs[i].selected);
        EXPECT_EQ(button.imageForState(plat::ControlStateHighlighted)->name(), tabs[i].selected);
        EXPECT_EQ(button.titleColorForState(plat::ControlStateNormal), paletteGrayTextColor());
        EXPECT_EQ(button.titleColorForState(plat::ControlStateSelected), paletteThemeRedColor());
        EXPECT_EQ(button.titleColorForState(plat::ControlStateHighlighted), paletteThemeRedColor());
        EXPECT_EQ(button.titleLabel()->font().pointSize, 13);
        EXPECT_EQ(button.isSelected(), i == 0);
    }
    // The home button shows its selected look at once.
    EXPECT_EQ(fresh->mainButton->currentImage()->name(), "icon_home_highlighted");
    EXPECT_EQ(fresh->mainButton->currentTitleColor(), paletteThemeRedColor());
    // The backdrop is the toolbar's layer under the buttons, not a subview.
    EXPECT_EQ(fresh->layer()->sublayers().front(), fresh->blurView()->layer());
    EXPECT_FALSE(fresh->blurView()->superview());
    EXPECT_EQ(fresh->blurView()->barTintColor(), paletteWhiteColor());
}

TEST_F(BottomBarTest, ButtonsShareTheWidthAndStackTheImageOverTheTitle) {
    bar->setFrame({0, 0, 320, 49});
    bar->layoutIfNeeded();
    // 320 points shared by five buttons gives 64 each, so button 3 starts at 192.
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(bar->buttons[i]->frame(), (Rect{64.0 * static_cast<double>(i), 0, 64, 49})) << i;
    auto& home = *bar->mainButton;
    home.layoutIfNeeded();
    const Rect image = home.imageView()->frame();
    const Rect title = home.titleLabel()->frame();
    // The image may reach at most one point into the title. Both must be centred at 32, half of
    // the 64-point button, give or take a point.
    EXPECT_LE(image.maxY(), title.y() + 1);
    EXPECT_NEAR(image.x() + image.width() / 2, 32, 1);
    EXPECT_NEAR(title.x() + title.width() / 2, 32, 1);
}

TEST_F(BottomBarTest, TheBackdropIsAToolbarLayerThatBlursWhatLiesBeneathTheWholeBar) {
    // The second frame changes both position and width, so it catches a backdrop that keeps the
    // geometry of its first layout.
    for (const Rect frame : {Rect{0, 618, 375, 49}, Rect{0, 500, 320, 49}}) {
        bar->setFrame(frame);
        window->layoutIfNeeded();
        const auto& backdrop = bar->blurView()->layer();
        ASSERT_FALSE(bar->layer()->sublayers().empty());
        EXPECT_EQ(bar->layer()->sublayers().front(), backdrop);
        EXPECT_TRUE(backdrop->drawsBelowSubviews());
        // The layer sits in the bar's own coordinates, so it has to match the bounds and not the
        // frame, whose y is 618 or 500 here.
        EXPECT_EQ(backdrop->frame(), bar->bounds());
        EXPECT_EQ(backdrop->backdropBlurRadius, plat::Toolbar::kBackdropBlurRadius);
        EXPECT_GT(backdrop->backdropBlurRadius, 0);
        // A light, see-through tint over the blur.
        ASSERT_TRUE(backdrop->backgroundColor);
        EXPECT_GT(backdrop->backgroundColor->alpha, 0.5);
        EXPECT_LT(backdrop->backgroundColor->alpha, 1);
        EXPECT_GT(backdrop->backgroundColor->red, 0.9);
    }
}

TEST_F(BottomBarTest, ATapSelectsItsButtonAndTellsTheDelegateEveryTime) {
    touches->tapView(*bar->networkButton);
    EXPECT_EQ(bar->selectedIndex(), 3);
    EXPECT_EQ(selected(), (std::vector<long>{3}));
    touches->tapView(*bar->networkButton);
    touches->tapView(*bar->myButton);
    touches->tapView(*bar->mainButton);
    // The two taps on the network button give two entries of 3: a tap is reported even when the
    // selection does not change.
    EXPECT_EQ(taps->indexes, (std::vector<long>{3, 3, 4, 0}));
    EXPECT_EQ(selected(), (std::vector<long>{0}));
    EXPECT_NE(allLogText().find("bottom bar: selected index 4"), std::string::npos);
}

TEST_F(BottomBarTest, TheBadgeDotBesideTheImageOfMine) {
    bar->setBadgeOnPersonal(true);
    // Kept for the checks further down, which compare the new dot with this one and ask whether
    // this one has left its superview.
    auto dot = bar->myButton->badgeView();
    ASSERT_TRUE(dot);
    EXPECT_EQ(dot->superview(), bar->myButton);
    EXPECT_EQ(dot->backgroundColor(), paletteThemeRedColor());
    // A radius of 4 on a dot 8 points wide and high makes it a full circle.
    EXPECT_EQ(dot->layer()->cornerRadius, 4);
    EXPECT_TRUE(dot->clipsToBounds());
    bar->myButton->layoutIfNeeded();
    const Rect image = bar->myButton->imageView()->frame();
    // The dot hangs on the image's right edge, so the button must be laid out before the two are
    // compared. An image ending at x 48 would put the dot at x 50.
    EXPECT_EQ(dot->frame(), (Rect{image.maxX() + 2, 2, 8, 8}));

    // Shown again: one dot, a new one.
    bar->setBadgeOnPersonal(true);
    EXPECT_NE(bar->myButton->badgeView(), dot);
    EXPECT_FALSE(dot->superview());
    bar->setBadgeOnPersonal(false);
    EXPECT_FALSE(bar->myButton->badgeView());
    EXPECT_FALSE(bar->myButton->showBadge());
    // Looks through the subviews themselves, because a red dot the button no longer tracks would
    // escape the badgeView() check.
    for (const auto& subview : bar->myButton->subviews())
        EXPECT_NE(subview->backgroundColor(), paletteThemeRedColor());
}

TEST_F(BottomBarTest, TheNetworkButtonBreathesUntilDehighlighted) {
    bar->highlightNetworkButton();
    // The cast gives null both when no animation runs under this key and when it is of another
    // kind, so the assertion below covers both.
    auto pulse = std::dynamic_pointer_cast<plat::BasicAnimation>(
        bar->networkButton->layer()->animationForKey(VLMBottomBar::kNetworkHighlightKey));
    ASSERT_TRUE(pulse);
    EXPECT_EQ(pulse->keyPath, "backgroundColor");
    // Both ends share the same red, green and blue, so the pulse changes nothing but the opacity.
    EXPECT_EQ(std::get<plat::Color>(*pulse->fromValue), plat::Color::rgb(220, 84, 97, 0));
    EXPECT_EQ(std::get<plat::Color>(*pulse->toValue), plat::Color::rgb(220, 84, 97, 136.0 / 255.0));
    EXPECT_TRUE(pulse->autoreverses);
    EXPECT_EQ(pulse->duration, 1.0);
    EXPECT_EQ(pulse->repeatCount, FLT_MAX);
    EXPECT_FALSE(pulse->removedOnCompletion);

    // In and out every two seconds, for good.
    loop().runFor(0.5s);
    // One fade takes a second, so the alpha is halfway to 136 after 0.5 s, which is 68. It peaks
    // after 1 s and is back at 0 after 2 s, when the reversed run ends.
    EXPECT_NEAR(pulseAlpha(), 68.0 / 255.0, 0.02);
    loop().runFor(0.5s);
    EXPECT_NEAR(pulseAlpha(), 136.0 / 255.0, 0.02);
    loop().runFor(1.0s);
    EXPECT_NEAR(pulseAlpha(), 0, 0.02);
    // An hour is 1800 full cycles, enough to show that the animation does not run out.
    loop().runFor(3600s);
    EXPECT_TRUE(bar->networkButton->layer()->animationForKey(VLMBottomBar::kNetworkHighlightKey));

    // A second call keeps the running animation.
    bar->highlightNetworkButton();
    EXPECT_EQ(bar->networkButton->layer()->animationKeys().size(), 1u);
    // The loop has moved on by more than an hour, so a restarted animation would carry a later
    // begin time.
    EXPECT_EQ(bar->networkButton->layer()->animationForKey(VLMBottomBar::kNetworkHighlightKey)->beginTime,
              pulse->beginTime);

    bar->dehighlightNetworkButton();
    EXPECT_FALSE(bar->networkButton->layer()->animationForKey(VLMBottomBar::kNetworkHighlightKey));
    EXPECT_EQ(bar->networkButton->backgroundColor(), paletteClearColor());
    // Without a highlight it only clears the background.
    bar->networkButton->setBackgroundColor(paletteBlueColor());
    bar->dehighlightNetworkButton();
    EXPECT_EQ(bar->networkButton->backgroundColor(), paletteClearColor());
}

TEST_F(BottomBarTest, HidingKeepsSelectionBadgeAndHighlight) {
    touches->tapView(*bar->activityButton);
    bar->setBadgeOnPersonal(true);
    bar->highlightNetworkButton();
    bar->showBottomBar(false);
    EXPECT_TRUE(bar->isHidden());
    EXPECT_EQ(bar->selectedIndex(), 2);
    EXPECT_TRUE(bar->myButton->showBadge());
    EXPECT_TRUE(bar->networkButton->layer()->animationForKey(VLMBottomBar::kNetworkHighlightKey));
    // A hidden bar takes no taps.
    touches->tap({50, 640});
    // Each button is 75 points wide and the bar starts at y 618, so the tap at x 50 would have hit
    // the home button and added a 0.
    EXPECT_EQ(taps->indexes, (std::vector<long>{2}));
    bar->showBottomBar(true);
    EXPECT_FALSE(bar->isHidden());
}

}  // namespace
