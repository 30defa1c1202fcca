/*
 * Drives a scroll view with simulated touches and a clock the tests move, and checks where its
 * content ends up and what its delegate is told. The delegate is a recorder that writes down calls
 * in order, so a test compares one list to check a whole drag. The touches bring the offset to the
 * point of release; slowing down, bouncing back and settling on a page happen while the loop is
 * run afterwards.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/ScrollView.h"
#include "tests/platform/ui/UiFixture.h"

namespace {

using namespace plat;
using namespace std::chrono_literals;

class Recorder : public ScrollViewDelegate {
public:
    void scrollViewWillBeginDragging(ScrollView&) override { calls.push_back("willBeginDragging"); }
    void scrollViewWillEndDragging(ScrollView&, Point, Point& target) override {
        calls.push_back("willEndDragging");
        proposed = target;
        // The target is passed by reference, so writing to it here changes where the scroll view
        // comes to rest.
        if (override) target = *override;
    }
    void scrollViewDidEndDragging(ScrollView&, bool decelerate) override {
        calls.push_back(decelerate ? "didEndDragging(decelerate)" : "didEndDragging");
    }
    void scrollViewDidEndDecelerating(ScrollView&) override { calls.push_back("didEndDecelerating"); }
    void scrollViewDidEndScrollingAnimation(ScrollView&) override {
        calls.push_back("didEndScrollingAnimation");
    }
    std::shared_ptr<View> viewForZoomingInScrollView(ScrollView&) override { return zoomView; }
    void scrollViewDidZoom(ScrollView&) override { calls.push_back("didZoom"); }

    std::vector<std::string> calls;
    Point proposed;
    // The word override is special only after a member function's declarator, so it can name a
    // field. Left empty, the proposed target stands.
    std::optional<Point> override;
    std::shared_ptr<View> zoomView;
};

class ScrollViewTest : public vtest::UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        scroll = std::make_shared<ScrollView>(Rect{0, 0, 375, 667});
        // With 3000 of content in a view 667 high, the greatest offset is 2333.
        scroll->setContentSize({375, 3000});
        scroll->setDelegate(recorder);
        window->addSubview(scroll);
    }
    std::shared_ptr<ScrollView> scroll;
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

TEST_F(ScrollViewTest, AnOffsetObserverHearsUntilItsSubscriptionEndsEvenFromInsideANotification) {
    std::vector<std::string> heard;
    plat::Subscription first, second;
    first = scroll->addContentOffsetObserver([&](ScrollView&, Point) {
        heard.push_back("first");
        second.reset();  // ended while the observers are being told: not told this time
    });
    second = scroll->addContentOffsetObserver([&](ScrollView&, Point) { heard.push_back("second"); });
    scroll->setContentOffset({0, 10});
    EXPECT_EQ(heard, (std::vector<std::string>{"first"}));

    first.reset();
    scroll->setContentOffset({0, 20});
    EXPECT_EQ(heard.size(), 1u);

    // A subscription that outlives its scroll view ends harmlessly.
    auto late = scroll->addContentOffsetObserver([](ScrollView&, Point) {});
    scroll->removeFromSuperview();
    scroll.reset();
    late.reset();
}

TEST_F(ScrollViewTest, DragMovesContentThenDeceleratesOnTheClock) {
    std::vector<double> seen;
    auto observation = scroll->addContentOffsetObserver([&](ScrollView&, Point p) { seen.push_back(p.y); });
    // 200 points in 0.2 s is a flick of 1000 points/s. The finger moves up, so the offset grows by
    // the same 200.
    touches->drag({187, 500}, {187, 300}, 0.2s, 10);
    double released = scroll->contentOffset().y;
    EXPECT_NEAR(released, 200, 0.5);
    EXPECT_TRUE(scroll->isDecelerating());
    EXPECT_FALSE(scroll->isDragging());

    loop().runFor(0.1s);
    double moving = scroll->contentOffset().y;
    EXPECT_GT(moving, released);
    // Rest comes near 200 + 499 = 699, far from the greatest offset of 2333, so no edge cuts the
    // slow-down short.
    loop().runFor(3s);
    EXPECT_FALSE(scroll->isDecelerating());
    // A 1000 points/s flick at the normal rate travels about half a second's worth.
    EXPECT_NEAR(scroll->contentOffset().y, released + 1000 * 0.499, 5);
    EXPECT_EQ(seen.back(), scroll->contentOffset().y);
    EXPECT_GT(seen.size(), 20u);  // every frame of the slow-down is a change observers hear
    EXPECT_EQ(recorder->calls,
              (std::vector<std::string>{"willBeginDragging", "willEndDragging", "didEndDragging(decelerate)",
                                        "didEndDecelerating"}));
}

TEST_F(ScrollViewTest, DelegateMayChooseWhereTheContentRests) {
    // The same flick would otherwise come to rest near 699; 40 even lies before the offset of 200
    // at release, so the content has to travel back.
    recorder->override = Point{0, 40};
    touches->drag({187, 500}, {187, 300}, 0.2s, 10);
    loop().runFor(3s);
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 40}));
}

TEST_F(ScrollViewTest, PullBeyondTheEdgeStretchesHalfAndBouncesBack) {
    touches->touchDown({187, 200});
    // Ten moves of 20 points pull the content 200 down from its top; at half rate the offset is
    // -100.
    for (int y = 220; y <= 400; y += 20) {
        loop().runFor(0.02s);
        touches->touchMove({187, double(y)});
    }
    EXPECT_NEAR(scroll->contentOffset().y, -100, 0.5);
    loop().runFor(0.2s);  // hold still, then let go slowly
    touches->touchMove({187, 400});
    touches->touchUp({187, 400});
    loop().runFor(2s);
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 0}));
}

TEST_F(ScrollViewTest, WithoutBouncingTheOffsetStopsAtTheEdge) {
    scroll->bounces = false;
    touches->drag({187, 200}, {187, 400}, 0.5s, 10);
    EXPECT_EQ(scroll->contentOffset().y, 0);
}

struct PagingCase {
    const char* name;
    double distance;  // finger movement to the left
    double duration;
    int expectedPage;
};

void PrintTo(const PagingCase& c, std::ostream* os) {
    *os << c.name;
}

// WithParamInterface adds just the parameter; TestWithParam would bring in a second testing::Test
// base beside the one from the fixture.
class PagingTest : public ScrollViewTest, public ::testing::WithParamInterface<PagingCase> {};

TEST_P(PagingTest, SnapsToWholePages) {
    auto c = GetParam();
    scroll->setContentSize({375 * 4, 667});
    scroll->pagingEnabled = true;
    scroll->setContentOffset({375, 0});
    // The outcome depends on distance and speed: 100 points in 2 s is short of half a page and
    // returns, 250 is past it and turns, while 60 points in 0.05 s is 1200 points/s and turns by
    // speed alone.
    touches->drag({300, 300}, {300 - c.distance, 300}, Seconds(c.duration), 10);
    loop().runFor(1s);
    EXPECT_EQ(scroll->contentOffset(), (Point{375.0 * c.expectedPage, 0})) << c.name;
    EXPECT_EQ(recorder->calls.back(), "didEndDecelerating") << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, PagingTest,
                         ::testing::Values(PagingCase{"short slow drag returns", 100, 2.0, 1},
                                           PagingCase{"long slow drag turns", 250, 2.0, 2},
                                           PagingCase{"short flick turns", 60, 0.05, 2},
                                           PagingCase{"flick backwards turns back", -60, 0.05, 0},
                                           PagingCase{"a fling moves one page at most", 350, 0.05, 2}),
                         [](const auto& info) {
                             std::string n = info.param.name;
                             // gtest allows letters, digits and underscores in test names, so
                             // "short flick turns" becomes short_flick_turns.
                             for (auto& ch : n)
                                 if (ch == ' ') ch = '_';
                             return n;
                         });

TEST_F(ScrollViewTest, PagingStopsAtTheLastPage) {
    scroll->setContentSize({375 * 2, 667});
    scroll->pagingEnabled = true;
    // Two pages of 375 make 375 the greatest offset, so a flick that would turn a page has none to
    // turn to.
    scroll->setContentOffset({375, 0});
    touches->drag({300, 300}, {100, 300}, 0.05s, 5);
    loop().runFor(1s);
    EXPECT_EQ(scroll->contentOffset(), (Point{375, 0}));
}

TEST_F(ScrollViewTest, AnimatedOffsetTakesItsValueAtOnceAndEndsAfterTheAnimation) {
    scroll->setContentOffset({0, 300}, true);
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 300}));
    loop().runFor(0.2s);
    EXPECT_TRUE(recorder->calls.empty());
    // Silence at 0.2 s and one call by 0.35 s place the end of the animation between them.
    loop().runFor(0.15s);
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"didEndScrollingAnimation"}));
}

TEST_F(ScrollViewTest, ScrollRectToVisibleMovesAsLittleAsNeeded) {
    struct Case {
        Rect rect;
        double expected;
    };
    for (auto c : {Case{{0, 100, 10, 10}, 0}, Case{{0, 700, 10, 40}, 73}, Case{{0, 2990, 10, 40}, 3000 - 667},
                   Case{{0, 1000, 10, 900}, 1000}}) {
        // Back to the top so each case is measured alone: 100 to 110 is already in view; 700 + 40
        // - 667 = 73; 2990 + 40 - 667 = 2363 is held to 2333; a rect of 900 is taller than the
        // view, so its top edge is lined up.
        scroll->setContentOffset({0, 0});
        scroll->scrollRectToVisible(c.rect, false);
        EXPECT_EQ(scroll->contentOffset().y, c.expected) << c.rect.y();
    }
}

TEST_F(ScrollViewTest, HorizontalDragInAVerticalScrollViewIsLeftToOthers) {
    // 200 points sideways against 10 down, in content just as wide as the view. No drag begins, so
    // the delegate hears nothing.
    touches->drag({300, 300}, {100, 310}, 0.2s, 10);
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 0}));
    EXPECT_TRUE(recorder->calls.empty());
}

TEST_F(ScrollViewTest, ZoomScalesTheZoomingViewWithinTheLimits) {
    recorder->zoomView = std::make_shared<View>(Rect{0, 0, 375, 200});
    scroll->addSubview(recorder->zoomView);
    scroll->minimumZoomScale = 1;
    scroll->maximumZoomScale = 3;
    for (auto [asked, expected] : {std::pair{2.0, 2.0}, {5.0, 3.0}, {0.5, 1.0}}) {
        // 5 is held to 3, giving a content size of 1125 by 600; 0.5 is raised to 1.
        scroll->setZoomScale(asked);
        EXPECT_EQ(scroll->zoomScale(), expected);
        EXPECT_EQ(scroll->contentSize(), (Size{375 * expected, 200 * expected}));
        EXPECT_EQ(recorder->zoomView->frame(), (Rect{0, 0, 375 * expected, 200 * expected}));
    }
}

TEST_F(ScrollViewTest, DraggingDismissesTheKeyboardWhenAsked) {
    struct Responder : View {
        bool canBecomeFirstResponder() const override { return true; }
    };
    auto responder = std::make_shared<Responder>();
    scroll->addSubview(responder);
    ASSERT_TRUE(responder->becomeFirstResponder());
    // The first drag runs with the default mode and must leave the responder alone, so the second
    // shows that OnDrag is what takes the focus away.
    touches->drag({187, 500}, {187, 400}, 0.2s, 5);
    EXPECT_TRUE(responder->isFirstResponder());
    scroll->keyboardDismissMode = ScrollViewKeyboardDismissMode::OnDrag;
    touches->drag({187, 500}, {187, 400}, 0.2s, 5);
    EXPECT_FALSE(responder->isFirstResponder());
}

}  // namespace
