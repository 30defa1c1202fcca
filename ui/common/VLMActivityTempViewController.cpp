/*
 * Shows the shared promotion list as a table of cards, with a spinner while it loads and a
 * placeholder when it is empty. viewDidLoad builds the views, starts the spinner and asks
 * VLMPromotionDataGetter for an update; the callback stops the spinner, reloads the table and
 * shows either table or placeholder. The page keeps no copy of the list: the table methods read it
 * from the getter at each call. A tapped card goes through openPromotion to a web screen on the
 * container's stack.
 */
#include "ui/common/VLMActivityTempViewController.h"

#include "module/promotions/VLMPromotionDataGetter.h"
#include "platform/core/WeakSelf.h"
#include "platform/graphics/Image.h"
#include "platform/net/Url.h"
#include "platform/text/Localization.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "ui/common/Palette.h"
#include "ui/common/VLMNavigationViewController.h"
#include "ui/common/VLMPromotionTableViewCellNew.h"
#include "ui/common/VLMViewController.h"
#include "ui/common/VLMViewHelpers.h"
#include "ui/common/VLMWebContentViewController.h"

namespace {

constexpr double kSpinnerSize = 40;

std::shared_ptr<plat::View> makeNoContentView(const plat::Rect& bounds) {
    auto view = std::make_shared<plat::View>(bounds);
    view->setBackgroundColor(paletteBackgroundGrayColor());
    view->autoresizingMask = plat::FlexibleWidth | plat::FlexibleHeight;
    auto icon = std::make_shared<plat::ImageView>(plat::Image::named("icon_activity_normal"));
    // Icon and label are placed from the bounds given here. At 320 by 480 the icon covers y 180 to
    // 228 and the label starts at 240, leaving a gap of 12 just above the middle.
    icon->setFrame({bounds.width() / 2 - 24, bounds.height() / 2 - 60, 48, 48});
    icon->contentMode = plat::ContentMode::ScaleAspectFit;
    view->addSubview(icon);
    auto label = std::make_shared<plat::Label>(plat::Rect{20, bounds.height() / 2, bounds.width() - 40, 24});
    label->setText(plat::localized("activity_no_content"));
    label->setFont(plat::Font::systemFont(15));
    label->setTextColor(paletteLightTextColor());
    label->setTextAlignment(plat::TextAlignment::Center);
    view->addSubview(label);
    return view;
}

}  // namespace

void VLMActivityTempViewController::viewDidLoad() {
    plat::ViewController::viewDidLoad();
    setTitle(plat::localized("activity"));
    auto root = view();
    root->setBackgroundColor(paletteBackgroundGrayColor());

    tableView = std::make_shared<plat::TableView>(root->bounds(), plat::TableViewStyle::Plain);
    tableView->autoresizingMask = plat::FlexibleWidth | plat::FlexibleHeight;
    tableView->setBackgroundColor(paletteBackgroundGrayColor());
    tableView->setSeparatorStyle(plat::TableViewCellSeparatorStyle::None);
    root->addSubview(tableView);
    // Added after the table and therefore above it, so the two are shown in turn.
    noContentView = makeNoContentView(root->bounds());
    root->addSubview(noContentView);

    // Hidden until the update reports back, so that the empty message does not appear while
    // loading is still going on.
    noContentView->setHidden(true);
    startLoadingAnimation();

    // One card measured once gives every row its height.
    tableView->rowHeight = VLMPromotionTableViewCellNew::loadFromNib()->calculatedHeight();
    tableView->registerCell(VLMPromotionTableViewCellNew::kReuseIdentifier, [](const std::string& id) {
        auto cell = std::make_shared<VLMPromotionTableViewCellNew>(plat::TableViewCellStyle::Default, id);
        cell->awakeFromNib();
        return cell;
    });
    auto self = plat::sharedSelf(this);
    tableView->setDataSource(self);
    tableView->setDelegate(self);

    // The getter is a shared instance and can outlive the page, so the callback holds the page
    // weakly and does nothing once it is gone.
    auto weak = plat::weakSelf(this);
    VLMPromotionDataGetter::sharedInstance().update([weak] {
        auto page = weak.lock();
        if (!page) return;
        page->stopLoadingAnimation();
        page->tableView->reloadData();
        // Read after the update, and a null list counts as empty just like one without entries.
        const auto& promotions = VLMPromotionDataGetter::sharedInstance().promotions();
        const bool any = promotions && !promotions->empty();
        page->tableView->setHidden(!any);
        page->noContentView->setHidden(any);
    });
}

void VLMActivityTempViewController::viewDidLayoutSubviews() {
    plat::ViewController::viewDidLayoutSubviews();
    // The page starts below the tab's opaque bar: the cards fill it.
    const plat::Rect bounds = view()->bounds();
    // Each view is checked because layout can run while it does not exist; the spinner in
    // particular is dropped when loading ends.
    if (tableView) tableView->setFrame(bounds);
    if (noContentView) noContentView->setFrame(bounds);
    if (indicatorView) indicatorView->setCenter(view()->bounds().center());
}

void VLMActivityTempViewController::startLoadingAnimation() {
    // A set indicatorView means loading is under way, so a second start does not stack another
    // spinner.
    if (indicatorView) return;
    indicatorView = std::make_shared<plat::ActivityIndicatorView>(plat::ActivityIndicatorView::Style::Gray);
    indicatorView->setFrame({0, 0, kSpinnerSize, kSpinnerSize});
    indicatorView->setCenter(view()->bounds().center());
    view()->addSubview(indicatorView);
    indicatorView->startAnimating();
}

void VLMActivityTempViewController::stopLoadingAnimation() {
    if (!indicatorView) return;
    indicatorView->stopAnimating();
    indicatorView->removeFromSuperview();
    // Clearing the pointer lets a later start create a new spinner.
    indicatorView.reset();
}

// Each promotion is a section with a single row, so the section footer can serve as the gap
// between cards. Before a list exists there are no sections.
int VLMActivityTempViewController::numberOfSectionsInTableView(plat::TableView&) {
    const auto& promotions = VLMPromotionDataGetter::sharedInstance().promotions();
    return promotions ? static_cast<int>(promotions->size()) : 0;
}

int VLMActivityTempViewController::numberOfRowsInSection(plat::TableView&, int) {
    return 1;
}

std::shared_ptr<plat::TableViewCell> VLMActivityTempViewController::cellForRowAtIndexPath(
    plat::TableView& table, const plat::IndexPath& indexPath) {
    // Relies on the registration in viewDidLoad: the cell is used without a check, so the
    // identifier must keep producing this cell type.
    auto cell = std::dynamic_pointer_cast<VLMPromotionTableViewCellNew>(
        table.dequeueReusableCell(VLMPromotionTableViewCellNew::kReuseIdentifier));
    const auto& promotions = VLMPromotionDataGetter::sharedInstance().promotions();
    // The list is shared and may have changed since the last reload, so the section is checked
    // again before indexing.
    if (promotions && indexPath.section >= 0 && indexPath.section < static_cast<int>(promotions->size()))
        cell->updateWithPromotion((*promotions)[static_cast<std::size_t>(indexPath.section)]);
    // Weak, so that the cell does not keep its page alive.
    cell->activityViewController = plat::weakSelf(this);
    return cell;
}

void VLMActivityTempViewController::didSelectRowAtIndexPath(plat::TableView& table,
                                                            const plat::IndexPath& indexPath) {
    const auto& promotions = VLMPromotionDataGetter::sharedInstance().promotions();
    if (promotions && indexPath.section >= 0 && indexPath.section < static_cast<int>(promotions->size()))
        openPromotion((*promotions)[static_cast<std::size_t>(indexPath.section)]);
    // Runs whether or not a page was opened, so the card does not stay highlighted.
    table.deselectRowAtIndexPath(indexPath, true);
}

double VLMActivityTempViewController::heightForFooterInSection(plat::TableView&, int) {
    // The gap follows every card, the last included: three promotions give three gaps, 12 points
    // in all.
    return kSectionGap;
}

std::shared_ptr<plat::View> VLMActivityTempViewController::viewForFooterInSection(plat::TableView&, int) {
    auto footer = std::make_shared<plat::View>();
    // Clear, so the table's grey background shows between the cards.
    footer->setBackgroundColor(paletteClearColor());
    return footer;
}

void VLMActivityTempViewController::openPromotion(const VLMPromotionModel& promotion) {
    if (!promotion.href) return;
    auto web = VLMWebContentViewController::init();
    // An address that does not read gives the screen nothing to load.
    if (auto url = plat::Url::parse(*promotion.href)) web->openURL(*url);
    vlm_pushOnContainer(containerViewController.lock(), web);
}
