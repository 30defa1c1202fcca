/*
 * Builds, lays out and fills the cells of the finance page: index quotes, ranking tiles and a news
 * card. Each cell creates its views in code, places them in layoutSubviews, and on update pulls
 * its values from the shared VLMFinanceDataGetter, so the data must be in the getter before update
 * can show it. Taps travel the other way, through a weak financeViewController that opens the next
 * screen; until that pointer is set, or once the page is gone, they do nothing. Cells are reused,
 * so what an update leaves untouched stays visible from before.
 */
#include "ui/finance/VLMFinanceCollectionCells.h"

#include "module/finance/VLMFinanceDataGetter.h"
#include "platform/core/WeakSelf.h"
#include "platform/graphics/Image.h"
#include "platform/net/Url.h"
#include "platform/text/Localization.h"
#include "platform/ui/Layer.h"
#include "ui/common/Palette.h"
#include "ui/finance/FinanceFormat.h"
#include "ui/finance/VLMFinanceViewController.h"

namespace {

std::shared_ptr<plat::Label> makeLabel(double size, const plat::Color& color, bool bold = false,
                                       plat::TextAlignment alignment = plat::TextAlignment::Left) {
    auto label = std::make_shared<plat::Label>();
    label->setFont(bold ? plat::Font::boldSystemFont(size) : plat::Font::systemFont(size));
    label->setTextColor(color);
    label->setTextAlignment(alignment);
    return label;
}

// A tap on `view` runs `action` on the cell while it exists.
template <class Cell>
void onTap(const std::shared_ptr<plat::View>& view, const std::shared_ptr<Cell>& cell,
           void (Cell::*action)()) {
    // The cell owns the tapped view, so a strong pointer in the view's recognizer would form a
    // cycle and keep the cell alive for good.
    std::weak_ptr<Cell> weak = cell;
    view->addGestureRecognizer(plat::TapGestureRecognizer::make(
        [weak, action](plat::GestureRecognizer& recognizer) {
            // Other states of the same gesture are ignored, so one tap runs the action once.
            if (recognizer.state() != plat::GestureState::Ended) return;
            if (auto target = weak.lock()) (target.get()->*action)();
        },
        weak));
}

void showQuote(const std::optional<VLMFinanceData>& quote, plat::Label& price, plat::Label& percent) {
    // A quote that has not arrived is shown with the values of a default-constructed
    // VLMFinanceData, so the labels are written either way.
    const VLMFinanceData value = quote.value_or(VLMFinanceData{});
    price.setText(financeFigure("%.2f", value.current));
    percent.setText(financeFigure("%+.2f%%", value.percent));
    // The day's percentage decides both colours, not the price: 3050.126 with 1.5 reads "3050.13"
    // and "+1.50%", both in red.
    price.setTextColor(financeChangeColor(value.percent));
    percent.setTextColor(financeChangeColor(value.percent));
}

}  // namespace

// ---- top cell ---------------------------------------------------------------------------------------

std::shared_ptr<VLMFinanceTopCollectionViewCell> VLMFinanceTopCollectionViewCell::loadFromNib() {
    auto cell = std::make_shared<VLMFinanceTopCollectionViewCell>();
    // The order matters: awakeFromNib dereferences the buttons that buildInterface creates.
    cell->buildInterface();
    cell->awakeFromNib();
    return cell;
}

void VLMFinanceTopCollectionViewCell::buildInterface() {
    auto content = contentView();
    for (auto* panel : {&kmxPanel, &shzPanel}) {
        // The quotes sit on light panels so that their colours read over the picture.
        *panel = std::make_shared<plat::View>();
        (*panel)->setBackgroundColor(paletteWhiteColor().withAlpha(0.92));
        (*panel)->layer()->cornerRadius = 6;
        // Panels go in before the labels, which are their siblings and not their children. That
        // puts the texts on top and lets layoutSubviews place panels and texts in the same content
        // coordinates.
        content->addSubview(*panel);
    }
    kmxNameLabel = makeLabel(14, paletteDarkTextColor(), false, plat::TextAlignment::Center);
    kmxNameLabel->setText(plat::localized("kessmont_composite_index"));
    shzNameLabel = makeLabel(14, paletteDarkTextColor(), false, plat::TextAlignment::Center);
    shzNameLabel->setText(plat::localized("shenzhen_component_index"));
    kmxPriceLabel = makeLabel(26, paletteGreenColor(), true, plat::TextAlignment::Center);
    shzPriceLabel = makeLabel(26, paletteGreenColor(), true, plat::TextAlignment::Center);
    kmxPercentLabel = makeLabel(15, paletteGreenColor(), false, plat::TextAlignment::Center);
    shzPercentLabel = makeLabel(15, paletteGreenColor(), false, plat::TextAlignment::Center);
    for (const auto& label :
         {kmxNameLabel, kmxPriceLabel, kmxPercentLabel, shzNameLabel, shzPriceLabel, shzPercentLabel})
        content->addSubview(label);
    stockButton = plat::Button::make();
    stockButton->setTitle(plat::localized("stock_query"), plat::ControlStateNormal);
    predictButton = plat::Button::make();
    predictButton->setTitle(plat::localized("market_forecast"), plat::ControlStateNormal);
    content->addSubview(stockButton);
    content->addSubview(predictButton);
}

void VLMFinanceTopCollectionViewCell::awakeFromNib() {
    styleButtonWithKind(*stockButton, 4);
    styleButtonWithKind(*predictButton, 4);
    // The buttons belong to the cell, so their handlers refer back to it weakly.
    auto weak = plat::weakSelf(this);
    stockButton->addTarget(plat::bindWeak(weak, &VLMFinanceTopCollectionViewCell::onStockButtonPressed),
                           plat::ControlEventTouchUpInside, weak);
    predictButton->addTarget(plat::bindWeak(weak, &VLMFinanceTopCollectionViewCell::onPredictButtonPressed),
                             plat::ControlEventTouchUpInside, weak);
}

void VLMFinanceTopCollectionViewCell::layoutSubviews() {
    plat::CollectionViewCell::layoutSubviews();
    const plat::Rect b = contentView()->bounds();
    // Two equal columns with a gap at both edges and between them: a width of 360 gives columns of
    // 162, the second running from 186 to 348.
    const double gap = 12, half = (b.width() - 3 * gap) / 2;
    // Top of the buttons, which are 36 high and leave 12 below. At a height of 200 this is 152,
    // and the panels, 124 high from 16, end at 140, 12 above the buttons.
    const double bottom = b.height() - 48;
    kmxPanel->setFrame({gap, 16, half, bottom - 28});
    shzPanel->setFrame({2 * gap + half, 16, half, bottom - 28});
    // Centres the three text lines in the panel, counting them as 92 high: for a panel of 124 the
    // name starts at 32, the price at 58 and the percentage at 98.
    const double top = 16 + (bottom - 28 - 92) / 2;
    kmxNameLabel->setFrame({gap, top, half, 20});
    kmxPriceLabel->setFrame({gap, top + 26, half, 34});
    kmxPercentLabel->setFrame({gap, top + 66, half, 22});
    shzNameLabel->setFrame({2 * gap + half, top, half, 20});
    shzPriceLabel->setFrame({2 * gap + half, top + 26, half, 34});
    shzPercentLabel->setFrame({2 * gap + half, top + 66, half, 22});
    stockButton->setFrame({gap, bottom, half, 36});
    predictButton->setFrame({2 * gap + half, bottom, half, 36});
}

void VLMFinanceTopCollectionViewCell::update() {
    auto& getter = VLMFinanceDataGetter::sharedInstance();
    showQuote(getter.kessmont, *kmxPriceLabel, *kmxPercentLabel);
    showQuote(getter.shenzhen, *shzPriceLabel, *shzPercentLabel);
}

// The page is held weakly, so a press after it has gone is ignored. The forecast button works the
// same way.
void VLMFinanceTopCollectionViewCell::onStockButtonPressed() {
    if (auto page = financeViewController.lock()) page->showSearchStockViewController();
}

void VLMFinanceTopCollectionViewCell::onPredictButtonPressed() {
    if (auto page = financeViewController.lock()) page->showPredictViewController();
}

// ---- ranking tile -------------------------------------------------------------------------------------

void VLMFinanceGeneralCollectionViewCell::buildInterface() {
    setBackgroundColor(paletteWhiteColor());
    groupLabel = makeLabel(13, paletteLightTextColor());
    nameLabel = makeLabel(16, paletteDarkTextColor());
    changeLabel = makeLabel(20, paletteDarkTextColor(), true);
    imageView = std::make_shared<plat::ImageView>();
    imageView->contentMode = plat::ContentMode::ScaleAspectFit;
    // The element type is spelled out because labels and the image view have different pointer
    // types, from which no common list type can be deduced.
    for (const auto& view :
         std::initializer_list<std::shared_ptr<plat::View>>{groupLabel, nameLabel, changeLabel, imageView})
        contentView()->addSubview(view);
}

void VLMFinanceGeneralCollectionViewCell::layoutSubviews() {
    VLMCollectionViewCell::layoutSubviews();
    const plat::Rect b = contentView()->bounds();
    // The group text ends 36 short of the right edge, just before the icon, which starts at 34.
    groupLabel->setFrame({12, 12, b.width() - 48, 18});
    imageView->setFrame({b.width() - 34, 10, 24, 24});
    // Name and change are placed around the middle: in a tile 120 high the name covers 46 to 68
    // and the change 74 to 102.
    nameLabel->setFrame({12, b.height() / 2 - 14, b.width() - 20, 22});
    changeLabel->setFrame({12, b.height() / 2 + 14, b.width() - 20, 28});
}

void VLMFinanceGeneralCollectionViewCell::update() {
    // The owner sets dataType before calling update; a reused cell must get its new type first, or
    // it is filled as the earlier tile.
    if (!dataType) return;
    switch (*dataType) {
        case DataType::CompanyUp:
            return updateCompanyUp();
        case DataType::CompanyDown:
            return updateCompanyDown();
        case DataType::IndustryUp:
            return updateIndustryUp();
        case DataType::IndustryDown:
            return updateIndustryDown();
        case DataType::HotStock:
            return updateHotStock();
        case DataType::SelfStock:
            return updateSelfStock();
    }
}

void VLMFinanceGeneralCollectionViewCell::configureLabel(plat::Label& label, double number) {
    label.setTextColor(financeChangeColor(number));
}

// Common end of the six update methods. A null name or change means that the list has no first
// entry, while an entry whose name is absent still counts and shows an empty name beside its
// change. The up flag picks just the icon; the text colour comes from the sign of the change.
void VLMFinanceGeneralCollectionViewCell::show(const char* groupKey, const std::optional<std::string>* name,
                                               const double* change, bool up, const char* upIcon,
                                               const char* downIcon) {
    groupLabel->setText(plat::localized(groupKey));
    if (name && change) {
        nameLabel->setText(name->value_or(""));
        changeLabel->setText(financeFigure("%+.2f%%", *change));
        configureLabel(*changeLabel, *change);
        nameLabel->setTextColor(changeLabel->textColor());
        // Remembers which tile these texts belong to, for the comparison below on a later update
        // without an entry.
        entryOf_ = dataType;
    } else if (entryOf_ != dataType) {
        // An empty list keeps the tile's own earlier entry, never one a reused cell showed for another.
        nameLabel->setText("");
        changeLabel->setText("");
        // The reset matters when a cell moves from CompanyUp to an empty SelfStock tile and back.
        // With the old mark left in place, an empty CompanyUp list would match it and keep the
        // no_stock text.
        entryOf_.reset();
    }
    // Set on both paths, so a tile that keeps its earlier texts still gets the icon its caller
    // chose for an empty list.
    imageView->setImage(plat::Image::named(up ? upIcon : downIcon));
}

void VLMFinanceGeneralCollectionViewCell::updateHotStock() {
    const auto& list = VLMFinanceDataGetter::sharedInstance().hotStocks;
    // Points into the getter's own list, so it is used at once and not stored. An unloaded list
    // and an empty one are treated alike.
    const VLMStockRanking* first = list && !list->empty() ? &list->front() : nullptr;
    // An empty list gets the up icon, and so does a ratio of exactly 0, which the company tiles
    // show with the down icon.
    show("hottest_stock", first ? &first->stockNameZH : nullptr, first ? &first->ratio : nullptr,
         !first || first->ratio >= 0, "icon_stock_hot_up", "icon_stock_hot_down");
}

void VLMFinanceGeneralCollectionViewCell::updateSelfStock() {
    const auto& list = VLMFinanceDataGetter::sharedInstance().selfStocks;
    const VLMStockRanking* first = list && !list->empty() ? &list->front() : nullptr;
    show("optional_stock", first ? &first->stockNameZH : nullptr, first ? &first->ratio : nullptr,
         !first || first->ratio >= 0, "icon_self_stock_up", "icon_self_stock_down");
    // Runs after show, because show may have kept an earlier entry. Here an empty list is a
    // meaningful state, so the message replaces whatever was left.
    if (!first) {
        nameLabel->setText(plat::localized("no_stock"));
        changeLabel->setText("");
    }
}

void VLMFinanceGeneralCollectionViewCell::updateIndustryUp() {
    const auto& list = VLMFinanceDataGetter::sharedInstance().industryUpRanking;
    const VLMIndustryRanking* first = list && !list->empty() ? &list->front() : nullptr;
    // The icon follows the entry's own sign, not the name of the ranking: a leader at -0.4 shows
    // the down icon, as does one at 0. With no entry the tile defaults to up.
    show("up_concept_stock", first ? &first->nameZH : nullptr, first ? &first->change : nullptr,
         !first || first->change > 0, "icon_stock_index_up", "icon_stock_index_down");
}

void VLMFinanceGeneralCollectionViewCell::updateIndustryDown() {
    const auto& list = VLMFinanceDataGetter::sharedInstance().industryDownRanking;
    const VLMIndustryRanking* first = list && !list->empty() ? &list->front() : nullptr;
    // The reverse default of the rising tile: without an entry it shows the down icon, and the up
    // icon needs an entry whose change is above 0.
    show("down_concept_stock", first ? &first->nameZH : nullptr, first ? &first->change : nullptr,
         first && first->change > 0, "icon_stock_index_up", "icon_stock_index_down");
}

void VLMFinanceGeneralCollectionViewCell::updateCompanyUp() {
    const auto& list = VLMFinanceDataGetter::sharedInstance().companyUpRanking;
    const VLMStockRanking* first = list && !list->empty() ? &list->front() : nullptr;
    // Same rule as the rising industry tile, with the ratio as the change: 0 gives the down icon
    // and no entry gives the up icon.
    show("up_stock", first ? &first->stockNameZH : nullptr, first ? &first->ratio : nullptr,
         !first || first->ratio > 0, "icon_stock_concept_up", "icon_stock_concept_down");
}

void VLMFinanceGeneralCollectionViewCell::updateCompanyDown() {
    const auto& list = VLMFinanceDataGetter::sharedInstance().companyDownRanking;
    const VLMStockRanking* first = list && !list->empty() ? &list->front() : nullptr;
    // No entry means the down icon here; a first entry above 0 still shows the up icon.
    show("down_stock", first ? &first->stockNameZH : nullptr, first ? &first->ratio : nullptr,
         first && first->ratio > 0, "icon_stock_concept_up", "icon_stock_concept_down");
}

// ---- news card ----------------------------------------------------------------------------------------

std::shared_ptr<VLMFinanceNewsCollectionViewCell> VLMFinanceNewsCollectionViewCell::loadFromNib() {
    auto cell = std::make_shared<VLMFinanceNewsCollectionViewCell>();
    // Views first, since awakeFromNib hides noDataView or attaches taps to views that must already
    // exist.
    cell->buildInterface();
    cell->awakeFromNib();
    return cell;
}

// Gives loops one way to reach the separately named row members. The pointers are copied but the
// views are shared, so changes made through a Row appear on the card. An index above 1 yields the
// third row, so callers keep to 0 to 2.
VLMFinanceNewsCollectionViewCell::Row VLMFinanceNewsCollectionViewCell::row(std::size_t index) const {
    switch (index) {
        case 0:
            return {firstNewsView, firstNewsTitleLabel, firstNewsPublishTimeLabel,
                    firstNewsRelatedSharesLabel};
        case 1:
            return {secondNewsView, secondNewsTitleLabel, secondNewsPublishTimeLabel,
                    secondNewsRelatedSharesLabel};
        default:
            return {threeNewsView, threeNewsTitleLabel, threeNewsPublishTimeLabel,
                    threeNewsRelatedSharesLabel};
    }
}

void VLMFinanceNewsCollectionViewCell::buildInterface() {
    auto content = contentView();
    headView = std::make_shared<plat::View>();
    headView->setBackgroundColor(paletteWhiteColor());
    headTitleLabel = makeLabel(16, paletteDarkTextColor(), true);
    headTitleLabel->setText(plat::localized("news"));
    headMoreLabel = makeLabel(13, paletteLightTextColor(), false, plat::TextAlignment::Right);
    headMoreLabel->setText(plat::localized("finance_news_more"));
    headView->addSubview(headTitleLabel);
    headView->addSubview(headMoreLabel);
    content->addSubview(headView);
    // Takes the members by reference because it creates the views and stores them there; the
    // pointers are still empty when it is called.
    auto makeRow = [&](std::shared_ptr<plat::View>& view, std::shared_ptr<plat::Label>& title,
                       std::shared_ptr<plat::Label>& time, std::shared_ptr<plat::Label>& shares,
                       std::shared_ptr<plat::View>& line) {
        view = std::make_shared<plat::View>();
        view->setBackgroundColor(paletteWhiteColor());
        title = makeLabel(15, paletteDarkTextColor());
        time = makeLabel(12, paletteLightTextColor(), false, plat::TextAlignment::Right);
        shares = makeLabel(12, paletteThemeRedColor());
        line = std::make_shared<plat::View>();
        line->setBackgroundColor(paletteBorderGrayColor());
        for (const auto& v : std::initializer_list<std::shared_ptr<plat::View>>{title, time, shares, line})
            view->addSubview(v);
        content->addSubview(view);
    };
    makeRow(firstNewsView, firstNewsTitleLabel, firstNewsPublishTimeLabel, firstNewsRelatedSharesLabel,
            firstLine);
    makeRow(secondNewsView, secondNewsTitleLabel, secondNewsPublishTimeLabel, secondNewsRelatedSharesLabel,
            secondLine);
    makeRow(threeNewsView, threeNewsTitleLabel, threeNewsPublishTimeLabel, threeNewsRelatedSharesLabel,
            threeLine);
    noDataView = std::make_shared<plat::View>();
    noDataView->setBackgroundColor(paletteWhiteColor());
    noDataLabel = makeLabel(14, paletteLightTextColor(), false, plat::TextAlignment::Center);
    noDataLabel->setText(plat::localized("finance_no_news"));
    noDataViewLine = std::make_shared<plat::View>();
    noDataViewLine->setBackgroundColor(paletteBorderGrayColor());
    noDataView->addSubview(noDataLabel);
    noDataView->addSubview(noDataViewLine);
    // Added after the rows, and laid out over the same area, so that while visible it covers them
    // and any texts they still hold.
    content->addSubview(noDataView);
}

void VLMFinanceNewsCollectionViewCell::awakeFromNib() {
    // Replaces the initial height of 1; layoutSubviews reads these values, so a change shows at
    // the next layout.
    firstLineHeight = secondLineHeight = threeLineHeight = noDataViewLineHeight = 0.5;
    // The card starts out as having no news, and update uncovers the rows once there are entries.
    noDataView->setHidden(false);
    newsArray.clear();
    // Needs the cell to be owned by a shared pointer already, as it is in loadFromNib. onTap keeps
    // just a weak one.
    auto self = plat::sharedSelf(this);
    onTap(headView, self, &VLMFinanceNewsCollectionViewCell::headViewPressed);
    onTap(firstNewsView, self, &VLMFinanceNewsCollectionViewCell::firstNewsPressed);
    onTap(secondNewsView, self, &VLMFinanceNewsCollectionViewCell::secondNewsPressed);
    onTap(threeNewsView, self, &VLMFinanceNewsCollectionViewCell::threeNewsPressed);
}

void VLMFinanceNewsCollectionViewCell::layoutSubviews() {
    plat::CollectionViewCell::layoutSubviews();
    const plat::Rect b = contentView()->bounds();
    const double w = b.width();
    headView->setFrame({0, 0, w, kHeadHeight});
    headTitleLabel->setFrame({12, 12, w / 2, 20});
    headMoreLabel->setFrame({w / 2, 12, w / 2 - 12, 20});
    // The space under the title bar is split in three however many entries there are: a card 284
    // high gives rows of 80, at 44, 124 and 204.
    const double rowHeight = (b.height() - kHeadHeight) / 3;
    const std::shared_ptr<plat::View> lines[] = {firstLine, secondLine, threeLine};
    const double heights[] = {firstLineHeight, secondLineHeight, threeLineHeight};
    for (std::size_t i = 0; i < 3; ++i) {
        const Row r = row(i);
        r.view->setFrame({0, kHeadHeight + rowHeight * static_cast<double>(i), w, rowHeight});
        // Frames from here on are relative to the row's view, so y = 0 puts the separator at the
        // row's top edge.
        lines[i]->setFrame({12, 0, w - 12, heights[i]});
        r.title->setFrame({12, 8, w - 24, 22});
        r.shares->setFrame({12, rowHeight - 26, w / 2 - 12, 18});
        r.time->setFrame({w / 2, rowHeight - 26, w / 2 - 12, 18});
    }
    // Exactly the area of the three rows together, title bar excluded, so the news list stays
    // reachable by tap with no entries.
    noDataView->setFrame({0, kHeadHeight, w, b.height() - kHeadHeight});
    noDataViewLine->setFrame({12, 0, w - 12, noDataViewLineHeight});
    noDataLabel->setFrame({0, 0, w, b.height() - kHeadHeight});
}

void VLMFinanceNewsCollectionViewCell::update() {
    const auto& list = VLMFinanceDataGetter::sharedInstance().newslist;
    // A copy, so that a tap opens the entry the card was filled with, even if the getter has since
    // received another list. A list not yet loaded counts as empty.
    newsArray = list.value_or(std::vector<VLMFinanceNewsInfo>());
    noDataView->setHidden(!newsArray.empty());
    // Rows without an entry keep their earlier texts.
    for (std::size_t i = 0; i < std::min<std::size_t>(3, newsArray.size()); ++i) {
        const Row r = row(i);
        const VLMFinanceNewsInfo& news = newsArray[i];
        r.title->setText(news.title.value_or(""));
        // A missing or unreadable time gives an empty text, which also clears the time of the
        // row's previous entry.
        r.time->setText(financeNewsTime(news.pdt));
        r.shares->setText(news.nameZh.value_or(""));
    }
}

void VLMFinanceNewsCollectionViewCell::headViewPressed() {
    if (auto page = financeViewController.lock()) page->showNewsListViewController();
}

void VLMFinanceNewsCollectionViewCell::newsPressed(std::size_t n) {
    // n counts from 1. The size check also stops a row that has no entry but keeps earlier texts:
    // with two entries, a tap on row 3 does nothing.
    if (n < 1 || newsArray.size() < n) return;
    const VLMFinanceNewsInfo& news = newsArray[n - 1];
    // Without an identity no address can be formed, so the tap is ignored.
    if (!news.identity) return;
    // The argument is a complete address, because urlStringPrefix already begins with
    // webAddress(): type 2 gives that address, "/recomd/report/" and the identity. The identity is
    // encoded on its own, so the slashes of the prefix stay as they are.
    if (auto page = financeViewController.lock())
        page->showNewsViewController(urlStringPrefix(news.type) +
                                     plat::Url::encodePathSegment(*news.identity));
}
