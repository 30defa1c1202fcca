/*
 * Builds, colours and fills the inline cards that list a tourism category's first entries. The
 * base card creates and places its rows from the Shape a subclass returns; the subclass also tells
 * which codes it serves and turns entries into row texts. A refill through updateData stores the
 * code, recolours the card, moves the pointer and then writes the rows if the shared getter holds
 * enough entries. Taps go the other way, from a row's tag to the guide as a row index and a
 * category code. buildInterface has to come first, since the other steps use the views it creates.
 */
#include "ui/portal/VLMDrovankTourDetailCards.h"

#include <cstdlib>

#include "module/portal/VLMTourDataGetter.h"
#include "platform/core/WeakSelf.h"
#include "platform/graphics/Font.h"
#include "platform/text/Localization.h"
#include "platform/ui/Layer.h"
#include "ui/common/Palette.h"
#include "ui/common/VLMViewHelpers.h"
#include "ui/portal/VLMDrovankTourViewController.h"

namespace {

using Card = VLMDrovankTourDetailCollectionViewCell;

constexpr double kSideInset = 6, kBottomInset = 6, kRowInset = 12;

// The column of the category's tile, as the pointer's multiplier.
double pointerOfCategory(std::int64_t tourType) {
    switch (tourType) {
        case VLMTourTypeWenbo:
        case VLMTourTypeHistory:
        case VLMTourTypeTravelagency:
            return -1;
        case VLMTourTypeWenchuang:
        case VLMTourTypeSpot:
            return 1;
        // Shopping, travel map and hotel end here, in the middle column, as would an unknown code.
        default:
            return 0;
    }
}

}  // namespace

std::optional<plat::Color> vlm_tourCategoryColor(std::int64_t tourType) {
    switch (tourType) {
        case VLMTourTypeWenbo:
        case VLMTourTypeTravelmap:
            return paletteGreenColor();
        case VLMTourTypeShopping:
            return paletteVioletColor();
        case VLMTourTypeWenchuang:
            return paletteOrangeColor();
        case VLMTourTypeHistory:
        case VLMTourTypeSpot:
            return paletteThemeRedColor();
        case VLMTourTypeTravelagency:
        case VLMTourTypeHotel:
            return paletteIndigoColor();
        // An unknown code has no colour, and updateTriangle then keeps the one the card already
        // shows.
        default:
            return std::nullopt;
    }
}

// A leading number is enough: "3.5" gives 3.5 and "4 stars" gives 4. When strtof converts nothing
// it leaves `end` at the start of the text, which is how "abc" is told from a real "0".
float vlm_starRate(const std::optional<std::string>& star) {
    if (!star || star->empty()) return 0;
    char* end = nullptr;
    const float rate = std::strtof(star->c_str(), &end);
    return end == star->c_str() ? 0.0f : rate;
}

std::string vlm_captioned(const char* key, const std::optional<std::string>& value) {
    return plat::localized(key) + ":" + value.value_or("");
}

// Creates the views without placing them; layoutSubviews does that. The label vectors run
// parallel, so index `row` means the same entry in each one the shape fills. The default card gets
// 5 row views, 4 separators, 4 titles, 4 addresses and one "more" label. shape() is virtual, so
// the subclass must be fully constructed by now.
void Card::buildInterface() {
    const Shape s = shape();
    triangle = std::make_shared<VLMTriangleView>(plat::Rect{0, 0, kTriangleWidth, kTriangleHeight});
    triangle->setBackgroundColor(plat::Color::clearColor());
    // Serves as the store for the pointer's x: setMultiplier writes the constant and
    // layoutSubviews reads it back.
    triangleX = plat::LayoutConstraint::withConstant(0, "triangleX");
    container = std::make_shared<plat::View>();
    container->setBackgroundColor(paletteWhiteColor());
    contentView()->addSubview(triangle);
    contentView()->addSubview(container);
    const int rows = s.entryRows + (s.moreRow ? 1 : 0);
    for (int row = 0; row < rows; ++row) {
        auto view = std::make_shared<plat::View>();
        container->addSubview(view);
        viewArr.push_back(view);
        // The first row has no separator, so the line above row n is lineArr[n - 1].
        if (row > 0) {
            auto line = std::make_shared<plat::View>();
            container->addSubview(line);
            lineArr.push_back(line);
        }
        // The "more" row comes last and gets no entry labels. Skipping the rest keeps
        // titleArr.size() equal to the number of entry rows, which fillRows relies on.
        if (row >= s.entryRows) {
            moreLabel = vlm_label(14, paletteGrayTextColor(), false, plat::TextAlignment::Center);
            moreLabel->setText(plat::localized("drovanktour_more"));
            view->addSubview(moreLabel);
            continue;
        }
        auto title = vlm_label(15, paletteDarkTextColor());
        view->addSubview(title);
        titleArr.push_back(title);
        if (s.address) {
            auto address = vlm_label(12, paletteLightTextColor());
            view->addSubview(address);
            addressArr.push_back(address);
        }
        if (s.agency) {
            auto scope = vlm_label(12, paletteGrayTextColor());
            auto license = vlm_label(12, paletteLightTextColor());
            view->addSubview(scope);
            view->addSubview(license);
            managermentArr.push_back(scope);
            licenseArr.push_back(license);
        }
        if (s.stars) {
            auto stars = KPXRateView::make({0, 0, 100, 14});
            stars->userInteractionEnabled = false;
            view->addSubview(stars);
            starArr.push_back(stars);
        }
    }
}

// Adds the look and the tap handling to the views from buildInterface. The border starts in the
// shape's first colour and keeps it until updateTriangle finds one for a served category.
void Card::awakeFromNib() {
    VLMCollectionViewCell::awakeFromNib();
    setBackgroundColor(paletteBackgroundGrayColor());
    container->setClipsToBounds(true);
    vlm_frameCardContainer(*container, shape().firstBorderColor);
    // The card owns its rows and the handlers hang on those rows, so a strong pointer in the
    // handler could keep the card alive through itself.
    auto weak = plat::weakSelf(this);
    for (std::size_t row = 0; row < viewArr.size(); ++row) {
        auto& view = viewArr[row];
        // The tag carries the row index to touchViewTag: row 2 gets 102 and is reported as 2. The
        // "more" row is numbered too, so on a card with four entries it reports 4.
        view->tag = kRowTagBase + static_cast<int>(row);
        view->userInteractionEnabled = true;
        view->addGestureRecognizer(plat::TapGestureRecognizer::make(
            [weak](plat::GestureRecognizer& recognizer) {
                if (recognizer.state() != plat::GestureState::Ended) return;
                if (auto card = weak.lock()) card->touchViewTag(recognizer);
            },
            weak));
    }
}

// Places everything from the current bounds, so it can run again after any size change. The
// container starts below the pointer and its height is shared equally among the rows, the "more"
// row included. A card 216 high leaves 216 - 10 - 6 = 200, or 40 for each of five rows.
void Card::layoutSubviews() {
    VLMCollectionViewCell::layoutSubviews();
    const plat::Rect b = bounds();
    // The pointer follows the card's width, which the grid gives only when it places the card.
    if (multiplier_ != 2) setMultiplier(multiplier_);
    triangle->setFrame({triangleX->constant(), 0, kTriangleWidth, kTriangleHeight});
    container->setFrame({kSideInset, kTriangleHeight, b.width() - 2 * kSideInset,
                         b.height() - kTriangleHeight - kBottomInset});
    const double width = container->bounds().width();
    const double rowHeight =
        viewArr.empty() ? 0 : container->bounds().height() / static_cast<double>(viewArr.size());
    for (std::size_t row = 0; row < viewArr.size(); ++row) {
        viewArr[row]->setFrame({0, rowHeight * static_cast<double>(row), width, rowHeight});
        if (row > 0)
            lineArr[row - 1]->setFrame(
                {kRowInset, rowHeight * static_cast<double>(row), width - 2 * kRowInset, 1});
    }
    const double inner = width - 2 * kRowInset;
    for (std::size_t row = 0; row < titleArr.size(); ++row) {
        // Agency and hotel rows hold three lines, other rows two, or one without an address. The
        // divisors leave 0.4 of a line spare, which `top` splits above and below: a three-line row
        // 68 high gets lines of 20 starting at 4.
        const bool three = !managermentArr.empty() || !starArr.empty();
        const double lineHeight = three ? rowHeight / 3.4 : rowHeight / 2.4;
        const double top = (rowHeight - lineHeight * (three ? 3 : (addressArr.empty() ? 1 : 2))) / 2;
        titleArr[row]->setFrame({kRowInset, top, inner, lineHeight});
        if (row < addressArr.size())
            addressArr[row]->setFrame({kRowInset, top + lineHeight, inner, lineHeight});
        // The business scope takes the same second line as an address; this works because the
        // agency shape has no address labels.
        if (row < managermentArr.size())
            managermentArr[row]->setFrame({kRowInset, top + lineHeight, inner, lineHeight});
        if (row < licenseArr.size())
            licenseArr[row]->setFrame({kRowInset, top + 2 * lineHeight, inner, lineHeight});
        // The stars are 14 high and are centred in the third line: a line of 20 puts them 3 below
        // its top.
        if (row < starArr.size())
            starArr[row]->setFrame({kRowInset, top + 2 * lineHeight + (lineHeight - 14) / 2, 100, 14});
    }
    if (moreLabel) moreLabel->setFrame(viewArr.back()->bounds());
}

// Refills the card for `code`. The member must be set first, because updateTriangle and some
// fillRows read it instead of the argument. A code the card doesn't serve is still stored, but
// moves no pointer and writes no row.
void Card::updateData(std::int64_t code) {
    tourType = code;
    updateTriangle();
    if (!serves(code)) return;
    setMultiplier(pointerOfCategory(code));
    const auto& getter = VLMTourDataGetter::sharedInstance();
    // With too few entries, rows already written for this same category keep their older texts. A
    // default card written for code 0 and then given code 2 with four entries is emptied, since it
    // needs five.
    if (getter.countOfCategory(code) < shape().entriesNeeded) {
        // Too few entries write nothing; a card reused from another category shows none of its texts.
        if (writtenFor_ != -1 && writtenFor_ != code) showInterfaceTexts();
        return;
    }
    fillRows(getter);
    // Recorded only after the rows are written, so that the check above can tell whose texts the
    // card holds.
    writtenFor_ = code;
    setNeedsLayout();
}

// Empties the entry labels and stars but leaves the "more" label, whose text doesn't depend on the
// category. The -1 can't be mistaken for a category, as their codes start at 0.
void Card::showInterfaceTexts() {
    for (const auto* labels : {&titleArr, &addressArr, &managermentArr, &licenseArr})
        for (const auto& label : *labels) label->setText("");
    for (const auto& stars : starArr) stars->setRate(0);
    writtenFor_ = -1;
}

// Border and pointer change only for a served category that has a colour.
void Card::updateTriangle() {
    if (serves(tourType)) {
        if (auto color = vlm_tourCategoryColor(tourType)) {
            container->layer()->borderColor = *color;
            triangle->color = *color;
            triangle->setNeedsDisplay();
            container->setNeedsDisplay();
        }
    }
    // This runs for unserved codes too: the separators copy whatever colour the pointer has now,
    // or are clear while it has none.
    for (auto& line : lineArr) line->setBackgroundColor(triangle->color.value_or(plat::Color::clearColor()));
}

// Centres the pointer on a third of the card's width: the column centres lie at 1/6, 1/2 and 5/6.
// With a width of 300 and a pointer of 16, x becomes 42, 142 or about 242.
void Card::setMultiplier(double multiplier) {
    const double width = bounds().width(), w = triangle->frame().width();
    if (multiplier == -1)
        triangleX->setConstant(width / 6 - w / 2);
    else if (multiplier == 0)
        triangleX->setConstant(width / 2 - w / 2);
    else if (multiplier == 1)
        triangleX->setConstant(static_cast<double>(0.8333333f) * width - w / 2);
    else
        return;
    // Remembered so that layoutSubviews can work out x again once the width is known or has
    // changed.
    multiplier_ = multiplier;
    triangle->setFrame({triangleX->constant(), 0, kTriangleWidth, kTriangleHeight});
}

// Turns the tapped row's tag back into its index. The guide is held weakly, so a tap after it has
// gone does nothing.
void Card::touchViewTag(plat::GestureRecognizer& recognizer) {
    auto view = recognizer.view();
    if (!view) return;
    if (auto root = rootViewController.lock()) root->touchViewTag(view->tag - kRowTagBase, tourType);
}

// The bounds checks let cards without address labels, such as the map and agency cards, share this
// method.
void Card::setRow(std::size_t row, const std::optional<std::string>& title,
                  const std::optional<std::string>& address) {
    if (row < titleArr.size()) titleArr[row]->setText(title.value_or(""));
    if (row < addressArr.size()) addressArr[row]->setText(address.value_or(""));
}

// ---- the five cards

namespace {

// Stops at the shorter of `rows` and `entries`. Callers pass titleArr.size() as `rows`, so `fill`
// may index any label vector that has one label per entry row.
template <class Entry, class Fill>
void fillEach(const std::vector<Entry>& entries, std::size_t rows, Fill fill) {
    for (std::size_t row = 0; row < rows && row < entries.size(); ++row) fill(row, entries[row]);
}

}  // namespace

// The values follow Shape's field order: entry rows, "more" row, address, stars, agency, first
// border colour, entries needed.
Card::Shape VLMDrovankTourDefaultDetailCollectionViewCell::shape() const {
    // Five entries, although four show.
    return {4, true, true, false, false, paletteThemeRedColor(), 5};
}

// Relies on the four codes from Wenbo to History being consecutive.
bool VLMDrovankTourDefaultDetailCollectionViewCell::serves(std::int64_t code) const {
    return code >= VLMTourTypeWenbo && code <= VLMTourTypeHistory;
}

// textArray gives a pointer that is null for categories it doesn't cover; updateData gets here
// only for codes that pass serves.
void VLMDrovankTourDefaultDetailCollectionViewCell::fillRows(const VLMTourDataGetter& getter) {
    fillEach(*getter.textArray(tourType), titleArr.size(),
             [this](std::size_t row, const VLMTourTextItemData& e) { setRow(row, e.name, e.address); });
}

// Without address, stars or agency labels, each row is a single centred title.
Card::Shape VLMDrovankTourMapDetailCollectionViewCell::shape() const {
    return {3, false, false, false, false, paletteThemeRedColor(), 3};
}

bool VLMDrovankTourMapDetailCollectionViewCell::serves(std::int64_t code) const {
    return code == VLMTourTypeTravelmap;
}

void VLMDrovankTourMapDetailCollectionViewCell::fillRows(const VLMTourDataGetter& getter) {
    fillEach(getter.travelmapArray, titleArr.size(),
             [this](std::size_t row, const VLMTourImageItemData& e) { setRow(row, e.name); });
}

Card::Shape VLMDrovankTourAgencyDetailCollectionViewCell::shape() const {
    return {3, true, false, false, true, paletteIndigoColor(), 3};
}

bool VLMDrovankTourAgencyDetailCollectionViewCell::serves(std::int64_t code) const {
    return code == VLMTourTypeTravelagency;
}

void VLMDrovankTourAgencyDetailCollectionViewCell::fillRows(const VLMTourDataGetter& getter) {
    fillEach(getter.travelagencyArray, titleArr.size(),
             [this](std::size_t row, const VLMTourAgencyItemData& e) {
                 // The agency shape gives each entry row a scope and a licence label, so `row` is
                 // valid in both vectors below.
                 setRow(row, e.name);
                 managermentArr[row]->setText(vlm_captioned("business_scope", e.management));
                 licenseArr[row]->setText(vlm_captioned("license_no", e.license));
             });
}

Card::Shape VLMDrovankTourHotelDetailCollectionViewCell::shape() const {
    return {3, true, true, true, false, paletteIndigoColor(), 3};
}

bool VLMDrovankTourHotelDetailCollectionViewCell::serves(std::int64_t code) const {
    return code == VLMTourTypeHotel;
}

void VLMDrovankTourHotelDetailCollectionViewCell::fillRows(const VLMTourDataGetter& getter) {
    fillEach(getter.hotelArray, titleArr.size(), [this](std::size_t row, const VLMTourHotelItemData& e) {
        titleArr[row]->setText(e.name.value_or(""));
        // The address carries a caption here, which is why this card writes its labels itself and
        // doesn't use setRow.
        addressArr[row]->setText(vlm_captioned("address", e.address));
        starArr[row]->userInteractionEnabled = false;
        starArr[row]->setRate(vlm_starRate(e.star));
    });
}

// There is no "more" row, so taps report only 0 or 1.
Card::Shape VLMDrovankTourSpotDetailCollectionViewCell::shape() const {
    return {2, false, true, false, false, paletteThemeRedColor(), 2};
}

bool VLMDrovankTourSpotDetailCollectionViewCell::serves(std::int64_t code) const {
    return code == VLMTourTypeSpot;
}

void VLMDrovankTourSpotDetailCollectionViewCell::fillRows(const VLMTourDataGetter& getter) {
    fillEach(getter.spotArray, titleArr.size(),
             [this](std::size_t row, const VLMTourSpotItemData& e) { setRow(row, e.name, e.address); });
}
