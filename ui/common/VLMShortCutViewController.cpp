/*
 * Fills a two-section grid from two fixed tables plus the build settings, and opens the chosen
 * entry. viewDidLoad builds the items first, then the layout and the collection view, which asks
 * this object for counts, cells and headers. The item list is the one source for all of them: the
 * section number is its outer index and the row its inner one. A tap looks up the item again and
 * hands its addresses to openApp, which prefers the installed application and otherwise pushes a
 * web screen on the container's stack.
 */
#include "ui/common/VLMShortCutViewController.h"

#include "platform/core/BuildSettings.h"
#include "platform/core/WeakSelf.h"
#include "platform/net/Url.h"
#include "platform/system/Application.h"
#include "platform/text/Localization.h"
#include "ui/common/Palette.h"
#include "ui/common/VLMAppShortCutCollectionViewCell.h"
#include "ui/common/VLMNavigationViewController.h"
#include "ui/common/VLMShortCutCollectionViewCell.h"
#include "ui/common/VLMShortCutHeadCollectionReusableView.h"
#include "ui/common/VLMViewController.h"
#include "ui/common/VLMViewHelpers.h"
#include "ui/common/VLMWebContentViewController.h"

namespace {

// One row of the fixed tables. nameKey serves twice: as the localization key of the shown name and
// as the key of the web site in the settings.
struct Shortcut {
    const char* image;
    const char* scheme;
    const char* nameKey;
};

// Section 0, in display order. The row of nulls keeps the seventh place for the entry that
// loadData reads from the settings, so moving it moves that tile.
constexpr Shortcut kApps[] = {
    {"icon_app_weixin", "weixin://", "app_weixin"},
    {"icon_app_qq", "mqq://", "app_qq"},
    {"icon_app_wangyi", "newsapp://", "app_wangyi"},
    {"icon_app_xinlang", "weibo://", "app_xinlang"},
    {"icon_app_iqiyi", "qiyi-iphone://", "app_iqiyi"},
    {"icon_app_youku", "youku://", "app_youku"},
    {nullptr, nullptr, nullptr},  // the map vendor's, from the build settings
    {"icon_app_moji", "rm434209233MojiWeather://", "app_moji"},
};

// Section 1, in display order. Each row here needs all three strings, because loadData does not
// test this table for nulls.
constexpr Shortcut kShops[] = {
    {"img_shortcut_jd", "openApp.jdMobile://", "app_jd"},
    {"img_shortcut_tmall", "tmall://", "app_tmall"},
    {"img_shortcut_yhd", "yhd://", "app_1haodian"},
    {"img_shortcut_taobao", "taobao://", "app_taobao"},
    {"img_shortcut_zhizhuwang", "appspider://", "app_spider"},
    {"img_shortcut_gewara", "gewara://", "app_gewara"},
    {"img_shortcut_dianping", "dianping://", "app_dianping"},
    {"img_shortcut_nuomi", "bainuo://", "app_nuomi"},
    {"img_shortcut_meilishuo", "meilishuo://", "app_meilishuo"},
    {"img_shortcut_meituan", "iMeituan://", "app_meituan"},
    {"img_shortcut_amazon", "com.amazon.mobile.shopping://", "app_amazon"},
    {"img_shortcut_vip", "VSSpecialSwitch://", "app_vip"},
};

// The one size is used for both dimensions of the item. webURL stays unset when there is no site,
// which openApp takes to mean that there is no web page to fall back on.
std::shared_ptr<VLMCollectionItemShortCut> makeItem(double size, const std::string& image,
                                                    const std::string& scheme, const std::string& nameKey,
                                                    const std::string& webSite) {
    auto item = std::make_shared<VLMCollectionItemShortCut>(size, size);
    item->imageName = image;
    item->appURL = scheme;
    item->appName = plat::localized(nameKey);
    if (!webSite.empty()) item->webURL = webSite;
    return item;
}

// Reads an optional string setting: a value that is not an object, a missing key and an entry that
// is not a string all give an empty string, so callers need no checks of their own.
std::string text(const plat::Json& object, const char* key) {
    auto it = object.find(key);
    return object.is_object() && it != object.end() && it->is_string() ? it->get<std::string>() : "";
}

}  // namespace

// Only a weak reference to the container is kept, so this page does not prolong its life; openApp
// locks it when it needs the stack.
VLMShortCutViewController::VLMShortCutViewController(const std::shared_ptr<VLMViewController>& container)
    : containerViewController_(container) {
    setPageName(kPageName);
}

void VLMShortCutViewController::viewDidLoad() {
    plat::ViewController::viewDidLoad();
    auto root = view();
    root->setClipsToBounds(true);
    root->setBackgroundColor(paletteWhiteColor());
    // The items must exist before the collection view gets its data source below, since the counts
    // and cells are read from them.
    loadData();
    layout_ = std::make_shared<VLMCustomFlowLayout>();
    auto self = plat::sharedSelf(this);
    layout_->delegate = self;
    collectionView = std::make_shared<plat::CollectionView>(root->bounds(), layout_);
    collectionView->showsVerticalScrollIndicator = false;
    collectionView->alwaysBounceVertical = true;
    collectionView->setBackgroundColor(paletteClearColor());
    // The collection view covers the whole root view; the insets start its content 64 points down
    // and leave 49 points free at the end, while tiles can still scroll through those strips.
    collectionView->setContentInset({64, 0, 49, 0});
    collectionView->keyboardDismissMode = plat::ScrollViewKeyboardDismissMode::OnDrag;
    // The identifiers registered here are the ones used for dequeuing later, and each factory
    // makes the type that the dequeuing code casts to.
    collectionView->registerCell(VLMShortCutCollectionViewCell::kReuseIdentifier,
                                 [] { return VLMShortCutCollectionViewCell::loadFromNib(); });
    collectionView->registerCell(VLMAppShortCutCollectionViewCell::kReuseIdentifier,
                                 [] { return VLMAppShortCutCollectionViewCell::loadFromNib(); });
    collectionView->registerSupplementaryView(
        plat::kCollectionElementKindSectionHeader, VLMShortCutHeadCollectionReusableView::kReuseIdentifier,
        [] { return VLMShortCutHeadCollectionReusableView::loadFromNib(); });
    collectionView->setDataSource(self);
    collectionView->setDelegate(self);
    root->addSubview(collectionView);
}

void VLMShortCutViewController::loadData() {
    const auto& settings = plat::BuildSettings::shared();
    const plat::Json& sites = settings.value("shortcutWebSites");
    const plat::Json& map = settings.value("mapShortcut");
    // Replaces whatever was there with two empty sections, so a second call rebuilds the list
    // instead of doubling it. Afterwards section 0 holds 8 items and section 1 holds 12.
    items.assign(2, {});
    for (const auto& app : kApps) {
        // A null image marks the place of the configured entry. All its fields, the web site
        // included, come from mapShortcut, and the null pointers never reach makeItem.
        if (!app.image) {
            items[0].push_back(makeItem(0.75, text(map, "imageName"), text(map, "appScheme"),
                                        text(map, "nameKey"), text(map, "webSite")));
            continue;
        }
        items[0].push_back(makeItem(0.75, app.image, app.scheme, app.nameKey, text(sites, app.nameKey)));
    }
    for (const auto& shop : kShops)
        items[1].push_back(makeItem(1, shop.image, shop.scheme, shop.nameKey, text(sites, shop.nameKey)));
}

int VLMShortCutViewController::numberOfSectionsInCollectionView(plat::CollectionView&) {
    return static_cast<int>(items.size());
}

int VLMShortCutViewController::numberOfItemsInSection(plat::CollectionView&, int section) {
    return vlm_itemCount(items, section);
}

std::shared_ptr<plat::CollectionViewCell> VLMShortCutViewController::cellForItemAtIndexPath(
    plat::CollectionView& view, const plat::IndexPath& indexPath) {
    // The downcast holds because collectionItemAtIndexPath takes its result from items, which
    // stores only shortcut items.
    auto item = std::static_pointer_cast<VLMCollectionItemShortCut>(collectionItemAtIndexPath(indexPath));
    if (indexPath.section == 0) {
        auto cell = std::dynamic_pointer_cast<VLMAppShortCutCollectionViewCell>(
            view.dequeueReusableCell(VLMAppShortCutCollectionViewCell::kReuseIdentifier, indexPath));
        // The cast gives null when the dequeued cell is of another type; a cell is still returned
        // then, but without any content set.
        if (!cell) return view.dequeueReusableCell("", indexPath);
        cell->setBorder(0);
        if (item) cell->updateWithItem(*item);
        return cell;
    }
    auto cell = std::dynamic_pointer_cast<VLMShortCutCollectionViewCell>(
        view.dequeueReusableCell(VLMShortCutCollectionViewCell::kReuseIdentifier, indexPath));
    if (!cell) return view.dequeueReusableCell("", indexPath);
    // Each shop tile draws only its right and bottom edges, so neighbouring tiles share a single
    // line instead of showing a double one.
    cell->setBorder(VLMCollectionViewCell::BorderRight | VLMCollectionViewCell::BorderBottom);
    if (item) cell->updateWithItem(*item);
    return cell;
}

std::shared_ptr<plat::CollectionReusableView> VLMShortCutViewController::viewForSupplementaryElementOfKind(
    plat::CollectionView& view, const std::string& kind, const plat::IndexPath& indexPath) {
    // Only section headers are provided; any other kind gets null, in step with the footer height
    // of 0.
    if (kind != plat::kCollectionElementKindSectionHeader) return nullptr;
    auto header = std::dynamic_pointer_cast<VLMShortCutHeadCollectionReusableView>(
        view.dequeueReusableSupplementaryView(kind, VLMShortCutHeadCollectionReusableView::kReuseIdentifier,
                                              indexPath));
    // The text is set on every request because a reused header may still carry the title of the
    // other section.
    if (header && header->titleLabel)
        header->titleLabel->setText(
            plat::localized(indexPath.section == 0 ? "app_shortcut_1" : "app_shortcut_2"));
    return header;
}

// An index path without an item is ignored.
void VLMShortCutViewController::didSelectItemAtIndexPath(plat::CollectionView&,
                                                         const plat::IndexPath& indexPath) {
    auto item = std::static_pointer_cast<VLMCollectionItemShortCut>(collectionItemAtIndexPath(indexPath));
    if (item) openApp(item->appURL, item->webURL, item->appName);
}

// Tries the application first and the web site second. An unset or empty appURL, or one the system
// cannot open, leads to the web site; if that is missing too, the tap does nothing.
void VLMShortCutViewController::openApp(const std::optional<std::string>& appURL,
                                        const std::optional<std::string>& webURL,
                                        const std::optional<std::string>& appName) {
    auto& application = plat::ApplicationCore::shared();
    if (appURL && !appURL->empty() && application.canOpenURL(*appURL)) {
        application.openURL(*appURL);
        return;
    }
    if (!webURL || webURL->empty()) return;
    // The address and title are given before the push, because the web screen loads its stored
    // address, and its bar copies the title, when its view loads.
    auto web = VLMWebContentViewController::init();
    // An address that does not read gives the screen nothing to load.
    if (auto url = plat::Url::parse(*webURL)) web->openURL(*url);
    web->setTitle(appName.value_or(""));
    // If the container is gone, lock gives null and the push is skipped, so the new screen is
    // simply released.
    vlm_pushOnContainer(containerViewController_.lock(), web);
}

// Used by the layout delegate interface as well as by the cell and tap code, so all of them see
// the same item for an index path.
std::shared_ptr<VLMCollectionItem> VLMShortCutViewController::collectionItemAtIndexPath(
    const plat::IndexPath& indexPath) {
    return vlm_itemAt(items, indexPath);
}

double VLMShortCutViewController::headerHeightForSection(long) {
    return kHeaderHeight;
}

double VLMShortCutViewController::footerHeightForSection(long) {
    return 0;
}
