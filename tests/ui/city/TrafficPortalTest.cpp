// The traffic page in a window: its cards as the grid lays them out, the link cards' icons and texts,
// and the header picture following the content while the user scrolls.
#include <gtest/gtest.h>

#include <string>

#include "platform/graphics/Image.h"
#include "platform/text/Localization.h"
#include "platform/ui/Layer.h"
#include "tests/platform/ui/UiFixture.h"
#include "ui/city/VLMTrafficViewController.h"
#include "ui/common/Palette.h"

namespace {

using namespace std::chrono_literals;

class TrafficPortalTest : public vtest::UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        page = std::make_shared<VLMTrafficViewController>();
        window->setRootViewController(page);
        window->layoutIfNeeded();
    }
    void TearDown() override {
        page.reset();
        UiFixture::TearDown();
    }
    std::shared_ptr<plat::CollectionViewCell> cell(int item, int section) {
        window->layoutIfNeeded();
        return page->collectionView->cellForItemAtIndexPath(plat::IndexPath::forItem(item, section));
    }

    std::shared_ptr<VLMTrafficViewController> page;
};

TEST_F(TrafficPortalTest, AFullWidthMapCardSitsOverTwoRowsOfTwoLinkCards) {
    const double width = page->view()->bounds().width();
    const plat::Rect header = page->titleImageView->frame();
    EXPECT_DOUBLE_EQ(header.width(), width * 1.38);
    EXPECT_DOUBLE_EQ(header.height(), width * 1.38 * 5 / 6);
    EXPECT_DOUBLE_EQ(header.x(), (width - width * 1.38) / 2);
    EXPECT_EQ(header.y(), 0);
    EXPECT_EQ(page->view()->subviews().front(), page->titleImageView) << "the picture lies behind the grid";
    EXPECT_EQ(page->collectionView->contentInset(), (plat::EdgeInsets{0, 0, 49, 0}));

    ASSERT_EQ(page->collectionView->numberOfSections(), 2);
    ASSERT_EQ(page->collectionView->numberOfItemsInSection(1), 4);
    auto map = std::dynamic_pointer_cast<VLMTrafficMapCollectionViewCell>(cell(0, 0));
    ASSERT_TRUE(map);
    EXPECT_EQ(map->frame().width(), width);
    EXPECT_EQ(map->frame().height(), page->items[0][0]->heightPoint());
    EXPECT_EQ(map->imageView->layer()->cornerRadius, map->imageView->frame().width() / 2);
    EXPECT_EQ(map->imageView->layer()->borderWidth, 4);
    EXPECT_EQ(map->imageView->layer()->borderColor, paletteBlueColor());
    EXPECT_TRUE(map->imageView->clipsToBounds());

    const std::pair<const char*, const char*> links[] = {{"icon_traffic_news", "traffic_info"},
                                                         {"icon_traffic_search", "violations_query"},
                                                         {"icon_traffic_car", "vehicles"},
                                                         {"icon_traffic_sina", "weibo_concern"}};
    for (int i = 0; i < 4; ++i) {
        auto link = std::dynamic_pointer_cast<VLMTrafficGeneralCollectionViewCell>(cell(i, 1));
        ASSERT_TRUE(link) << i;
        EXPECT_EQ(link->label->text(), plat::localized(links[i].second));
        EXPECT_FALSE(link->label->text().empty());
        EXPECT_EQ(link->imageView->image(), plat::Image::named(links[i].first));
        EXPECT_EQ(link->border(), VLMCollectionViewCell::BorderRight | VLMCollectionViewCell::BorderBottom);
        EXPECT_DOUBLE_EQ(link->frame().width(), width / 2);
        EXPECT_DOUBLE_EQ(link->frame().x(), i % 2 == 0 ? 0 : width / 2);
        EXPECT_DOUBLE_EQ(link->frame().y(), map->frame().height() + (i / 2) * link->frame().height());
    }
}

TEST(TrafficHeader, ThePictureGrowsWithAPullAndShrinksWithTheContentOnlySoFar) {
    struct Case {
        double offset, scale, ty;
    };
    const Case cases[] = {
        {-60, 1.25, 30}, {0, 1, 0}, {60, 0.75, -60}, {100, 1 / 1.38, -100}, {400, 1 / 1.38, -400}};
    for (const Case& c : cases) {
        const plat::AffineTransform t = VLMTrafficViewController::headerTransformForOffset(c.offset);
        EXPECT_DOUBLE_EQ(t.a, c.scale) << c.offset;
        EXPECT_DOUBLE_EQ(t.d, c.scale) << c.offset;
        EXPECT_EQ(t.b, 0);
        EXPECT_EQ(t.c, 0);
        EXPECT_EQ(t.tx, 0);
        EXPECT_DOUBLE_EQ(t.ty, c.ty) << c.offset;
    }
}

TEST_F(TrafficPortalTest, OnlyTheUsersScrollingMovesTheHeader) {
    page->collectionView->setContentOffset({0, 80});
    window->layoutIfNeeded();
    EXPECT_TRUE(page->titleImageView->transform().isIdentity());

    page->collectionView->setContentOffset({0, 0});
    const plat::Point from{200, 500};
    touches->drag(from, {from.x, from.y - 150}, 300ms);
    loop().runFor(3s);
    window->layoutIfNeeded();
    const double offset = page->collectionView->contentOffset().y;
    ASSERT_GT(offset, 0);
    EXPECT_EQ(page->titleImageView->transform(), VLMTrafficViewController::headerTransformForOffset(offset));
}

}  // namespace
