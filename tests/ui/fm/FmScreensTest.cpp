// The FM screens driven through the view tree, against the simulator's catalogue, with the clock-driven
// audio player.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "module/fm/VLMFMPlayerManager.h"
#include "module/fm/VLMFmDataGetter.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Text.h"
#include "platform/media/ClockAudioPlayer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Layer.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "tests/platform/ui/UiFixture.h"
#include "tests/support/SimFixture.h"
#include "tools/sim/WebService.h"
#include "ui/common/VLMRefreshHeader.h"
#include "ui/fm/TextFlowView.h"
#include "ui/fm/VLMFMCells.h"
#include "ui/fm/VLMFMImages.h"
#include "ui/fm/VLMFMPlayerViewController.h"
#include "ui/fm/VLMFMRadioViewController.h"
#include "ui/fm/VLMFMRootViewController.h"

namespace {

using namespace vtest;
using plat::Json;

class FmScreensTest : public WithWindow<SimFixture> {
protected:
    void SetUp() override {
        WithWindow<SimFixture>::SetUp();
        plat::ClockAudioPlayer::clearMedia();
        root = std::make_shared<plat::ViewController>();
        window->setRootViewController(root);
        loop().runPending();
    }
    void TearDown() override {
        plat::ClockAudioPlayer::clearMedia();
        root.reset();
        WithWindow<SimFixture>::TearDown();
    }

    VLMFMPlayerManager& player() { return VLMFMPlayerManager::sharedInstance(); }
    // The refresh that starts half a second after the home appears, its answers, the overlay's fade.
    void refreshOnce(VLMFMRootViewController& home) {
        loop().runFor(1s);
        EXPECT_TRUE(loop().runUntil([&] { return !home.refreshHeader->isRefreshing(); }, 10s));
        loop().runFor(1.5s);
    }
    // Runs until everything started has finished, then the clock on.
    void settle(plat::Seconds clockTime = 0s) {
        PlatformFixture::settle();
        loop().runFor(clockTime);
    }

    // The FM home inside its own navigation controller, as the home pager presents it, refreshed once.
    std::shared_ptr<VLMFMRootViewController> openHome() {
        auto home = VLMFMRootViewController::initWithNibName("VLMFMRootViewController");
        auto navigation = std::make_shared<plat::NavigationController>(home);
        root->presentViewController(navigation, false);
        refreshOnce(*home);
        return home;
    }
    std::shared_ptr<VLMFMRadioViewController> openRadio(const VLMFMRadioInfo& radio) {
        vlm_fmOpenRadio(*root, radio);
        auto detail = std::dynamic_pointer_cast<VLMFMRadioViewController>(root->presentedViewController());
        settle(0.5s);
        return detail;
    }
    static VLMFMRadioInfo radio(const std::string& id, const std::string& count) {
        VLMFMRadioInfo info;
        info.radioId = id;
        info.audioCount = count;
        info.name = "电台 " + id;
        return info;
    }
    std::vector<VLMFMItemInfo> episodes(const std::string& radioId, double duration = 180) {
        bool done = false;
        VLMFmDataGetter::sharedInstance().updateItemWithRadioId(radioId, 0, 20, [&] { done = true; });
        EXPECT_TRUE(loop().runUntil([&] { return done; }, 10s));
        auto items = *VLMFmDataGetter::sharedInstance().itemsForRadio(radioId);
        for (const auto& item : items) {
            plat::ClockMedia media;
            media.duration = duration;
            media.loadTime = 100s;
            plat::ClockAudioPlayer::setMedia(*item.urlLow, media);
        }
        return items;
    }

    std::shared_ptr<plat::ViewController> root;
};

// ---- marquee and mini bar

TEST_F(FmScreensTest, AMarqueeScrollsOnlyATextWiderThanItself) {
    const std::string text = "凯斯蒙特早茶时间";
    const double width = plat::measureText(text, plat::Font::systemFont(24), {10000, 100}).width;
    auto fits = std::make_shared<TextFlowView>(plat::Rect{0, 0, width, 30}, text);
    EXPECT_FALSE(fits->needFlow());
    auto wider = std::make_shared<TextFlowView>(plat::Rect{0, 0, width - 1, 30}, text);
    EXPECT_TRUE(wider->needFlow());
    EXPECT_EQ(wider->XOffset(), 0);
    // After as many ticks as the text is wide the first copy has left; the second stands where it was.
    loop().runFor(plat::Seconds(width * TextFlowView::kTick - 0.001));
    EXPECT_EQ(wider->XOffset(), -(width - 1));
    // Each copy of the whole text is drawn from its origin to the right and bottom edges: the first on
    // one line, the one entering from the right laid out in the narrower width left there.
    const double top = (30 - wider->textSize().height) / 2, second = TextFlowView::kGap + 1;
    plat::GraphicsContext context(wider->bounds().size, 1.0);
    wider->draw(context, wider->bounds());
    const auto& drawn = wider->drawnCopies();
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].text, text);
    EXPECT_EQ(drawn[0].rect, (plat::Rect{-(width - 1), top, 2 * width - 2, 30 - top}));
    EXPECT_EQ(drawn[0].used, wider->textSize());
    EXPECT_EQ(drawn[1].text, text);
    EXPECT_EQ(drawn[1].rect, (plat::Rect{second, top, width - 1 - second, 30 - top}));
    EXPECT_LE(drawn[1].used.width, width - 1 - second);
    EXPECT_GT(drawn[1].used.height, wider->textSize().height);
    loop().runFor(plat::Seconds(TextFlowView::kTick));
    EXPECT_EQ(wider->XOffset(), TextFlowView::kGap);

    // The same text again measures nothing anew.
    wider->setFont(plat::Font::systemFont(10));
    wider->setText(text);
    EXPECT_TRUE(wider->needFlow());
    // A fitting text is centred.
    auto centred = std::make_shared<TextFlowView>(plat::Rect{0, 0, 300, 30}, "短");
    centred->draw(context, centred->bounds());
    ASSERT_EQ(centred->drawnCopies().size(), 1u);
    EXPECT_EQ(centred->drawnCopies()[0].text, "短");
    EXPECT_EQ(centred->drawnCopies()[0].rect, (plat::Rect{(300 - centred->textSize().width) / 2,
                                                          (30 - centred->textSize().height) / 2, 300, 30}));
    EXPECT_EQ(centred->drawnCopies()[0].used, centred->textSize());
    // An empty text draws nothing.
    centred->setText("");
    EXPECT_FALSE(centred->needFlow());
    centred->draw(context, centred->bounds());
    EXPECT_TRUE(centred->drawnCopies().empty());
    // A marquee that goes stops its clock.
    const auto timers = loop().pendingTimerCount();
    wider.reset();
    EXPECT_EQ(loop().pendingTimerCount(), timers - 1);
}

// The width is read when the text changes: a resize keeps the decision until the next new text.
TEST_F(FmScreensTest, AMarqueeDecidesOncePerText) {
    const std::string text = "凯斯蒙特早茶时间";
    const double width = plat::measureText(text, plat::Font::systemFont(24), {10000, 100}).width;
    // Made before any layout, with no width yet: any text is too wide.
    auto marquee = std::make_shared<TextFlowView>(plat::Rect{0, 0, 0, 0}, text);
    EXPECT_TRUE(marquee->needFlow());
    struct Step {
        const char* name;
        std::function<void()> change;
        bool scrolls;
    };
    const Step steps[] = {
        {"laid out wide enough",
         [&] {
             marquee->setFrame({10, 0, width, 30});
         },
         true},
        {"the same text again", [&] { marquee->setText(text); }, true},
        {"a new, shorter text", [&] { marquee->setText("早茶"); }, false},
        {"one point narrower than the old text",
         [&] {
             marquee->setFrame({40, 5, width - 1, 30});
         },
         false},
        {"the old text back", [&] { marquee->setText(text); }, true},
        {"bounds widened",
         [&] {
             marquee->setBounds({0, 0, width + 20, 30});
         },
         true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        EXPECT_EQ(marquee->needFlow(), step.scrolls);
        const double before = marquee->XOffset();
        loop().runFor(plat::Seconds(10 * TextFlowView::kTick));
        EXPECT_EQ(marquee->XOffset() != before, step.scrolls);
    }

    // The mini bar's title set before its first layout is measured against no width, and scrolls.
    auto bar = VLMPlayerToolbar::make(plat::Rect{0, 0, 375, 49});
    const auto items = episodes("r-101");
    player().loadItemInfo(items[0]);
    loop().runFor(1s);
    bar->updatePlayerToolbar();
    bar->layoutIfNeeded();
    const double titleWidth = plat::measureText(*items[0].name, bar->itemTitle->font(), {10000, 100}).width;
    ASSERT_LE(titleWidth, bar->itemTitle->bounds().width());
    EXPECT_TRUE(bar->itemTitle->needFlow());
}

TEST_F(FmScreensTest, TheMiniBarFollowsThePlayer) {
    auto bar = VLMPlayerToolbar::make(plat::Rect{0, 0, 320, 49});
    bar->layoutIfNeeded();
    bar->updatePlayerToolbar();
    EXPECT_EQ(bar->itemTitle->frame(), (plat::Rect{51, 2, 320 - 49 - 98, 47}));
    EXPECT_EQ(bar->image->image()->name(), "img_kessic_default");
    EXPECT_EQ(bar->itemTitle->getText(), "");
    EXPECT_EQ(bar->playButton->imageForState(plat::ControlStateNormal)->name(), "icon_bar_play");
    EXPECT_EQ(bar->progress->progress(), 0);
    bar->nextButtonAction();  // nothing played: nothing happens
    EXPECT_FALSE(player().currentItem());

    const auto items = episodes("r-101");
    player().loadItemInfo(items[0]);
    loop().runFor(1s);
    bar->updatePlayerToolbar();
    EXPECT_EQ(bar->itemTitle->getText(), "第一集：码头边的早晨");
    EXPECT_EQ(bar->playButton->imageForState(plat::ControlStateNormal)->name(), "icon_bar_pause");
    // The play button pauses; its image changes at the bar's next refresh.
    bar->playButtonAction();
    EXPECT_FALSE(player().isplaying());
    EXPECT_EQ(bar->playButton->imageForState(plat::ControlStateNormal)->name(), "icon_bar_pause");
    bar->updatePlayerToolbar();
    EXPECT_EQ(bar->playButton->imageForState(plat::ControlStateNormal)->name(), "icon_bar_play");
    // A title too wide for its space scrolls on while the player is paused.
    bar->setFrame({0, 0, 200, 49});
    bar->layoutIfNeeded();
    bar->itemTitle->setText("");
    bar->updatePlayerToolbar();
    ASSERT_TRUE(bar->itemTitle->needFlow());
    const double offset = bar->itemTitle->XOffset();
    loop().runFor(plat::Seconds(5 * TextFlowView::kTick));
    EXPECT_LT(bar->itemTitle->XOffset(), offset);
    ASSERT_TRUE(loop().runUntil([&] { return bar->image->image()->name() != "img_kessic_default"; }, 10s));
}

TEST_F(FmScreensTest, EveryNewPictureViewLoadsItsPictureWhereverItLies) {
    const auto items = episodes("r-101");
    const std::string cover = *items[0].cover;
    plat::ImagePtr loaded;
    // Views made one after another often take the memory of the one before.
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        auto view = std::make_shared<plat::ImageView>();
        view->setImage(plat::Image::named("icon_bar_play"));
        vlm_fmLoadImage(*view, cover);
        ASSERT_TRUE(loop().runUntil(
            [&] { return view->image() && view->image()->name() != kVLMFMPlaceholderImage; }, 10s));
        EXPECT_NE(view->image()->name(), "icon_bar_play");
        if (!loaded) loaded = view->image();
        EXPECT_EQ(view->image(), loaded);
        // Asked again for what it shows, it keeps it.
        vlm_fmLoadImage(*view, cover);
        EXPECT_EQ(view->image(), loaded);
    }
}

// ---- FM home and more list

TEST_F(FmScreensTest, TheHomeFillsItsSkeletonAndDropsTheOverlayAfterTheFirstRefresh) {
    auto home = VLMFMRootViewController::initWithNibName("VLMFMRootViewController");
    auto navigation = std::make_shared<plat::NavigationController>(home);
    root->presentViewController(navigation, false);
    loop().runPending();
    ASSERT_EQ(home->items.size(), 4u);
    EXPECT_EQ(home->items[2].size(), 4u);
    EXPECT_TRUE(home->bgView);
    EXPECT_FALSE(home->items[2][0]->radioInfo.name);
    EXPECT_EQ(vlm_fmTenThousands(home->items[2][0]->radioInfo.favCount), "0.0万");
    refreshOnce(*home);
    EXPECT_FALSE(home->bgView);
    EXPECT_FALSE(home->refreshHeader->isRefreshing());
    EXPECT_EQ(home->items[1][0]->radioInfo.name, "老街方言故事");
    EXPECT_EQ(home->items[1][0]->radioInfo_2.radioId, "r-103");
    EXPECT_EQ(home->items[2][3]->radioInfo.radioId, "r-107");
    EXPECT_EQ(home->items[3][0]->radioInfo.radioId, "r-107");
    auto head = std::dynamic_pointer_cast<VLMFMHeadCollectionReusableView>(
        home->collectionView->supplementaryViewForElementKind(plat::kCollectionElementKindSectionHeader,
                                                              {2, 0}));
    ASSERT_TRUE(head);
    EXPECT_EQ(head->titleLabel->text(), "热榜");
    EXPECT_TRUE(head->isHot);

    // Shorter lists later fill their first slots; the later slots keep their earlier radios.
    const auto hotSecond = home->items[2][1]->radioInfo.radioId;
    ASSERT_TRUE(hotSecond);
    sim().webService().serveJson("api/radio/hottest",
                                 Json{{"data", Json::array({{{"id", "h1"}, {"name", "新电台"}}})}});
    sim().webService().serveJson(
        "api/radio/kessmontnese",
        Json{{"data", Json::array({{{"id", "d1"}, {"name", "甲"}}, {{"id", "d2"}, {"name", "乙"}}})}});
    home->viewDidAppear(false);
    refreshOnce(*home);
    EXPECT_EQ(home->items[2][0]->radioInfo.radioId, "h1");
    EXPECT_EQ(home->items[2][1]->radioInfo.radioId, hotSecond);
    EXPECT_EQ(home->items[1][0]->radioInfo.radioId, "d1");
    EXPECT_EQ(home->items[1][0]->radioInfo_1.radioId, "d2");
    EXPECT_EQ(home->items[1][0]->radioInfo_2.radioId, "r-103");
}

TEST_F(FmScreensTest, FailedRefreshesStillEndTheOverlayAndTheHeader) {
    for (const char* path : {"api/radio/kessmontnese", "api/radio/hottest", "api/radio/selected"})
        sim().webService().serveError("GET", path, "down", 500);
    auto home = openHome();
    EXPECT_FALSE(home->bgView);
    EXPECT_FALSE(home->refreshHeader->isRefreshing());
    EXPECT_FALSE(home->items[1][0]->radioInfo.radioId);
}

TEST_F(FmScreensTest, MoreListsAndRadiosOpenFromTheHome) {
    auto home = openHome();
    home->showMoreHotRaido();
    settle(1s);
    auto list = std::dynamic_pointer_cast<VLMRadioListViewController>(
        home->navigationController()->topViewController());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->items.size(), 6u);
    EXPECT_EQ(list->title(), "热榜");

    list->didSelectItemAtIndexPath(*list->collectionView, {0, 5});
    // Children present through the navigation controller that holds them.
    auto navigation = home->navigationController();
    auto detail = std::dynamic_pointer_cast<VLMFMRadioViewController>(navigation->presentedViewController());
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->radioInfo.radioId, "r-109");
    detail->backButtonAction();
    loop().runFor(1s);

    // The dialect block opens the radio of the tapped slot.
    navigation->popViewControllerAnimated(false);
    loop().runFor(1s);
    home->touchViewTag(1);
    detail = std::dynamic_pointer_cast<VLMFMRadioViewController>(navigation->presentedViewController());
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->radioInfo.radioId, "r-102");
}

// ---- radio detail

TEST_F(FmScreensTest, TheRadioScreenListsEveryEpisodeAndMarksTheCurrentOne) {
    VLMFMRadioInfo info = radio("r-101", "6");
    info.tagStrArr = {"方言", "故事"};
    auto detail = openRadio(info);
    ASSERT_TRUE(detail);
    EXPECT_EQ(sim().journal().last("GET").query, "pageIndex=0&pageCount=6");
    ASSERT_TRUE(detail->itemLists);
    EXPECT_EQ(detail->tableView->numberOfRowsInSection(0), 8);
    EXPECT_FALSE(detail->activityIndicator);
    EXPECT_EQ(VLMFmDataGetter::sharedInstance().albumName("r-101"), "电台 r-101");
    // Two tags: the third label shows the first, the second the second.
    detail->view()->layoutIfNeeded();
    EXPECT_TRUE(detail->tagLabel1->isHidden());
    EXPECT_EQ(detail->tagLabel2->text(), "故事");
    EXPECT_EQ(detail->tagLabel3->text(), "方言");

    // Three tags: each picture stretches between its caps to fit its name, the last one ending 12 points
    // from the right edge and the others 6 points apart before it.
    detail->radioInfo.tagStrArr = {"早", "方言故事会", "凯斯蒙特老街夜话"};
    detail->view()->setNeedsLayout();
    detail->view()->layoutIfNeeded();
    double right = 375 - 12;
    for (int k = 2; k >= 0; --k) {
        SCOPED_TRACE(k);
        const auto& label = detail->tagLabsArr[static_cast<std::size_t>(k)];
        const auto& image = detail->tagImagesArr[static_cast<std::size_t>(k)];
        ASSERT_FALSE(image->isHidden());
        ASSERT_TRUE(image->image() && image->image()->isResizable());
        EXPECT_EQ(image->image()->name(), "bg_icon_tag");
        EXPECT_EQ(image->image()->capInsets(), (plat::EdgeInsets{15, 40, 15, 20}));
        EXPECT_EQ(label->frame(), image->frame());
        const double text = label->sizeThatFits({0, 0}).width;
        EXPECT_GE(image->frame().width(), text + 20);
        EXPECT_GE(image->frame().width(), 60);
        EXPECT_DOUBLE_EQ(image->frame().maxX(), right);
        right = image->frame().minX() - 6;
    }
    // The longest name has the widest tag.
    EXPECT_GT(detail->tagImage3->frame().width(), detail->tagImage2->frame().width());
    EXPECT_GT(detail->tagImage2->frame().width(), detail->tagImage1->frame().width());

    auto row =
        std::dynamic_pointer_cast<VLMFMItemTableViewCell>(detail->tableView->cellForRowAtIndexPath({0, 2}));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->tagLabel->text(), "1");
    EXPECT_EQ(row->dateLabel->text().find('T'), std::string::npos);

    detail->playFromFirst();
    loop().runFor(1s);
    EXPECT_TRUE(player().isplaying());
    row = std::dynamic_pointer_cast<VLMFMItemTableViewCell>(detail->tableView->cellForRowAtIndexPath({0, 2}));
    EXPECT_EQ(row->playerButton->imageForState(plat::ControlStateNormal)->name(), "icon_pause_gray");

    // Pulling down grows the top background with the gap.
    detail->updateOffset(-80);
    EXPECT_EQ(detail->topBackgroundView->frame().height(), 80);
    detail->updateOffset(30);
    EXPECT_EQ(detail->topBackgroundView->frame().height(), 1);

    // An episode row opens the full-screen player with it.
    detail->didSelectRowAtIndexPath(*detail->tableView, {0, 4});
    auto full = std::dynamic_pointer_cast<VLMFMPlayerViewController>(detail->presentedViewController());
    ASSERT_TRUE(full);
    EXPECT_EQ(full->itemInfo->itemId, "r-101-3");
}

// Once a radio screen has loaded, every navigation bar's back title stands 60 points higher for good.
TEST_F(FmScreensTest, ALoadedRadioScreenRaisesEveryBackTitle) {
    auto bar = std::make_shared<plat::NavigationBar>(plat::Rect{0, 0, 375, 64});
    bar->pushNavigationItem(std::make_shared<plat::NavigationItem>("电台"));
    bar->pushNavigationItem(std::make_shared<plat::NavigationItem>("节目"));
    const auto backTitleY = [&] {
        bar->setNeedsLayout();
        bar->layoutIfNeeded();
        bar->backButton()->layoutIfNeeded();
        return bar->backButton()->titleLabel()->frame().y();
    };
    const double before = backTitleY();
    ASSERT_TRUE(openRadio(radio("r-101", "3")));
    EXPECT_EQ(backTitleY(), before - 60);
    root->dismissViewController(false);
    settle(0.5s);
    EXPECT_EQ(backTitleY(), before - 60);
}

TEST_F(FmScreensTest, ARadioWithoutACountRequestsNothingAndKeepsItsIndicator) {
    for (const char* count : {"abc", "0", "-3"}) {
        SCOPED_TRACE(count);
        const auto requests = sim().journal().size();
        auto detail = openRadio(radio("r-101", count));
        ASSERT_TRUE(detail);
        EXPECT_EQ(sim().journal().size(), requests);
        ASSERT_TRUE(detail->activityIndicator);
        loop().runFor(60s);
        EXPECT_TRUE(detail->activityIndicator && detail->activityIndicator->isAnimating());
        EXPECT_EQ(detail->tableView->numberOfRowsInSection(0), 2);
        detail->playFromFirst();
        EXPECT_FALSE(player().currentItem());
        root->dismissViewController(false);
        settle(0.5s);
    }
}

// ---- full-screen player

TEST_F(FmScreensTest, SpacingsFollowTheScreenWidth) {
    EXPECT_EQ(VLMFMPlayerViewController::spacings(320), std::make_tuple(16.0, 16.0, 16.0));
    EXPECT_EQ(VLMFMPlayerViewController::spacings(375), std::make_tuple(32.0, 32.0, 48.0));
    EXPECT_EQ(VLMFMPlayerViewController::spacings(414), std::make_tuple(48.0, 32.0, 48.0));
}

TEST_F(FmScreensTest, TheSliderSeeksWithinTheLoadedPartAndSettlesBeforeFollowingAgain) {
    const auto items = episodes("r-101", 300);
    vlm_fmOpenPlayer(*root, items[0]);
    auto full = std::dynamic_pointer_cast<VLMFMPlayerViewController>(root->presentedViewController());
    ASSERT_TRUE(full);
    loop().runFor(40s);
    ASSERT_NEAR(player().cacheProgress(), 0.4, 0.011);
    EXPECT_EQ(full->titleLabel->getText(), "第一集：码头边的早晨");

    full->slider->setValue(0.9);
    full->sliderTouchDragInsideAction(*full->slider);
    EXPECT_EQ(full->itemCurrentTime->text(), "04' 30\"");
    EXPECT_EQ(full->sliderProgress->progress(), 0.9);
    full->sliderTouchUpInsideAction(*full->slider);
    const double taken = player().currentTime();
    EXPECT_EQ(taken, std::floor(player().cacheProgress() * 300));
    // The seek reports its time before the settling starts: the slider shows the place taken.
    EXPECT_NEAR(full->slider->value(), taken / 300, 1e-6);
    // A later update within 0.25 s leaves the slider alone.
    full->slider->setValue(0.9);
    player().moveTo(0.1);
    EXPECT_EQ(full->slider->value(), 0.9);
    loop().runFor(1.2s);
    EXPECT_NEAR(full->slider->value(), player().currentTime() / 300, 0.01);
}

TEST_F(FmScreensTest, ThePlayerScreenTakesTheNextTitleKeepsItsCoverAndClosesOnADragPast75Points) {
    const auto items = episodes("r-102");
    player().loadItemInfo(items[0]);
    loop().runFor(1s);
    // From the mini bar: the current episode does not restart.
    auto stream = dynamic_cast<plat::ClockAudioPlayer*>(player().player());
    const int loads = stream->itemCount();
    vlm_fmOpenPlayer(*root, player().currentItem());
    auto full = std::dynamic_pointer_cast<VLMFMPlayerViewController>(root->presentedViewController());
    ASSERT_TRUE(full);
    loop().runFor(1s);
    EXPECT_EQ(stream->itemCount(), loads);
    EXPECT_EQ(full->itemImage->layer()->speed(), 1);
    // The title view has its width before the first title is measured: one that fits stands, centred.
    ASSERT_TRUE(full->titleLabel);
    EXPECT_EQ(full->titleLabel->frame().size, full->titleLabelBackground->bounds().size);
    EXPECT_FALSE(full->titleLabel->needFlow());
    const double room = full->titleLabel->bounds().width() - full->titleLabel->textSize().width;
    ASSERT_GT(room, 0);
    EXPECT_EQ(full->titleLabel->copyRects().front().x(), room / 2);
    ASSERT_TRUE(
        loop().runUntil([&] { return full->itemImage->image()->name() != "img_kessic_default"; }, 10s));
    const auto cover = full->itemImage->image();

    // Pausing stops the cover where it stands.
    full->playButtonAction();
    EXPECT_EQ(full->itemImage->layer()->speed(), 0);
    EXPECT_EQ(full->playButton->imageForState(plat::ControlStateNormal)->name(), "icon_play_white");
    full->playButtonAction();
    EXPECT_EQ(full->itemImage->layer()->speed(), 1);

    // The next episode brings its title; the cover was loaded once, for the screen's life.
    full->nextButtonAction();
    loop().runFor(1s);
    EXPECT_EQ(full->titleLabel->getText(), "虾饺的褶子");
    settle();
    EXPECT_EQ(full->itemImage->image(), cover);

    full->handlePan(75);
    EXPECT_EQ(root->presentedViewController(), full);
    full->handlePan(76);
    full->handlePan(120);  // the same pan goes on while the screen leaves
    loop().runFor(1s);
    EXPECT_FALSE(root->presentedViewController());
    EXPECT_TRUE(player().isplaying());  // closing does not stop playback
}

}  // namespace
