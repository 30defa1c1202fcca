/*
 * Drives a single check box, and the view that lays several out in rows, through simulated
 * touches, and checks geometry, pictures, state and who is told of a change. The fixture puts a
 * board the size of the window's content at the origin, so board and window coordinates are the
 * same. A test adds its boxes to the board and forces a layout before it reads frames or touches
 * anything.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/platform/ui/UiFixture.h"
#include "ui/common/Palette.h"
#include "ui/wifi/CheckBoxView.h"
#include "ui/wifi/VLMMutiCheckBoxView.h"

namespace {

using plat::Point;
using plat::Rect;

class CheckBoxWidgetsTest : public vtest::UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        board = std::make_shared<plat::View>(Rect{0, 0, 375, 667});
        window->addSubview(board);
    }
    // The default frame asks for a height of 50, but the box makes itself 32 high and so covers x
    // 40 to 190 and y 100 to 132. The fixed touch points below depend on these numbers.
    std::shared_ptr<CheckBoxView> box(Rect frame = {40, 100, 150, 50}, int style = 0) {
        auto b = CheckBoxView::make(frame, style, false);
        b->setText("信号弱");
        board->addSubview(b);
        window->layoutIfNeeded();
        return b;
    }
    // Down in the middle of the box, up at `lift` (window coordinates).
    void press(const CheckBoxView& b, Point lift) {
        // Reads the frame after the box has set its own height: the default box is pressed at
        // (115, 116).
        const Rect f = b.frame();
        touches->touchDown({f.midX(), f.midY()});
        touches->touchUp(lift);
    }

    std::shared_ptr<plat::View> board;
};

TEST_F(CheckBoxWidgetsTest, ABoxIs32HighWithItsLabelAndTheImageOfItsStyle) {
    auto b = box({40, 100, 150, 50});
    EXPECT_EQ(b->frame(), (Rect{40, 100, 150, 32}));
    // The label takes what is right of x 32, so 150 - 32 = 118, and is centred: (32 - 20) / 2 = 6.
    EXPECT_EQ(b->textLabel->frame(), (Rect{32, 6, 118, 20}));
    EXPECT_EQ(b->textFont().family, "Helvetica");
    EXPECT_EQ(b->textFont().pointSize, 13);
    EXPECT_EQ(b->textColor(), paletteGrayTextColor());
    EXPECT_TRUE(b->enabled());

    struct Case {
        int style;
        const char* on;
        const char* off;
    };
    // Styles outside 0 to 4 give a box without a picture; 5 and -1 probe both ends.
    for (const Case& c :
         {Case{0, "cb_box_on", "cb_box_off"}, Case{1, "cb_dark_on", "cb_dark_off"},
          Case{2, "cb_glossy_on", "cb_glossy_off"}, Case{3, "cb_green_on", "cb_green_off"},
          Case{4, "cb_mono_on", "cb_mono_off"}, Case{5, nullptr, nullptr}, Case{-1, nullptr, nullptr}}) {
        SCOPED_TRACE(c.style);
        for (const bool checked : {true, false}) {
            auto styled = CheckBoxView::make({0, 0, 100, 32}, c.style, checked);
            const auto image = styled->checkBoxImageView->image();
            const char* name = checked ? c.on : c.off;
            if (!name) {
                EXPECT_FALSE(image);
                continue;
            }
            ASSERT_TRUE(image);
            EXPECT_EQ(image->name(), name);
            const plat::Size size = image->size();
            // The picture keeps its own size and is centred in the height, rounded down: one 19
            // high would sit at floor(6.5) = 6.
            EXPECT_EQ(styled->checkBoxImageView->frame(),
                      (Rect{5, std::floor((32 - size.height) / 2), size.width, size.height}));
        }
    }
}

TEST_F(CheckBoxWidgetsTest, ALiftCloseToTheTopLeftStillToggles) {
    struct Case {
        const char* name;
        Point offset;  // from the box's top-left corner
        bool toggles;
    };
    // The slack exists at the left and top edges alone; one point past the right or bottom edge
    // already cancels the tap. The exact limits, between 4 and 6 left and between 9 and 11 above,
    // are left open.
    const std::vector<Case> cases = {
        {"inside", {10, 10}, true},      {"4 left", {-4, 10}, true},  {"9 above", {10, -9}, true},
        {"11 above", {10, -11}, false},  {"6 left", {-6, 10}, false}, {"1 right of it", {151, 10}, false},
        {"1 below it", {10, 33}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto b = box();
        int told = 0;
        b->stateChangedBlock = [&](CheckBoxView& changed) {
            ++told;
            EXPECT_EQ(&changed, b.get());
        };
        // 40 and 100 repeat the origin of the default frame, so "4 left" lifts at (36, 110).
        press(*b, {40 + c.offset.x, 100 + c.offset.y});
        EXPECT_EQ(b->checked(), c.toggles);
        EXPECT_EQ(told, c.toggles ? 1 : 0);
        EXPECT_EQ(b->checkBoxImageView->image()->name(), c.toggles ? "cb_box_on" : "cb_box_off");
        EXPECT_EQ(b->alpha(), 1.0);
        // Each case adds a box at the same place; without the removal they would pile up on the
        // board.
        b->removeFromSuperview();
    }
}

TEST_F(CheckBoxWidgetsTest, TouchDimsTheBoxUntilTheFingerLifts) {
    auto b = box();
    touches->touchDown({60, 110});
    EXPECT_DOUBLE_EQ(b->alpha(), 0.8);
    touches->touchCancel();
    EXPECT_DOUBLE_EQ(b->alpha(), 1.0);
    EXPECT_FALSE(b->checked());
}

TEST_F(CheckBoxWidgetsTest, ADisabledBoxIgnoresTaps) {
    auto b = box();
    int told = 0;
    b->stateChangedBlock = [&](CheckBoxView&) { ++told; };
    b->setEnabled(false);
    EXPECT_DOUBLE_EQ(b->checkBoxImageView->alpha(), 0.5);
    EXPECT_FALSE(b->textLabel->enabled);
    touches->tapView(*b);
    EXPECT_FALSE(b->checked());
    EXPECT_EQ(told, 0);
    b->setEnabled(true);
    EXPECT_DOUBLE_EQ(b->checkBoxImageView->alpha(), 1.0);
    touches->tapView(*b);
    EXPECT_TRUE(b->checked());
}

TEST_F(CheckBoxWidgetsTest, TheTargetIsToldInsteadOfTheBlockWhileItLives) {
    auto b = box();
    std::vector<std::string> told;
    b->stateChangedBlock = [&](CheckBoxView&) { told.push_back("block"); };
    // The target serves as a lifetime token and its value is not used. The box must not keep it
    // alive: otherwise the third tap would still reach the handler and record "target on" instead
    // of "block".
    auto target = std::make_shared<int>(0);
    b->addStateChangedTarget(target, [&](CheckBoxView& changed) {
        told.push_back(changed.checked() ? "target on" : "target off");
    });
    touches->tapView(*b);
    touches->tapView(*b);
    target.reset();
    touches->tapView(*b);
    EXPECT_EQ(told, (std::vector<std::string>{"target on", "target off", "block"}));
    // Setting the state by code tells nobody.
    b->setChecked(false);
    EXPECT_EQ(told.size(), 3u);
    EXPECT_EQ(b->checkBoxImageView->image()->name(), "cb_box_off");
}

// Records the reported states in order of arrival; the callback does not say which box spoke.
class OtherListener : public VLMMutiCheckBoxViewDelegate {
public:
    std::vector<bool> states;
    void didChangedOtherStatus(bool checked) override { states.push_back(checked); }
};

TEST_F(CheckBoxWidgetsTest, ManyBoxesFillRowsOfTwoAndOnlyOtherReports) {
    const std::vector<std::string> texts = {"信号弱", "网速慢", "其他", "经常掉线", "其他"};
    auto many = VLMMutiCheckBoxView::make({20, 200, 300, 96}, texts);
    auto listener = std::make_shared<OtherListener>();
    many->delegate = listener;
    board->addSubview(many);
    window->layoutIfNeeded();
    EXPECT_EQ(many->frame(), (Rect{20, 200, 300, 96}));
    EXPECT_EQ(many->displaytexts, texts);
    ASSERT_EQ(many->checkboxes.size(), 5u);
    // Two columns of 300 / 2 = 150 and rows of 32: box i sits in column i % 2 and row i / 2, so
    // box 3 is at (150, 32).
    const std::vector<Point> places = {{0, 0}, {150, 0}, {0, 32}, {150, 32}, {0, 64}};
    for (std::size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& b = many->checkboxes[i];
        EXPECT_EQ(b->frame(), (Rect{places[i].x, places[i].y, 150, 32}));
        EXPECT_EQ(b->text(), texts[i]);
        EXPECT_EQ(b->style(), 2);
        EXPECT_EQ(b->textColor(), paletteDarkTextColor());
        EXPECT_FALSE(b->checked());
    }
    // Several boxes ticked at once; each "其他" reports its own state, the others nothing.
    touches->tapView(*many->checkboxes[0]);
    touches->tapView(*many->checkboxes[3]);
    touches->tapView(*many->checkboxes[2]);
    touches->tapView(*many->checkboxes[4]);
    touches->tapView(*many->checkboxes[2]);
    // Boxes 2 and 4 carry the reporting text: tapping 2, 4, 2 gives true, true, false. Box 2 ends
    // unticked after its second tap.
    EXPECT_EQ(listener->states, (std::vector<bool>{true, true, false}));
    std::vector<bool> ticked;
    for (const auto& b : many->checkboxes) ticked.push_back(b->checked());
    EXPECT_EQ(ticked, (std::vector<bool>{true, false, false, true, true}));
}

TEST_F(CheckBoxWidgetsTest, NoTextsNoBoxes) {
    auto none = VLMMutiCheckBoxView::make({0, 0, 300, 0}, {});
    EXPECT_TRUE(none->checkboxes.empty());
    EXPECT_TRUE(none->subviews().empty());
}

}  // namespace
