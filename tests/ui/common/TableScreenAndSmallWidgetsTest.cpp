/*
 * Exercises small widgets inside a test window: a table screen, a reload button, a text field and
 * a triangle view. Layout is checked through frames, insets and text rectangles, and the tap
 * through simulated touch. The triangle is rendered to an image and judged by sampled pixels, so
 * its test covers the drawing itself.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "platform/graphics/Text.h"
#include "platform/ui/Label.h"
#include "tests/platform/ui/UiFixture.h"
#include "ui/common/Palette.h"
#include "ui/common/VLMBackgroundedTableViewController.h"
#include "ui/common/VLMCustomTextField.h"
#include "ui/common/VLMCustomTriangleView.h"
#include "ui/common/VLMFailedReloadView.h"
#include "ui/common/ViewScreenShot.h"

namespace {

using plat::Rect;

// Each channel, alpha included, may differ by less than 0.02, about five steps of 255, which
// absorbs rounding when a colour is stored in pixels and read back.
bool near(const plat::Color& a, const plat::Color& b) {
    return std::fabs(a.red - b.red) < 0.02 && std::fabs(a.green - b.green) < 0.02 &&
           std::fabs(a.blue - b.blue) < 0.02 && std::fabs(a.alpha - b.alpha) < 0.02;
}

class SmallShellWidgetsTest : public vtest::UiFixture {};

TEST_F(SmallShellWidgetsTest, TableScreenShowsAnEmptyGreyTable) {
    for (auto style : {plat::TableViewStyle::Plain, plat::TableViewStyle::Grouped}) {
        auto screen = std::make_shared<VLMBackgroundedTableViewController>(style);
        window->setRootViewController(screen);
        // Pending loop work runs before the table is inspected, so anything queued by installing
        // the root controller has been done.
        loop().runPending();
        ASSERT_TRUE(screen->tableView);
        EXPECT_EQ(screen->tableView->style(), style);
        EXPECT_EQ(screen->tableView->frame(), (Rect{0, 0, 375, 667}));
        EXPECT_EQ(screen->tableView->backgroundColor(), paletteBackgroundGrayColor());
        EXPECT_EQ(screen->tableView->superview(), screen->view());
        // The table's links back to its screen are locked before comparing, and the cast selects
        // the matching interface base of the screen.
        EXPECT_EQ(screen->tableView->dataSource().lock().get(),
                  static_cast<plat::TableViewDataSource*>(screen.get()));
        EXPECT_EQ(screen->tableView->delegate().lock().get(),
                  static_cast<plat::TableViewDelegate*>(screen.get()));
        EXPECT_EQ(screen->tableView->numberOfRowsInSection(0), 0);
        EXPECT_TRUE(screen->tableView->visibleCells().empty());
    }
}

TEST_F(SmallShellWidgetsTest, ReloadViewStacksTheIconOverTheTitleAndReportsTaps) {
    auto view = VLMFailedReloadView::make();
    auto button = view->reloadButton;
    ASSERT_TRUE(button);
    EXPECT_EQ(button->titleForState(plat::ControlStateNormal), "点击重新加载");
    EXPECT_EQ(button->titleColorForState(plat::ControlStateNormal), paletteLightTextColor());
    EXPECT_EQ(button->titleLabel()->font(), plat::Font::systemFont(16));
    auto icon = button->imageForState(plat::ControlStateNormal);
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->name(), "icon_failed_reload");

    // Measured with the button's own title font, because the image insets below depend on the
    // title's real size.
    const plat::Size text = plat::measureText("点击重新加载", plat::Font::systemFont(16));
    // Negative insets pull the title left by the icon's width and down past its height plus a gap
    // of 8. A 40 by 30 icon would give {0, -40, -38, 0}.
    EXPECT_EQ(button->titleEdgeInsets(),
              (plat::EdgeInsets{0, -icon->size().width, -(icon->size().height + 8), 0}));
    EXPECT_EQ(button->imageEdgeInsets(), (plat::EdgeInsets{-(text.height + 8), 0, 0, -text.width}));
    EXPECT_EQ(view->bounds(), button->bounds());
    EXPECT_EQ(button->bounds().size, button->sizeThatFits({0, 0}));

    int reloads = 0;
    button->addTarget([&](plat::Control&) { ++reloads; }, plat::ControlEventTouchUpInside);
    view->setCenter({187.5, 333});
    // The view joins the window before the tap, so the touch can reach the button through the view
    // tree.
    window->addSubview(view);
    touches->tapView(*button);
    EXPECT_EQ(reloads, 1);
}

TEST_F(SmallShellWidgetsTest, SearchFieldTextStartsTenPointsIn) {
    auto field = std::make_shared<VLMCustomTextField>(Rect{0, 0, 200, 30});
    // Only the origin shifts, from 0 to 10; the width stays 200. Typed, edited and placeholder
    // text share this rectangle, so the text does not jump when editing starts.
    EXPECT_EQ(field->textRectForBounds(field->bounds()), (Rect{10, 0, 200, 30}));
    EXPECT_EQ(field->editingRectForBounds(field->bounds()), (Rect{10, 0, 200, 30}));
    EXPECT_EQ(field->placeholderRectForBounds(field->bounds()), (Rect{10, 0, 200, 30}));
}

TEST_F(SmallShellWidgetsTest, TriangleFillsTheTopRightHalf) {
    auto triangle = std::make_shared<VLMCustomTriangleView>(Rect{0, 0, 40, 20});
    triangle->setBackgroundColor(paletteWhiteColor());
    auto shot = convertViewToImage(*triangle);
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->size(), (plat::Size{40, 20}));
    // At scale 1 a point equals a pixel, so the sample coordinates below can be read in the view's
    // own 40 by 20 space.
    EXPECT_EQ(shot->scale(), 1.0);
    EXPECT_TRUE(near(shot->pixelAt(35, 3), paletteWhiteColor()));  // no colour yet: nothing filled

    triangle->color = paletteThemeRedColor();
    // The earlier shot is a finished image, so the new colour shows only in a fresh one.
    shot = convertViewToImage(*triangle);
    EXPECT_TRUE(near(shot->pixelAt(35, 3), paletteThemeRedColor()));
    // The diagonal runs from (0, 0) to (40, 20), so y is x / 2. At x = 35 it lies at 17.5 and the
    // sample at 3 is above it, filled; at x = 4 it lies at 2 and the sample at 16 is below, still
    // background.
    EXPECT_TRUE(near(shot->pixelAt(4, 16), paletteWhiteColor()));
}

}  // namespace
