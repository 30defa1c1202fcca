/*
 * Provides the rows for the stock, industry, search and news tables. A cell creates its labels
 * once in the constructor, places them in layoutSubviews from the size of its content view, and
 * takes new texts each time it is reused for a row. The stock and industry cells are handed a
 * record, the search cell's labels are written by its screen, and the news cell fetches its entry
 * from the shared getter by row index. The column positions repeat those of the title strip over
 * the ranking tables, so the two must change together.
 */
#include "ui/finance/VLMFinanceTableCells.h"

#include "module/finance/VLMFinanceDataGetter.h"
#include "ui/common/Palette.h"
#include "ui/finance/FinanceFormat.h"

namespace {

// Leaves the frame unset, since the size is known only in layoutSubviews. The content view gets
// the label as a subview, and the cell keeps the returned pointer to fill and place it later.
std::shared_ptr<plat::Label> addLabel(plat::TableViewCell& cell, double size, const plat::Color& color,
                                      plat::TextAlignment alignment = plat::TextAlignment::Left) {
    auto label = std::make_shared<plat::Label>();
    label->setFont(plat::Font::systemFont(size));
    label->setTextColor(color);
    label->setTextAlignment(alignment);
    cell.contentView()->addSubview(label);
    return label;
}

// Name over code at the left of a row.
void placeNameAndCode(plat::Label& name, plat::Label& code, double width, double height) {
    // Both are placed around the middle of the row. At a height of 55 the name spans 7.5 to 29.5
    // and the code 30.5 to 46.5, which leaves one point between them.
    name.setFrame({15, height / 2 - 20, width, 22});
    code.setFrame({15, height / 2 + 3, width, 16});
}

}  // namespace

VLMHotStockTableViewCell::VLMHotStockTableViewCell(const std::string& reuseIdentifier)
    : plat::TableViewCell(plat::TableViewCellStyle::Default, reuseIdentifier) {
    nameLabel = addLabel(*this, 16, paletteDarkTextColor());
    codeLabel = addLabel(*this, 12, paletteLightTextColor());
    priceLabel = addLabel(*this, 16, paletteDarkTextColor(), plat::TextAlignment::Right);
    ratioLabel = addLabel(*this, 16, paletteDarkTextColor(), plat::TextAlignment::Right);
    // Keeps this dark colour for good: updateWithStock recolours only the price and the ratio.
    tunLabel = addLabel(*this, 16, paletteDarkTextColor(), plat::TextAlignment::Right);
}

void VLMHotStockTableViewCell::layoutSubviews() {
    plat::TableViewCell::layoutSubviews();
    const plat::Rect b = contentView()->bounds();
    // The 150 is the 135 points of the name column plus a right margin of 15. At a width of 390 a
    // column is 80, so the figures start at 135, 215 and 295 and end at 375.
    const double column = (b.width() - 150) / 3;
    placeNameAndCode(*nameLabel, *codeLabel, 120, b.height());
    priceLabel->setFrame({135, 0, column, b.height()});
    ratioLabel->setFrame({135 + column, 0, column, b.height()});
    tunLabel->setFrame({135 + 2 * column, 0, column, b.height()});
}

// Writes all five texts each time, with an empty one for a missing name or code, so nothing is
// left over from the row the cell showed before.
void VLMHotStockTableViewCell::updateWithStock(const VLMStockRanking& stock) {
    nameLabel->setText(stock.stockNameZH.value_or(""));
    codeLabel->setText(stock.trimmedCode().value_or(""));
    priceLabel->setText(financeFigure("%.2f", stock.price));
    // The plus in the format prints the sign of a gain too, so 1.5 reads "+1.50".
    ratioLabel->setText(financeFigure("%+.2f", stock.ratio));
    tunLabel->setText(financeFigure("%.2f%%", stock.tun));
    // The price takes its colour from the ratio and not from its own value, so both figures match.
    priceLabel->setTextColor(financeChangeColor(stock.ratio));
    ratioLabel->setTextColor(financeChangeColor(stock.ratio));
}

VLMStockInfoTableViewCell::VLMStockInfoTableViewCell(const std::string& reuseIdentifier)
    : plat::TableViewCell(plat::TableViewCellStyle::Default, reuseIdentifier) {
    nameLabel = addLabel(*this, 16, paletteDarkTextColor());
    codeLabel = addLabel(*this, 12, paletteLightTextColor());
    priceLabel = addLabel(*this, 16, paletteDarkTextColor(), plat::TextAlignment::Right);
    ratioLabel = addLabel(*this, 16, paletteDarkTextColor(), plat::TextAlignment::Right);
}

void VLMStockInfoTableViewCell::layoutSubviews() {
    plat::TableViewCell::layoutSubviews();
    const plat::Rect b = contentView()->bounds();
    // Here the figures start at 150, and 165 adds the right margin of 15. At a width of 375 each
    // column is 105, so they start at 150 and 255 and end at 360.
    const double column = (b.width() - 165) / 2;
    placeNameAndCode(*nameLabel, *codeLabel, 140, b.height());
    priceLabel->setFrame({150, 0, column, b.height()});
    ratioLabel->setFrame({150 + column, 0, column, b.height()});
}

void VLMStockInfoTableViewCell::updateWithStock(const VLMStockRanking& stock) {
    nameLabel->setText(stock.stockNameZH.value_or(""));
    codeLabel->setText(stock.trimmedCode().value_or(""));
    priceLabel->setText(financeFigure("%.2f", stock.price));
    // The doubled percent sign in the format prints a single one, so 1.5 reads "+1.50%".
    ratioLabel->setText(financeFigure("%+.2f%%", stock.ratio));
    priceLabel->setTextColor(financeChangeColor(stock.ratio));
    ratioLabel->setTextColor(financeChangeColor(stock.ratio));
}

VLMIndustryTableViewCell::VLMIndustryTableViewCell(const std::string& reuseIdentifier)
    : plat::TableViewCell(plat::TableViewCellStyle::Default, reuseIdentifier) {
    nameLabel = addLabel(*this, 16, paletteDarkTextColor());
    numberLabel = addLabel(*this, 16, paletteDarkTextColor(), plat::TextAlignment::Right);
    ratioLabel = addLabel(*this, 16, paletteDarkTextColor(), plat::TextAlignment::Right);
}

// Uses the same columns as VLMStockInfoTableViewCell, so the strip's three-title layout fits both.
// There is no code line, so the name takes the full height.
void VLMIndustryTableViewCell::layoutSubviews() {
    plat::TableViewCell::layoutSubviews();
    const plat::Rect b = contentView()->bounds();
    const double column = (b.width() - 165) / 2;
    nameLabel->setFrame({15, 0, 140, b.height()});
    numberLabel->setFrame({150, 0, column, b.height()});
    ratioLabel->setFrame({150 + column, 0, column, b.height()});
}

void VLMIndustryTableViewCell::updateWithIndustry(const VLMIndustryRanking& industry) {
    nameLabel->setText(industry.nameZH.value_or(""));
    // The count is a plain number, so zero is shown as "0" and not left blank.
    numberLabel->setText(std::to_string(industry.count));
    ratioLabel->setText(financeFigure("%+.2f", industry.change));
    ratioLabel->setTextColor(financeChangeColor(industry.change));
}

// Has no update method: the search screen sets both labels directly and has to write both for each
// row, since a reused cell keeps its old texts.
VLMSearchStockTableViewCell::VLMSearchStockTableViewCell(const std::string& reuseIdentifier)
    : plat::TableViewCell(plat::TableViewCellStyle::Default, reuseIdentifier) {
    stockCodeLabel = addLabel(*this, 16, paletteDarkTextColor());
    stockNameLabel = addLabel(*this, 16, paletteDarkTextColor());
}

void VLMSearchStockTableViewCell::layoutSubviews() {
    plat::TableViewCell::layoutSubviews();
    const plat::Rect b = contentView()->bounds();
    stockCodeLabel->setFrame({15, 0, 110, b.height()});
    // Starts 5 points after the code, which ends at 125, and stops 15 short of the right edge: at
    // a width of 375 it is 230 wide and ends at 360.
    stockNameLabel->setFrame({130, 0, b.width() - 145, b.height()});
}

VLMFinanceNewsTableViewCell::VLMFinanceNewsTableViewCell(const std::string& reuseIdentifier)
    : plat::TableViewCell(plat::TableViewCellStyle::Default, reuseIdentifier) {
    newsView = std::make_shared<plat::View>();
    // Added before the labels, so it lies behind them although it fills the whole cell.
    contentView()->addSubview(newsView);
    newsTitleLabel = addLabel(*this, 15, paletteDarkTextColor());
    newsRelatedSharesLabel = addLabel(*this, 12, paletteThemeRedColor());
    newsPublishTimeLabel = addLabel(*this, 12, paletteLightTextColor(), plat::TextAlignment::Right);
    line = std::make_shared<plat::View>();
    line->setBackgroundColor(paletteBorderGrayColor());
    contentView()->addSubview(line);
}

// The factory that registers this cell calls it right after construction, so the thickness is set
// before layoutSubviews uses it.
void VLMFinanceNewsTableViewCell::awakeFromNib() {
    lineHeight = 0.5;
    newsArray.clear();
}

void VLMFinanceNewsTableViewCell::layoutSubviews() {
    plat::TableViewCell::layoutSubviews();
    const plat::Rect b = contentView()->bounds();
    newsView->setFrame(b);
    newsTitleLabel->setFrame({12, 8, b.width() - 24, 22});
    // The two lower texts share the width and meet in the middle. At a width of 375 this one spans
    // 12 to 187.5 and the time 187.5 to 363. In a row 60 high both lie between 34 and 52, below
    // the title that ends at 30.
    newsRelatedSharesLabel->setFrame({12, b.height() - 26, b.width() / 2 - 12, 18});
    newsPublishTimeLabel->setFrame({b.width() / 2, b.height() - 26, b.width() / 2 - 12, 18});
    // Sits on the bottom edge: with a height of 60 and a thickness of 0.5 it starts at 59.5. It is
    // indented on the left but runs to the right edge.
    line->setFrame({12, b.height() - lineHeight, b.width() - 12, lineHeight});
}

void VLMFinanceNewsTableViewCell::update(long index) {
    // Copies the shared list into the cell on each call, so the entry read below does not depend
    // on the shared list staying unchanged. A list not yet loaded counts as empty.
    newsArray = VLMFinanceDataGetter::sharedInstance().newslist.value_or(std::vector<VLMFinanceNewsInfo>());
    // Without an entry at the index the texts stay as they were.
    if (index < 0 || static_cast<std::size_t>(index) >= newsArray.size()) return;
    // Refers into the cell's own newsArray and holds until the next update replaces it.
    const VLMFinanceNewsInfo& news = newsArray[static_cast<std::size_t>(index)];
    newsTitleLabel->setText(news.title.value_or(""));
    newsPublishTimeLabel->setText(financeNewsTime(news.pdt));
    newsRelatedSharesLabel->setText(news.nameZh.value_or(""));
}
