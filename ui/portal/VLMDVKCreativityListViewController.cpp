/*
 * Shows the district's activities as picture rows and opens the chosen one as a web page. When the
 * view loads, the controller sets up the table, registers the cell maker and starts the data
 * getter; the getter's callback reloads the table, which then reads the rows from the getter's
 * list. Until that list exists the table has no rows. A cell keeps the activity it was given and
 * loads its picture through a generation counter, so that reuse does not mix pictures up.
 */
#include "ui/portal/VLMDVKCreativityListViewController.h"

#include "platform/core/WeakSelf.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Screen.h"
#include "platform/text/Localization.h"
#include "ui/common/Palette.h"
#include "ui/common/VLMNavigationViewController.h"
#include "ui/common/VLMWebContentViewController.h"
#include "ui/portal/VLMDistrictViews.h"

// Creates the subviews without frames; layoutSubviews() places them once the row's size is known.
VLMDVKCreativityTableViewCell::VLMDVKCreativityTableViewCell(std::string reuseIdentifier)
    : plat::TableViewCell(plat::TableViewCellStyle::Default, std::move(reuseIdentifier)) {
    creativityImageView = std::make_shared<plat::ImageView>();
    creativityImageView->contentMode = plat::ContentMode::ScaleAspectFill;
    // Aspect fill lets a picture of other proportions spill over its frame, so the overflow has to
    // be cut off.
    creativityImageView->setClipsToBounds(true);
    creativityImageView->setBackgroundColor(paletteBackgroundGrayColor());
    contentView()->addSubview(creativityImageView);
    titleLabel = std::make_shared<plat::Label>();
    titleLabel->setFont(plat::Font::systemFont(15));
    titleLabel->setTextColor(paletteDarkTextColor());
    contentView()->addSubview(titleLabel);
    selectionStyle = plat::TableViewCellSelectionStyle::None;
}

std::shared_ptr<VLMDVKCreativityTableViewCell> VLMDVKCreativityTableViewCell::loadFromNib() {
    auto cell = std::make_shared<VLMDVKCreativityTableViewCell>();
    cell->awakeFromNib();
    return cell;
}

double VLMDVKCreativityTableViewCell::rowHeight() {
    return (plat::Screen::bounds().width() - 2 * kPictureInset) / kPictureAspect + kTitleHeight;
}

void VLMDVKCreativityTableViewCell::awakeFromNib() {
    // A newly made cell has no activity yet, so this does nothing until setInfo() has stored one.
    if (info) updateUI(*info);
}

void VLMDVKCreativityTableViewCell::setInfo(const VLMDVKCreativityInfo& activity) {
    info = activity;
    updateUI(activity);
}

void VLMDVKCreativityTableViewCell::updateUI(const VLMDVKCreativityInfo& activity) {
    // The cell's own counter goes along, so filling a reused cell again outdates the load started
    // for its former row.
    vlm_loadPicture(*creativityImageView, activity.imageURL, generation_);
    titleLabel->setText(activity.title.value_or(""));
}

void VLMDVKCreativityTableViewCell::layoutSubviews() {
    plat::TableViewCell::layoutSubviews();
    const plat::Rect bounds = contentView()->bounds();
    const double width = bounds.width() - 2 * kPictureInset;
    const double height = width / kPictureAspect;
    creativityImageView->setFrame({kPictureInset, kPictureInset, width, height});
    // The top inset is taken out of the title's height so that the parts add up to rowHeight():
    // with a 124.8-point picture the title runs from 128.8 to 158.8.
    titleLabel->setFrame({12, kPictureInset + height, bounds.width() - 24, kTitleHeight - kPictureInset});
}

void VLMDVKCreativityListViewController::viewDidLoad() {
    VLMViewController::viewDidLoad();
    setTitle(plat::localized("drovank_creative"));
    auto root = view();
    root->setBackgroundColor(paletteWhiteColor());

    tableView = std::make_shared<plat::TableView>(root->bounds(), plat::TableViewStyle::Plain);
    tableView->autoresizingMask = plat::FlexibleWidth | plat::FlexibleHeight;
    auto self = plat::sharedSelf(this);
    tableView->setDataSource(self);
    tableView->setDelegate(self);
    root->insertSubview(tableView, 0);

    // The inset keeps the first row 64 points below the top edge; the matching negative offset
    // makes the list start out scrolled to that position.
    tableView->setContentInset({kTopInset, 0, 0, 0});
    tableView->setContentOffset({0, -kTopInset});
    tableView->setTableFooterView(std::make_shared<plat::View>());
    // Registered before the first reload, because cellForRowAtIndexPath() dequeues by this
    // identifier and fills the result as this cell type.
    tableView->registerCell(VLMDVKCreativityTableViewCell::kReuseIdentifier, [](const std::string& id) {
        auto cell = std::make_shared<VLMDVKCreativityTableViewCell>(id);
        cell->awakeFromNib();
        return cell;
    });
    tableView->rowHeight = VLMDVKCreativityTableViewCell::rowHeight();

    dataGetter = VLMDrovankCreativityDataGetter::make();
    auto weak = plat::weakSelf(this);
    // The callback holds the screen weakly, so a fetch that ends after the screen is gone does
    // nothing. It reloads without looking at the result: with no list, the row count is simply 0.
    dataGetter->updateFromCache(false, [weak](auto) {
        if (auto list = weak.lock()) list->tableView->reloadData();
    });
}

int VLMDVKCreativityListViewController::numberOfRowsInSection(plat::TableView&, int) {
    // The conditional yields a temporary copy of the list, or an empty optional before the getter
    // exists; the const reference keeps that copy alive to the end of the method.
    const auto& all = dataGetter ? dataGetter->creativities : std::nullopt;
    return all ? static_cast<int>(all->size()) : 0;
}

std::shared_ptr<plat::TableViewCell> VLMDVKCreativityListViewController::cellForRowAtIndexPath(
    plat::TableView& table, const plat::IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<VLMDVKCreativityTableViewCell>(
        table.dequeueReusableCell(VLMDVKCreativityTableViewCell::kReuseIdentifier));
    const auto& all = dataGetter ? dataGetter->creativities : std::nullopt;
    if (all && indexPath.row >= 0 && indexPath.row < static_cast<int>(all->size()))
        cell->setInfo((*all)[static_cast<std::size_t>(indexPath.row)]);
    return cell;
}

void VLMDVKCreativityListViewController::didSelectRowAtIndexPath(plat::TableView& table,
                                                                 const plat::IndexPath& indexPath) {
    // Comes before the range check, so the highlight goes away even when no page opens.
    table.deselectRowAtIndexPath(indexPath, true);
    const auto& all = dataGetter ? dataGetter->creativities : std::nullopt;
    if (!all || indexPath.row < 0 || indexPath.row >= static_cast<int>(all->size())) return;
    const auto& activity = (*all)[static_cast<std::size_t>(indexPath.row)];
    // Without a navigation controller the tap opens nothing. A missing title is passed on as an
    // empty one, so the page's title is set either way.
    if (auto stack = customNavigationController.lock())
        stack->pushViewController(vlm_districtWebPage(activity.title.value_or(""), activity.href), true);
}
