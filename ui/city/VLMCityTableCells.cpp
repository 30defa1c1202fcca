/*
 * Builds and fills the rows of the city lists. Each cell makes its labels in its constructor,
 * frames them in layoutSubviews from the content view's current size, and gets its texts
 * separately, so one cell can serve many rows in turn. The lottery row also keeps state between
 * fills: updateCell looks a game up through gameRow, which points at the draw in the shared
 * VLMLotteryDataGetter, then sets the balls' visibility and colours and last their numbers.
 */
#include "ui/city/VLMCityTableCells.h"

#include <cstdio>

#include "module/city/VLMLotteryDataGetter.h"
#include "ui/city/VLMCityViews.h"
#include "ui/common/Palette.h"

namespace {

// The label gets no frame here; it takes its place when the cell's layoutSubviews runs.
std::shared_ptr<plat::Label> addLabel(plat::TableViewCell& cell, double size, const plat::Color& color,
                                      plat::TextAlignment alignment = plat::TextAlignment::Left) {
    auto label = vlm_label(size, color, false, alignment);
    cell.contentView()->addSubview(label);
    return label;
}

// How one game maps onto the balls. `draw` points into the shared getter's stored value and is
// null when there is none, so use it at once and don't keep it past a feed update. The `required`
// main numbers come first and the `extras` follow them, so `shown` is their sum and must not
// exceed the eight balls the cell's constructor makes.
struct GameRow {
    const VLMLotteryBase* draw;
    unsigned long shown, red, required, extras;
};

// The game's draw and how its row shows it.
std::optional<GameRow> gameRow(long game) {
    const auto& g = VLMLotteryDataGetter::sharedInstance();
    const auto draw = [](const auto& value) -> const VLMLotteryBase* { return value ? &*value : nullptr; };
    switch (game) {
        case 0:
            return GameRow{draw(g.lotterySSQ), 7, 6, 6, 1};
        case 1:
            return GameRow{draw(g.lotteryQLC), 8, 7, 7, 1};
        case 2:
            return GameRow{draw(g.lotteryFC), 3, 3, 3, 0};
        case 3:
            // Five red balls, then two blue: 5 + 2 = 7 shown, with the extras at indexes 5 and 6.
            return GameRow{draw(g.lotteryDLT), 7, 5, 5, 2};
        case 4:
            return GameRow{draw(g.lotteryPL3), 3, 3, 3, 0};
        case 5:
            return GameRow{draw(g.lotteryPL5), 5, 5, 5, 0};
        case 6:
            return GameRow{draw(g.lotteryQXC), 7, 7, 7, 0};
        default:
            return std::nullopt;
    }
}

}  // namespace

// ---- food price row -------------------------------------------------------------------------------

VLMFoodPriceTableViewCell::VLMFoodPriceTableViewCell(const std::string& reuseIdentifier)
    : plat::TableViewCell(plat::TableViewCellStyle::Default, reuseIdentifier) {
    nameLabel = addLabel(*this, 16, paletteDarkTextColor());
    gradeLabel = addLabel(*this, 13, paletteLightTextColor());
    priceLabel = addLabel(*this, 16, paletteVioletColor(), plat::TextAlignment::Right);
}

void VLMFoodPriceTableViewCell::layoutSubviews() {
    plat::TableViewCell::layoutSubviews();
    const plat::Rect b = contentView()->bounds();
    nameLabel->setFrame({15, 0, b.width() * 0.4, b.height()});
    gradeLabel->setFrame({15 + b.width() * 0.4, 0, b.width() * 0.25, b.height()});
    priceLabel->setFrame({b.width() * 0.65, 0, b.width() * 0.35 - 15, b.height()});
}

void VLMFoodPriceTableViewCell::updateWithPrice(const VLMFoodPriceInfo& price) {
    nameLabel->setText(price.name.value_or(""));
    gradeLabel->setText(price.grade.value_or(""));
    char text[96];
    // Rounds to two decimals, so 3.456 reads "3.46 元/斤"; a text too long for the buffer is cut,
    // not overrun.
    std::snprintf(text, sizeof text, "%.2f 元/斤", price.price);
    priceLabel->setText(text);
}

// ---- lottery row ----------------------------------------------------------------------------------

VLMLotteryTableViewCell::VLMLotteryTableViewCell(const std::string& reuseIdentifier)
    : plat::TableViewCell(plat::TableViewCellStyle::Default, reuseIdentifier) {
    lotteryName = addLabel(*this, 15, paletteDarkTextColor());
    lotteryTime = addLabel(*this, 12, paletteLightTextColor(), plat::TextAlignment::Right);
    for (int i = 0; i < 8; ++i) {
        auto ball = std::make_shared<VLMCircleLabel>();
        ball->setFont(plat::Font::systemFont(13));
        ball->setTextAlignment(plat::TextAlignment::Center);
        contentView()->addSubview(ball);
        numberArray.push_back(ball);
    }
}

void VLMLotteryTableViewCell::layoutSubviews() {
    plat::TableViewCell::layoutSubviews();
    const plat::Rect b = contentView()->bounds();
    lotteryName->setFrame({15, 6, b.width() / 2 - 15, 24});
    lotteryTime->setFrame({b.width() / 2, 6, b.width() / 2 - 15, 24});
    // Balls are 26 points wide on a 32-point step, which leaves gaps of 6: the first starts at x =
    // 15, the eighth at 15 + 32 * 7 = 239.
    for (std::size_t i = 0; i < numberArray.size(); ++i)
        numberArray[i]->setFrame({15 + 32 * static_cast<double>(i), 36, 26, 26});
}

void VLMLotteryTableViewCell::showOrHide(unsigned long shown, unsigned long red) {
    for (unsigned long i = 0; i < numberArray.size(); ++i) {
        auto& ball = *numberArray[i];
        ball.setHidden(i >= shown);
        // A hidden ball keeps its old colours, since it gets new ones here before it is shown
        // again.
        if (i >= shown) continue;
        const plat::Color color = i < red ? paletteThemeRedColor() : paletteBlueColor();
        ball.setTextColor(color);
        ball.roundedColor = color;
        // `roundedColor` is a plain member, so assigning it can't request the redraw by itself.
        ball.setNeedsDisplay();
    }
}

void VLMLotteryTableViewCell::updateCell(long game) {
    const auto row = gameRow(game);
    if (!row) return;
    lotteryName->setText(row->draw ? row->draw->name.value_or("") : "");
    lotteryTime->setText(row->draw ? row->draw->issue.value_or("") + "期 " + row->draw->date.value_or("")
                                   : "");
    // Runs before the count checks below, so a game without a draw still shows its own number of
    // balls in its own colours.
    showOrHide(row->shown, row->red);
    // A row reused for another game starts from empty balls, so that a draw it cannot show leaves no
    // other game's numbers under this game's name.
    if (shownGame_ != game)
        for (const auto& ball : numberArray) ball->setText("");
    shownGame_ = game;
    // A draw of the wrong count leaves the balls' earlier texts.
    const auto numbers = row->draw ? vlm_numberTexts(row->draw->numbers) : std::vector<std::string>{};
    // A missing draw ends here as well: it yields no numbers while `required` is at least 3, so
    // row->draw is non-null from here on.
    if (numbers.size() != row->required) return;
    for (unsigned long i = 0; i < row->required; ++i) numberArray[i]->setText(numbers[i]);
    // The second colour: one ball when the draw has any extra number, two only when it has two.
    const auto extras = vlm_numberTexts(row->draw->ex);
    if (row->extras == 0 || extras.size() < row->extras) return;
    // Extras are written after the main numbers: for game 0 the single extra lands at index 6, the
    // one blue ball.
    for (unsigned long i = 0; i < row->extras; ++i) numberArray[row->required + i]->setText(extras[i]);
}

// ---- road closure row -----------------------------------------------------------------------------

VLMRoadClosureTableViewCell::VLMRoadClosureTableViewCell(const std::string& reuseIdentifier)
    : plat::TableViewCell(plat::TableViewCellStyle::Default, reuseIdentifier) {
    roadLabel = addLabel(*this, 15, paletteDarkTextColor());
    sideLabel = addLabel(*this, 13, paletteThemeRedColor());
    partsLabel = addLabel(*this, 13, paletteGrayTextColor());
    // Zero lifts the line limit, so the closed sections can wrap over the height of the taller
    // rows.
    partsLabel->setNumberOfLines(0);
}

void VLMRoadClosureTableViewCell::layoutSubviews() {
    plat::TableViewCell::layoutSubviews();
    const plat::Rect b = contentView()->bounds();
    // The columns follow each other without a gap: at a width of 320 the road spans 15 to 111, the
    // side 111 to 175 and the sections 175 to 305.
    roadLabel->setFrame({15, 0, b.width() * 0.3, b.height()});
    sideLabel->setFrame({15 + b.width() * 0.3, 0, b.width() * 0.2, b.height()});
    partsLabel->setFrame({b.width() * 0.5 + 15, 4, b.width() * 0.5 - 30, b.height() - 8});
}
