#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "module/finance/VLMFinanceModels.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/TableView.h"
#include "ui/common/VLMViewController.h"

// The screens the finance page pushes. Each is a table of one section under the navigation bar; a
// tapped row opens a page of the finance service, or an industry's companies.

// What the ranking and company lists share: a strip of column titles under the bar, rows of 55
// points on alternating backgrounds, and the page view named by the subclass.
class VLMFinanceRankingListViewController : public VLMViewController,
                                            public plat::TableViewDataSource,
                                            public plat::TableViewDelegate {
public:
    static constexpr double kTopInset = 104;
    static constexpr double kRowHeight = 55;

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidLayoutSubviews() override;
    double heightForRowAtIndexPath(plat::TableView&, const plat::IndexPath&) override { return kRowHeight; }
    // The page name to report while the screen shows, by its title; none when empty.
    virtual std::string titledPageName() const = 0;

    std::shared_ptr<plat::TableView> tableView;
    std::weak_ptr<VLMViewController> containerViewController;
    std::shared_ptr<plat::View> columnTitles;

protected:
    // The strip's titles (localisation keys), left to right.
    virtual std::vector<std::string> columnKeys() const = 0;
    virtual void registerCells() = 0;
    // Paints the row's background by its index.
    static void paintRow(plat::TableViewCell& cell, int row);
    // Pushes the stock page of `stock` on this screen's stack.
    void openStockPage(const VLMStockRanking& stock);
};

class VLMHotStocksViewController : public VLMFinanceRankingListViewController {
public:
    std::string titledPageName() const override { return "HotStockView"; }
    int numberOfRowsInSection(plat::TableView&, int section) override;
    std::shared_ptr<plat::TableViewCell> cellForRowAtIndexPath(plat::TableView&,
                                                               const plat::IndexPath&) override;
    void didSelectRowAtIndexPath(plat::TableView&, const plat::IndexPath&) override;

    std::vector<VLMStockRanking> stocks;

protected:
    std::vector<std::string> columnKeys() const override;
    void registerCells() override;
};

// The rising or falling stocks, by the title it is given.
class VLMStockListViewController : public VLMFinanceRankingListViewController {
public:
    std::string titledPageName() const override;
    int numberOfRowsInSection(plat::TableView&, int section) override;
    std::shared_ptr<plat::TableViewCell> cellForRowAtIndexPath(plat::TableView&,
                                                               const plat::IndexPath&) override;
    void didSelectRowAtIndexPath(plat::TableView&, const plat::IndexPath&) override;

    std::vector<VLMStockRanking> stocks;

protected:
    std::vector<std::string> columnKeys() const override;
    void registerCells() override;
};

// The rising or falling industries; a row opens its companies.
class VLMIndustryViewController : public VLMFinanceRankingListViewController {
public:
    std::string titledPageName() const override;
    int numberOfRowsInSection(plat::TableView&, int section) override;
    std::shared_ptr<plat::TableViewCell> cellForRowAtIndexPath(plat::TableView&,
                                                               const plat::IndexPath&) override;
    void didSelectRowAtIndexPath(plat::TableView&, const plat::IndexPath&) override;

    std::vector<VLMIndustryRanking> industries;

protected:
    std::vector<std::string> columnKeys() const override;
    void registerCells() override;
};

// The companies of one industry, loaded once by a getter of its own.
class VLMCompanyListViewController : public VLMFinanceRankingListViewController {
public:
    void viewDidLoad() override;
    std::string titledPageName() const override { return ""; }
    int numberOfRowsInSection(plat::TableView&, int section) override;
    std::shared_ptr<plat::TableViewCell> cellForRowAtIndexPath(plat::TableView&,
                                                               const plat::IndexPath&) override;
    void didSelectRowAtIndexPath(plat::TableView&, const plat::IndexPath&) override;

    std::vector<VLMStockRanking> companyArray;
    std::string industryName, industryCode;

protected:
    std::vector<std::string> columnKeys() const override;
    void registerCells() override;
};

// The stock search: a field in the navigation bar, hits as the user types. Every change asks once, and
// the table shows the answer that arrives last, whichever text it answers.
class VLMStockSearchViewController : public VLMViewController,
                                     public plat::TableViewDataSource,
                                     public plat::TableViewDelegate,
                                     public plat::SearchBarDelegate {
public:
    static constexpr const char* kPageName = "FavoriteStockView";
    static constexpr double kTopInset = 64;
    static constexpr double kSearchBarHeight = 30;

    VLMStockSearchViewController() { setPageName(kPageName); }
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidLayoutSubviews() override;
    void textDidChange(plat::SearchBar& bar, const std::string& searchText) override;
    void searchBarSearchButtonClicked(plat::SearchBar&) override {}
    void onDismissButtonPressed();

    int numberOfRowsInSection(plat::TableView&, int section) override;
    std::shared_ptr<plat::TableViewCell> cellForRowAtIndexPath(plat::TableView&,
                                                               const plat::IndexPath&) override;
    void didSelectRowAtIndexPath(plat::TableView&, const plat::IndexPath&) override;

    std::shared_ptr<plat::SearchBar> searchBar;
    std::shared_ptr<plat::TableView> searchTableView;
    std::optional<std::vector<VLMStockRanking>> stocks;
};

// The newest twenty strategy news entries, shown from the getter's shared list.
class VLMFinanceNewsListViewController : public VLMViewController,
                                         public plat::TableViewDataSource,
                                         public plat::TableViewDelegate {
public:
    static constexpr const char* kPageName = "FinanceNewsView";
    static constexpr double kTopInset = 64;
    static constexpr double kRowHeight = 60;
    static constexpr long kCount = 20;

    VLMFinanceNewsListViewController() { setPageName(kPageName); }
    void viewDidLoad() override;

    int numberOfRowsInSection(plat::TableView&, int section) override;
    std::shared_ptr<plat::TableViewCell> cellForRowAtIndexPath(plat::TableView&,
                                                               const plat::IndexPath&) override;
    void didSelectRowAtIndexPath(plat::TableView&, const plat::IndexPath&) override;
    double heightForRowAtIndexPath(plat::TableView&, const plat::IndexPath&) override { return kRowHeight; }
    double heightForHeaderInSection(plat::TableView&, int) override { return 0; }
    double heightForFooterInSection(plat::TableView&, int) override { return 0.5; }
    std::shared_ptr<plat::View> viewForFooterInSection(plat::TableView&, int section) override;

    std::shared_ptr<plat::TableView> tableview;
};
