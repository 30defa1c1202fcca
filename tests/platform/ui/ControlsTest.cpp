/*
 * Drives single controls through their public calls and through simulated touches, then compares
 * text, frames, events and delegate calls. Controls that take touches or editing are added to the
 * fixture's window, while measuring and state lookups work on loose objects. Blinking, frame
 * animation and the keyboard's "did show" notice follow the fixture's loop, so those tests step
 * time by exact amounts. Keyboard state is shared between fields, which is why some tests count
 * notifications as editing moves from one field to another. Expected frames assume a window of 375
 * by 667.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/core/NotificationCenter.h"
#include "platform/graphics/Text.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Indicators.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "tests/platform/ui/UiFixture.h"

namespace {

using namespace plat;
using namespace std::chrono_literals;
using ControlsTest = vtest::UiFixture;

// Title, colour and image are looked up separately, so one state may take its colour from its own
// entry and its image from the normal one.
TEST_F(ControlsTest, ButtonLooksUpEachStateAndFallsBackToNormal) {
    auto button = Button::make();
    auto normal = Image::withColor(Color::redColor());
    auto selected = Image::withColor(Color::blueColor());
    button->setTitle("门户", ControlStateNormal);
    button->setTitleColor(Color::rgb(102, 102, 102), ControlStateNormal);
    button->setTitleColor(Color::rgb(220, 84, 97), ControlStateSelected);
    button->setTitleColor(Color::rgb(220, 84, 97), ControlStateHighlighted);
    button->setImage(normal, ControlStateNormal);
    button->setImage(selected, ControlStateSelected);
    struct Case {
        bool sel, high, enabled;
        Color color;
        ImagePtr image;
    };
    // The third row has a highlighted colour but no highlighted image, so the image falls back to
    // normal. The fourth is selected and highlighted with no entry for the pair, yet it gets the
    // selected image. The last is disabled, has no entries and uses normal for both.
    std::vector<Case> cases = {
        {false, false, true, Color::rgb(102, 102, 102), normal},
        {true, false, true, Color::rgb(220, 84, 97), selected},
        {false, true, true, Color::rgb(220, 84, 97), normal},
        {true, true, true, Color::rgb(220, 84, 97), selected},
        {false, false, false, Color::rgb(102, 102, 102), normal},
    };
    for (auto& c : cases) {
        button->setSelected(c.sel);
        button->setHighlighted(c.high);
        button->setEnabled(c.enabled);
        EXPECT_EQ(button->currentTitleColor(), c.color) << c.sel << c.high << c.enabled;
        EXPECT_EQ(button->currentImage(), c.image) << c.sel << c.high << c.enabled;
        EXPECT_EQ(button->currentTitle(), "门户");
        // The subviews are checked as well as the getters, because a state change has to reach
        // what is drawn.
        EXPECT_EQ(button->titleLabel()->textColor(), c.color);
        EXPECT_EQ(button->imageView()->image(), c.image);
    }
    button->setBackgroundImage(normal, ControlStateNormal);
    // Setting null for a state removes its image, leaving nothing to fall back on.
    button->setBackgroundImage(nullptr, ControlStateNormal);
    EXPECT_FALSE(button->currentBackgroundImage());
}

TEST_F(ControlsTest, ButtonEdgeInsetsStackTheImageAboveTheTitle) {
    auto button = Button::make();
    button->setFrame({0, 0, 75, 49});
    button->setTitle("首页", ControlStateNormal);
    button->titleLabel()->setFont(Font::systemFont(13));
    button->setImage(Image::withColor(Color::redColor(), {24, 24}), ControlStateNormal);
    Size t = measureText("首页", Font::systemFont(13));
    double iw = 24, ih = 24;
    // Insets run top, left, bottom, right, and an inset moves the content by half its value. The
    // title starts 12 points right of the middle because of the 24 point image beside it, so a
    // left inset of -24 moves it back by 12. The bottom inset of -25 lowers it by 12.5.
    button->setTitleEdgeInsets({0, -iw, -(ih + 1), 0});
    // Mirrors the title: the image starts half the title's width left of the middle, and a right
    // inset of minus that width brings it back. The top inset raises it by half the title's height
    // plus half a point.
    button->setImageEdgeInsets({-(t.height + 1), 0, 0, -t.width});
    button->layoutIfNeeded();
    Rect image = button->imageView()->frame(), title = button->titleLabel()->frame();
    EXPECT_NEAR(image.midX(), 37.5, 0.01);
    EXPECT_NEAR(title.midX(), 37.5, 0.01);
    EXPECT_LT(image.maxY(), title.minY() + 0.01);
    // The image rises by (t.height + 1) / 2 and the title drops by 12.5. Starting from a shared
    // middle line, that leaves exactly one point between them.
    EXPECT_NEAR(title.minY() - image.maxY(), 1, 0.01);
}

TEST_F(ControlsTest, LabelMeasuresItsTextAndShrinksToFit) {
    auto label = std::make_shared<Label>();
    label->setFont(Font::systemFont(17));
    label->setText("短");
    // A zero in the size means no limit in that direction, so this is the natural size of one
    // line.
    Size small = label->sizeThatFits({0, 0});
    label->setText("一段比较长的中文文字");
    Size large = label->sizeThatFits({0, 0});
    EXPECT_GT(large.width, small.width);
    // Zero lines means as many as needed. With the width limited to 60 the long text wraps, so it
    // gets taller instead of wider.
    label->setNumberOfLines(0);
    Size wrapped = label->sizeThatFits({60, 0});
    EXPECT_LE(wrapped.width, 60);
    EXPECT_GT(wrapped.height, large.height);
    label->sizeToFit();
    EXPECT_GT(label->frame().width(), 0);

    label->setNumberOfLines(1);
    label->setFrame({0, 0, 40, 20});
    // The text is far too wide for 40 points, but the font stays at 17 until shrinking is switched
    // on below.
    EXPECT_EQ(label->fittedFont().pointSize, 17);
    label->adjustsFontSizeToFitWidth = true;
    EXPECT_LT(label->fittedFont().pointSize, 17);
    AttributedString styled("37%");
    TextAttributes sign;
    sign.font = Font::systemFont(20);
    // Start 2, length 1: just the "%" gets the larger font.
    styled.addAttributes(sign, 2, 1);
    label->setAttributedText(styled);
    EXPECT_EQ(label->text(), "37%");
    label->setText("plain");
    // Plain text replaces the styled string completely, so the run on the "%" must not survive.
    EXPECT_TRUE(label->attributedText().runs().empty());
}

// Writes down the questions in the order they are asked and answers them from its public fields,
// so a test can compare the whole conversation or make the delegate refuse.
class FieldDelegate : public TextFieldDelegate {
public:
    std::vector<std::string> calls;
    bool allowReturn = true, allowEnd = true;
    std::size_t maxLength = 11;
    bool textFieldShouldBeginEditing(TextField&) override {
        calls.push_back("shouldBegin");
        return true;
    }
    void textFieldDidBeginEditing(TextField&) override { calls.push_back("didBegin"); }
    bool textFieldShouldEndEditing(TextField&) override {
        calls.push_back("shouldEnd");
        return allowEnd;
    }
    void textFieldDidEndEditing(TextField&) override { calls.push_back("didEnd"); }
    bool textFieldShouldChangeCharacters(TextField& f, TextRange range, const std::string& s) override {
        calls.push_back("change " + std::to_string(range.location) + "+" + std::to_string(range.length) +
                        " '" + s + "'");
        // Works out the length after the edit, in characters and not bytes: 10 - 0 + 2 = 12 is
        // refused, 10 - 0 + 1 = 11 is accepted. The values are unsigned, so the replaced range
        // must lie inside the text.
        return utf8Length(f.text()) - range.length + utf8Length(s) <= maxLength;
    }
    bool textFieldShouldReturn(TextField& f) override {
        calls.push_back("return");
        // Gives up focus inside the callback, which is why "return" comes before "shouldEnd" and
        // "didEnd" in the recorded calls.
        f.resignFirstResponder();
        return allowReturn;
    }
};

TEST_F(ControlsTest, TextFieldAsksItsDelegateAndTheKeyboardAnnouncesItsEndFrame) {
    // Declared before the observers that write into it, so it is destroyed after them.
    std::vector<std::pair<std::string, Rect>> keyboard;
    auto& center = NotificationCenter::defaultCenter();
    std::vector<plat::Subscription> observations;
    for (const char* name :
         {kKeyboardWillShowNotification, kKeyboardWillHideNotification, kKeyboardDidShowNotification}) {
        observations.push_back(center.addObserver(name, [&keyboard](const Notification& n) {
            auto frame = rectFromJson(n.userInfo[kKeyboardFrameEndUserInfoKey]);
            // A frame that cannot be read becomes an empty rect, which then fails the comparison
            // below instead of crashing here.
            keyboard.emplace_back(n.name, frame.value_or(Rect{}));
        }));
    }
    auto field = std::make_shared<TextField>(Rect{20, 400, 300, 40});
    window->addSubview(field);
    auto delegate = std::make_shared<FieldDelegate>();
    field->delegate = delegate;

    touches->tap({100, 420});
    EXPECT_TRUE(field->isFirstResponder());
    EXPECT_TRUE(field->isEditing());
    // Stops the test if the count is wrong, since the next lines index into the list.
    ASSERT_EQ(keyboard.size(), 1u);
    EXPECT_EQ(keyboard[0].first, kKeyboardWillShowNotification);
    // The end frame sits on the bottom of the window: 667 - 216 = 451. When hiding, the same size
    // is announced at y 667, just below the visible area.
    EXPECT_EQ(keyboard[0].second, (Rect{0, 451, 375, 216}));
    loop().runFor(0.25s);
    EXPECT_EQ(keyboard.back().first, kKeyboardDidShowNotification);

    field->insertText("1380000000");
    field->insertText("01");  // would make 12 characters: refused
    field->insertText("1");
    EXPECT_EQ(field->text(), "13800000001");
    // Deleting is also put to the delegate, as a replacement with nothing: location 10, length 1
    // and an empty string.
    field->deleteBackward();
    EXPECT_EQ(field->text(), "1380000000");

    field->returnKey();
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_EQ(keyboard.back().first, kKeyboardWillHideNotification);
    EXPECT_EQ(keyboard.back().second, (Rect{0, 667, 375, 216}));
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"shouldBegin", "didBegin", "change 0+0 '1380000000'",
                                                         "change 10+0 '01'", "change 10+0 '1'",
                                                         "change 10+1 ''", "return", "shouldEnd", "didEnd"}));
}

// The password field's delegate refuses to end editing, while the phone field has no delegate and
// gives up focus freely.
TEST_F(ControlsTest, EndEditingForcesPastARefusingDelegateAndSwitchingFieldsKeepsTheKeyboard) {
    int shows = 0, hides = 0;
    auto& center = NotificationCenter::defaultCenter();
    auto showing = center.addObserver(kKeyboardWillShowNotification, [&](const Notification&) { ++shows; });
    auto hiding = center.addObserver(kKeyboardWillHideNotification, [&](const Notification&) { ++hides; });
    auto form = std::make_shared<View>(Rect{0, 0, 375, 667});
    window->addSubview(form);
    auto phone = std::make_shared<TextField>(Rect{0, 0, 100, 30});
    auto password = std::make_shared<TextField>(Rect{0, 40, 100, 30});
    password->secureTextEntry = true;
    form->addSubview(phone);
    form->addSubview(password);
    auto delegate = std::make_shared<FieldDelegate>();
    delegate->allowEnd = false;
    password->delegate = delegate;

    phone->becomeFirstResponder();
    // Focus passes straight from one field to the other, so the keyboard is announced once and
    // never hidden in between.
    password->becomeFirstResponder();
    EXPECT_TRUE(password->isFirstResponder());
    EXPECT_EQ(shows, 1);
    EXPECT_EQ(hides, 0);
    // Without force the refusal stands: the call returns false and the field keeps focus. With
    // force the answer is overruled and the keyboard goes.
    EXPECT_FALSE(form->endEditing(false));
    EXPECT_TRUE(password->isFirstResponder());
    EXPECT_TRUE(form->endEditing(true));
    EXPECT_FALSE(password->isFirstResponder());
    EXPECT_EQ(hides, 1);
    password->setText("abc");
    // A secure field shows one bullet per character, so "abc" becomes three.
    EXPECT_EQ(password->displayedText(), "\u2022\u2022\u2022");
}

// A tap recogniser of the screen that ends editing must not keep a tapped field from editing; it still
// runs for taps beside the fields.
TEST_F(ControlsTest, ATappedFieldEditsUnderAScreenTapThatEndsEditing) {
    auto form = std::make_shared<View>(Rect{0, 0, 375, 667});
    window->addSubview(form);
    auto first = std::make_shared<TextField>(Rect{20, 100, 300, 40});
    auto second = std::make_shared<TextField>(Rect{20, 200, 300, 40});
    form->addSubview(first);
    form->addSubview(second);
    int ended = 0;
    form->addGestureRecognizer(TapGestureRecognizer::make([&](GestureRecognizer&) {
        ++ended;
        form->endEditing(true);
    }));
    // The second tap also moves focus from the first field to the second, and the form's
    // recogniser must stay silent for both.
    for (const auto& field : {first, second}) {
        touches->tapView(*field);
        EXPECT_TRUE(field->isFirstResponder());
    }
    EXPECT_EQ(ended, 0);
    // The fields cover y 100 to 140 and 200 to 240, so y 400 lands on the form itself.
    touches->tap({100, 400});
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(second->isFirstResponder());
    // A disabled field lets the screen have the tap.
    first->setEnabled(false);
    touches->tapView(*first);
    EXPECT_EQ(ended, 2);
}

// The caret blinks on the loop's clock at the insertion point and stays lit while typing.
TEST_F(ControlsTest, TheCaretBlinksAtTheEndOfTheTextWhileEditing) {
    auto field = std::make_shared<TextField>(Rect{20, 100, 120, 40});
    window->addSubview(field);
    EXPECT_FALSE(field->isCaretVisible());
    touches->tapView(*field);
    ASSERT_TRUE(field->isEditing());
    // The area where text is drawn, in the field's own coordinates. An empty field has its caret
    // at the left edge of this area.
    const Rect textArea = field->textRectForBounds(field->bounds());
    EXPECT_TRUE(field->isCaretVisible());
    EXPECT_DOUBLE_EQ(field->caretRect().x(), textArea.x());
    // The caret is lit for half a second and dark for half a second, starting lit when editing
    // begins.
    loop().runFor(0.5s);
    EXPECT_FALSE(field->isCaretVisible());
    loop().runFor(0.5s);
    EXPECT_TRUE(field->isCaretVisible());
    loop().runFor(0.5s);
    EXPECT_FALSE(field->isCaretVisible());
    field->insertText("ab");
    EXPECT_TRUE(field->isCaretVisible());
    const double afterTwo = field->caretRect().x();
    EXPECT_GT(afterTwo, textArea.x());
    loop().runFor(0.4s);
    // Comes 0.4s after "ab", while the caret is lit. A further 0.4s makes 0.8s since "ab", which
    // would be in the dark half had this key not restarted the blink.
    field->insertText("c");
    loop().runFor(0.4s);
    EXPECT_TRUE(field->isCaretVisible());  // typing started the blink over
    EXPECT_GT(field->caretRect().x(), afterTwo);
    // Text longer than the field: the caret stays inside it.
    field->insertText("a long line of text that is wider than the field");
    // The small allowance absorbs rounding in the floating point sums.
    EXPECT_LE(field->caretRect().maxX(), textArea.maxX() + 1e-9);
    EXPECT_GE(field->caretRect().x(), textArea.x());
    field->resignFirstResponder();
    EXPECT_FALSE(field->isCaretVisible());
    // Checks that no leftover blink step lights the caret again after editing has ended.
    loop().runFor(0.5s);
    EXPECT_FALSE(field->isCaretVisible());
}

TEST_F(ControlsTest, TheClearButtonShowsAsItsModeAsksAndEmptiesTheField) {
    struct Case {
        ViewMode mode;
        bool editing, withText, shown;
    };
    // Needs both the right editing state and some text: even Always shows nothing in an empty
    // field.
    const Case cases[] = {
        {ViewMode::Never, true, true, false},         {ViewMode::WhileEditing, true, true, true},
        {ViewMode::WhileEditing, false, true, false}, {ViewMode::WhileEditing, true, false, false},
        {ViewMode::UnlessEditing, false, true, true}, {ViewMode::UnlessEditing, true, true, false},
        {ViewMode::Always, false, true, true},        {ViewMode::Always, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.mode)) + (c.editing ? " editing" : "") +
                     (c.withText ? " with text" : ""));
        auto field = std::make_shared<TextField>(Rect{20, 100, 300, 40});
        field->clearButtonMode = c.mode;
        window->addSubview(field);
        if (c.withText) field->setText("13800000000");
        if (c.editing) field->becomeFirstResponder();
        window->layoutIfNeeded();
        EXPECT_EQ(field->isClearButtonShown(), c.shown);
        // The button may not exist at all when it was never needed, so the pointer is tested
        // before its hidden flag. Both ways of asking must agree.
        EXPECT_EQ(field->clearButton() && !field->clearButton()->isHidden(), c.shown);
        if (c.shown) {
            // The text gives the button its room.
            EXPECT_LE(field->textRectForBounds(field->bounds()).maxX(), field->clearButton()->frame().x());
            int changes = 0;
            field->addTarget([&](Control&) { ++changes; }, ControlEventEditingChanged);
            // One tap empties the text, sends a single change event and leaves the field editing,
            // even in the rows that started without focus. With no text left, the button hides
            // again.
            touches->tapView(*field->clearButton());
            EXPECT_EQ(field->text(), "");
            EXPECT_EQ(changes, 1);
            EXPECT_TRUE(field->isEditing());
            EXPECT_TRUE(field->clearButton()->isHidden());
        }
        // Gives up focus and leaves the window, so the next row's field, placed at the same spot,
        // starts fresh and receives the tap.
        field->resignFirstResponder();
        field->removeFromSuperview();
    }
    // A delegate may keep the text.
    struct Keeper : TextFieldDelegate {
        bool textFieldShouldClear(TextField&) override { return false; }
    };
    auto keeper = std::make_shared<Keeper>();
    auto field = std::make_shared<TextField>(Rect{20, 100, 300, 40});
    field->clearButtonMode = ViewMode::Always;
    field->delegate = keeper;
    field->setText("留着");
    window->addSubview(field);
    window->layoutIfNeeded();
    touches->tapView(*field->clearButton());
    EXPECT_EQ(field->text(), "留着");
}

TEST_F(ControlsTest, RectsTravelAsJsonAndBadOnesAreRefused) {
    EXPECT_EQ(rectFromJson(rectToJson({1, 2, 3, 4})), (Rect{1, 2, 3, 4}));
    // An array has no named members, and in the next case y is a string. Both give an empty
    // result; the text "2" is not turned into a number.
    EXPECT_FALSE(rectFromJson(Json::array()));
    EXPECT_FALSE(rectFromJson(Json{{"x", 1}, {"y", "2"}, {"width", 3}, {"height", 4}}));
}

TEST_F(ControlsTest, TextViewShowsItsPlaceholderAndTellsItsDelegate) {
    struct Delegate : TextViewDelegate {
        int changes = 0;
        void textViewDidChange(TextView&) override { ++changes; }
        bool textViewShouldChangeText(TextView&, TextRange, const std::string& s) override {
            // Refuses a line break. The refused insert must neither alter the text nor count as a
            // change, so the counter stays at 1 after two inserts.
            return s != "\n";
        }
    };
    auto view = std::make_shared<TextView>(Rect{0, 0, 200, 100});
    auto delegate = std::make_shared<Delegate>();
    view->delegate = delegate;
    view->placeholder = "请输入反馈内容";
    view->insertText("好");
    view->insertText("\n");
    EXPECT_EQ(view->text(), "好");
    EXPECT_EQ(delegate->changes, 1);
    EXPECT_TRUE(view->becomeFirstResponder());
    // Focus alone brings up the shared keyboard, and losing focus hides it, with no loop run in
    // between.
    EXPECT_TRUE(Keyboard::shared().isVisible());
    EXPECT_TRUE(view->resignFirstResponder());
    EXPECT_FALSE(Keyboard::shared().isVisible());
}

TEST_F(ControlsTest, ImageViewPlaysItsFramesForTheRepeatCount) {
    auto view = std::make_shared<ImageView>(Rect{0, 0, 16, 16});
    auto a = Image::withColor(Color::redColor()), b = Image::withColor(Color::greenColor()),
         c = Image::withColor(Color::blueColor());
    view->animationImages = {a, b, c};
    // The duration covers the whole set, so each of the three images gets a third of a second: at
    // 0.4s the second is showing, at 0.7s the third.
    view->animationDuration = 1.0;
    view->animationRepeatCount = 2;
    view->startAnimating();
    EXPECT_EQ(view->displayedImage(), a);
    loop().runFor(0.4s);
    EXPECT_EQ(view->displayedImage(), b);
    loop().runFor(0.3s);
    EXPECT_EQ(view->displayedImage(), c);
    // Brings the clock to 1.99s, just short of two rounds of 1.0s. The last 0.01s ends the
    // animation.
    loop().runFor(1.29s);
    EXPECT_TRUE(view->isAnimating());
    loop().runFor(0.01s);
    EXPECT_FALSE(view->isAnimating());
    // No still image was set, so once the frames stop there is nothing to show.
    EXPECT_FALSE(view->displayedImage());
}

TEST_F(ControlsTest, ContentModesPlaceTheImage) {
    Rect bounds{0, 0, 100, 50};
    Size image{20, 20};
    struct Case {
        ContentMode mode;
        Rect expected;
    };
    // Aspect fit takes the smaller scale, 50 / 20 = 2.5, giving 50 by 50 with 25 points free on
    // each side. Aspect fill takes the larger, 100 / 20 = 5, giving 100 by 100, which starts at y
    // (50 - 100) / 2 = -25. The other modes keep 20 by 20 and just move it.
    std::vector<Case> cases = {
        {ContentMode::ScaleToFill, {0, 0, 100, 50}},        {ContentMode::ScaleAspectFit, {25, 0, 50, 50}},
        {ContentMode::ScaleAspectFill, {0, -25, 100, 100}}, {ContentMode::Center, {40, 15, 20, 20}},
        {ContentMode::TopRight, {80, 0, 20, 20}},           {ContentMode::Bottom, {40, 30, 20, 20}},
    };
    for (auto& c : cases) EXPECT_EQ(ImageView::rectForContentMode(c.mode, image, bounds), c.expected);
}

TEST_F(ControlsTest, SwitchSegmentsPagesAndProgressAnswerTaps) {
    // The given size of zero is replaced by the switch's own 51 by 31, so a tap at (30, 25) hits
    // it.
    auto toggle = std::make_shared<Switch>(Rect{10, 10, 0, 0});
    auto segments = std::make_shared<SegmentedControl>(std::vector<std::string>{"列表", "地图"});
    segments->setFrame({10, 100, 200, 29});
    auto pages = std::make_shared<PageControl>(Rect{10, 200, 200, 37});
    pages->setNumberOfPages(3);
    for (auto v : std::vector<std::shared_ptr<View>>{toggle, segments, pages}) window->addSubview(v);
    std::vector<std::string> changes;
    toggle->addTarget([&](Control& c) { changes.push_back(static_cast<Switch&>(c).isOn() ? "on" : "off"); },
                      ControlEventValueChanged);
    segments->addTarget(
        [&](Control& c) {
            changes.push_back("segment " +
                              std::to_string(static_cast<SegmentedControl&>(c).selectedSegmentIndex()));
        },
        ControlEventValueChanged);
    pages->addTarget(
        [&](Control& c) {
            changes.push_back("page " + std::to_string(static_cast<PageControl&>(c).currentPage()));
        },
        ControlEventValueChanged);
    EXPECT_EQ(toggle->frame().size, (Size{51, 31}));
    touches->tap({30, 25});
    // Two segments share 200 points starting at x 10, so the second covers 110 to 210 and holds x
    // 160.
    touches->tap({160, 110});
    touches->tap({160, 110});  // already selected: no change
    // The page control's middle is at x 110. A tap to the right of it goes one page forward, a tap
    // to the left one page back.
    touches->tap({200, 215});
    touches->tap({20, 215});
    EXPECT_EQ(changes, (std::vector<std::string>{"on", "segment 1", "page 1", "page 0"}));

    ProgressView progress;
    // Values above the range are cut to 1, and a value that is not a number counts as 0.
    progress.setProgress(1.7);
    EXPECT_EQ(progress.progress(), 1.0);
    progress.setProgress(std::nan(""));
    EXPECT_EQ(progress.progress(), 0.0);
    ActivityIndicatorView spinner;
    // The spinner hides itself until it is started.
    EXPECT_TRUE(spinner.isHidden());
    spinner.startAnimating();
    EXPECT_FALSE(spinner.isHidden());
}

TEST_F(ControlsTest, HandlerWithAGoneOwnerIsSkipped) {
    auto button = Button::make();
    int presses = 0;
    auto owner = std::make_shared<int>(1);
    // The third argument ties the handler to an owner without keeping that owner alive. Once the
    // owner is gone the handler is passed over, while its neighbour still runs.
    button->addTarget([&](Control&) { ++presses; }, ControlEventTouchUpInside, owner);
    button->addTarget([&](Control&) { presses += 10; }, ControlEventTouchUpInside);
    button->sendActionsForControlEvents(ControlEventTouchUpInside);
    owner.reset();
    button->sendActionsForControlEvents(ControlEventTouchUpInside);
    // The first send adds 1 + 10 and the second adds 10, which makes 21. A handler that outlived
    // its owner would make it 22.
    EXPECT_EQ(presses, 21);
    button->removeTargets(ControlEventTouchUpInside);
    button->sendActionsForControlEvents(ControlEventTouchUpInside);
    EXPECT_EQ(presses, 21);
}

}  // namespace

namespace {

using namespace plat;
using LabelSubclassTest = vtest::UiFixture;

TEST_F(LabelSubclassTest, FittedSizeFollowsAnOverriddenTextRect) {
    // Widens the base class's text rect by its two margins and starts the text at the left one,
    // leaving the height alone.
    struct Padded : Label {
        double left = 5, right = 7;
        Rect textRectForBounds(const Rect& bounds, int lines) const override {
            Rect r = Label::textRectForBounds(bounds, lines);
            return {left, r.y(), r.width() + left + right, r.height()};
        }
    };
    auto plain = std::make_shared<Label>();
    auto padded = std::make_shared<Padded>();
    plain->setText("余额 12.5 元");
    padded->setText("余额 12.5 元");
    // The measured size has to go through the overridden rect, so the same text comes out 5 + 7 =
    // 12 points wider than in a plain label.
    EXPECT_EQ(padded->sizeThatFits({0, 0}).width, plain->sizeThatFits({0, 0}).width + 12);
    EXPECT_EQ(padded->textRectForBounds({0, 0, 200, 30}, 1).x(), 5);
}

}  // namespace
