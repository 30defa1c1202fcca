/*
 * Declares the food-price page, which is its own table's data source and delegate and keeps no
 * prices of its own.
 */
#pragma once

#include <memory>

#include "platform/ui/TableView.h"
#include "ui/common/VLMViewController.h"

// The food prices the dashboard loaded last, one 50-point row each; loads nothing itself.
class VLMPriceListViewController : public VLMViewController,
                                   public plat::TableViewDataSource,
                                   public plat::TableViewDelegate {
public:
    static constexpr const char* kPageName = "FoodPriceDetailView";
    // Returned for any row by heightForRowAtIndexPath, so the height does not depend on the
    // content.
    static constexpr double kRowHeight = 50;

    VLMPriceListViewController() { setPageName(kPageName); }
    void viewDidLoad() override;
    int numberOfRowsInSection(plat::TableView& tableView, int section) override;
    std::shared_ptr<plat::TableViewCell> cellForRowAtIndexPath(plat::TableView& tableView,
                                                               const plat::IndexPath& indexPath) override;
    double heightForRowAtIndexPath(plat::TableView& tableView, const plat::IndexPath& indexPath) override;

    // Null until viewDidLoad has run.
    std::shared_ptr<plat::TableView> tableview;
};
