/*
 * Tests how desktop pointer, wheel and keyboard events become touches, scrolling and text in the
 * UI. The tests feed pixel positions to `input`, built for scale 2, and run the fixture's loop so
 * that timed and queued work happens before they look at the result. Pointer events go by position
 * to the window on top, wheel events to a scroll view under the pointer, and text and keys to the
 * first responder. Text that an input method is still composing shows in a window of its own and
 * enters the field only when it is committed.
 */
#include "platform/ui/DesktopInput.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "tests/platform/ui/UiFixture.h"

namespace vtest {
namespace {

using plat::Point;
using plat::Rect;
using Key = plat::DesktopInput::Key;

// The window at scale 2: a point (x, y) is the pixel (2x, 2y).
class DesktopInputTest : public UiFixture {
protected:
    Point px(double x, double y) { return {2 * x, 2 * y}; }
    // Presses at `from`, moves in steps a frame apart, releases at `to` (points).
    void drag(Point from, Point to, int steps = 10) {
        input.pointerDown(px(from.x, from.y));
        for (int i = 1; i <= steps; ++i) {
            // Time has to pass between moves: a scroll view judges a drag by its timing as well as
            // its distance, and ten steps here last a sixth of a second.
            loop().runFor(1.0s / 60);
            const double t = double(i) / steps;
            input.pointerMoved(px(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t));
        }
        input.pointerUp(px(to.x, to.y));
        // Runs only what the release queued. A test that wants the scrolling to come to rest
        // afterwards must run the loop for longer itself.
        loop().runPending();
    }
    std::shared_ptr<plat::Button> button(Rect frame, int& taps) {
        auto b = std::make_shared<plat::Button>(frame);
        // The counter is captured by reference, so it has to outlive every touch the button can
        // still receive.
        b->addTarget([&taps](plat::Control&) { ++taps; }, plat::ControlEventTouchUpInside);
        return b;
    }
    std::shared_ptr<plat::ScrollView> scroll(Rect frame, plat::Size content) {
        auto s = std::make_shared<plat::ScrollView>(frame);
        s->setContentSize(content);
        return s;
    }

    plat::DesktopInput input{2};
};

TEST_F(DesktopInputTest, TheLeftButtonIsAFingerOnTheTopmostVisibleWindow) {
    int under = 0, over = 0;
    window->addSubview(button({100, 300, 80, 40}, under));
    auto click = [&](double x, double y) {
        input.pointerDown(px(x, y));
        loop().runFor(0.05s);
        input.pointerUp(px(x, y));
        loop().runPending();
    };
    click(140, 320);
    EXPECT_EQ(under, 1);
    click(140, 360);  // beside the button
    EXPECT_EQ(under, 1);

    // An alert's window lies above and takes every touch while it is shown.
    auto alert = std::make_shared<plat::Window>();
    alert->windowLevel = plat::Window::kLevelAlert;
    auto panel = std::make_shared<plat::View>(Rect{50, 250, 275, 150});
    panel->addSubview(button({40, 40, 100, 40}, over));
    alert->addSubview(panel);
    alert->setHidden(false);
    // The alert's button covers x 90 to 190 and y 290 to 330 in the window (50 + 40, 250 + 40), so
    // both clicks also lie over the button beneath, which spans y 300 to 340. Only the window
    // order decides who gets them.
    click(140, 310);
    click(140, 320);
    EXPECT_EQ(over, 2);
    EXPECT_EQ(under, 1);
    alert->setHidden(true);
    click(140, 320);
    EXPECT_EQ(under, 2);
}

TEST_F(DesktopInputTest, ADragScrollsAndALostPressIsCancelled) {
    auto list = scroll({0, 100, 375, 400}, {375, 2000});
    int taps = 0;
    list->addSubview(button({0, 0, 375, 100}, taps));
    window->addSubview(list);
    drag({180, 400}, {180, 200});
    loop().runFor(2s);
    // The finger travels 200 points up. The bound is lower, so the test does not depend on how
    // much of the travel is spent before scrolling starts. The drag began on the button, which
    // must not count it as a tap.
    EXPECT_GT(list->contentOffset().y, 150);
    EXPECT_EQ(taps, 0);

    list->setContentOffset({0, 0});
    input.pointerDown(px(180, 150));
    EXPECT_TRUE(input.isPointerDown());
    input.pointerCancelled();
    EXPECT_FALSE(input.isPointerDown());
    // A release that arrives after the cancel has no press to end, so the button under it must
    // stay untapped.
    input.pointerUp(px(180, 150));
    loop().runFor(0.5s);
    EXPECT_EQ(taps, 0);
}

TEST_F(DesktopInputTest, TheWheelScrollsTheInnermostScrollViewThatCanMoveThatWay) {
    // A vertical list inside a horizontally paging pager, as the home tab has.
    auto pager = scroll({0, 64, 375, 554}, {375 * 3, 554});
    pager->pagingEnabled = true;
    auto list = scroll({0, 0, 375, 554}, {375, 600});
    pager->addSubview(list);
    window->addSubview(pager);
    // The cases run in order on the same two views, so each expected offset builds on the one
    // before. A notch is 40 points: 0 to 40, then two notches ask for 120 but stop at 46, and one
    // notch back gives 6.
    struct Case {
        const char* what;
        double dx, dy;
        Point list, pager;
    } cases[] = {
        {"towards the person: down the list", 0, -1, {0, 40}, {0, 0}},
        {"two notches at once", 0, -2, {0, 46}, {0, 0}},  // the list ends at 600 - 554
        {"at the end: nothing moves further", 0, -1, {0, 46}, {0, 0}},
        {"away: back up", 0, 1, {0, 6}, {0, 0}},
        {"sideways: the list cannot, the pager turns a page", 1, 0, {0, 6}, {375, 0}},
        {"sideways back", -1, 0, {0, 6}, {0, 0}},
        {"sideways before the first page", -1, 0, {0, 6}, {0, 0}},
    };
    for (const auto& c : cases) {
        input.wheel(px(180, 300), c.dx, c.dy);
        // Gives the scrolling time to settle, since the offsets are compared exactly.
        loop().runFor(1s);
        EXPECT_EQ(list->contentOffset(), c.list) << c.what;
        EXPECT_EQ(pager->contentOffset(), c.pager) << c.what;
    }
    // Outside any scroll view nothing happens.
    input.wheel(px(180, 20), 0, -1);
    EXPECT_EQ(list->contentOffset(), (Point{0, 6}));
}

class Refusing : public plat::TextFieldDelegate {
public:
    bool textFieldShouldChangeCharacters(plat::TextField&, plat::TextRange,
                                         const std::string& text) override {
        // Only a change whose whole text is "!" is refused; an empty replacement is allowed, so
        // deleting still works.
        return text != "!";
    }
};

TEST_F(DesktopInputTest, TypingGoesToTheFirstResponder) {
    auto field = std::make_shared<plat::TextField>(Rect{20, 100, 300, 36});
    auto refusing = std::make_shared<Refusing>();
    field->delegate = refusing;
    int returned = 0;
    field->addTarget([&](plat::Control&) { ++returned; }, plat::ControlEventEditingDidEndOnExit);
    auto notes = std::make_shared<plat::TextView>(Rect{20, 200, 300, 100});
    window->addSubview(field);
    window->addSubview(notes);

    input.textInput("lost");  // no first responder
    EXPECT_EQ(field->text(), "");
    EXPECT_FALSE(input.textInputRect());

    field->becomeFirstResponder();
    // The "!" is refused by the delegate, leaving 城市WiFi, and Backspace then takes the last
    // character off.
    for (const char* text : {"城市", "Wi", "!", "Fi"}) input.textInput(text);
    input.key(Key::Backspace);
    EXPECT_EQ(field->text(), "城市WiF");
    // The rectangle is in window pixels: the field's {20, 100, 300, 36} times the scale of 2.
    EXPECT_EQ(input.textInputRect(), (Rect{40, 200, 600, 72}));
    input.key(Key::Return);
    EXPECT_EQ(returned, 1);
    EXPECT_FALSE(field->isFirstResponder());

    notes->becomeFirstResponder();
    input.textInput("第一行");
    input.key(Key::Return);
    input.textInput("二");
    // The first Backspace removes 二 and the second the line break, so Return in a text view
    // inserts a character where in the field it ended editing.
    input.key(Key::Backspace);
    input.key(Key::Backspace);
    EXPECT_EQ(notes->text(), "第一行");
}

TEST_F(DesktopInputTest, AnInputMethodsUnfinishedTextShowsOverTheFieldUntilCommitted) {
    auto field = std::make_shared<plat::TextField>(Rect{20, 300, 300, 36});
    window->addSubview(field);
    field->becomeFirstResponder();
    // Looks the bubble up afresh on each call, by its window level above the alerts, so it notices
    // when the window has gone and then returns null.
    auto bubble = []() -> std::shared_ptr<plat::Label> {
        for (auto& w : plat::Application::sharedApplication().windows())
            if (w->windowLevel > plat::Window::kLevelAlert)
                return std::dynamic_pointer_cast<plat::Label>(w->subviews().front());
        return nullptr;
    };

    input.textEditing("cheng");
    ASSERT_TRUE(bubble());
    EXPECT_EQ(bubble()->text(), "cheng");
    // The field's top edge is at y 300, so the bubble has to end above it.
    EXPECT_LT(bubble()->frame().maxY(), 300);
    input.key(Key::Backspace);  // the input method's own key while composing
    input.textEditing("chengshi");
    EXPECT_EQ(bubble()->text(), "chengshi");
    EXPECT_EQ(field->text(), "");

    input.textInput("城市");
    EXPECT_EQ(field->text(), "城市");
    EXPECT_FALSE(bubble());
    input.textEditing("wu");
    // An empty composition means the input method gave up: the bubble goes and the committed text
    // stays.
    input.textEditing("");
    EXPECT_FALSE(bubble());
    EXPECT_EQ(field->text(), "城市");
}

}  // namespace
}  // namespace vtest
