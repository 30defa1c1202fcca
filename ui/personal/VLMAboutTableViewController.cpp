/*
 * Builds a one-row grouped table with a logo and version header, plus a company strip laid over
 * the bottom of the view. viewDidLoad creates the views and keeps them in fields, and the table's
 * callbacks then hand those same objects back. The strip gets its frame in viewDidLayoutSubviews,
 * and a tap on the row pushes the terms page.
 */
#include "ui/personal/VLMAboutTableViewController.h"

#include "module/common/VLMVersion.h"
#include "platform/text/Localization.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "ui/common/Palette.h"
#include "ui/personal/VLMCompanyInfoView.h"
#include "ui/personal/VLMProfileFields.h"
#include "ui/personal/VLMSettingTableViewCell.h"
#include "ui/personal/VLMTermsViewController.h"

namespace {

// Stacked from the header's top, the version label starts at 36 + 72 + 14 = 122 and ends at 142,
// inside the 180 of kHeaderHeight.
constexpr double kLogoSize = 72, kLogoTop = 36, kVersionGap = 14, kVersionHeight = 20;

}  // namespace

void VLMAboutTableViewController::viewDidLoad() {
    plat::ViewController::viewDidLoad();
    setTitle(plat::localized("about"));
    view()->setBackgroundColor(paletteBackgroundGrayColor());

    headerView = std::make_shared<plat::View>(plat::Rect{0, 0, view()->bounds().width(), kHeaderHeight});
    auto logo = std::make_shared<plat::ImageView>(plat::Image::named("img_about_logo"));
    logo->setFrame({(headerView->bounds().width() - kLogoSize) / 2, kLogoTop, kLogoSize, kLogoSize});
    // Both side margins flex, so the logo stays centred when the header is given another width.
    logo->autoresizingMask = plat::FlexibleLeftMargin | plat::FlexibleRightMargin;
    headerView->addSubview(logo);
    versionLabel = std::make_shared<plat::Label>(
        plat::Rect{0, kLogoTop + kLogoSize + kVersionGap, headerView->bounds().width(), kVersionHeight});
    versionLabel->setTextAlignment(plat::TextAlignment::Center);
    versionLabel->setTextColor(paletteLightTextColor());
    versionLabel->setFont(plat::Font::systemFont(14));
    versionLabel->autoresizingMask = plat::FlexibleWidth;
    versionLabel->setText(VLMVersion::buildVersion());
    headerView->addSubview(versionLabel);

    tableView = std::make_shared<plat::TableView>(view()->bounds(), plat::TableViewStyle::Grouped);
    tableView->setBackgroundColor(paletteBackgroundGrayColor());
    tableView->autoresizingMask = plat::FlexibleWidth | plat::FlexibleHeight;
    // shared_from_this needs the controller to be owned by a shared_ptr already. The table gets
    // weak references because the controller owns the table, and strong ones would form a cycle.
    auto self = std::dynamic_pointer_cast<VLMAboutTableViewController>(shared_from_this());
    tableView->setDataSource(std::weak_ptr<plat::TableViewDataSource>(self));
    tableView->setDelegate(std::weak_ptr<plat::TableViewDelegate>(self));
    view()->addSubview(tableView);

    // Must be set before the table first asks for a row, since cellForRowAtIndexPath returns it
    // unchecked.
    termsCell = VLMSettingTableViewCell::make();
    termsCell->textLabel()->setText(plat::localized("user_instructions"));
    termsCell->imageView()->setImage(plat::Image::named("icon_personal_terms"));
    termsCell->setBackgroundColor(paletteWhiteColor());
    termsCell->setAccessoryType(plat::TableViewCellAccessoryType::DisclosureIndicator);

    companyInfoView = VLMCompanyInfoView::make();
    // Added after the table so that it lies on top of it.
    view()->addSubview(companyInfoView);
}

void VLMAboutTableViewController::viewDidLayoutSubviews() {
    plat::ViewController::viewDidLayoutSubviews();
    const plat::Rect bounds = view()->bounds();
    companyInfoView->setFrame({0, bounds.height() - kCompanyInfoHeight, bounds.width(), kCompanyInfoHeight});
}

// One stored cell can serve because the table has a single row; a second row would need a cell of
// its own.
std::shared_ptr<plat::TableViewCell> VLMAboutTableViewController::cellForRowAtIndexPath(
    plat::TableView&, const plat::IndexPath&) {
    return termsCell;
}

double VLMAboutTableViewController::heightForHeaderInSection(plat::TableView&, int) {
    // Before viewDidLoad there is no header view, and the height is then 0.
    return headerView ? headerView->frame().height() : 0;
}

// The index path is not examined, so a further row would also open the terms. Without a navigation
// controller the tap just clears the selection.
void VLMAboutTableViewController::didSelectRowAtIndexPath(plat::TableView& table,
                                                          const plat::IndexPath& indexPath) {
    table.deselectRowAtIndexPath(indexPath, true);
    if (auto navigation = navigationController())
        navigation->pushViewController(std::make_shared<VLMTermsViewController>(), true);
}
