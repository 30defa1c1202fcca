/*
 * Runs a small card grid page inside a test window and checks what it answers. The set-up fills
 * the items, installs the page as root controller and lays out the window, so the grid is built
 * and measured from those items before a test starts. The tests then question the page directly,
 * or scroll its grid and read the offsets the page recorded. The banner height and the keyboard
 * subscription are free functions, checked here without touching the page.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/NotificationCenter.h"
#include "platform/graphics/Screen.h"
#include "platform/ui/Keyboard.h"
#include "tests/platform/ui/UiFixture.h"
#include "ui/common/VLMCardGridPage.h"
#include "ui/common/VLMCollectionViewCell.h"
#include "ui/common/VLMKeyboardLift.h"

namespace {

// A page that only records where its grid's content stands.
class Page : public VLMCardGridPage<> {
public:
    // The base class goes first, then the grid is made. The cell must be registered under the same
    // "card" name that cellForItemAtIndexPath dequeues, and before the first layout asks for one.
    void viewDidLoad() override {
        VLMCardGridPage::viewDidLoad();
        makeCardGrid(view()->bounds());
        collectionView->registerCell("card", [] { return std::make_shared<VLMCollectionViewCell>(); });
        view()->addSubview(collectionView);
    }
    std::shared_ptr<plat::CollectionViewCell> cellForItemAtIndexPath(plat::CollectionView& grid,
                                                                     const plat::IndexPath& path) override {
        return grid.dequeueReusableCell("card", path);
    }
    double headerHeightForSection(long) override { return 0; }
    void updateOffset(double y) override { offsets.push_back(y); }

    std::vector<double> offsets;
};

std::shared_ptr<VLMCollectionItem> tile() {
    return std::make_shared<VLMCollectionItem>(1, 1);
}

class CardGridPageTest : public vtest::UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        page = std::make_shared<Page>();
        // The items are set before the page reaches the window, because the first layout reads
        // them and nothing here reloads the grid afterwards.
        page->items = {{tile()}, {tile(), tile(), tile()}};
        window->setRootViewController(page);
        window->layoutIfNeeded();
    }

    std::shared_ptr<Page> page;
};

TEST_F(CardGridPageTest, TheItemsAnswerTheGridAndTheLayoutAndNothingOutsideThem) {
    auto& grid = *page->collectionView;
    EXPECT_EQ(page->numberOfSectionsInCollectionView(grid), 2);
    EXPECT_EQ(page->numberOfItemsInSection(grid, 1), 3);
    // Section 2 is one past the end and -1 lies before the start; both count as empty instead of
    // indexing the items.
    EXPECT_EQ(page->numberOfItemsInSection(grid, 2), 0);
    EXPECT_EQ(page->numberOfItemsInSection(grid, -1), 0);
    EXPECT_EQ(page->collectionItemAtIndexPath(plat::IndexPath::forItem(2, 1)), page->items[1][2]);
    EXPECT_FALSE(page->collectionItemAtIndexPath(plat::IndexPath::forItem(3, 1)));
    EXPECT_FALSE(page->collectionItemAtIndexPath(plat::IndexPath::forItem(0, 5)));
    EXPECT_EQ(page->footerHeightForSection(0), 0);
    // Laid out from the same items: the second section's three tiles fill one row.
    EXPECT_EQ(grid.numberOfItemsInSection(1), 3);
    EXPECT_EQ(grid.contentInset().top, VLMCardGridPage<>::kTopInset);
    EXPECT_EQ(grid.contentInset().bottom, VLMCardGridPage<>::kBottomInset);
}

TEST_F(CardGridPageTest, TheTitlePictureFollowsTheGridUntilThePageIsGone) {
    // This reference keeps the grid alive after the page is gone, which the second half of the
    // test needs.
    auto grid = page->collectionView;
    page->offsets.clear();
    grid->setContentOffset({0, -30});
    grid->setContentOffset({0, 12});
    EXPECT_EQ(page->offsets, (std::vector<double>{-30, 12}));
    // A grid that outlives its page tells nobody.
    window->setRootViewController(nullptr);
    // With the window's root cleared, the fixture's pointer must be the last owner; if the grid
    // held its page strongly, the weak pointer would not expire.
    std::weak_ptr<Page> gone = page;
    page.reset();
    ASSERT_TRUE(gone.expired());
    grid->setContentOffset({0, 40});
    EXPECT_EQ(grid->contentOffset().y, 40);
}

TEST_F(CardGridPageTest, TheBannerIsAShareOfTheScreenAtMost220Points) {
    // The default share is 0.4: 500 gives 200, while 667 would give 266.8 and is cut to 220. With
    // no height passed, the screen's is used, so 480 gives 192.
    EXPECT_DOUBLE_EQ(vlm_cardGridBannerHeight(500), 200);
    EXPECT_DOUBLE_EQ(vlm_cardGridBannerHeight(667), 220);
    EXPECT_DOUBLE_EQ(vlm_cardGridBannerHeight(500, 0.3), 150);
    plat::Screen::setSize({320, 480});
    EXPECT_DOUBLE_EQ(vlm_cardGridBannerHeight(), 192);
}

TEST_F(CardGridPageTest, KeyboardNotificationsReachTheirHandlersWhileTheSubscriptionLives) {
    std::vector<std::string> heard;
    auto keyboard = vlm_observeKeyboard(
        [&](const plat::Notification& note) {
            heard.push_back("show " + note.userInfo.value("tag", std::string()));
        },
        [&](const plat::Notification& note) {
            heard.push_back("hide " + note.userInfo.value("tag", std::string()));
        });
    auto& center = plat::NotificationCenter::defaultCenter();
    center.post(plat::kKeyboardWillShowNotification, {{"tag", "a"}});
    center.post(plat::kKeyboardWillHideNotification, {{"tag", "b"}});
    // Dropping the returned handle ends both subscriptions, so "c" and "d" are never heard.
    keyboard.reset();
    center.post(plat::kKeyboardWillShowNotification, {{"tag", "c"}});
    center.post(plat::kKeyboardWillHideNotification, {{"tag", "d"}});
    EXPECT_EQ(heard, (std::vector<std::string>{"show a", "hide b"}));
}

}  // namespace
