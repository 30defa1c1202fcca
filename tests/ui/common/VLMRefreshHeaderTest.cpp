/*
 * Checks a pull-to-refresh header that shows picture frames: which frames a style loads, how the
 * pull distance picks one, when they loop and where the header sits while its scroll view moves.
 * The fixture attaches a red header to a scroll view and counts calls of its refresh block. Tests
 * set the pull or state directly and read the image view. Two steps depend on the loop: running
 * the refresh block and finishing a complete refresh.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Label.h"
#include "tests/support/PlatformFixture.h"
#include "ui/common/VLMRefreshHeader.h"

namespace {

using plat::RefreshState;

// A null image becomes a marker text, so a picture that failed to load shows up in the comparison
// instead of crashing the test.
std::vector<std::string> names(const std::vector<plat::ImagePtr>& images) {
    std::vector<std::string> out;
    for (const auto& image : images) out.push_back(image ? image->name() : "<null>");
    return out;
}

// Counts from 1 up to and including count, as the frame names do: prefix "a_" with 3 gives a_1,
// a_2, a_3.
std::vector<std::string> numbered(const std::string& prefix, int count) {
    std::vector<std::string> out;
    for (int i = 1; i <= count; ++i) out.push_back(prefix + std::to_string(i));
    return out;
}

class RefreshHeaderTest : public vtest::PlatformFixture {
protected:
    void SetUp() override {
        PlatformFixture::SetUp();
        scroll = std::make_shared<plat::ScrollView>(plat::Rect{0, 0, 375, 667});
        scroll->setContentSize({375, 2000});
        // The block captures the fixture by pointer, which works because the fixture also holds
        // the header.
        header = VLMRefreshHeader::headerWithRefreshingBlock([this] { ++refreshes; },
                                                             VLMRefreshHeader::Style::Red);
        scroll->setRefreshHeader(header);
    }
    std::shared_ptr<plat::ScrollView> scroll;
    std::shared_ptr<VLMRefreshHeader> header;
    int refreshes = 0;
};

TEST_F(RefreshHeaderTest, StyleChoosesTheFramesBeforePreparing) {
    struct Case {
        VLMRefreshHeader::Style style;
        std::string animation, loading;
    };
    using Style = VLMRefreshHeader::Style;
    // The values 2 and -1 name no style. They get the red frames, yet the header keeps the raw
    // value in style.
    const std::vector<Case> cases = {
        {Style::Gray, "img_refresh_anim_gray_", "img_refresh_loading_gray_"},
        {Style::Red, "img_refresh_anim_", "img_refresh_loading_"},
        {static_cast<Style>(2), "img_refresh_anim_", "img_refresh_loading_"},
        {static_cast<Style>(-1), "img_refresh_anim_", "img_refresh_loading_"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<long>(c.style));
        bool called = false;
        auto h = VLMRefreshHeader::headerWithRefreshingBlock([&] { called = true; }, c.style);
        EXPECT_EQ(h->style, c.style);
        // The frames are read from a header that has not been attached to a scroll view, so they
        // have to be loaded by the factory call itself.
        EXPECT_EQ(names(h->stateImages[RefreshState::Idle]), numbered(c.animation, 15));
        EXPECT_EQ(names(h->stateImages[RefreshState::Pulling]), numbered(c.loading, 12));
        EXPECT_EQ(names(h->stateImages[RefreshState::Refreshing]), numbered(c.loading, 12));
        // A tenth of a second for each frame: 15 frames take 1.5 s and 12 take 1.2 s.
        EXPECT_DOUBLE_EQ(h->stateDurations[RefreshState::Idle], 1.5);
        EXPECT_DOUBLE_EQ(h->stateDurations[RefreshState::Pulling], 1.2);
        EXPECT_DOUBLE_EQ(h->stateDurations[RefreshState::Refreshing], 1.2);
        EXPECT_EQ(h->frame().height(), 100);
        EXPECT_TRUE(h->stateLabel()->isHidden());
        EXPECT_TRUE(h->lastUpdatedTimeLabel()->isHidden());
        ASSERT_TRUE(h->refreshingBlock);
        h->refreshingBlock();
        EXPECT_TRUE(called);
    }
    // The package's own factory gives the default style.
    auto plain = plat::RefreshHeader::headerWithRefreshingBlock<VLMRefreshHeader>([] {});
    EXPECT_EQ(plain->style, VLMRefreshHeader::Style::Red);
    EXPECT_EQ(names(plain->stateImages[RefreshState::Idle]).front(), "img_refresh_anim_1");
}

TEST_F(RefreshHeaderTest, TheIdleFrameFollowsThePull) {
    struct Case {
        double percent;
        std::string frame;
    };
    // The results fit an index of percent * 15 cut to a whole number and held within 0 to 14. For
    // 0.4 that is 6, the seventh picture; for 0.99 it is 14, the fifteenth; 3 and -0.5 end at the
    // last and the first.
    const std::vector<Case> cases = {
        {0, "img_refresh_anim_1"},  {0.4, "img_refresh_anim_7"}, {0.99, "img_refresh_anim_15"},
        {1, "img_refresh_anim_15"}, {3, "img_refresh_anim_15"},  {-0.5, "img_refresh_anim_1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.percent);
        header->setPullingPercent(c.percent);
        // Just the choice of frame is limited; the percentage itself is kept as given, even below
        // 0 or above 1.
        EXPECT_EQ(header->pullingPercent(), c.percent);
        ASSERT_TRUE(header->gifView()->image());
        EXPECT_EQ(header->gifView()->image()->name(), c.frame);
        EXPECT_FALSE(header->gifView()->isAnimating());
    }
}

TEST_F(RefreshHeaderTest, PullingAndRefreshingLoopTheirFrames) {
    for (RefreshState state : {RefreshState::Pulling, RefreshState::Refreshing}) {
        SCOPED_TRACE(static_cast<int>(state));
        header->setState(state);
        auto gif = header->gifView();
        EXPECT_TRUE(gif->isAnimating());
        EXPECT_EQ(names(gif->animationImages), numbered("img_refresh_loading_", 12));
        EXPECT_DOUBLE_EQ(gif->animationDuration, 1.2);
        // Zero repeats means the animation goes on without end.
        EXPECT_EQ(gif->animationRepeatCount, 0);
        // The same state again restarts nothing.
        gif->stopAnimating();
        header->setState(state);
        EXPECT_FALSE(gif->isAnimating());
    }
    // Refreshing runs the screen's block (the package calls it from the loop).
    loop().runFor(std::chrono::seconds(1));
    // Refreshing was set twice, but the repeat must not run the block again.
    EXPECT_EQ(refreshes, 1);

    // While pulling, the pull no longer picks frames.
    header->gifView()->setImage(nullptr);
    header->setPullingPercent(0.5);
    EXPECT_FALSE(header->gifView()->image());
}

TEST_F(RefreshHeaderTest, OtherStatesLeaveTheLastImageStill) {
    header->setPullingPercent(0.4);
    // This state has no frames checked or set here, so the picture chosen by the pull, index 6 for
    // 0.4, must remain.
    header->setState(RefreshState::NoMoreData);
    EXPECT_FALSE(header->gifView()->isAnimating());
    EXPECT_EQ(header->gifView()->image()->name(), "img_refresh_anim_7");
}

TEST_F(RefreshHeaderTest, ASingleFrameShowsStillAndTallFramesGrowTheHeader) {
    auto tall = plat::Image::withColor(plat::Color::redColor(), {20, 120});
    // An empty list is ignored and the 12 loaded frames stay.
    header->setImages({}, RefreshState::Refreshing);
    EXPECT_EQ(header->stateImages[RefreshState::Refreshing].size(), 12u);
    // The picture is 120 high against a header of 100, so the header grows to 120. One frame at a
    // tenth of a second gives a duration of 0.1.
    header->setImages({tall}, RefreshState::Refreshing);
    EXPECT_EQ(header->frame().height(), 120);
    EXPECT_DOUBLE_EQ(header->stateDurations[RefreshState::Refreshing], 0.1);
    // With a single frame there is nothing to loop, so it is set as a plain image.
    header->setState(RefreshState::Refreshing);
    EXPECT_FALSE(header->gifView()->isAnimating());
    EXPECT_EQ(header->gifView()->image(), tall);
}

TEST_F(RefreshHeaderTest, StaysPinnedToTheTopOfTheVisibleArea) {
    scroll->setContentInset({64, 0, 0, 0});
    scroll->setContentOffset({0, -64});
    header->setFrame({0, 0, 375, 100});
    // Layout is called by hand. The picture starts 10 points down and takes the remaining 90 of
    // the header's 100.
    header->placeSubviews();
    EXPECT_EQ(header->frame().y(), 0);
    EXPECT_EQ(header->gifView()->frame(), (plat::Rect{0, 10, 375, 90}));
    EXPECT_EQ(header->gifView()->contentMode, plat::ContentMode::Top);

    scroll->setContentOffset({0, -130});
    header->onScrolled();
    // The header's y is the offset plus the top inset, which keeps it at the same place on screen:
    // -130 + 64 = -66 here, and 200 + 64 = 264 below.
    EXPECT_EQ(header->frame().y(), 64 - 130);
    scroll->setContentOffset({0, 200});
    header->onScrolled();
    EXPECT_EQ(header->frame().y(), 264);
}

// Once a refresh has ended the header rests behind the content showing its first frame; where the
// content over it is clear (the city page's weather card) that frame shows, so it leaves no mark an eye
// could see.
TEST_F(RefreshHeaderTest, AfterARefreshTheRestingFrameLeavesNoVisibleMark) {
    using Style = VLMRefreshHeader::Style;
    for (const Style style : {Style::Red, Style::Gray}) {
        SCOPED_TRACE(static_cast<long>(style));
        // Each style gets its own scroll view, so no state is carried from one refresh to the
        // next.
        auto content = std::make_shared<plat::ScrollView>(plat::Rect{0, 0, 375, 667});
        content->setContentSize({375, 2000});
        content->setContentInset({64, 0, 49, 0});
        content->setContentOffset({0, -64});
        auto h = VLMRefreshHeader::headerWithRefreshingBlock([] {}, style);
        content->setRefreshHeader(h);
        h->beginRefreshing();
        loop().runFor(std::chrono::seconds(1));
        EXPECT_TRUE(h->gifView()->isAnimating());
        h->endRefreshing();
        loop().runFor(std::chrono::seconds(2));
        // Both are asserted because the later checks make sense just for a header at rest: state
        // back to Idle and content returned to the offset of -64.
        ASSERT_EQ(h->state(), RefreshState::Idle);
        ASSERT_EQ(content->contentOffset().y, -64);
        h->onScrolled();
        EXPECT_EQ(h->frame().y(), 0);  // behind the top of the content
        auto shown = h->gifView();
        EXPECT_FALSE(shown->isAnimating());
        ASSERT_TRUE(shown->image());
        EXPECT_EQ(shown->image()->name(),
                  std::string(style == Style::Gray ? "img_refresh_anim_gray_" : "img_refresh_anim_") + "1");
        // Finds the highest alpha of all pixels. At most 1/255, about 0.004, is allowed, and the
        // 1e-9 covers floating-point rounding.
        double ink = 0;
        for (int y = 0; y < shown->image()->pixelHeight(); ++y)
            for (int x = 0; x < shown->image()->pixelWidth(); ++x)
                ink = std::max(ink, shown->image()->pixelAt(x, y).alpha);
        // Nothing that changes a composed 8-bit colour by more than one step.
        EXPECT_LE(ink * 255, 1.0 + 1e-9);
    }
}

}  // namespace
