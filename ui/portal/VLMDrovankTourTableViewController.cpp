/*
 * Shows one tourism category as a scrolling list and opens the item screen for a tapped row. The
 * category code in `tourType` decides the title, the row count, the cell class, the row height and
 * whether a tap leads anywhere. The screen holds no entries of its own: the row number goes to the
 * cell, whose updateData reads the entry at that place from the shared VLMTourDataGetter, and the
 * same number goes on to the item screen. The code has to be set before the view loads, as make
 * does, because viewDidLoad already derives the title from it.
 */
#include "ui/portal/VLMDrovankTourTableViewController.h"

#include "module/portal/VLMTourDataGetter.h"
#include "platform/core/WeakSelf.h"
#include "platform/text/Localization.h"
#include "ui/common/Palette.h"
#include "ui/common/VLMNavigationViewController.h"
#include "ui/common/VLMViewHelpers.h"
#include "ui/portal/VLMDrovankTourDetailCards.h"
#include "ui/portal/VLMDrovankTourShowDetailViewController.h"

namespace {

constexpr double kSideInset = 15;

// The label goes into the content view, the same view whose width layoutSubviews measures, so
// frames and parent share one coordinate space.
std::shared_ptr<plat::Label> addLabel(plat::TableViewCell& cell, double size, const plat::Color& color) {
    auto label = vlm_label(size, color);
    cell.contentView()->addSubview(label);
    return label;
}

// The entry at `index` of a category's list; null past its end.
template <class Entry>
const Entry* entryAt(const std::vector<Entry>& entries, std::size_t index) {
    // An index equal to the size is already past the end: with 3 entries, 2 gives the last one and
    // 3 gives null. The pointer leads into the vector itself, so it holds only until the vector
    // changes and should not be kept beyond one fill.
    return index < entries.size() ? &entries[index] : nullptr;
}

}  // namespace

// Also covers the travel map and the spots, which the list screen itself leaves untitled. A caller
// has to test for null before it localizes the key.
const char* vlm_tourTitleKey(std::int64_t tourType) {
    switch (tourType) {
        case VLMTourTypeWenbo:
            return "drovanktour_wenbo";
        case VLMTourTypeShopping:
            return "drovanktour_shopping";
        case VLMTourTypeWenchuang:
            return "drovanktour_wenchuang";
        case VLMTourTypeHistory:
            return "drovanktour_history";
        case VLMTourTypeTravelmap:
            return "drovanktour_travelmap";
        case VLMTourTypeTravelagency:
            return "drovanktour_travelagency";
        case VLMTourTypeHotel:
            return "drovanktour_hotel";
        case VLMTourTypeSpot:
            return "drovanktour_spot";
        default:
            return nullptr;
    }
}

// Only creates the labels; layoutSubviews places them and updateData fills them.
VLMDrovankTourDefaultTableViewCell::VLMDrovankTourDefaultTableViewCell(const std::string& reuseIdentifier)
    : plat::TableViewCell(plat::TableViewCellStyle::Default, reuseIdentifier) {
    titleLable = addLabel(*this, 15, paletteDarkTextColor());
    addressLabel = addLabel(*this, 12, paletteLightTextColor());
}

void VLMDrovankTourDefaultTableViewCell::layoutSubviews() {
    plat::TableViewCell::layoutSubviews();
    // The inset is taken off both sides: a content view 320 wide leaves 290 for the texts.
    const double w = contentView()->bounds().width() - 2 * kSideInset;
    titleLable->setFrame({kSideInset, 6, w, 20});
    // The address ends at 27 + 17 = 44, within the 50 that heightForRowAtIndexPath gives these
    // rows.
    addressLabel->setFrame({kSideInset, 27, w, 17});
}

void VLMDrovankTourDefaultTableViewCell::updateData(std::int64_t code, std::size_t index) {
    tourType = code;
    const auto* entries = VLMTourDataGetter::sharedInstance().textArray(code);
    if (!entries) return;
    const auto* entry = entryAt(*entries, index);
    // A missing entry and an entry without the field both end as an empty string, so a reused cell
    // loses its former text.
    titleLable->setText(entry ? entry->name.value_or("") : "");
    addressLabel->setText(entry ? entry->address.value_or("") : "");
}

VLMDrovankTourAgencyTableViewCell::VLMDrovankTourAgencyTableViewCell(const std::string& reuseIdentifier)
    : plat::TableViewCell(plat::TableViewCellStyle::Default, reuseIdentifier) {
    titleLable = addLabel(*this, 15, paletteDarkTextColor());
    managerment = addLabel(*this, 12, paletteGrayTextColor());
    license = addLabel(*this, 12, paletteLightTextColor());
}

void VLMDrovankTourAgencyTableViewCell::layoutSubviews() {
    plat::TableViewCell::layoutSubviews();
    const double w = contentView()->bounds().width() - 2 * kSideInset;
    titleLable->setFrame({kSideInset, 5, w, 20});
    managerment->setFrame({kSideInset, 26, w, 16});
    // The third line ends at 43 + 16 = 59, which is why these rows are 66 high and not 50.
    license->setFrame({kSideInset, 43, w, 16});
}

void VLMDrovankTourAgencyTableViewCell::updateData(std::int64_t code, std::size_t index) {
    tourType = code;
    // This cell reads the agency list alone; the row number of another category would pick an
    // unrelated agency.
    if (code != VLMTourTypeTravelagency) return;
    const auto* entry = entryAt(VLMTourDataGetter::sharedInstance().travelagencyArray, index);
    titleLable->setText(entry ? entry->name.value_or("") : "");
    managerment->setText(entry ? vlm_captioned("business_scope", entry->management) : "");
    license->setText(entry ? vlm_captioned("license_no", entry->license) : "");
}

VLMDrovankTourHotelTableViewCell::VLMDrovankTourHotelTableViewCell(const std::string& reuseIdentifier)
    : plat::TableViewCell(plat::TableViewCellStyle::Default, reuseIdentifier) {
    titleLable = addLabel(*this, 15, paletteDarkTextColor());
    addressLabel = addLabel(*this, 12, paletteLightTextColor());
    starView = KPXRateView::make({0, 0, 100, 14});
    // The stars only display a value here, so touches on them must not set a rating.
    starView->userInteractionEnabled = false;
    contentView()->addSubview(starView);
}

void VLMDrovankTourHotelTableViewCell::layoutSubviews() {
    plat::TableViewCell::layoutSubviews();
    const double w = contentView()->bounds().width() - 2 * kSideInset;
    titleLable->setFrame({kSideInset, 5, w, 20});
    addressLabel->setFrame({kSideInset, 26, w, 16});
    starView->setFrame({kSideInset, 45, 100, 14});
}

void VLMDrovankTourHotelTableViewCell::updateData(std::int64_t code, std::size_t index) {
    tourType = code;
    if (code != VLMTourTypeHotel) return;
    const auto* entry = entryAt(VLMTourDataGetter::sharedInstance().hotelArray, index);
    titleLable->setText(entry ? entry->name.value_or("") : "");
    addressLabel->setText(entry ? vlm_captioned("address", entry->address) : "");
    // Without an entry the rate is set to 0, which clears the stars left by the row that used the
    // cell before.
    starView->setRate(entry ? vlm_starRate(entry->star) : 0);
}

std::shared_ptr<VLMDrovankTourTableViewController> VLMDrovankTourTableViewController::make(
    std::int64_t tourType) {
    auto screen = std::make_shared<VLMDrovankTourTableViewController>();
    screen->tourType = tourType;
    return screen;
}

// The table is shared and may outlive the screen, so both references to the screen are dropped
// here. `tableview` is still null when the view was never loaded.
VLMDrovankTourTableViewController::~VLMDrovankTourTableViewController() {
    if (!tableview) return;
    tableview->setDelegate(std::weak_ptr<plat::TableViewDelegate>());
    tableview->setDataSource(std::weak_ptr<plat::TableViewDataSource>());
}

void VLMDrovankTourTableViewController::viewDidLoad() {
    VLMViewController::viewDidLoad();
    auto root = view();
    root->setBackgroundColor(paletteBackgroundGrayColor());
    tableview = std::make_shared<plat::TableView>(root->bounds(), plat::TableViewStyle::Plain);
    tableview->autoresizingMask = plat::FlexibleWidth | plat::FlexibleHeight;
    tableview->alwaysBounceVertical = true;
    tableview->setBackgroundColor(plat::Color::clearColor());
    auto self = plat::sharedSelf(this);
    tableview->setDelegate(self);
    tableview->setDataSource(self);
    tableview->setContentInset({kTopInset, 0, 0, 0});
    // The first row starts below the bar, not under it.
    tableview->setContentOffset({0, -kTopInset}, false);
    tableview->keyboardDismissMode = plat::ScrollViewKeyboardDismissMode::OnDrag;
    tableview->setTableFooterView(std::make_shared<plat::View>());
    root->insertSubview(tableview, 0);
    // Each identifier must stay paired with its own class: cellForRowAtIndexPath converts the
    // dequeued cell with static_pointer_cast, which does not check the type.
    tableview->registerCell(VLMDrovankTourDefaultTableViewCell::kReuseIdentifier, [](const std::string& id) {
        return std::make_shared<VLMDrovankTourDefaultTableViewCell>(id);
    });
    tableview->registerCell(VLMDrovankTourAgencyTableViewCell::kReuseIdentifier, [](const std::string& id) {
        return std::make_shared<VLMDrovankTourAgencyTableViewCell>(id);
    });
    tableview->registerCell(VLMDrovankTourHotelTableViewCell::kReuseIdentifier, [](const std::string& id) {
        return std::make_shared<VLMDrovankTourHotelTableViewCell>(id);
    });
    initNavigationBarTitle();
}

void VLMDrovankTourTableViewController::initNavigationBarTitle() {
    // The list has no title for the codes it shows no rows for.
    const bool listed = tourType != VLMTourTypeTravelmap && tourType != VLMTourTypeSpot;
    const char* key = listed ? vlm_tourTitleKey(tourType) : nullptr;
    setTitle(key ? plat::localized(key) : "");
}

int VLMDrovankTourTableViewController::numberOfSectionsInTableView(plat::TableView&) {
    return 1;
}

int VLMDrovankTourTableViewController::numberOfRowsInSection(plat::TableView&, int) {
    // The same two codes are left without a title in initNavigationBarTitle, so a change to one
    // condition belongs in the other too.
    if (tourType == VLMTourTypeTravelmap || tourType == VLMTourTypeSpot) return 0;
    return static_cast<int>(VLMTourDataGetter::sharedInstance().countOfCategory(tourType));
}

std::shared_ptr<plat::TableViewCell> VLMDrovankTourTableViewController::cellForRowAtIndexPath(
    plat::TableView& table, const plat::IndexPath& indexPath) {
    const auto row = static_cast<std::size_t>(indexPath.row);
    // The range test relies on the four text categories having consecutive codes, 0 to 3.
    if (tourType >= VLMTourTypeWenbo && tourType <= VLMTourTypeHistory) {
        auto cell = std::static_pointer_cast<VLMDrovankTourDefaultTableViewCell>(
            table.dequeueReusableCell(VLMDrovankTourDefaultTableViewCell::kReuseIdentifier));
        cell->updateData(tourType, row);
        return cell;
    }
    if (tourType == VLMTourTypeTravelagency) {
        auto cell = std::static_pointer_cast<VLMDrovankTourAgencyTableViewCell>(
            table.dequeueReusableCell(VLMDrovankTourAgencyTableViewCell::kReuseIdentifier));
        cell->selectionStyle = plat::TableViewCellSelectionStyle::None;
        cell->updateData(tourType, row);
        return cell;
    }
    // Hotels arrive here, and so would any code not caught above; for such a code updateData
    // stores it and leaves the labels alone.
    auto cell = std::static_pointer_cast<VLMDrovankTourHotelTableViewCell>(
        table.dequeueReusableCell(VLMDrovankTourHotelTableViewCell::kReuseIdentifier));
    cell->updateData(tourType, row);
    return cell;
}

double VLMDrovankTourTableViewController::heightForRowAtIndexPath(plat::TableView&, const plat::IndexPath&) {
    return tourType == VLMTourTypeTravelagency || tourType == VLMTourTypeHotel ? 66 : 50;
}

void VLMDrovankTourTableViewController::didSelectRowAtIndexPath(plat::TableView& table,
                                                                const plat::IndexPath& indexPath) {
    // Agencies have no item screen. Their cells use selection style None, so returning before the
    // deselect below leaves no visible highlight.
    if (tourType == VLMTourTypeTravelagency) return;
    // The row is passed as the entry's index, the same one updateData used, so the item screen and
    // the row refer to one place in the category.
    auto screen = VLMDrovankTourDefaultShowDetailViewController::make(tourType, indexPath.row);
    if (auto stack = customNavigationController.lock()) stack->pushViewController(screen, true);
    // Runs even when the navigation controller is gone and nothing was pushed, so the row does not
    // stay selected.
    table.deselectRowAtIndexPath(indexPath, true);
}
