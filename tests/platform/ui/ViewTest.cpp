/*
 * Checks the geometry, subview order, hit testing, coordinate conversion, layout and first
 * responder handling of views. Small trees are built by hand and views are told apart by tag, so
 * an expected result can be a plain number. Most trees stand alone; the fixture's window is used
 * where conversion to window coordinates, layout on the run loop or a first responder is tested.
 * Expected rectangles and points follow from a view's centre, its bounds origin and its transform.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/Layer.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "tests/platform/ui/UiFixture.h"

namespace {

using namespace plat;
using ViewTest = vtest::UiFixture;

std::shared_ptr<View> makeView(Rect frame, int tag = 0) {
    auto v = std::make_shared<View>(frame);
    v->tag = tag;
    return v;
}

// Lists the tags from back to front, the order of subviews(): a view brought to the front is last.
std::vector<int> tags(const View& v) {
    std::vector<int> out;
    for (auto& s : v.subviews()) out.push_back(s->tag);
    return out;
}

TEST_F(ViewTest, FrameBoundsAndCenterFollowEachOther) {
    auto v = makeView({10, 20, 100, 50});
    // The centre is the middle of the frame: 10 + 100 / 2 = 60 and 20 + 50 / 2 = 45.
    EXPECT_EQ(v->center(), (Point{60, 45}));
    EXPECT_EQ(v->bounds(), (Rect{0, 0, 100, 50}));
    v->setCenter({0, 0});
    EXPECT_EQ(v->frame(), (Rect{-50, -25, 100, 50}));
    v->setBounds({5, 5, 20, 10});
    // A change of bounds keeps the centre, here 0,0, so a 20 by 10 view starts at -10,-5. The
    // bounds origin of 5,5 shifts the content's coordinates and not the frame.
    EXPECT_EQ(v->frame(), (Rect{-10, -5, 20, 10}));
    v->setTransform(AffineTransform::scale(2, 2));
    // The transform works about the centre and shows in the frame only: it doubles to 40 by 20
    // while the bounds keep their size.
    EXPECT_EQ(v->frame(), (Rect{-20, -10, 40, 20}));
    EXPECT_EQ(v->bounds().size, (Size{20, 10}));
}

TEST_F(ViewTest, SubviewOrderOperations) {
    auto parent = makeView({0, 0, 100, 100});
    auto a = makeView({}, 1), b = makeView({}, 2), c = makeView({}, 3), d = makeView({}, 4);
    parent->addSubview(a);
    parent->addSubview(b);
    parent->addSubview(c);
    struct Step {
        std::function<void()> op;
        std::vector<int> expected;
    };
    // The steps run on one parent, each starting from the order the step before left, so they
    // cannot be reordered alone. A view that is already a child is taken out before it is placed:
    // putting 3 above 2 in 3,4,2,1 first leaves 4,2,1 and then gives 4,2,3,1. The last step adds
    // an existing child again, which moves it to the front and makes no duplicate.
    std::vector<Step> steps = {
        {[&] { parent->bringSubviewToFront(a); }, {2, 3, 1}},
        {[&] { parent->sendSubviewToBack(c); }, {3, 2, 1}},
        {[&] { parent->insertSubview(d, 1); }, {3, 4, 2, 1}},
        {[&] { parent->insertSubviewAbove(c, b); }, {4, 2, 3, 1}},
        {[&] { parent->insertSubviewBelow(a, d); }, {1, 4, 2, 3}},
        {[&] { b->removeFromSuperview(); }, {1, 4, 3}},
        {[&] { parent->addSubview(a); }, {4, 3, 1}},
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        steps[i].op();
        EXPECT_EQ(tags(*parent), steps[i].expected) << "step " << i;
    }
    EXPECT_FALSE(b->superview());
    auto other = makeView({});
    other->addSubview(a);
    // A view has one superview, so adding it elsewhere also takes it out of the old parent's list.
    EXPECT_EQ(tags(*parent), (std::vector<int>{4, 3}));
    EXPECT_EQ(a->superview(), other);
}

TEST_F(ViewTest, ViewWithTagSearchesTheTree) {
    auto root = makeView({}, 1);
    auto child = makeView({}, 2);
    auto grandchild = makeView({}, 3);
    root->addSubview(child);
    child->addSubview(grandchild);
    EXPECT_EQ(root->viewWithTag(3), grandchild);
    // The search includes the view it starts from, and gives null when no tag matches.
    EXPECT_EQ(root->viewWithTag(1), root);
    EXPECT_FALSE(root->viewWithTag(9));
}

TEST_F(ViewTest, HitTestingSkipsHiddenTransparentAndNonInteractiveViews) {
    struct Case {
        const char* name;
        std::function<void(View& top)> change;
        bool hitsTop;
    };
    // The two alpha cases bracket the cut-off: 0.005 counts as transparent and 0.02 can still be
    // hit. The colour of the background plays no part.
    std::vector<Case> cases = {
        {"plain", [](View&) {}, true},
        {"hidden", [](View& v) { v.setHidden(true); }, false},
        {"transparent", [](View& v) { v.setAlpha(0.005); }, false},
        {"faint but visible", [](View& v) { v.setAlpha(0.02); }, true},
        {"non-interactive", [](View& v) { v.userInteractionEnabled = false; }, false},
        {"clear background still hits", [](View& v) { v.setBackgroundColor(Color::clearColor()); }, true},
    };
    for (auto& c : cases) {
        auto root = makeView({0, 0, 200, 200}, 1);
        auto bottom = makeView({0, 0, 100, 100}, 2);
        auto top = makeView({0, 0, 100, 100}, 3);
        root->addSubview(bottom);
        root->addSubview(top);
        c.change(*top);
        // Both views cover the same area, so when the top one is skipped the touch must fall
        // through to its sibling, tag 2, and not straight to the root.
        EXPECT_EQ(root->hitTest({50, 50})->tag, c.hitsTop ? 3 : 2) << c.name;
        EXPECT_EQ(root->hitTest({150, 150})->tag, 1) << c.name;
    }
}

TEST_F(ViewTest, HitTestingFollowsTransformsScrollOffsetsAndOverrides) {
    auto root = makeView({0, 0, 300, 300}, 1);
    auto scroller = makeView({0, 0, 100, 100}, 2);
    auto content = makeView({0, 150, 100, 50}, 3);
    root->addSubview(scroller);
    scroller->addSubview(content);
    EXPECT_EQ(root->hitTest({50, 50})->tag, 2);
    scroller->setBounds({0, 120, 100, 100});  // scrolled down by 120
    // With the bounds origin at 120, the root's point 50,50 is 50,170 inside the scroller, which
    // lies in the content's span from 150 to 200. Before scrolling it was 50,50 and missed.
    EXPECT_EQ(root->hitTest({50, 50})->tag, 3);

    auto scaled = makeView({200, 200, 20, 20}, 4);
    root->addSubview(scaled);
    // The unscaled view ends at x = 220. Doubled about its centre 210,210 it spans 190 to 230, so
    // the same point then hits.
    EXPECT_FALSE(root->hitTest({225, 210})->tag == 4);
    scaled->setTransform(AffineTransform::scale(2, 2));
    EXPECT_EQ(root->hitTest({225, 210})->tag, 4);

    // A child outside its parent's bounds cannot be hit, unless the parent widens pointInside.
    struct Wide : View {
        using View::View;
        bool pointInside(Point p) const override { return bounds().insetBy(-50, -50).contains(p); }
    };
    auto narrow = std::make_shared<Wide>(Rect{0, 250, 10, 10});
    narrow->tag = 5;
    auto outside = makeView({20, 0, 10, 10}, 6);
    root->addSubview(narrow);
    narrow->addSubview(outside);
    // The point is 25,5 in the parent's coordinates: outside its 10 by 10 bounds, but inside the
    // widened area from -50 to 60, so the search goes on to the child at 20,0.
    EXPECT_EQ(root->hitTest({25, 255})->tag, 6);
}

TEST_F(ViewTest, ConvertsPointsAndRectsBetweenViewsAndTheWindow) {
    auto a = makeView({10, 20, 100, 100});
    auto b = makeView({5, 5, 50, 50});
    window->addSubview(a);
    a->addSubview(b);
    // A null view stands for the window. The frame origins add up: 1 + 5 + 10 = 16 and 1 + 5 + 20
    // = 26.
    EXPECT_EQ(b->convertPointToView({1, 1}, nullptr), (Point{16, 26}));
    EXPECT_EQ(b->convertPointFromView({16, 26}, nullptr), (Point{1, 1}));
    EXPECT_EQ(b->convertRectToView({0, 0, 10, 10}, a.get()), (Rect{5, 5, 10, 10}));
    auto c = makeView({200, 0, 10, 10});
    window->addSubview(c);
    // Two branches meet in the window: the origin of b is at 15,25 there, and subtracting the
    // 200,0 of c gives -185,25.
    EXPECT_EQ(b->convertPointToView({0, 0}, c.get()), (Point{-185, 25}));
    a->setBounds({0, 40, 100, 100});
    // The bounds origin of a is subtracted on the way up: 5 - 40 + 20 = -15, while x stays 5 + 10
    // = 15.
    EXPECT_EQ(b->convertPointToView({0, 0}, nullptr), (Point{15, -15}));
    b->setTransform(AffineTransform::rotation(M_PI / 2));
    Point p = b->convertPointToView({25, 0}, a.get());  // 25 right of the top-left corner
    // The centre of b is at 30,30 in a, and the point lies 25 above it. A quarter turn carries
    // that offset to 25 to the right, giving 55,30. The tolerance is for the rounding in the
    // rotation.
    EXPECT_NEAR(p.x, 55, 1e-9);
    EXPECT_NEAR(p.y, 30, 1e-9);
    Point back = b->convertPointFromView(p, a.get());
    EXPECT_NEAR(back.x, 25, 1e-9);
    EXPECT_NEAR(back.y, 0, 1e-9);
}

struct CountingView : View {
    using View::View;
    int layouts = 0;
    void layoutSubviews() override { ++layouts; }
};

TEST_F(ViewTest, LayoutRunsOnceWhenNeededAndOnTheLoopInAWindow) {
    auto v = std::make_shared<CountingView>(Rect{0, 0, 10, 10});
    v->layoutIfNeeded();
    // A new view starts out needing layout, so the first request runs it and the second finds
    // nothing to do.
    EXPECT_EQ(v->layouts, 1);
    v->layoutIfNeeded();
    EXPECT_EQ(v->layouts, 1);
    v->setNeedsLayout();
    v->setNeedsLayout();
    v->layoutIfNeeded();
    // Two marks before a layout merge into one run.
    EXPECT_EQ(v->layouts, 2);
    v->setFrame({0, 0, 10, 10});  // same size: no layout needed
    EXPECT_FALSE(v->needsLayout());
    v->setFrame({0, 0, 20, 10});
    EXPECT_TRUE(v->needsLayout());

    window->addSubview(v);
    loop().runPending();
    // The resize above left the view marked; in a window the loop does the pending layout without
    // a call to layoutIfNeeded.
    EXPECT_EQ(v->layouts, 3);
    auto constraint = LayoutConstraint::withConstant(8, "spacing");
    v->addConstraint(constraint);
    loop().runPending();
    // Adding a constraint marks the view for layout, and so does changing its constant below.
    EXPECT_EQ(v->layouts, 4);
    v->constraintWithIdentifier("spacing")->setConstant(12);
    loop().runPending();
    EXPECT_EQ(v->layouts, 5);
    // The lookup by identifier returns the constraint that was added, so the change is seen
    // through the first pointer too.
    EXPECT_EQ(constraint->constant(), 12);
}

TEST_F(ViewTest, AutoresizingSharesTheChangeAmongFlexibleParts) {
    struct Case {
        unsigned mask;
        Rect expected;
    };
    // The parent grows by 100 across and 50 down. One flexible part takes all of the growth: a
    // width of 20 becomes 120. Several share it by their size: the margins are 10 and 70, so the
    // left one gets 100 * 10 / 80 = 12.5 and the child moves to x = 22.5. An axis with no flexible
    // part keeps its position and size.
    std::vector<Case> cases = {
        {AutoresizingNone, {10, 10, 20, 20}},
        {FlexibleWidth, {10, 10, 120, 20}},
        {FlexibleLeftMargin, {110, 10, 20, 20}},
        {FlexibleLeftMargin | FlexibleRightMargin, {10 + 100 * 10.0 / 80, 10, 20, 20}},
        {FlexibleWidth | FlexibleHeight, {10, 10, 120, 70}},
        {FlexibleTopMargin, {10, 60, 20, 20}},
    };
    for (auto& c : cases) {
        auto parent = makeView({0, 0, 100, 100});
        auto child = makeView({10, 10, 20, 20});
        child->autoresizingMask = c.mask;
        parent->addSubview(child);
        parent->setFrame({0, 0, 200, 150});
        EXPECT_EQ(child->frame(), c.expected) << c.mask;
    }
}

TEST_F(ViewTest, SizeToFitUsesSizeThatFits) {
    struct Fixed : View {
        using View::View;
        Size sizeThatFits(Size) const override { return {33, 44}; }
    };
    auto v = std::make_shared<Fixed>(Rect{5, 6, 1, 1});
    v->sizeToFit();
    // The origin of the frame stays put while the size changes, so it is the centre that moves.
    EXPECT_EQ(v->frame(), (Rect{5, 6, 33, 44}));
}

TEST_F(ViewTest, RemovingAViewResignsItsFirstResponder) {
    struct Responder : View {
        using View::View;
        bool canBecomeFirstResponder() const override { return true; }
    };
    auto parent = makeView({0, 0, 10, 10});
    auto r = std::make_shared<Responder>(Rect{});
    parent->addSubview(r);
    window->addSubview(parent);
    ASSERT_TRUE(r->becomeFirstResponder());
    EXPECT_TRUE(r->isFirstResponder());
    // The responder's parent is removed, not the responder itself, so resigning has to reach down
    // into the removed subtree.
    parent->removeFromSuperview();
    EXPECT_FALSE(r->isFirstResponder());
    EXPECT_FALSE(View::currentFirstResponder());
}

}  // namespace
