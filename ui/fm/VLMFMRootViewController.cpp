/*
 * Builds the radio home screen, a grid of four sections with a mini player bar, and the plain list
 * screen pushed from it. The home screen lays out placeholder items first; three requests then
 * fill them in place, each reloading its own section, and a shared counter ends the refresh and
 * fades the loading overlay once the last has answered. Both screens share the helpers that make
 * the grid, the bar and the normal cell, and open a radio or the player through the same free
 * functions. The list screen makes no request: it shows radios handed to it before its view loads.
 */
#include "ui/fm/VLMFMRootViewController.h"

#include "module/fm/VLMFMPlayerManager.h"
#include "module/fm/VLMFmDataGetter.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/WeakSelf.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/Screen.h"
#include "platform/text/Localization.h"
#include "platform/ui/Animation.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Layer.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "ui/common/Palette.h"
#include "ui/common/VLMRefreshHeader.h"
#include "ui/fm/VLMFMCells.h"
#include "ui/fm/VLMFMPlayerViewController.h"
#include "ui/fm/VLMFMRadioViewController.h"

namespace {

// Subtracted wherever a height or a bottom position is worked out, because the root view starts
// below the bar. On a 667-point screen the grid is 603 points tall.
constexpr double kNavigationBarHeight = 64;
constexpr double kNormalRowHeight = 106;
// The home screen shows at most four entries of each ranked list, but the list screens show
// everything the getter holds, so a larger page is asked for.
constexpr std::ptrdiff_t kPageSize = 50;

struct SectionLook {
    const char* titleKey;
    plat::Color (*color)();
};

// Indexed by section number, so the first entry only keeps the others in step and is not read. The
// colours are function pointers, called when a header is set up.
const SectionLook kSections[] = {
    {"", paletteThemeRedColor},
    {"精选Kessic TOP3", paletteThemeRedColor},
    {"热榜", paletteVioletColor},
    {"优选", paletteOrangeColor},
};

std::shared_ptr<VLMCollectionItemFM> makeItem(double height) {
    auto item = std::make_shared<VLMCollectionItemFM>(3, 0);
    item->customHeight = height;
    return item;
}

void registerCells(plat::CollectionView& grid) {
    grid.registerCell(VLMFMNormalCollectionViewCell::kReuseIdentifier,
                      [] { return VLMCollectionViewCell::loadFromNib<VLMFMNormalCollectionViewCell>(); });
}

// Returns null if the dequeued cell has another type, and both callers test for that. With a null
// item the cell is not updated, so a reused one still carries its earlier content.
std::shared_ptr<VLMFMNormalCollectionViewCell> normalCell(plat::CollectionView& grid,
                                                          const plat::IndexPath& path,
                                                          const VLMCollectionItemFM* item) {
    auto cell = std::dynamic_pointer_cast<VLMFMNormalCollectionViewCell>(
        grid.dequeueReusableCell(VLMFMNormalCollectionViewCell::kReuseIdentifier, path));
    if (!cell) return nullptr;
    cell->setBorder(VLMCollectionViewCell::BorderBottom);
    if (item) cell->updateWithItem(*item);
    return cell;
}

}  // namespace

// The slide from the right is a transition on the window's layer, which is why the presentation
// itself is not animated: two movements would otherwise run at once. An opener whose view is in no
// window still presents, just without the slide.
void vlm_fmOpenRadio(plat::ViewController& opener, const VLMFMRadioInfo& radio) {
    auto detail = VLMFMRadioViewController::initWithNibName("VLMFMRadioViewController");
    detail->radioInfo = radio;
    if (auto window = opener.view()->window()) {
        auto transition =
            plat::Transition::make(plat::TransitionType::MoveIn, plat::TransitionSubtype::FromRight);
        transition->duration = 0.2;
        window->layer()->addAnimation(transition, "transition");
    }
    opener.presentViewController(detail, false);
}

void vlm_fmOpenPlayer(plat::ViewController& opener, const std::optional<VLMFMItemInfo>& item) {
    auto player = VLMFMPlayerViewController::initWithNibName("VLMFMPlayerViewController");
    player->itemInfo = item;
    opener.presentViewController(player, true);
}

// The host must already be owned by a shared_ptr, or weak_from_this gives an empty pointer and
// taps do nothing. The capture is weak because the host keeps the bar and the bar keeps the
// recognizer, so a strong one would close a cycle.
std::shared_ptr<VLMPlayerToolbar> vlm_fmMakePlayerToolbar(plat::ViewController& host, double y) {
    auto bar =
        VLMPlayerToolbar::make(plat::Rect{0, y, plat::Screen::bounds().width(), VLMPlayerToolbar::kHeight});
    std::weak_ptr<plat::ViewController> weak = host.weak_from_this();
    // Taps on the buttons stay with the buttons.
    bar->addGestureRecognizer(plat::TapGestureRecognizer::make([weak](plat::GestureRecognizer&) {
        // The current item is read at the time of the tap, not when the bar is made, so the player
        // opens on whatever is current then.
        auto host = weak.lock();
        if (host) vlm_fmOpenPlayer(*host, VLMFMPlayerManager::sharedInstance().currentItem());
    }));
    return bar;
}

// Registers only the normal cell, which both screens use; the home screen adds its other cells,
// headers and footers itself. Data source and delegate are left to the caller.
std::shared_ptr<plat::CollectionView> vlm_fmMakeGrid(const std::shared_ptr<VLMCustomFlowLayout>& layout) {
    // The view starts under the opaque navigation bar.
    auto grid = std::make_shared<plat::CollectionView>(
        plat::Rect{0, 0, plat::Screen::bounds().width(),
                   plat::Screen::bounds().height() - kNavigationBarHeight},
        layout);
    grid->showsVerticalScrollIndicator = true;
    grid->alwaysBounceVertical = true;
    grid->setBackgroundColor(paletteClearColor());
    // The player bar lies over the bottom of the grid, so this inset lets the last row scroll
    // clear of it.
    grid->setContentInset({0, 0, VLMPlayerToolbar::kHeight, 0});
    grid->keyboardDismissMode = plat::ScrollViewKeyboardDismissMode::OnDrag;
    registerCells(*grid);
    return grid;
}

// The name is not used, as viewDidLoad builds the view in code.
std::shared_ptr<VLMFMRootViewController> VLMFMRootViewController::initWithNibName(const std::string&) {
    return std::make_shared<VLMFMRootViewController>();
}

// Order matters: the items exist before the grid gets its data source, and the grid, bar and
// overlay are added in that order so that later ones lie on top.
void VLMFMRootViewController::viewDidLoad() {
    plat::ViewController::viewDidLoad();
    setTitle(plat::localized("电台"));
    auto weak = plat::weakSelf(this);
    navigationItem()->setRightBarButtonItem(
        plat::BarButtonItem::withImage(plat::Image::named("btn_close"), plat::BarButtonItemStyle::Plain,
                                       plat::bindWeak(weak, &VLMFMRootViewController::backAction)));
    auto root = view();
    root->setClipsToBounds(true);
    root->setBackgroundColor(paletteWhiteColor());
    loadData();

    layout_ = std::make_shared<VLMCustomFlowLayout>();
    auto self = plat::sharedSelf(this);
    layout_->delegate = self;
    collectionView = vlm_fmMakeGrid(layout_);
    collectionView->registerCell(VLMReZezBannerCollectionViewCell::kReuseIdentifier, [] {
        return VLMCollectionViewCell::loadFromNib<VLMReZezBannerCollectionViewCell>();
    });
    collectionView->registerCell(VLMFMBlockCollectionViewCell::kReuseIdentifier, [] {
        return VLMCollectionViewCell::loadFromNib<VLMFMBlockCollectionViewCell>();
    });
    collectionView->registerSupplementaryView(plat::kCollectionElementKindSectionHeader,
                                              VLMFMHeadCollectionReusableView::kReuseIdentifier,
                                              [] { return VLMFMHeadCollectionReusableView::make(); });
    collectionView->registerSupplementaryView(plat::kCollectionElementKindSectionFooter,
                                              VLMFMFootCollectionReusableView::kReuseIdentifier,
                                              [] { return VLMFMFootCollectionReusableView::make(); });
    collectionView->setDataSource(self);
    collectionView->setDelegate(self);
    root->addSubview(collectionView);
    // Subscribed once here and not dropped on disappearing, unlike in the list screen. The capture
    // is weak because the subscription is a member and must not keep its owner alive.
    currentTimeChanged_ = plat::NotificationCenter::defaultCenter().addObserver(
        kVLMFMPlayerCurrentTimeDidChangeNotification, [weak](const plat::Notification&) {
            if (auto self = weak.lock()) self->playerToolbar->updatePlayerToolbar();
        });

    playerToolbar = vlm_fmMakePlayerToolbar(
        *this, plat::Screen::bounds().height() - VLMPlayerToolbar::kHeight - kNavigationBarHeight);
    root->addSubview(playerToolbar);

    // endRefreshing runs only from the done callback, so the header keeps spinning until all three
    // requests have answered.
    refreshHeader = VLMRefreshHeader::headerWithRefreshingBlock(
        [weak] {
            auto self = weak.lock();
            if (!self) return;
            self->updateValue([weak] {
                if (auto self = weak.lock()) self->refreshHeader->endRefreshing();
            });
        },
        VLMRefreshHeader::Style::Gray);
    collectionView->setRefreshHeader(refreshHeader);

    // The overlay ends at the top edge of the player bar, which stays visible and usable during
    // the first load.
    const double overlayHeight =
        plat::Screen::bounds().height() - kNavigationBarHeight - VLMPlayerToolbar::kHeight;
    bgView = std::make_shared<plat::View>(plat::Rect{0, 0, plat::Screen::bounds().width(), overlayHeight});
    bgView->setBackgroundColor(paletteBackgroundGrayColor());
    const double imageWidth = plat::Screen::bounds().width() / 2;
    bgView_imageView = std::make_shared<plat::ImageView>(plat::Image::named("radio_load1"));
    // Keeps a 310 to 240 proportion: on a 320-point screen the picture is 160 by about 124 points.
    bgView_imageView->setFrame({0, 0, imageWidth, imageWidth * 240 / 310});
    bgView_imageView->setCenter(bgView->bounds().center());
    for (int i = 1; i <= 6; ++i)
        bgView_imageView->animationImages.push_back(plat::Image::named("radio_load" + std::to_string(i)));
    bgView_imageView->animationDuration = 0.6;
    bgView->addSubview(bgView_imageView);
    root->addSubview(bgView);
}

void VLMFMRootViewController::viewWillAppear(bool animated) {
    plat::ViewController::viewWillAppear(animated);
    if (playerToolbar) playerToolbar->updatePlayerToolbar();
}

// Runs at each appearance, so coming back to the screen also starts a refresh unless one is under
// way. The animation starts only while the overlay exists, that is, until a completed load has
// faded it out.
void VLMFMRootViewController::viewDidAppear(bool animated) {
    plat::ViewController::viewDidAppear(animated);
    if (bgView_imageView && bgView) bgView_imageView->startAnimating();
    if (!refreshHeader->isRefreshing()) {
        auto weak = plat::weakSelf(this);
        plat::dispatchAfter(plat::Seconds(0.5), [weak] {
            if (auto self = weak.lock()) self->refreshHeader->beginRefreshing();
        });
    }
    playerToolbar->updatePlayerToolbar();
}

// Gives the grid its final shape before data arrives. updateValue later writes into these same
// items and neither adds nor removes any, so the row counts here cap what the home screen shows.
void VLMFMRootViewController::loadData() {
    // On a 320-point screen this is 288 / 3 + 52 = 148 points.
    const double blockHeight = (plat::Screen::bounds().width() - 32) / 3 + 16 + 36;
    items.assign(4, {});
    items[0].push_back(makeItem(40));
    items[1].push_back(makeItem(blockHeight));
    for (int i = 0; i < 4; ++i) items[2].push_back(makeItem(kNormalRowHeight));
    for (int i = 0; i < 4; ++i) items[3].push_back(makeItem(kNormalRowHeight));
}

// Starts three requests and calls done once, on the main queue, after the last answer. Each
// request must call back exactly once: if one stays silent, the count never reaches zero, and
// neither done nor the overlay's removal happens.
void VLMFMRootViewController::updateValue(std::function<void()> done) {
    auto self = plat::sharedSelf(this);
    // Shared by all copies of leave. It is a plain int, so the three callbacks must not run at the
    // same time.
    auto pending = std::make_shared<int>(3);
    auto weak = plat::weakSelf(this);
    auto leave = [weak, pending, done] {
        if (--*pending > 0) return;
        plat::dispatchMain([weak, done] {
            if (done) done();
            if (auto self = weak.lock()) self->removeLoadingOverlay();
        });
    };
    auto& getter = VLMFmDataGetter::sharedInstance();
    // The request callbacks hold self strongly, so the controller lives until they have been
    // released, even if the screen is closed in the meantime.
    getter.updateKessicBlock([self, leave] {
        const auto& list = VLMFmDataGetter::sharedInstance().kessicList();
        if (self->items.size() > 1 && list) {
            // Item j takes entries 3j to 3j + 2. With one item and a list of two, the first two
            // slots are filled and the third is left alone.
            for (std::size_t j = 0; j < self->items[1].size(); ++j) {
                auto& item = *self->items[1][j];
                VLMFMRadioInfo* slots[3] = {&item.radioInfo, &item.radioInfo_1, &item.radioInfo_2};
                // A slot without an entry keeps its previous radio.
                for (std::size_t k = 0; k < 3; ++k)
                    if (3 * j + k < list->size()) *slots[k] = (*list)[3 * j + k];
            }
        }
        if (self->collectionView) self->collectionView->reloadSections({1});
        leave();
    });
    // Copies as many entries as both sides have: a list of 50 fills the four rows, while a list of
    // two fills the first two and the rest keep their previous radio. A missing list changes no
    // item, though the section is still reloaded.
    auto fill = [self](std::size_t section, const std::optional<std::vector<VLMFMRadioInfo>>& list) {
        if (list && self->items.size() > section) {
            auto& row = self->items[section];
            for (std::size_t i = 0; i < std::min(row.size(), list->size()); ++i)
                row[i]->radioInfo = (*list)[i];
        }
        if (self->collectionView) self->collectionView->reloadSections({static_cast<int>(section)});
    };
    getter.updateReBangWithPageIndex(0, kPageSize, [fill, leave] {
        fill(2, VLMFmDataGetter::sharedInstance().reBangList());
        leave();
    });
    getter.updateYouXuanWithPageIndex(0, kPageSize, [fill, leave] {
        fill(3, VLMFmDataGetter::sharedInstance().youXuanList());
        leave();
    });
}

// Called after every refresh, but once the overlay is gone bgView is null and it returns at once.
// If another refresh ends during the fade, two completions arrive for the same overlay, and the
// comparison with bgView lets only the first one clean up.
void VLMFMRootViewController::removeLoadingOverlay() {
    auto overlay = bgView;
    if (!overlay) return;
    auto weak = plat::weakSelf(this);
    overlay->setAlpha(1);
    plat::View::animate(
        plat::Seconds(1.0), [overlay] { overlay->setAlpha(0); },
        [weak, overlay](bool) {
            auto self = weak.lock();
            if (!self || self->bgView != overlay) return;
            self->bgView_imageView->stopAnimating();
            overlay->removeFromSuperview();
            self->bgView.reset();
        });
}

void VLMFMRootViewController::backAction() {
    dismissViewController(true);
}

// Tag 0 opens the first radio of the block, 1 the second and any other value the third. Only the
// first item of section 1 is read, the single one loadData creates there.
void VLMFMRootViewController::touchViewTag(long tag) {
    if (items.size() < 2 || items[1].empty()) return;
    const auto& item = *items[1][0];
    vlm_fmOpenRadio(*this, tag == 0 ? item.radioInfo : tag == 1 ? item.radioInfo_1 : item.radioInfo_2);
}

// Takes the getter's whole list rather than the four rows on screen. It is a copy, so a later
// refresh does not alter an open list; with nothing loaded yet, the list opens empty.
void VLMFMRootViewController::showMoreHotRaido() {
    auto list = std::make_shared<VLMRadioListViewController>();
    list->radioItemInfos =
        VLMFmDataGetter::sharedInstance().reBangList().value_or(std::vector<VLMFMRadioInfo>{});
    list->setTitle(plat::localized("热榜"));
    if (auto navigation = navigationController()) navigation->pushViewController(list, true);
}

void VLMFMRootViewController::showMoreSelectedRadio() {
    auto list = std::make_shared<VLMRadioListViewController>();
    list->radioItemInfos =
        VLMFmDataGetter::sharedInstance().youXuanList().value_or(std::vector<VLMFMRadioInfo>{});
    list->setTitle(plat::localized("优选"));
    if (auto navigation = navigationController()) navigation->pushViewController(list, true);
}

void VLMFMRootViewController::tapPlayerTool() {
    vlm_fmOpenPlayer(*this, VLMFMPlayerManager::sharedInstance().currentItem());
}

std::shared_ptr<plat::CollectionViewCell> VLMFMRootViewController::cellForItemAtIndexPath(
    plat::CollectionView& grid, const plat::IndexPath& indexPath) {
    auto item = vlm_itemAt(items, indexPath);
    if (indexPath.section == 0)
        return grid.dequeueReusableCell(VLMReZezBannerCollectionViewCell::kReuseIdentifier, indexPath);
    if (indexPath.section == 1) {
        auto cell = std::dynamic_pointer_cast<VLMFMBlockCollectionViewCell>(
            grid.dequeueReusableCell(VLMFMBlockCollectionViewCell::kReuseIdentifier, indexPath));
        if (!cell) return grid.dequeueReusableCell("", indexPath);
        // Weak, because the controller owns the grid and the grid its cells; a strong pointer
        // would close a cycle.
        cell->rootViewController = plat::weakSelf(this);
        if (item) cell->updateWithItem(*item);
        return cell;
    }
    auto cell = normalCell(grid, indexPath, item.get());
    return cell ? cell : grid.dequeueReusableCell("", indexPath);
}

std::shared_ptr<plat::CollectionReusableView> VLMFMRootViewController::viewForSupplementaryElementOfKind(
    plat::CollectionView& grid, const std::string& kind, const plat::IndexPath& indexPath) {
    if (kind == plat::kCollectionElementKindSectionFooter)
        return grid.dequeueReusableSupplementaryView(kind, VLMFMFootCollectionReusableView::kReuseIdentifier,
                                                     indexPath);
    auto head =
        std::dynamic_pointer_cast<VLMFMHeadCollectionReusableView>(grid.dequeueReusableSupplementaryView(
            kind, VLMFMHeadCollectionReusableView::kReuseIdentifier, indexPath));
    // Besides skipping section 0, the range check keeps the index within the four entries of
    // kSections.
    if (!head || indexPath.section < 1 || indexPath.section > 3) return head;
    const SectionLook& look = kSections[indexPath.section];
    head->titleLabel->setText(plat::localized(look.titleKey));
    head->titleLabel->setTextColor(look.color());
    head->line->setBackgroundColor(look.color());
    // Set both ways each time, since a reused header may come from a section with the opposite
    // setting.
    head->moreButton->setHidden(indexPath.section == 1);
    if (indexPath.section >= 2) {
        head->containerViewController = plat::weakSelf(this);
        head->isHot = indexPath.section == 2;
        head->moreButton->setTitleColor(look.color(), plat::ControlStateNormal);
    }
    return head;
}

void VLMFMRootViewController::didSelectItemAtIndexPath(plat::CollectionView&,
                                                       const plat::IndexPath& indexPath) {
    // Section 0 opens no radio. In section 1 a selection that arrives here opens the block's first
    // radio; touchViewTag is the path that tells the three apart.
    if (indexPath.section < 1) return;
    auto item = vlm_itemAt(items, indexPath);
    if (item) vlm_fmOpenRadio(*this, item->radioInfo);
}

// The check covers scroll events that arrive after viewDidLoad has set the delegate but before it
// has made the header.
void VLMFMRootViewController::scrollViewDidScroll(plat::ScrollView&) {
    if (refreshHeader) refreshHeader->onScrolled();
}

// Covers the same sections that viewForSupplementaryElementOfKind gives a title and colour, so the
// two ranges must change together.
double VLMFMRootViewController::headerHeightForSection(long section) {
    return section >= 1 && section <= 3 ? 36 : 0;
}

double VLMFMRootViewController::footerHeightForSection(long section) {
    return section == 1 || section == 2 ? 8 : 0;
}

// radioItemInfos must be set before the view loads: it is read once here, one row per radio, and
// later changes to it do not reach the grid.
void VLMRadioListViewController::viewDidLoad() {
    plat::ViewController::viewDidLoad();
    auto root = view();
    root->setBackgroundColor(paletteWhiteColor());
    layout_ = std::make_shared<VLMCustomFlowLayout>();
    auto self = plat::sharedSelf(this);
    layout_->delegate = self;
    collectionView = vlm_fmMakeGrid(layout_);
    collectionView->setDataSource(self);
    collectionView->setDelegate(self);
    root->addSubview(collectionView);
    playerToolbar = vlm_fmMakePlayerToolbar(
        *this, plat::Screen::bounds().height() - VLMPlayerToolbar::kHeight - kNavigationBarHeight);
    root->addSubview(playerToolbar);
    for (const auto& radio : radioItemInfos) {
        auto item = makeItem(kNormalRowHeight);
        item->radioInfo = radio;
        items.push_back(item);
    }
    // The data source was attached while items was still empty, so the grid has to ask for its
    // counts again.
    collectionView->reloadData();
}

// Subscribes at each appearance, and viewDidDisappear drops the subscription, so a hidden list
// does no bar updates. The direct update at the end catches up on what changed in between.
void VLMRadioListViewController::viewWillAppear(bool animated) {
    plat::ViewController::viewWillAppear(animated);
    auto weak = plat::weakSelf(this);
    currentTimeChanged_ = plat::NotificationCenter::defaultCenter().addObserver(
        kVLMFMPlayerCurrentTimeDidChangeNotification, [weak](const plat::Notification&) {
            if (auto self = weak.lock()) self->playerToolbar->updatePlayerToolbar();
        });
    playerToolbar->updatePlayerToolbar();
}

void VLMRadioListViewController::viewDidDisappear(bool animated) {
    plat::ViewController::viewDidDisappear(animated);
    currentTimeChanged_.reset();
}

int VLMRadioListViewController::numberOfItemsInSection(plat::CollectionView&, int section) {
    return section == 0 ? static_cast<int>(items.size()) : 0;
}

std::shared_ptr<plat::CollectionViewCell> VLMRadioListViewController::cellForItemAtIndexPath(
    plat::CollectionView& grid, const plat::IndexPath& indexPath) {
    auto item = std::static_pointer_cast<VLMCollectionItemFM>(collectionItemAtIndexPath(indexPath));
    auto cell = normalCell(grid, indexPath, item.get());
    return cell ? cell : grid.dequeueReusableCell("", indexPath);
}

void VLMRadioListViewController::didSelectItemAtIndexPath(plat::CollectionView&,
                                                          const plat::IndexPath& indexPath) {
    auto item = std::static_pointer_cast<VLMCollectionItemFM>(collectionItemAtIndexPath(indexPath));
    if (item) vlm_fmOpenRadio(*this, item->radioInfo);
}

// Returns null outside section 0 or the list's range, and the callers check for it. viewDidLoad
// fills items from makeItem, which is why their static cast to VLMCollectionItemFM holds; putting
// another item type in the list would break it.
std::shared_ptr<VLMCollectionItem> VLMRadioListViewController::collectionItemAtIndexPath(
    const plat::IndexPath& indexPath) {
    if (indexPath.section != 0 || indexPath.item() < 0 || indexPath.item() >= static_cast<int>(items.size()))
        return nullptr;
    return items[static_cast<std::size_t>(indexPath.item())];
}
