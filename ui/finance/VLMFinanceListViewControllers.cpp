/*
 * Runs the table screens for stock rankings, industries, one industry's companies, stock search
 * and finance news. The ranking base builds the table and the title strip in viewDidLoad, asking
 * the subclass for its cells and column keys, and the subclass then answers the table from its own
 * vector. An industry row leads to a company list, other tapped rows to a web page. The company
 * list and the search fetch their rows through VLMFinanceDataGetter and reload when the answer
 * comes. The news screen keeps no rows itself: each table callback reads the list held by the
 * shared getter.
 */
#include "ui/finance/VLMFinanceListViewControllers.h"

#include "module/finance/VLMFinanceDataGetter.h"
#include "platform/core/WeakSelf.h"
#include "platform/net/Url.h"
#include "platform/text/AsciiText.h"
#include "platform/text/Localization.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "ui/common/Palette.h"
#include "ui/common/VLMNavigationBar.h"
#include "ui/common/VLMWebContentViewController.h"
#include "ui/finance/FinanceFormat.h"
#include "ui/finance/VLMFinanceTableCells.h"

namespace {

// The table's top inset has to cover the navigation bar plus this strip, so a change here needs
// the same change in kTopInset: 104 less 40 leaves 64 for the bar.
constexpr double kColumnStripHeight = 40;

// Row bounds check made before each rowOf. The lists can be replaced between the table's count and
// a later callback, so an index is checked afresh: row 3 of a list of 3 is refused.
template <class T>
bool hasRow(const std::vector<T>& list, const plat::IndexPath& indexPath) {
    return indexPath.row >= 0 && static_cast<std::size_t>(indexPath.row) < list.size();
}

// Does no check of its own, so hasRow must have accepted the same list and index first. The
// reference points into the vector and ends when the list is replaced.
template <class T>
const T& rowOf(const std::vector<T>& list, const plat::IndexPath& indexPath) {
    return list[static_cast<std::size_t>(indexPath.row)];
}

// The result is null when the table gives no cell or one of another class. Callers use it straight
// away, so registerRow must have run for the same Cell on the same table.
template <class Cell>
std::shared_ptr<Cell> dequeue(plat::TableView& table) {
    return std::dynamic_pointer_cast<Cell>(table.dequeueReusableCell(Cell::kReuseIdentifier));
}

// Registers under the constant that dequeue asks for, so the two agree as long as both are given
// the same Cell.
template <class Cell>
void registerRow(plat::TableView& table) {
    table.registerCell(Cell::kReuseIdentifier,
                       [](const std::string& id) { return std::make_shared<Cell>(id); });
}

// A plain table filling `bounds`, whose content starts `top` points down.
std::shared_ptr<plat::TableView> makeTable(const plat::Rect& bounds, double top) {
    auto table = std::make_shared<plat::TableView>(bounds, plat::TableViewStyle::Plain);
    table->autoresizingMask = plat::FlexibleWidth | plat::FlexibleHeight;
    table->setContentInset({top, 0, 0, 0});
    // The inset alone leaves the starting offset to the table. An offset of -top puts the first
    // row just below the covered area; at 0 the first `top` points of content would begin hidden
    // behind the bar.
    table->setContentOffset({0, -top});
    table->setBackgroundColor(paletteWhiteColor());
    return table;
}

// Compares against localised text, so the title must have been set from the same key in the same
// language. Any other title gives an empty string, which means that no page name is reported. If
// both keys read alike, the first one wins.
std::string pageFor(const std::string& title, const char* upKey, const char* upPage, const char* downKey,
                    const char* downPage) {
    if (title == plat::localized(upKey)) return upPage;
    if (title == plat::localized(downKey)) return downPage;
    return "";
}

}  // namespace

// ---- the ranking lists -------------------------------------------------------------------------------

void VLMFinanceRankingListViewController::viewDidLoad() {
    // tableView and columnTitles are null until this method has run, so a subclass that overrides
    // it calls it before touching either.
    VLMViewController::viewDidLoad();
    auto root = view();
    root->setBackgroundColor(paletteBackgroundGrayColor());
    tableView = makeTable(root->bounds(), kTopInset);
    auto self = plat::sharedSelf(this);
    tableView->setDataSource(self);
    tableView->setDelegate(self);
    // The subclasses register on tableView, so it must be assigned by now.
    registerCells();
    root->addSubview(tableView);

    columnTitles = std::make_shared<plat::View>();
    columnTitles->setBackgroundColor(paletteBackgroundGrayColor());
    // The number of keys decides how many labels the strip holds, and viewDidLayoutSubviews works
    // out the columns from that number. The labels get no frames here.
    const auto keys = columnKeys();
    for (std::size_t i = 0; i < keys.size(); ++i) {
        auto label = std::make_shared<plat::Label>();
        label->setFont(plat::Font::systemFont(13));
        label->setTextColor(paletteLightTextColor());
        // Matches the cells, which set the name to the left and the figures to the right.
        label->setTextAlignment(i == 0 ? plat::TextAlignment::Left : plat::TextAlignment::Right);
        label->setText(plat::localized(keys[i]));
        columnTitles->addSubview(label);
    }
    // Added after the table so that rows scrolled upwards pass beneath the titles.
    root->addSubview(columnTitles);
}

// Recomputes the strip from the current width on each layout pass. It relies on the strip's
// subviews being just the labels, in the order of columnKeys.
void VLMFinanceRankingListViewController::viewDidLayoutSubviews() {
    const double width = view()->bounds().width();
    columnTitles->setFrame({0, VLMNavigationBar::kHeight, width, kColumnStripHeight});
    // The titles line up with the rows' columns: a first column of 135 or 150 points, the rest even.
    const auto& labels = columnTitles->subviews();
    // Four titles belong to the hot stock rows, whose figures start at 135; the three-column rows
    // start theirs at 150. These numbers have to change together with the ones in the cells'
    // layoutSubviews.
    const double first = labels.size() > 3 ? 135 : 150;
    // The 15 is the right margin. At a width of 375 with four titles a column is (375 - 135 - 15)
    // / 3 = 75, so the figures start at 135, 210 and 285 and end at 360. The test avoids a
    // division by zero for a single title.
    const double column =
        labels.size() > 1 ? (width - first - 15) / static_cast<double>(labels.size() - 1) : 0;
    // The first label starts at 15 and is 15 narrower than its column, so it ends where the second
    // begins.
    for (std::size_t i = 0; i < labels.size(); ++i)
        labels[i]->setFrame(
            i == 0 ? plat::Rect{15, 0, first - 15, kColumnStripHeight}
                   : plat::Rect{first + column * static_cast<double>(i - 1), 0, column, kColumnStripHeight});
    VLMViewController::viewDidLayoutSubviews();
}

// Asks for the name on each appearance, so the title held at that moment decides it.
void VLMFinanceRankingListViewController::viewDidAppear(bool animated) {
    VLMViewController::viewDidAppear(animated);
    // The title is given after the screen is made; the base reports the name right after this.
    setPageName(titledPageName());
}

// Sets the cell and its content view alike so that neither shows another colour. A reused cell
// still has the colour of its former row, so this runs for each cell handed out: row 0 is white,
// row 1 gray, row 2 white.
void VLMFinanceRankingListViewController::paintRow(plat::TableViewCell& cell, int row) {
    const plat::Color color = row % 2 == 0 ? paletteWhiteColor() : paletteBackgroundGrayColor();
    cell.setBackgroundColor(color);
    cell.contentView()->setBackgroundColor(color);
}

// The code is encoded as a query value so that a character such as & in it cannot end the
// parameter. A stock without a code still opens the page, with an empty value.
void VLMFinanceRankingListViewController::openStockPage(const VLMStockRanking& stock) {
    auto web = financeWebPage("/stock/index?secu=" + plat::Url::encodeQueryValue(stock.code.value_or("")),
                              stock.stockNameZH.value_or(""));
    pushOnStackOf(plat::sharedSelf(this), web);
}

// The order must follow the cell's labels: name, price, ratio, tun. Having four keys also selects
// the narrower first column in the strip.
std::vector<std::string> VLMHotStocksViewController::columnKeys() const {
    return {"finance_column_name", "finance_column_price", "finance_column_change",
            "finance_column_turnover"};
}

// Runs from the base's viewDidLoad. The class named here must be the one that
// cellForRowAtIndexPath dequeues.
void VLMHotStocksViewController::registerCells() {
    registerRow<VLMHotStockTableViewCell>(*tableView);
}

// Reads the vector at each call, so a caller that replaces `stocks` while the table shows must
// reload the table too.
int VLMHotStocksViewController::numberOfRowsInSection(plat::TableView&, int) {
    return static_cast<int>(stocks.size());
}

// For an index beyond the list the cell keeps whatever texts it had and is only repainted.
std::shared_ptr<plat::TableViewCell> VLMHotStocksViewController::cellForRowAtIndexPath(
    plat::TableView& table, const plat::IndexPath& indexPath) {
    auto cell = dequeue<VLMHotStockTableViewCell>(table);
    if (hasRow(stocks, indexPath)) cell->updateWithStock(rowOf(stocks, indexPath));
    paintRow(*cell, indexPath.row);
    return cell;
}

// Deselects even when the index has no stock, so the row does not stay highlighted.
void VLMHotStocksViewController::didSelectRowAtIndexPath(plat::TableView& table,
                                                         const plat::IndexPath& indexPath) {
    if (hasRow(stocks, indexPath)) openStockPage(rowOf(stocks, indexPath));
    table.deselectRowAtIndexPath(indexPath, true);
}

// The screen serves both directions and tells them apart by title alone: the text of "up_stock"
// gives "RisingStockView", that of "down_stock" gives "FallingStockView".
std::string VLMStockListViewController::titledPageName() const {
    return pageFor(title(), "up_stock", "RisingStockView", "down_stock", "FallingStockView");
}

// Three keys select the first column of 150 points, as VLMStockInfoTableViewCell lays it out.
std::vector<std::string> VLMStockListViewController::columnKeys() const {
    return {"finance_column_name", "finance_column_price", "finance_column_change"};
}

void VLMStockListViewController::registerCells() {
    registerRow<VLMStockInfoTableViewCell>(*tableView);
}

int VLMStockListViewController::numberOfRowsInSection(plat::TableView&, int) {
    return static_cast<int>(stocks.size());
}

// The background follows the row index and not the stock, so the stripes stay regular when the
// list changes.
std::shared_ptr<plat::TableViewCell> VLMStockListViewController::cellForRowAtIndexPath(
    plat::TableView& table, const plat::IndexPath& indexPath) {
    auto cell = dequeue<VLMStockInfoTableViewCell>(table);
    if (hasRow(stocks, indexPath)) cell->updateWithStock(rowOf(stocks, indexPath));
    paintRow(*cell, indexPath.row);
    return cell;
}

void VLMStockListViewController::didSelectRowAtIndexPath(plat::TableView& table,
                                                         const plat::IndexPath& indexPath) {
    if (hasRow(stocks, indexPath)) openStockPage(rowOf(stocks, indexPath));
    table.deselectRowAtIndexPath(indexPath, true);
}

// Works as in the stock list but with the concept keys, so a title made from "up_stock" would
// match neither.
std::string VLMIndustryViewController::titledPageName() const {
    return pageFor(title(), "up_concept_stock", "RisingIndustryView", "down_concept_stock",
                   "FallingIndustryView");
}

// The middle column holds the number that the cell takes from `count`, where the stock lists have
// a price.
std::vector<std::string> VLMIndustryViewController::columnKeys() const {
    return {"finance_column_industry", "finance_column_count", "finance_column_change"};
}

void VLMIndustryViewController::registerCells() {
    registerRow<VLMIndustryTableViewCell>(*tableView);
}

int VLMIndustryViewController::numberOfRowsInSection(plat::TableView&, int) {
    return static_cast<int>(industries.size());
}

std::shared_ptr<plat::TableViewCell> VLMIndustryViewController::cellForRowAtIndexPath(
    plat::TableView& table, const plat::IndexPath& indexPath) {
    auto cell = dequeue<VLMIndustryTableViewCell>(table);
    if (hasRow(industries, indexPath)) cell->updateWithIndustry(rowOf(industries, indexPath));
    paintRow(*cell, indexPath.row);
    return cell;
}

// Opens a native list of companies instead of a web page, so openStockPage plays no part until a
// row of that list is tapped.
void VLMIndustryViewController::didSelectRowAtIndexPath(plat::TableView& table,
                                                        const plat::IndexPath& indexPath) {
    if (hasRow(industries, indexPath)) {
        const VLMIndustryRanking& industry = rowOf(industries, indexPath);
        auto companies = std::make_shared<VLMCompanyListViewController>();
        // Both fields are filled before the push because the new screen's viewDidLoad reads them,
        // the name as its title and the code as the key of its request. Set later, they would have
        // no effect.
        companies->industryName = industry.nameZH.value_or("");
        companies->industryCode = industry.code.value_or("");
        // Uses the stack of the container, not of this screen as openStockPage does. The container
        // is held weakly and has to be set by whoever embeds this list.
        pushOnStackOf(containerViewController.lock(), companies);
    }
    table.deselectRowAtIndexPath(indexPath, true);
}

// The base goes first because it creates the table used below. The list is empty until the answer
// arrives, so the screen starts with titles and no rows.
void VLMCompanyListViewController::viewDidLoad() {
    VLMFinanceRankingListViewController::viewDidLoad();
    setTitle(industryName);
    tableView->setTableFooterView(std::make_shared<plat::View>());
    // The callback holds the screen weakly: a pending request does not keep a closed screen alive,
    // and an answer that comes after it is gone is dropped.
    std::weak_ptr<VLMCompanyListViewController> weak = plat::sharedSelf(this);
    auto getter = std::make_shared<VLMFinanceDataGetter>();
    getter->getIndustryCompanyArray(industryCode, [weak](std::optional<std::vector<VLMStockRanking>> rows) {
        auto screen = weak.lock();
        if (!screen) return;
        // A missing answer is treated as an empty list, so the table then simply has no rows.
        screen->companyArray = rows.value_or(std::vector<VLMStockRanking>());
        screen->tableView->reloadData();
    });
}

std::vector<std::string> VLMCompanyListViewController::columnKeys() const {
    return {"finance_column_name", "finance_column_price", "finance_column_change"};
}

// Shares the cell class of the rising and falling stocks, so the column keys above have to stay in
// step with that cell as well.
void VLMCompanyListViewController::registerCells() {
    registerRow<VLMStockInfoTableViewCell>(*tableView);
}

int VLMCompanyListViewController::numberOfRowsInSection(plat::TableView&, int) {
    return static_cast<int>(companyArray.size());
}

std::shared_ptr<plat::TableViewCell> VLMCompanyListViewController::cellForRowAtIndexPath(
    plat::TableView& table, const plat::IndexPath& indexPath) {
    auto cell = dequeue<VLMStockInfoTableViewCell>(table);
    if (hasRow(companyArray, indexPath)) cell->updateWithStock(rowOf(companyArray, indexPath));
    paintRow(*cell, indexPath.row);
    return cell;
}

// The companies are VLMStockRanking records, so a tap opens the same stock page as in the ranking
// lists.
void VLMCompanyListViewController::didSelectRowAtIndexPath(plat::TableView& table,
                                                           const plat::IndexPath& indexPath) {
    if (hasRow(companyArray, indexPath)) openStockPage(rowOf(companyArray, indexPath));
    table.deselectRowAtIndexPath(indexPath, true);
}

// ---- search -------------------------------------------------------------------------------------------

void VLMStockSearchViewController::viewDidLoad() {
    VLMViewController::viewDidLoad();
    auto root = view();
    root->setBackgroundColor(paletteWhiteColor());
    auto self = plat::sharedSelf(this);
    // Leaves 100 points of the width to the rest of the navigation bar: on a view 375 wide the
    // field gets 275.
    searchBar =
        std::make_shared<plat::SearchBar>(plat::Rect{0, 0, root->bounds().width() - 100, kSearchBarHeight});
    // No bar of its own: the field sits straight on the navigation bar.
    searchBar->searchBarStyle = plat::SearchBarStyle::Minimal;
    searchBar->barTintColor = paletteClearColor();
    searchBar->setPlaceholder(plat::localized("print_stock_name_or_code"));
    searchBar->delegate = self;
    if (customNavigationBar()) customNavigationBar()->setTitleView(searchBar);

    searchTableView = makeTable(root->bounds(), kTopInset);
    // Set on the table because this class, unlike the ranking lists, does not override
    // heightForRowAtIndexPath.
    searchTableView->rowHeight = VLMSearchStockTableViewCell::kRowHeight;
    searchTableView->setDataSource(self);
    searchTableView->setDelegate(self);
    registerRow<VLMSearchStockTableViewCell>(*searchTableView);
    root->addSubview(searchTableView);
}

void VLMStockSearchViewController::viewDidLayoutSubviews() {
    VLMViewController::viewDidLayoutSubviews();
    // The bar stays over the table.
    if (customNavigationBar()) view()->bringSubviewToFront(customNavigationBar());
}

// Runs on each appearance, so the field asks for focus again when the user comes back from a stock
// page.
void VLMStockSearchViewController::viewDidAppear(bool animated) {
    VLMViewController::viewDidAppear(animated);
    searchBar->becomeFirstResponder();
}

// Trims first, so " 600 " asks for "600", while a text of blanks alone empties the table without a
// request.
void VLMStockSearchViewController::textDidChange(plat::SearchBar&, const std::string& searchText) {
    const std::string text = plat::trimmed(searchText, " \t\r\n\v\f");
    if (text.empty()) {
        stocks = std::vector<VLMStockRanking>();
        searchTableView->reloadData();
        return;
    }
    // The shared getter does not belong to this screen, so its callback holds the screen weakly.
    std::weak_ptr<VLMStockSearchViewController> weak = plat::sharedSelf(this);
    VLMFinanceDataGetter::sharedInstance().searchStocksForString(
        text, [weak](std::optional<std::vector<VLMStockRanking>> rows) {
            auto screen = weak.lock();
            // Whatever text it answers, the answer that arrives last is the one shown.
            if (!screen) return;
            // An absent answer is stored as it is; numberOfRowsInSection counts it as zero rows.
            screen->stocks = std::move(rows);
            screen->searchTableView->reloadData();
        });
}

// Acts only when the screen was presented; on a screen that was merely pushed the button does
// nothing.
void VLMStockSearchViewController::onDismissButtonPressed() {
    if (presentingViewController()) dismissViewController(true);
}

int VLMStockSearchViewController::numberOfRowsInSection(plat::TableView&, int) {
    return stocks ? static_cast<int>(stocks->size()) : 0;
}

std::shared_ptr<plat::TableViewCell> VLMStockSearchViewController::cellForRowAtIndexPath(
    plat::TableView& table, const plat::IndexPath& indexPath) {
    auto cell = dequeue<VLMSearchStockTableViewCell>(table);
    // An index without a hit falls back to a default record, so the labels are still written and a
    // reused cell does not keep its old texts.
    const VLMStockRanking stock =
        stocks && hasRow(*stocks, indexPath) ? rowOf(*stocks, indexPath) : VLMStockRanking{};
    cell->stockCodeLabel->setText(stock.trimmedCode().value_or(""));
    cell->stockNameLabel->setText(stock.stockNameZH.value_or(""));
    // Same stripes as paintRow, which belongs to the ranking base that this class does not derive
    // from.
    const plat::Color color = indexPath.row % 2 == 0 ? paletteWhiteColor() : paletteBackgroundGrayColor();
    cell->setBackgroundColor(color);
    cell->contentView()->setBackgroundColor(color);
    return cell;
}

void VLMStockSearchViewController::didSelectRowAtIndexPath(plat::TableView& table,
                                                           const plat::IndexPath& indexPath) {
    if (stocks && hasRow(*stocks, indexPath)) {
        // Gives up the focus before the push, so the field is no longer being edited when the page
        // opens.
        searchBar->resignFirstResponder();
        const VLMStockRanking& stock = rowOf(*stocks, indexPath);
        auto web = financeWebPage("/evaluate?secu=" + plat::Url::encodeQueryValue(stock.code.value_or("")),
                                  stock.stockNameZH.value_or(""));
        pushOnStackOf(plat::sharedSelf(this), web);
    }
    table.deselectRowAtIndexPath(indexPath, true);
}

// ---- news ---------------------------------------------------------------------------------------------

void VLMFinanceNewsListViewController::viewDidLoad() {
    VLMViewController::viewDidLoad();
    setTitle(plat::localized("news"));
    auto root = view();
    root->setBackgroundColor(paletteWhiteColor());
    tableview = makeTable(root->bounds(), kTopInset);
    // The cell draws its own line at the bottom, so the table's separators would double it.
    tableview->setSeparatorStyle(plat::TableViewCellSeparatorStyle::None);
    tableview->setTableFooterView(std::make_shared<plat::View>());
    // Captured strongly by the news request below, which keeps the screen and its table alive for
    // the callback. That callback ignores the rows it is given, because the table reads the shared
    // list.
    auto self = plat::sharedSelf(this);
    tableview->setDataSource(self);
    tableview->setDelegate(self);
    // Registered by hand instead of through registerRow because this cell also needs awakeFromNib,
    // which sets the thickness of its line.
    tableview->registerCell(VLMFinanceNewsTableViewCell::kReuseIdentifier, [](const std::string& id) {
        auto cell = std::make_shared<VLMFinanceNewsTableViewCell>(id);
        cell->awakeFromNib();
        return cell;
    });
    root->addSubview(tableview);
    // The answer reloads the table even when the screen was left meanwhile.
    VLMFinanceDataGetter::sharedInstance().updateNewsWithStart(
        0, kCount, [self](std::optional<std::vector<VLMFinanceNewsInfo>>) { self->tableview->reloadData(); });
}

int VLMFinanceNewsListViewController::numberOfRowsInSection(plat::TableView&, int) {
    const auto& list = VLMFinanceDataGetter::sharedInstance().newslist;
    return list ? static_cast<int>(list->size()) : 0;
}

std::shared_ptr<plat::TableViewCell> VLMFinanceNewsListViewController::cellForRowAtIndexPath(
    plat::TableView& table, const plat::IndexPath& indexPath) {
    auto cell = dequeue<VLMFinanceNewsTableViewCell>(table);
    // Passes only the index; the cell looks the entry up in the shared list itself.
    cell->update(indexPath.row);
    return cell;
}

void VLMFinanceNewsListViewController::didSelectRowAtIndexPath(plat::TableView& table,
                                                               const plat::IndexPath& indexPath) {
    // Works on a copy, so `news` stays valid through the push even if the shared list is replaced
    // meanwhile.
    const auto list =
        VLMFinanceDataGetter::sharedInstance().newslist.value_or(std::vector<VLMFinanceNewsInfo>());
    // An entry without an identity has no address to open, so its row is only deselected.
    if (hasRow(list, indexPath) && rowOf(list, indexPath).identity) {
        const VLMFinanceNewsInfo& news = rowOf(list, indexPath);
        // The prefix depends on the type of the news. The identity is encoded as one path segment,
        // so a slash inside it does not add a level. If the result does not parse, no page opens.
        auto url =
            plat::Url::parse(urlStringPrefix(news.type) + plat::Url::encodePathSegment(*news.identity));
        if (url) {
            auto web = VLMWebContentViewController::init();
            web->openURL(*url);
            pushOnStackOf(plat::sharedSelf(this), web);
        }
    }
    table.deselectRowAtIndexPath(indexPath, true);
}

// With the footer height of 0.5 this view shows as a thin gray line that closes the section.
std::shared_ptr<plat::View> VLMFinanceNewsListViewController::viewForFooterInSection(plat::TableView&, int) {
    auto footer = std::make_shared<plat::View>();
    footer->setBackgroundColor(plat::Color::rgb(227, 227, 227));
    return footer;
}
