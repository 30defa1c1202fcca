/*
 * Checks that shortcut tiles keep nothing from the item they showed before, and that header views
 * take their colours from the palette. Each cell is loaded from its nib and updated twice, first
 * with a full item and then with one lacking fields. The second update stands in for reuse by a
 * collection view.
 */
#include <gtest/gtest.h>

#include <memory>

#include "tests/support/PlatformFixture.h"
#include "ui/common/Palette.h"
#include "ui/common/VLMAppShortCutCollectionViewCell.h"
#include "ui/common/VLMCollectionViewHeader.h"
#include "ui/common/VLMShortCutCollectionViewCell.h"
#include "ui/common/VLMShortCutHeadCollectionReusableView.h"

namespace {

// Passing nullopt leaves that field absent, which is how the tests ask for a tile without an icon
// or a name.
VLMCollectionItemShortCut shortcut(std::optional<std::string> image, std::optional<std::string> name) {
    VLMCollectionItemShortCut item(1, 1);
    item.imageName = std::move(image);
    item.appName = std::move(name);
    item.appURL = "app://open";
    item.webURL = "https://example.test/";
    return item;
}

class ShortCutCellsTest : public vtest::PlatformFixture {};

TEST_F(ShortCutCellsTest, ReusedCellsShowOnlyTheirNewTile) {
    auto icon = VLMShortCutCollectionViewCell::loadFromNib();
    ASSERT_TRUE(icon->imageView && icon->leftBorder);
    icon->updateWithItem(shortcut("icon_app_bus", "公交"));
    ASSERT_TRUE(icon->imageView->image());
    EXPECT_EQ(icon->imageView->image()->name(), "icon_app_bus");
    // The name stays the same and only the image goes, so an update that skipped absent images
    // would still show icon_app_bus here.
    icon->updateWithItem(shortcut(std::nullopt, "公交"));
    EXPECT_FALSE(icon->imageView->image());

    auto app = VLMAppShortCutCollectionViewCell::loadFromNib();
    ASSERT_TRUE(app->imageView && app->titleLabel);
    app->updateWithItem(shortcut("icon_app_metro", "地铁"));
    EXPECT_EQ(app->imageView->image()->name(), "icon_app_metro");
    EXPECT_EQ(app->titleLabel->text(), "地铁");
    app->updateWithItem(shortcut(std::nullopt, std::nullopt));
    EXPECT_FALSE(app->imageView->image());
    // An absent name must read as empty text, not as the 地铁 left by the previous update.
    EXPECT_EQ(app->titleLabel->text(), "");
}

TEST_F(ShortCutCellsTest, HeadersUseThePalette) {
    auto head = VLMShortCutHeadCollectionReusableView::loadFromNib();
    ASSERT_TRUE(head->titleLabel);
    EXPECT_EQ(head->titleLabel->textColor(), paletteGrayTextColor());
    EXPECT_EQ(VLMCollectionViewHeader().backgroundColor(), paletteBackgroundGrayColor());
    // Both constructors are checked, since each has to set the background itself or share code
    // that does.
    EXPECT_EQ(VLMCollectionViewHeader(plat::Rect{0, 0, 375, 10}).backgroundColor(),
              paletteBackgroundGrayColor());
}

}  // namespace
