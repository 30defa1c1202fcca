// The car-park screen and its booking page, driven through the view tree: tab switches, the fixed
// figures, the plate-prefix picker, the keyboard moving the page, and the bordered row cell.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "platform/core/NotificationCenter.h"
#include "platform/text/Date.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Layer.h"
#include "tests/platform/ui/UiFixture.h"
#include "tests/support/CaseName.h"
#include "ui/city/VLMCarParkViewControllers.h"
#include "ui/city/VLMCarparkOrderViewController.h"
#include "ui/common/Palette.h"
#include "ui/common/VLMNavigationViewController.h"

namespace {

using namespace std::chrono_literals;

// Puts a bare root controller in a navigation stack and pushes the car-park screen on top. Tests
// call openScreen() first, then reach the booking page and the picker by taps, since the other
// helpers read the screen it creates.
class CarParkPagesTest : public vtest::UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        root = std::make_shared<VLMViewController>();
        root->isRoot = true;
        stack = VLMNavigationViewController::initWithRootViewController(root);
        window->setRootViewController(stack);
        window->layoutIfNeeded();
    }
    void TearDown() override {
        // The fixture's own references go before the base teardown, so that they keep no
        // controller alive past it.
        screen.reset();
        stack.reset();
        root.reset();
        UiFixture::TearDown();
    }
    void openScreen() {
        screen = std::make_shared<VLMCarParkContainerViewController>();
        // Pushed without animation; settle() then gives the loop time and lays the window out, so
        // frames can be read at once.
        stack->pushViewController(screen, false);
        settle();
    }
    // Lets a fixed time pass, one second unless told otherwise, for animations and posted work.
    // The layout comes last because what ran may have changed views.
    void settle(plat::Seconds time = 1s) {
        loop().runFor(time);
        window->layoutIfNeeded();
    }
    std::shared_ptr<plat::ViewController> page() const {
        const auto& children = screen->childViewControllers();
        // Null unless there is exactly one child, so a switch that left the old page behind would
        // show up here too.
        return children.size() == 1 ? children.front() : nullptr;
    }
    std::shared_ptr<VLMCarparkOrderViewController> booking() {
        // Goes through the tab as a user would. When the booking page is already open, this is a
        // tap on the current tab.
        touches->tapView(*screen->rightView);
        settle();
        return std::dynamic_pointer_cast<VLMCarparkOrderViewController>(page());
    }
    std::shared_ptr<VLMPlatePrefixSelectionView> picker() const {
        // The sheet is looked for among the window's direct subviews, not inside the page; null
        // means that it is closed.
        for (const auto& view : window->subviews())
            if (auto found = std::dynamic_pointer_cast<VLMPlatePrefixSelectionView>(view)) return found;
        return nullptr;
    }
    // Stands in for a keyboard by posting its notice, with an end frame as wide as the window and
    // resting on its bottom edge. In a window 568 high, a height of 216 puts the top at 352.
    void postKeyboard(const char* name, double height) {
        const plat::Rect bounds = window->bounds();
        plat::NotificationCenter::defaultCenter().post(
            name, {{plat::kKeyboardFrameEndUserInfoKey,
                    plat::rectToJson({0, bounds.height() - height, bounds.width(), height})}});
        settle();
    }
    // Measured in window coordinates, so the result moves with the page and can be compared with
    // the keyboard's top edge.
    double buttonBottom(const VLMCarparkOrderViewController& page) const {
        const plat::Rect r =
            page.orderButton->superview()->convertRectToView(page.orderButton->frame(), window.get());
        return r.y() + r.height();
    }

    std::shared_ptr<VLMViewController> root;
    std::shared_ptr<VLMNavigationViewController> stack;
    std::shared_ptr<VLMCarParkContainerViewController> screen;
};

// ---- container ------------------------------------------------------------------------------------

TEST_F(CarParkPagesTest, TheScreenOpensOnTheListOfThreeRowsAndATapOnItsTabKeepsThePage) {
    openScreen();
    EXPECT_EQ(screen->title(), "车位查询");
    auto list = std::dynamic_pointer_cast<VLMCarParkInfoViewController>(page());
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->view()->isDescendantOfView(screen->contentView.get()));
    EXPECT_EQ(list->view()->frame(), screen->contentView->bounds());
    // The arrow and the line colour tell which tab is current: left arrow and violet for the list,
    // right arrow and blue for booking.
    EXPECT_FALSE(screen->leftArrowView->isHidden());
    EXPECT_TRUE(screen->rightArrowView->isHidden());
    EXPECT_EQ(screen->botLineView->backgroundColor(), paletteVioletColor());

    auto& table = *list->tableview;
    ASSERT_EQ(table.numberOfRowsInSection(0), 3);
    EXPECT_EQ(table.separatorStyle(), plat::TableViewCellSeparatorStyle::None);
    EXPECT_FALSE(table.showsVerticalScrollIndicator);
    for (int i = 0; i < 3; ++i) {
        auto cell = std::dynamic_pointer_cast<VLMCarParkInfoTableViewCell>(
            table.cellForRowAtIndexPath(plat::IndexPath::forRow(i, 0)));
        ASSERT_TRUE(cell) << i;
        EXPECT_EQ(table.rectForRowAtIndexPath(plat::IndexPath::forRow(i, 0)).height(), 54);
        // Rows count from 0, so the first and third are grey and the middle one is white.
        EXPECT_EQ(cell->backgroundColor(), i % 2 == 1 ? paletteWhiteColor() : paletteBackgroundGrayColor());
        EXPECT_EQ(cell->selectionStyle, plat::TableViewCellSelectionStyle::None);
        // The ring around the number, and the violet lines the list never shows.
        EXPECT_EQ(cell->numberLabel->layer()->cornerRadius, cell->sizeConstraint->constant() / 2);
        EXPECT_EQ(cell->numberLabel->layer()->borderColor, paletteVioletColor());
        EXPECT_EQ(cell->leftBorder->backgroundColor(), paletteVioletColor());
        for (const auto& line : {cell->leftBorder, cell->rightBorder, cell->topBorder, cell->bottomBorder})
            EXPECT_TRUE(line->isHidden());
    }

    touches->tapView(*screen->leftView);
    settle();
    // The same object, not merely another list, so the tap rebuilt nothing.
    EXPECT_EQ(page(), list);
}

TEST_F(CarParkPagesTest, EachSwitchOfTabsMakesANewPage) {
    openScreen();
    // Both first pages are held until the end. A freed page's address could be used again by a new
    // one, and the inequality checks below would then mean nothing.
    auto firstList = page();
    auto firstBooking = booking();
    ASSERT_TRUE(firstBooking);
    EXPECT_TRUE(screen->leftArrowView->isHidden());
    EXPECT_FALSE(screen->rightArrowView->isHidden());
    EXPECT_EQ(screen->botLineView->backgroundColor(), paletteBlueColor());
    // The old page must leave both trees: its view has no superview and its controller no parent.
    EXPECT_FALSE(firstList->view()->superview());
    EXPECT_FALSE(firstList->parentViewController());

    // The booking tab again keeps the page; the list and the booking again make new ones.
    EXPECT_EQ(booking(), firstBooking);
    touches->tapView(*screen->leftView);
    settle();
    auto secondList = std::dynamic_pointer_cast<VLMCarParkInfoViewController>(page());
    ASSERT_TRUE(secondList);
    EXPECT_NE(secondList, firstList);
    auto secondBooking = booking();
    ASSERT_TRUE(secondBooking);
    EXPECT_NE(secondBooking, firstBooking);
}

// ---- booking page ---------------------------------------------------------------------------------

TEST_F(CarParkPagesTest, TheBookingPageShowsItsFixedFiguresInBlueAndTheTimeToTheMinute) {
    openScreen();
    auto page = booking();
    ASSERT_TRUE(page);
    // The expected text is made from the present time in the same format, with no seconds.
    EXPECT_EQ(page->refreshTimeLabel->text(),
              "刷新时间：" + plat::formatDate(plat::Date::now(), "yyyy-MM-dd HH:mm"));
    EXPECT_EQ(page->refreshTimeLabel->layer()->cornerRadius, 12);
    EXPECT_EQ(page->refreshTimeLabel->layer()->borderColor, paletteBackgroundGrayColor());
    EXPECT_EQ(page->plateContainer->layer()->cornerRadius, 2);
    EXPECT_TRUE(page->orderButton->clipsToBounds());

    const std::pair<std::shared_ptr<plat::Label>, std::string> labels[] = {
        {page->orderableLabel, "可预订车位"}, {page->parkLotLabel, "剩余车位"}};
    const std::string figures[] = {"15", "330"};
    for (int i = 0; i < 2; ++i) {
        const auto& [label, caption] = labels[i];
        const plat::AttributedString& text = label->attributedText();
        EXPECT_EQ(text.string(), caption + figures[i] + "个");
        // Attribute positions count characters, not bytes. The first caption has five characters
        // but fifteen bytes in UTF-8, so its digits start at 5.
        const std::size_t at = plat::utf8Length(caption);
        const auto digit = text.attributesAt(at);
        EXPECT_EQ(digit.foregroundColor, paletteBlueColor());
        ASSERT_TRUE(digit.font);
        EXPECT_EQ(digit.font->pointSize, 20);
        // Digits take one byte each, so size() counts characters here. For "330" after a caption
        // of four characters, the last digit is at 4 + 3 - 1 = 6.
        EXPECT_EQ(text.attributesAt(at + figures[i].size() - 1).foregroundColor, paletteBlueColor());
        // The caption and "个" keep the label's own style.
        EXPECT_FALSE(text.attributesAt(0).foregroundColor);
        EXPECT_FALSE(text.attributesAt(text.length() - 1).foregroundColor);
    }
}

TEST_F(CarParkPagesTest, AKeyboardOverTheOrderButtonMovesThePageUpUntilItHides) {
    openScreen();
    auto page = booking();
    ASSERT_TRUE(page);
    const double height = window->bounds().height();
    // Taken while the page is unmoved; the keyboard heights below are worked out from it.
    const double bottom = buttonBottom(*page);

    // A keyboard that leaves the button clear moves nothing.
    postKeyboard(plat::kKeyboardWillShowNotification, height - bottom - 20);
    // That keyboard's top edge lay 20 points below the button.
    EXPECT_EQ(page->view()->frame().y(), 0);

    // A taller one brings the button's bottom 10 points above it; a second notice changes nothing.
    const double keyboard = height - bottom + 90;
    postKeyboard(plat::kKeyboardWillShowNotification, keyboard);
    // The keyboard's top is 90 points above the button's old bottom edge, and the 10 points of
    // space make the move 100.
    EXPECT_DOUBLE_EQ(page->view()->frame().y(), -100);
    EXPECT_DOUBLE_EQ(buttonBottom(*page), height - keyboard - 10);
    postKeyboard(plat::kKeyboardWillShowNotification, keyboard + 50);
    // Although this keyboard is 50 points taller, the page that has already moved stays at -100
    // and shifts do not add up.
    EXPECT_DOUBLE_EQ(page->view()->frame().y(), -100);

    postKeyboard(plat::kKeyboardWillHideNotification, keyboard);
    EXPECT_EQ(page->view()->frame().y(), 0);
}

TEST_F(CarParkPagesTest, ChoosingAPrefixSetsTheButtonAndATapBesideTheButtonsOnlyCloses) {
    openScreen();
    auto page = booking();
    ASSERT_TRUE(page);
    // Remembered from the page, so the check after the closing tap does not depend on which prefix
    // it starts with.
    const auto before = page->prefixButton->titleForState(plat::ControlStateNormal);
    touches->tapView(*page->prefixButton);
    settle();
    auto sheet = picker();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->frame(), window->bounds());
    // The content rests on the window's bottom edge, while the sheet itself covers the whole
    // window.
    EXPECT_DOUBLE_EQ(sheet->contentView->frame().y() + sheet->contentView->frame().height(),
                     window->bounds().height());

    // Between two buttons of the sheet: closed, title unchanged.
    const plat::Rect first = sheet->buttons[0]->frame();
    // Two points right of the first button is inside the gap: at a width of 320 that button ends
    // at 60 and the next starts at 80, so the tap lands at 62. The point is converted because
    // tap() is given window coordinates.
    touches->tap(
        sheet->contentView->convertPointToView({first.x() + first.width() + 2, first.y() + 5}, nullptr));
    settle();
    EXPECT_FALSE(picker());
    EXPECT_EQ(page->prefixButton->titleForState(plat::ControlStateNormal), before);

    touches->tapView(*page->prefixButton);
    settle();
    // Looked up again, since the sheet found before has left the window.
    sheet = picker();
    ASSERT_TRUE(sheet);
    // Index 9 is the tenth prefix, the one expected on the button below.
    touches->tapView(*sheet->buttons[9]);
    settle();
    EXPECT_EQ(page->prefixButton->titleForState(plat::ControlStateNormal), "苏");
    EXPECT_FALSE(picker());
}

// ---- prefix picker --------------------------------------------------------------------------------

struct SheetCase {
    std::string name;
    double width;
    int columns;
    // The gap lies between buttons and along the edges. For 320 points and five columns it is (320
    // - 5 * 40) / 6 = 20; 32 buttons then need seven rows, and the height is 7 * 40 + 8 * 20 =
    // 440.
    double gap, sheetHeight;
    // What is left after the full rows: 32 buttons in rows of five leave two.
    int lastRowButtons;
};

// GoogleTest finds this by the argument's type and prints the name in place of the struct's raw
// bytes.
void PrintTo(const SheetCase& c, std::ostream* os) {
    *os << c.name;
}

// Shared by the parameterised test and a plain one below; the plain one has no parameter, so it
// must not call GetParam().
class PrefixSheetTest : public vtest::UiFixture, public testing::WithParamInterface<SheetCase> {};

TEST_P(PrefixSheetTest, ButtonsFillRowsOfTheWidthAndTheSheetFitsThem) {
    const SheetCase& c = GetParam();
    // The height is the same in every case, so differences in the layout come from the width.
    auto sheet = VLMPlatePrefixSelectionView::make({0, 0, c.width, 568});
    // An assertion that ends the test, because index 30 is read below.
    ASSERT_EQ(sheet->provinces.size(), 32u);
    EXPECT_EQ(sheet->provinces.front(), "京");
    EXPECT_EQ(sheet->provinces[30], "新");
    EXPECT_EQ(sheet->provinces.back(), "台");
    // A set drops duplicates, so a size of 32 means that no prefix occurs twice.
    EXPECT_EQ(std::set<std::string>(sheet->provinces.begin(), sheet->provinces.end()).size(), 32u);
    EXPECT_EQ(VLMPlatePrefixSelectionView::columnsForWidth(c.width), c.columns);
    EXPECT_DOUBLE_EQ(VLMPlatePrefixSelectionView::gapForWidth(c.width), c.gap);
    EXPECT_DOUBLE_EQ(sheet->contentView->frame().height(), c.sheetHeight);
    EXPECT_EQ(sheet->contentView->frame().width(), c.width);
    const plat::Rect last = sheet->buttons.back()->frame();
    // Checks the column of the last button. At 320 it is the second in its row: 20 + 1 * (40 + 20)
    // = 80.
    EXPECT_DOUBLE_EQ(last.x(), c.gap + (c.lastRowButtons - 1) * (40 + c.gap));
    // One more gap lies under the last row. At 320 the seventh row starts at 20 + 6 * 60 = 380,
    // and 380 + 40 + 20 = 440.
    EXPECT_DOUBLE_EQ(last.y() + last.height() + c.gap, c.sheetHeight);
    for (const auto& button : sheet->buttons) {
        EXPECT_EQ(button->frame().width(), 40);
        EXPECT_LE(button->frame().x() + 40, c.width);
    }
}

INSTANTIATE_TEST_SUITE_P(Widths, PrefixSheetTest,
                         testing::Values(SheetCase{"W320", 320, 5, 20, 440, 2},
                                         SheetCase{"W375", 375, 6, 135.0 / 7, 375, 2},
                                         SheetCase{"W414", 414, 7, 16.75, 300.5, 4}),
                         vtest::CaseName());

// Keeps every prefix it is told of, in order, so an empty list proves that none was reported.
class FakeDelegate : public VLMPlatePrefixSelectDelegate {
public:
    void onPrefixSelected(const std::string& prefix) override { chosen.push_back(prefix); }
    std::vector<std::string> chosen;
};

TEST_F(PrefixSheetTest, ASenderThatIsNoPrefixButtonOnlyDismisses) {
    auto sheet = VLMPlatePrefixSelectionView::make(window->bounds());
    auto delegate = std::make_shared<FakeDelegate>();
    sheet->delegate = delegate;
    window->addSubview(sheet);
    sheet->show();
    // Lets the sheet finish appearing before it is dismissed.
    loop().runFor(1s);
    auto stray = plat::Button::make();
    // The 32 prefixes have indexes 0 to 31, so this is the first number past them. The button is
    // in no view, which is why the handler is called directly.
    stray->tag = 32;
    sheet->onButtonPressed(*stray);
    loop().runFor(1s);
    EXPECT_FALSE(sheet->superview());
    EXPECT_TRUE(delegate->chosen.empty());
}

// ---- bordered cell --------------------------------------------------------------------------------

TEST(BorderedCell, TheMaskShowsExactlyItsLinesInTheColourSetBeforeTheyWereMade) {
    auto made = std::make_shared<VLMBorderedTableViewCell>(plat::Rect{0, 0, 320, 54});
    auto& cell = *made;
    EXPECT_EQ(cell.border(), 0);
    // Set before awakeFromNib(), which makes the lines and gives them the colour of that moment.
    cell.color = paletteOrangeColor();
    cell.awakeFromNib();
    cell.color = paletteBlueColor();  // too late: the lines keep the first colour
    cell.layoutIfNeeded();
    EXPECT_EQ(cell.topBorder->backgroundColor(), paletteOrangeColor());
    EXPECT_EQ(cell.leftBorder->frame(), (plat::Rect{0, 0, 1, 54}));
    // Lines are one point thick and lie inside the cell, so the bottom one starts at 54 - 1 = 53.
    EXPECT_EQ(cell.bottomBorder->frame(), (plat::Rect{0, 53, 320, 1}));
    // Names the visible lines in a fixed order, left, right, top, bottom, so one comparison also
    // catches a line that should be hidden.
    const auto shown = [&] {
        return std::string(cell.leftBorder->isHidden() ? "" : "L") +
               (cell.rightBorder->isHidden() ? "" : "R") + (cell.topBorder->isHidden() ? "" : "T") +
               (cell.bottomBorder->isHidden() ? "" : "B");
    };
    EXPECT_EQ(shown(), "");
    cell.setBorder(5);
    EXPECT_EQ(shown(), "LT");
    // 5 is 1 + 4 and 10 is 2 + 8, so the masks share no bit: this call must hide the two lines
    // shown before as well as show the other two.
    cell.setBorder(10);
    EXPECT_EQ(shown(), "RB");
    cell.setBorder(0);
    EXPECT_EQ(shown(), "");
}

}  // namespace
