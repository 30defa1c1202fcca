/*
 * Runs the district's home page as a card grid whose sections are the banner, the service tiles
 * and the hot activities. The first two are built at once, and the third is added when the data
 * getter delivers a list that is not empty. The getter stays a member because activity cells and
 * taps both read their entry from it by row. The title picture lies behind the grid and is moved
 * and scaled with the scroll offset. Taps either open something outside the application or push a
 * page on the container.
 */
#include "ui/portal/VLMDrovankViewController.h"

#include <algorithm>

#include "platform/core/BuildSettings.h"
#include "platform/core/Log.h"
#include "platform/core/WeakSelf.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/Screen.h"
#include "platform/system/Application.h"
#include "platform/text/Localization.h"
#include "ui/common/Palette.h"
#include "ui/common/VLMViewController.h"
#include "ui/common/VLMViewHelpers.h"
#include "ui/common/VLMWebContentViewController.h"
#include "ui/portal/VLMDVKCreativityListViewController.h"
#include "ui/portal/VLMDistrictViews.h"
#include "ui/portal/VLMDrovankCells.h"
#include "ui/portal/VLMDrovankTourViewController.h"

namespace {

// Looks the cell up by its class's own reuse identifier. The callers use the result without a null
// check, so viewDidLoad must register each identifier with a factory for that same class.
template <class Cell>
std::shared_ptr<Cell> dequeue(plat::CollectionView& view, const plat::IndexPath& indexPath) {
    return std::dynamic_pointer_cast<Cell>(view.dequeueReusableCell(Cell::kReuseIdentifier, indexPath));
}

std::string setting(const char* key) {
    return plat::BuildSettings::shared().string(key);
}

}  // namespace

std::shared_ptr<VLMDrovankViewController> VLMDrovankViewController::initWithContainerViewController(
    const std::shared_ptr<VLMViewController>& container) {
    auto home = std::make_shared<VLMDrovankViewController>();
    // Held weakly, so the page does not keep its container alive; each tap locks it again.
    home->containerViewController = container;
    return home;
}

double VLMDrovankViewController::bannerHeight(double screenHeight) {
    return vlm_cardGridBannerHeight(screenHeight, kBannerScreenFactor);
}

// The banner item and the title picture both take their height from here, which keeps the
// picture's lower edge on the banner's.
double VLMDrovankViewController::bannerHeight() {
    return bannerHeight(plat::Screen::bounds().height());
}

void VLMDrovankViewController::viewDidLoad() {
    plat::ViewController::viewDidLoad();
    auto root = view();
    // The title picture grows wider than the page during a pull and moves up past its top while
    // scrolling, so it is clipped to the page.
    root->setClipsToBounds(true);
    root->setBackgroundColor(paletteBackgroundGrayColor());

    titleImageView = std::make_shared<plat::ImageView>(plat::Image::named(kTitleImage));
    // Gives the picture its first frame before any scrolling has happened.
    updateOffset(0);

    loadData();

    makeCardGrid(root->bounds());
    collectionView->setContentInset({0, 0, kBottomInset, 0});

    // Added before the grid, so the picture lies beneath it and shows through the banner cell.
    root->addSubview(titleImageView);
    root->addSubview(collectionView);

    auto& grid = *collectionView;
    grid.registerCell(VLMDrovankTopCollectionViewCell::kReuseIdentifier,
                      [] { return VLMDrovankTopCollectionViewCell::loadFromNib(); });
    grid.registerCell(VLMDrovankItemCollectionViewCell::kReuseIdentifier,
                      [] { return VLMDrovankItemCollectionViewCell::loadFromNib(); });
    grid.registerCell(VLMDrovankHotActivityCollectionViewCell::kReuseIdentifier,
                      [] { return VLMDrovankHotActivityCollectionViewCell::loadFromNib(); });
    grid.registerSupplementaryView(plat::kCollectionElementKindSectionHeader,
                                   VLMDrovankTourHeadCollectionReusableView::kReuseIdentifier,
                                   [] { return VLMDrovankTourHeadCollectionReusableView::loadFromNib(); });
    grid.registerSupplementaryView(plat::kCollectionElementKindSectionFooter,
                                   VLMDrovankTourFootCollectionReusableView::kReuseIdentifier,
                                   [] { return VLMDrovankTourFootCollectionReusableView::loadFromNib(); });
}

void VLMDrovankViewController::loadData() {
    // A section's index in items is its Section value, so the banner has to be pushed first and
    // the tiles second.
    items.clear();
    auto banner = std::make_shared<VLMCollectionItem>(3, 0);
    banner->customHeight = bannerHeight();
    items.push_back({banner});
    std::vector<std::shared_ptr<VLMCollectionItem>> tiles;
    // One item for each table entry, so the number of tiles follows kTileEntries.
    for (std::size_t i = 0; i < std::size(kTileEntries); ++i)
        tiles.push_back(std::make_shared<VLMCollectionItem>(1, kTileHeight));
    items.push_back(tiles);
    loadDataForHotActivity();
}

void VLMDrovankViewController::loadDataForHotActivity() {
    dataGetter = VLMDrovankCreativityDataGetter::make();
    // The page may be gone when the list arrives, so the callback does not keep it alive.
    auto weak = plat::weakSelf(this);
    dataGetter->updateHotFromCache(false, [weak](std::optional<std::vector<VLMDVKCreativityInfo>> list) {
        auto home = weak.lock();
        // Without any activity the third section is not added, and its header and footer do not
        // appear either.
        if (!home || !list || list->empty()) return;
        std::vector<std::shared_ptr<VLMCollectionItem>> rows;
        for (std::size_t i = 0; i < list->size(); ++i) {
            auto row = std::make_shared<VLMCollectionItem>(3, 0);
            // A row carries only its height; its text is read from the getter when the cell is
            // made.
            row->customHeight = kActivityRowHeight;
            rows.push_back(row);
        }
        // Cuts the sections back to banner and tiles, so a second delivery replaces the
        // activities: three sections become two, then three again.
        home->items.resize(SectionActivities);
        home->items.push_back(rows);
        LOG_INFO("-[VLMDrovankViewController loadDataForHotActivity] - {} active activities", list->size());
        // loadData() runs before the grid is made in viewDidLoad, so a list delivered at once has
        // no grid to reload.
        if (home->collectionView) home->collectionView->reloadData();
    });
}

// Keeps the picture's bottom on the banner's lower edge and its middle on the page's. Scrolling up
// moves it along at its normal size; pulling down enlarges it so that it still covers the banner.
void VLMDrovankViewController::updateOffset(double offset) {
    if (!titleImageView || !titleImageView->image()) return;
    const plat::Size picture = titleImageView->image()->size();
    // Guards the division by the picture's width below.
    if (picture.width <= 0 || picture.height <= 0) return;
    const double banner = bannerHeight();
    // With a banner of 220 and an offset of -110 the scale is 330 / 220 = 1.5. On a page 400 wide
    // the picture becomes 600 wide, starts at x = -100 and ends at y = 330.
    const double scale = offset < 0 ? (banner - offset) / banner : 1;
    const double width = scale * view()->bounds().width();
    const double height = width * picture.height / picture.width;
    titleImageView->setFrame(
        {(view()->bounds().width() - width) / 2, banner - offset - height, width, height});
}

void VLMDrovankViewController::openApp(const std::string& scheme, const std::string& webURL,
                                       const std::string&) {
    auto& application = plat::ApplicationCore::shared();
    // An empty scheme, as for the tennis tile, goes straight to the web address. If both are
    // empty, nothing opens.
    if (!scheme.empty() && application.canOpenURL(scheme)) {
        application.openURL(scheme);
        return;
    }
    if (!webURL.empty()) application.openURL(webURL);
}

std::shared_ptr<plat::CollectionViewCell> VLMDrovankViewController::cellForItemAtIndexPath(
    plat::CollectionView& view, const plat::IndexPath& indexPath) {
    if (indexPath.section == SectionTiles) {
        auto cell = dequeue<VLMDrovankItemCollectionViewCell>(view, indexPath);
        // Each tile draws just its left and top edges, so an edge shared by two tiles is drawn
        // once.
        cell->setBorder(VLMCollectionViewCell::BorderLeft | VLMCollectionViewCell::BorderTop);
        // Turns the position into a table entry: position 3 shows entry 5.
        if (indexPath.item() >= 0 && indexPath.item() < static_cast<int>(std::size(kTileEntries)))
            cell->setItem(kTileEntries[indexPath.item()]);
        return cell;
    }
    if (indexPath.section == SectionActivities) {
        auto cell = dequeue<VLMDrovankHotActivityCollectionViewCell>(view, indexPath);
        cell->setBorder(VLMCollectionViewCell::BorderTop);
        const auto& hot = dataGetter ? dataGetter->hotCreativities : std::nullopt;
        // The rows were counted from the delivered list while the content comes from the getter,
        // so the row is checked against the getter's own list.
        if (hot && indexPath.item() >= 0 && indexPath.item() < static_cast<int>(hot->size()))
            cell->loadData((*hot)[static_cast<std::size_t>(indexPath.item())]);
        return cell;
    }
    // The banner is the one section left.
    return dequeue<VLMDrovankTopCollectionViewCell>(view, indexPath);
}

std::shared_ptr<plat::CollectionReusableView> VLMDrovankViewController::viewForSupplementaryElementOfKind(
    plat::CollectionView& view, const std::string& kind, const plat::IndexPath& indexPath) {
    if (kind == plat::kCollectionElementKindSectionHeader && indexPath.section == SectionActivities) {
        auto header = std::dynamic_pointer_cast<VLMDrovankTourHeadCollectionReusableView>(
            view.dequeueReusableSupplementaryView(
                kind, VLMDrovankTourHeadCollectionReusableView::kReuseIdentifier, indexPath));
        header->titleLabel->setText(plat::localized("热门活动"));
        header->titleLabel->setFont(plat::Font::systemFont(14));
        header->colorView->setBackgroundColor(paletteGreenColor());
        return header;
    }
    if (kind == plat::kCollectionElementKindSectionFooter &&
        (indexPath.section == SectionTiles || indexPath.section == SectionActivities)) {
        auto footer = view.dequeueReusableSupplementaryView(
            kind, VLMDrovankTourFootCollectionReusableView::kReuseIdentifier, indexPath);
        footer->setBackgroundColor(paletteBackgroundGrayColor());
        return footer;
    }
    // Sections that get no view here are given a height of 0 below, and the two must change
    // together.
    return nullptr;
}

void VLMDrovankViewController::didSelectItemAtIndexPath(plat::CollectionView&,
                                                        const plat::IndexPath& indexPath) {
    if (indexPath.section == SectionTiles) selectTile(indexPath.item());
    if (indexPath.section == SectionActivities) selectActivity(indexPath.item());
}

// Switches on the position in the grid, not on the tile's table entry. Reordering kTileEntries
// therefore means reordering these cases as well.
void VLMDrovankViewController::selectTile(int position) {
    auto container = containerViewController.lock();
    switch (position) {
        case 0: {
            auto web = vlm_districtWebPage(std::nullopt, setting("drovankHealthSiteURL"));
            web->setPageViewType(kHealthPageName);
            vlm_pushOnContainer(container, web);
            return;
        }
        case 1:
            openApp(setting("drovankLibraryAppScheme"), setting("drovankLibraryStoreURL"),
                    plat::localized("drovank_lib"));
            return;
        case 2:
            openApp("", setting("drovankTennisStoreURL"), plat::localized("drovank_tennis_order"));
            return;
        case 3:
            vlm_pushOnContainer(container, std::make_shared<VLMDrovankTourViewController>());
            return;
        case 4:
            openApp(setting("drovankJobAppScheme"), setting("drovankJobStoreURL"),
                    plat::localized("drovank_job"));
            return;
        case 5:
            vlm_pushOnContainer(container, std::make_shared<VLMDVKCreativityListViewController>());
            return;
        default:
            return;
    }
}

void VLMDrovankViewController::selectActivity(int row) {
    // The conditional yields a temporary whose life this reference extends to the end of the
    // method, so `activity` stays valid until the page has been pushed.
    const auto& hot = dataGetter ? dataGetter->hotCreativities : std::nullopt;
    if (!hot || row < 0 || row >= static_cast<int>(hot->size())) return;
    const auto& activity = (*hot)[static_cast<std::size_t>(row)];
    vlm_pushOnContainer(containerViewController.lock(),
                        vlm_districtWebPage(activity.title.value_or(""), activity.href));
}

double VLMDrovankViewController::headerHeightForSection(long section) {
    return section == SectionActivities ? kActivityHeaderHeight : 0;
}

double VLMDrovankViewController::footerHeightForSection(long section) {
    if (section == SectionTiles) return kTilesFooterHeight;
    if (section == SectionActivities) return kActivitiesFooterHeight;
    return 0;
}
