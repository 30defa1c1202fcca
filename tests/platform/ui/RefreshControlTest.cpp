/*
 * Drives a scroll view's refresh header and footer by simulated touches and by offsets set in
 * code, and checks state, insets and callbacks. The fixture gives the scroll view a top inset of
 * 64 and rests it at offset -64, so stretch is measured from there. Time passes only when a test
 * runs the loop, which is why callbacks and settling offsets are checked after runFor, while
 * states and insets are checked straight after the call that changes them.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/ui/Label.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/ScrollView.h"
#include "tests/platform/ui/UiFixture.h"

namespace {

using namespace plat;
using namespace std::chrono_literals;

// Records every state and pull fraction the header is told.
class TracingHeader : public RefreshStateHeader {
public:
    void setState(RefreshState s) override {
        // Compared before the base call, while state() still gives the old value; afterwards the
        // two would be equal and no change would be recorded.
        if (s != state()) states.push_back(s);
        RefreshStateHeader::setState(s);
    }
    void setPullingPercent(double p) override {
        RefreshStateHeader::setPullingPercent(p);
        percents.push_back(p);
    }
    std::vector<RefreshState> states;
    std::vector<double> percents;
};

class RefreshControlTest : public vtest::UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        scroll = std::make_shared<ScrollView>(Rect{0, 0, 375, 667});
        scroll->setContentSize({375, 2000});
        scroll->setContentInset({64, 0, 0, 0});
        scroll->setContentOffset({0, -64});
        window->addSubview(scroll);
    }
    // Pulls down by `distance` of finger travel and holds.
    void pull(double distance) {
        // The finger starts at y 200, moves in ten steps and stays down: pull(40) ends at 240. The
        // caller sends touchUp, at 200 plus the distance.
        touches->touchDown({187, 200});
        for (int i = 1; i <= 10; ++i) {
            loop().runFor(0.03s);
            touches->touchMove({187, 200 + distance * i / 10});
        }
        // The pause and the repeated move at the same point leave the finger at rest before any
        // release, so the result depends on the distance and not on a flick.
        loop().runFor(0.3s);
        touches->touchMove({187, 200 + distance});
    }
    std::shared_ptr<ScrollView> scroll;
};

TEST_F(RefreshControlTest, PullingPastTheHeaderArmsItAndReleasingRefreshes) {
    int refreshes = 0;
    auto header = RefreshHeader::headerWithRefreshingBlock<TracingHeader>([&] { ++refreshes; });
    scroll->setRefreshHeader(header);
    // The header hangs just above the content, at minus its own height, so it is out of sight at
    // the rest offset.
    EXPECT_EQ(header->frame(), (Rect{0, -54, 375, 54}));
    EXPECT_EQ(header->scrollViewOriginalInset().top, 64);

    pull(40);  // 20 points of stretch: under the header's height
    EXPECT_EQ(header->state(), RefreshState::Idle);
    // Finger travel counts half once the content is stretched: 40 points give 20, and 20 of 54 is
    // about 0.37.
    EXPECT_NEAR(header->pullingPercent(), 20.0 / 54, 1e-9);
    pull(160);  // the second pull continues from the first: 100 points
    EXPECT_EQ(header->state(), RefreshState::Pulling);
    EXPECT_EQ(header->stateLabel()->text(), "Release to refresh");
    touches->touchUp({187, 360});
    EXPECT_EQ(header->state(), RefreshState::Refreshing);
    // While refreshing, the header's 54 points are added to the inset of 64, which holds the
    // content at 118 below the top.
    EXPECT_EQ(scroll->contentInset().top, 64 + 54);
    loop().runFor(1s);
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(scroll->contentOffset().y, -(64 + 54));  // settled with the header in view

    header->endRefreshing();
    EXPECT_EQ(header->state(), RefreshState::Idle);
    EXPECT_EQ(scroll->contentInset().top, 64);
    loop().runFor(1s);
    EXPECT_EQ(scroll->contentOffset().y, -64);
    // The short first pull left no entry, and repeated sets of one state are filtered out by
    // TracingHeader.
    EXPECT_EQ(header->states, (std::vector<RefreshState>{RefreshState::Pulling, RefreshState::Refreshing,
                                                         RefreshState::Idle}));
}

TEST_F(RefreshControlTest, ReleasingBeforeTheThresholdDoesNotRefresh) {
    int refreshes = 0;
    auto header = RefreshHeader::headerWithRefreshingBlock<TracingHeader>([&] { ++refreshes; });
    scroll->setRefreshHeader(header);
    // 80 points of travel stretch the content by 40, short of the 54 that arm the header.
    pull(80);
    touches->touchUp({187, 280});
    loop().runFor(2s);
    EXPECT_EQ(refreshes, 0);
    EXPECT_TRUE(header->states.empty());
    EXPECT_EQ(header->pullingPercent(), 0);
}

TEST_F(RefreshControlTest, BeginRefreshingInCodeShowsTheHeader) {
    int refreshes = 0;
    auto header = RefreshHeader::headerWithRefreshingBlock([&] { ++refreshes; });
    scroll->setRefreshHeader(header);
    header->beginRefreshing();
    EXPECT_EQ(scroll->contentOffset().y, -(64 + 54));
    loop().runFor(0.3s);
    EXPECT_EQ(refreshes, 1);
}

TEST_F(RefreshControlTest, TheFooterLoadsMoreOnceUntilToldTheLoadEnded) {
    int loads = 0;
    auto footer = RefreshFooter::footerWithRefreshingBlock([&] { ++loads; });
    scroll->setRefreshFooter(footer);
    EXPECT_EQ(scroll->contentInset().bottom, 44);
    EXPECT_EQ(footer->frame().y(), 2000);
    scroll->setContentOffset({0, 1000});
    EXPECT_EQ(footer->state(), RefreshState::Idle);
    // 1377 is the offset at which the 44-point footer is wholly in view: 1377 + 667 = 2044.
    scroll->setContentOffset({0, 2000 + 44 - 667});
    EXPECT_EQ(footer->state(), RefreshState::Refreshing);
    loop().runFor(0.3s);
    // Moves 7 points further while the first load is still running, which must not start a second
    // one.
    scroll->setContentOffset({0, 2000 + 44 - 660});
    loop().runFor(0.3s);
    EXPECT_EQ(loads, 1);

    scroll->setContentSize({375, 3000});
    footer->endRefreshing();
    EXPECT_EQ(footer->frame().y(), 3000);
    footer->endRefreshingWithNoMoreData();
    // Again the very end, now 2377 for the longer content, but the no-more-data state keeps the
    // footer from loading.
    scroll->setContentOffset({0, 3000 + 44 - 667});
    loop().runFor(0.3s);
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(footer->stateLabel()->text(), "No more data");
}

}  // namespace
