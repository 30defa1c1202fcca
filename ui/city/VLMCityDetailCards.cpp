/*
 * Builds, places and fills the detail cards of the city page, from fuel prices to river quality.
 * In each card buildInterface creates the views and must run first, because awakeFromNib and
 * layoutSubviews dereference them without a check. awakeFromNib sets the styling, layoutSubviews
 * computes the frames from the current bounds, and a filling method copies figures from a shared
 * data getter into the labels. Labels and data are paired by position in small local arrays, so
 * the order of those arrays carries meaning. Taps open a further screen through the card's
 * containerViewController.
 */
#include "ui/city/VLMCityDetailCards.h"

#include <cmath>

#include "module/city/VLMFoodPriceDataGetter.h"
#include "module/city/VLMGasDataGetter.h"
#include "module/city/VLMLotteryDataGetter.h"
#include "module/city/VLMMarketIndexDataGetter.h"
#include "module/city/VLMPlateDataGetter.h"
#include "module/city/VLMRiversDataGetter.h"
#include "module/city/VLMRoadDataGetter.h"
#include "module/city/VLMSportsDataGetter.h"
#include "module/city/VLMTrafficDataGetter.h"
#include "platform/core/BuildSettings.h"
#include "platform/core/WeakSelf.h"
#include "platform/graphics/Image.h"
#include "platform/net/Url.h"
#include "platform/system/Application.h"
#include "platform/text/Localization.h"
#include "platform/ui/Layer.h"
#include "ui/city/VLMCityColors.h"
#include "ui/city/VLMCityViews.h"
#include "ui/city/VLMTileDataSources.h"
#include "ui/common/Palette.h"
#include "ui/common/VLMViewController.h"
#include "ui/common/VLMWebContentViewController.h"

namespace {

// Stands for the month or day of an auction without a date.
constexpr const char* kNoValue = "--";
// Team names: six characters, the longest the feed gives, fit both sides of a phone-wide card.
constexpr double kTeamFontSize = 12;

using LabelPtr = std::shared_ptr<plat::Label>;
using CountingPtr = std::shared_ptr<VLMCountingLabel>;

// The label comes back without a formatBlock. Each card sets one in awakeFromNib, before its own
// code starts a count, so a new counting label needs the same step there.
CountingPtr countingLabel(double size, const plat::Color& color, bool bold = false,
                          plat::TextAlignment alignment = plat::TextAlignment::Left) {
    auto label = std::make_shared<VLMCountingLabel>();
    label->setFont(bold ? plat::Font::boldSystemFont(size) : plat::Font::systemFont(size));
    label->setTextColor(color);
    label->setTextAlignment(alignment);
    return label;
}

// Subviews are added in list order, so a later view lies above an earlier one where their frames
// overlap.
void addAll(plat::View& parent, std::initializer_list<std::shared_ptr<plat::View>> views) {
    for (const auto& view : views) parent.addSubview(view);
}

// A counting label that shows a fixed text: its count, if one runs, stops first.
// A count still running from the card's last filling would write over the text.
void showFixed(VLMCountingLabel& label, const std::string& text) {
    label.timer.cancel();
    label.setText(text);
}

// `format` with each "%d" replaced by the next of `numbers` (the formats come from the text table).
std::string formatIntegers(const std::string& format, std::initializer_list<std::string> numbers) {
    // "%d月%d日" with "3" and "21" becomes "3月21日". The numbers arrive as text so that kNoValue can
    // stand in for one. Surplus numbers are dropped, a "%d" with no number left stays in the
    // output, and other percent signs are copied as they are.
    std::string out;
    auto next = numbers.begin();
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format.compare(i, 2, "%d") == 0 && next != numbers.end()) {
            out += *next++;
            // Skips the "d"; the loop's own step skips the "%".
            ++i;
        } else {
            out += format[i];
        }
    }
    return out;
}

// Gives the month without a leading zero, so March is "3". A missing date gives kNoValue, which
// formatIntegers can insert like a number.
std::string monthOf(const std::optional<plat::Date>& date) {
    return date ? std::to_string(plat::calendarComponents(*date).month) : kNoValue;
}

std::string dayOf(const std::optional<plat::Date>& date) {
    return date ? std::to_string(plat::calendarComponents(*date).day) : kNoValue;
}

// Turns a missing feed value into an empty string, so a label given it is emptied and does not
// keep the text of an earlier filling.
std::string text(const std::optional<std::string>& value) {
    return value.value_or("");
}

// "%@期 %@" of a draw's issue and date.
std::string issueLine(const VLMLotteryBase& draw) {
    return text(draw.issue) + "期 " + text(draw.date);
}

// A frame caption over a card's value.
LabelPtr caption(const std::string& text, plat::TextAlignment alignment = plat::TextAlignment::Left) {
    auto label = vlm_label(12, paletteLightTextColor(), false, alignment);
    label->setText(text);
    return label;
}

// The card's logo column: an icon over a name, on the card's colour.
std::shared_ptr<plat::View> makeLogo(const std::string& icon, const std::string& name,
                                     const plat::Color& color) {
    // The tags 1 for the icon and 2 for the name are how layoutLogo finds the two subviews again;
    // the traffic card sets the same tags on its own map view. Change them in all of these places
    // together.
    auto logo = std::make_shared<plat::View>();
    logo->setBackgroundColor(color.withAlpha(0.12));
    auto image = std::make_shared<plat::ImageView>(plat::Image::named(icon));
    image->contentMode = plat::ContentMode::Center;
    image->tag = 1;
    auto label = vlm_label(13, color, true, plat::TextAlignment::Center);
    label->setText(name);
    label->setNumberOfLines(2);
    label->tag = 2;
    logo->addSubview(image);
    logo->addSubview(label);
    return logo;
}

// Places a logo column and its tagged subviews. In a column 100 high the icon runs from 16 to 46
// and the name from 50 to 86, so the pair sits around the middle. Subviews with other tags keep
// their frames, and a view without subviews, such as the fuel card's image, just takes the frame.
void layoutLogo(plat::View& logo, const plat::Rect& frame) {
    logo.setFrame(frame);
    for (const auto& sub : logo.subviews()) {
        if (sub->tag == 1) sub->setFrame({0, frame.height() / 2 - 34, frame.width(), 30});
        if (sub->tag == 2) sub->setFrame({2, frame.height() / 2, frame.width() - 4, 36});
    }
}

}  // namespace

// ---- fuel -----------------------------------------------------------------------------------------

void VLMOilDetailCollectionViewCell::buildInterface() {
    container = std::make_shared<plat::View>();
    container->setBackgroundColor(paletteWhiteColor());
    gas89Label = countingLabel(22, paletteOrangeColor(), true, plat::TextAlignment::Center);
    gas92Label = countingLabel(22, paletteOrangeColor(), true, plat::TextAlignment::Center);
    gas95Label = countingLabel(22, paletteOrangeColor(), true, plat::TextAlignment::Center);
    dieselLabel = countingLabel(22, paletteOrangeColor(), true, plat::TextAlignment::Center);
    logoView = std::make_shared<plat::ImageView>(plat::Image::named("icon_gas"));
    logoView->contentMode = plat::ContentMode::Center;
    logoView->setBackgroundColor(paletteOrangeColor().withAlpha(0.12));
    // The captions are appended in the order in which layoutSubviews lists the value labels, since
    // the two are matched by index there. Because this appends, a second call would add four more
    // captions.
    for (const char* name : {"89号汽油", "92号汽油", "95号汽油", "0号柴油"})
        captions.push_back(caption(name, plat::TextAlignment::Center));
    contentView()->addSubview(container);
    addAll(*container, {gas89Label, gas92Label, gas95Label, dieselLabel, logoView});
    for (const auto& label : captions) container->addSubview(label);
}

// Needs the views from buildInterface. The two-decimal format is set here, so it is in place when
// startAnimation begins to count.
void VLMOilDetailCollectionViewCell::awakeFromNib() {
    VLMCollectionViewCell::awakeFromNib();
    vlm_frameCardContainer(*container, paletteOrangeColor());
    setBackgroundColor(paletteClearColor());
    const auto format = [](float value) { return vlm_groupedDecimal(value, 2); };
    for (const auto& label : {gas89Label, gas92Label, gas95Label, dieselLabel}) label->formatBlock = format;
    vlm_onTap(logoView, plat::sharedSelf(this), &VLMOilDetailCollectionViewCell::onLogoViewPressed);
}

// The container is inset by 8 on every side, and what the 64-wide logo leaves is split into four
// equal columns. A cell 375 wide has a container of 359 and columns of (359 - 64) / 4 = 73.75.
void VLMOilDetailCollectionViewCell::layoutSubviews() {
    VLMCollectionViewCell::layoutSubviews();
    const plat::Rect b = contentView()->bounds();
    container->setFrame({8, 8, b.width() - 16, b.height() - 16});
    const double w = container->bounds().width(), h = container->bounds().height();
    layoutLogo(*logoView, {0, 0, 64, h});
    const double column = (w - 64) / 4;
    const std::shared_ptr<VLMCountingLabel> values[] = {gas89Label, gas92Label, gas95Label, dieselLabel};
    // Index i has to mean the same fuel in captions and values. The caption ends 12 above the
    // middle and the value begins 8 above it, which leaves a gap of 4 between them.
    for (std::size_t i = 0; i < 4; ++i) {
        const double x = 64 + column * static_cast<double>(i);
        captions[i]->setFrame({x, h / 2 - 30, column, 18});
        values[i]->setFrame({x, h / 2 - 8, column, 32});
    }
}

void VLMOilDetailCollectionViewCell::startAnimation() {
    // Without loaded prices the labels count to the values of a default VLMGasInfo, so this card,
    // unlike the plate card, does not keep its earlier figures when data is missing.
    const VLMGasInfo prices = VLMGasDataGetter::sharedInstance().gasInfo.value_or(VLMGasInfo{});
    gas89Label->countToDouble(prices.ron89);
    gas92Label->countToDouble(prices.ron92);
    gas95Label->countToDouble(prices.ron95);
    dieselLabel->countToDouble(prices.diesel);
}

// The controller is held weakly, so lock() gives null once it is gone, and that null is what
// vlm_pushCityScreen then receives.
void VLMOilDetailCollectionViewCell::onLogoViewPressed() {
    vlm_pushCityScreen(containerViewController.lock(), VLMCityScreen::GasTrend);
}

// ---- composite index ------------------------------------------------------------------------------

void VLMStockDetailCollectionViewCell::buildInterface() {
    container = std::make_shared<plat::View>();
    container->setBackgroundColor(paletteWhiteColor());
    titleLabel = vlm_label(15, paletteDarkTextColor(), true);
    titleLabel->setText(plat::localized("kmx"));
    changeLabel = vlm_label(18, paletteThemeRedColor(), true, plat::TextAlignment::Right);
    jinkaiLabel = countingLabel(17, paletteDarkTextColor());
    zuoshouLabel = countingLabel(17, paletteDarkTextColor());
    zuigaoLabel = countingLabel(17, paletteDarkTextColor());
    zuidiLabel = countingLabel(17, paletteDarkTextColor());
    amountLabel = countingLabel(17, paletteDarkTextColor());
    valueLabel = countingLabel(17, paletteDarkTextColor());
    // Same order as the values array in layoutSubviews: open, previous close, high, low, volume,
    // turnover. Moving a name here without moving its label there would put it over the wrong
    // figure.
    for (const char* name : {"今开", "昨收", "最高", "最低", "成交量", "成交额"})
        captions.push_back(caption(name));
    contentView()->addSubview(container);
    addAll(*container, {titleLabel, changeLabel, jinkaiLabel, zuoshouLabel, zuigaoLabel, zuidiLabel,
                        amountLabel, valueLabel});
    for (const auto& label : captions) container->addSubview(label);
}

void VLMStockDetailCollectionViewCell::awakeFromNib() {
    VLMCollectionViewCell::awakeFromNib();
    vlm_frameCardContainer(*container, paletteThemeRedColor());
    // A starting colour; startAnimation sets it again from the comparison with the previous close.
    zuigaoLabel->setTextColor(paletteThemeRedColor());
    const auto format = [](float value) { return vlm_groupedDecimal(value, 2); };
    for (const auto& label : {jinkaiLabel, zuoshouLabel, zuigaoLabel, zuidiLabel, amountLabel, valueLabel})
        label->formatBlock = format;
    // These suffixes name the unit that startAnimation produces when it divides volume and
    // turnover by 100000000. The divisor and the suffix texts have to change together.
    amountLabel->suffix = plat::localized("a_hundred_million_trans");
    valueLabel->suffix = plat::localized("a_hundred_million");
}

void VLMStockDetailCollectionViewCell::layoutSubviews() {
    VLMCollectionViewCell::layoutSubviews();
    const plat::Rect b = contentView()->bounds();
    container->setFrame({8, 8, b.width() - 16, b.height() - 16});
    const double w = container->bounds().width(), h = container->bounds().height();
    titleLabel->setFrame({14, 10, w / 2, 26});
    changeLabel->setFrame({w / 2, 10, w / 2 - 14, 26});
    const std::shared_ptr<VLMCountingLabel> values[] = {jinkaiLabel, zuoshouLabel, zuigaoLabel,
                                                        zuidiLabel,  amountLabel,  valueLabel};
    // Three columns between margins of 14, and two rows between the title area of 42 and a bottom
    // margin of 4. A container 359 wide and 150 high gives columns of about 110.3 and rows of 52,
    // starting at 42 and 94.
    const double column = (w - 28) / 3, rowHeight = (h - 46) / 2;
    for (std::size_t i = 0; i < 6; ++i) {
        // i % 3 picks the column and i / 3 the row, so index 4, the volume, sits in the middle of
        // the second row.
        const double x = 14 + column * static_cast<double>(i % 3);
        const double y = 42 + rowHeight * static_cast<double>(i / 3);
        captions[i]->setFrame({x, y, column, 18});
        values[i]->setFrame({x, y + 18, column, 26});
    }
}

// Shows the index that the getter holds, or a default VLMMarketIndexDetail when there is none. The
// colours follow the mainland market custom of red for a rise and green for a fall.
void VLMStockDetailCollectionViewCell::startAnimation() {
    const VLMMarketIndexDetail s =
        VLMMarketIndexDataGetter::sharedInstance().kmxcIndex.value_or(VLMMarketIndexDetail{});
    // High and low are each compared with closePri, the figure shown under "昨收". A value equal to
    // it counts as a rise and turns red.
    zuigaoLabel->setTextColor(s.maxPri >= s.closePri ? paletteThemeRedColor() : paletteGreenColor());
    zuidiLabel->setTextColor(s.minPri >= s.closePri ? paletteThemeRedColor() : paletteGreenColor());
    // Only a negative change is green; an unchanged index shows in red.
    const plat::Color changeColor = s.change < 0 ? paletteGreenColor() : paletteThemeRedColor();
    changeLabel->setTextColor(changeColor);
    jinkaiLabel->setTextColor(changeColor);
    char change[96];
    // A change of 12.5 at 0.38 percent reads "+12.50(+0.38%)". The plus flag writes the sign for
    // rises too, and percentChange is printed without scaling, so it must already be a percentage.
    // snprintf cuts a longer text to the buffer and still ends it with a zero.
    std::snprintf(change, sizeof change, "%+.2f(%+.2f%%)", s.change, s.percentChange);
    changeLabel->setText(change);
    jinkaiLabel->countToDouble(s.openPri);
    zuoshouLabel->countToDouble(s.closePri);
    zuigaoLabel->countToDouble(s.maxPri);
    zuidiLabel->countToDouble(s.minPri);
    // A volume of 25000000000 counts up to 250.00, followed by the suffix from awakeFromNib. The
    // division is done in floating point, so the part below one unit is kept for the two decimals.
    amountLabel->countToDouble(s.volume / 100000000.0);
    valueLabel->countToDouble(s.turnover / 100000000.0);
}

// ---- traffic --------------------------------------------------------------------------------------

void VLMTrafficDetailCollectionViewCell::buildInterface() {
    container = std::make_shared<plat::View>();
    container->setBackgroundColor(paletteWhiteColor());
    mapView = std::make_shared<plat::View>();
    mapView->setBackgroundColor(paletteGreenColor().withAlpha(0.12));
    auto mapIcon = std::make_shared<plat::ImageView>(plat::Image::named("icon_traffic"));
    mapIcon->contentMode = plat::ContentMode::Center;
    // Tags 1 and 2 let layoutLogo place this icon and label as it does those of makeLogo.
    mapIcon->tag = 1;
    mapLabel = vlm_label(13, paletteGreenColor(), true, plat::TextAlignment::Center);
    mapLabel->setText("实时路况");
    mapLabel->tag = 2;
    mapView->addSubview(mapIcon);
    mapView->addSubview(mapLabel);
    // The loop goes over the addresses of the members, so each new label is stored in the card
    // itself. Looping over copies of the pointers would leave the members null.
    for (auto* label : {&roadOneNameLabel, &roadTwoNameLabel, &roadThrNameLabel})
        *label = vlm_label(15, paletteDarkTextColor());
    for (auto* label : {&roadOneStatusLabel, &roadTwoStatusLabel, &roadThrStatusLabel})
        *label = vlm_label(15, paletteGreenColor(), true, plat::TextAlignment::Right);
    contentView()->addSubview(container);
    addAll(*container, {mapView, roadOneNameLabel, roadOneStatusLabel, roadTwoNameLabel, roadTwoStatusLabel,
                        roadThrNameLabel, roadThrStatusLabel});
}

// Styles the card and hooks up the map tap, then fills the rows from whatever the getter already
// holds; no request is started here.
void VLMTrafficDetailCollectionViewCell::awakeFromNib() {
    VLMCollectionViewCell::awakeFromNib();
    vlm_frameCardContainer(*container, paletteGreenColor());
    vlm_onTap(mapView, plat::sharedSelf(this), &VLMTrafficDetailCollectionViewCell::onMapViewTapped);
    updateTraffic();
}

// The map column takes 84, and the rows share the height left by margins of 8 above and below. In
// a container 359 wide the names run from 98 to 269 and the states from 269 to 345, which leaves
// 14 at the right edge.
void VLMTrafficDetailCollectionViewCell::layoutSubviews() {
    VLMCollectionViewCell::layoutSubviews();
    const plat::Rect b = contentView()->bounds();
    container->setFrame({8, 8, b.width() - 16, b.height() - 16});
    const double w = container->bounds().width(), h = container->bounds().height();
    layoutLogo(*mapView, {0, 0, 84, h});
    const LabelPtr names[] = {roadOneNameLabel, roadTwoNameLabel, roadThrNameLabel};
    const LabelPtr states[] = {roadOneStatusLabel, roadTwoStatusLabel, roadThrStatusLabel};
    const double rowHeight = (h - 16) / 3;
    for (std::size_t i = 0; i < 3; ++i) {
        const double y = 8 + rowHeight * static_cast<double>(i);
        names[i]->setFrame({98, y, w - 98 - 90, rowHeight});
        states[i]->setFrame({w - 90, y, 76, rowHeight});
    }
}

void VLMTrafficDetailCollectionViewCell::updateTraffic() {
    const auto roads =
        VLMTrafficDataGetter::sharedInstance().roadsInfo.value_or(std::vector<VLMTrafficInfo>{});
    // Fewer than three roads leave the rows as they are.
    if (roads.size() < 3) return;
    const LabelPtr names[] = {roadOneNameLabel, roadTwoNameLabel, roadThrNameLabel};
    const LabelPtr states[] = {roadOneStatusLabel, roadTwoStatusLabel, roadThrStatusLabel};
    // The picks decide which roads appear, so they need not be the first three of the feed. Each
    // pick indexes roads, and its place in the list is the row, so the arrays of three rely on
    // getting no more than three picks.
    const auto picks = vlm_drawIndexes(roads.size(), 3);
    for (std::size_t row = 0; row < picks.size(); ++row) {
        const auto& road = roads[picks[row]];
        names[row]->setText(text(road.road));
        states[row]->setText(road.zhStatus());
        // The colour is read from the same road as the text, so the two agree. It has to be set on
        // every filling, because the label still carries the colour of the road shown before.
        states[row]->setTextColor(roadColor(road));
    }
}

// Builds the address that opens the map app at one place. An empty scheme setting gives an empty
// string, which openApp takes as having no app to try.
std::string VLMTrafficDetailCollectionViewCell::trafficAppURL() {
    const auto& settings = plat::BuildSettings::shared();
    const std::string scheme = settings.string("trafficMapAppScheme");
    if (scheme.empty()) return "";
    // The scheme is joined directly to "showTraffic", so the setting must already end with its
    // separator, such as "://". The place name is encoded because a space, an "&" or Chinese
    // characters in it would break the query.
    return scheme + "showTraffic?sourceApplication=applicationName&poiid=BGVIS1&poiname=" +
           plat::Url::encodeQueryValue(settings.string("trafficMapPlaceName")) + "&level=16&dev=1";
}

std::string VLMTrafficDetailCollectionViewCell::trafficWebURL() {
    const std::string host = plat::BuildSettings::shared().string("trafficMapWebHost");
    return host.empty() ? "" : "https://" + host + "/traffic";
}

void VLMTrafficDetailCollectionViewCell::onMapViewTapped() {
    openApp(trafficAppURL(), trafficWebURL());
}

// Tries the installed app first and falls back to a web page inside this app. Either address may
// be empty, which skips its branch; with both empty the tap does nothing.
void VLMTrafficDetailCollectionViewCell::openApp(const std::string& appURL, const std::string& webURL) {
    if (!appURL.empty()) {
        auto& application = plat::ApplicationCore::shared();
        // Once the system reports that it can open the address, the method returns after the
        // openURL call, so the web page is not pushed as well.
        if (application.canOpenURL(appURL)) {
            application.openURL(appURL);
            return;
        }
    }
    if (webURL.empty()) return;
    auto url = plat::Url::parse(webURL);
    // parse gives an empty optional for an address it cannot read, so this test has to come before
    // the dereference below.
    if (!url) return;
    auto web = VLMWebContentViewController::init();
    // The page is given its address before it is pushed onto the card's container.
    web->openURL(*url);
    vlm_pushOnContainer(containerViewController.lock(), web);
}

// ---- road closures --------------------------------------------------------------------------------

void VLMRoadClosureDetailCollectionViewCell::buildInterface() {
    container = std::make_shared<plat::View>();
    container->setBackgroundColor(paletteWhiteColor());
    headView = std::make_shared<plat::View>();
    headView->setBackgroundColor(paletteThemeRedColor().withAlpha(0.1));
    headLabel = vlm_label(15, paletteThemeRedColor(), true);
    headLabel->setText("高架封路");
    moreLabel = vlm_label(13, paletteGrayTextColor(), false, plat::TextAlignment::Right);
    moreLabel->setText(plat::localized("road_closure_more") + " >");
    headView->addSubview(headLabel);
    headView->addSubview(moreLabel);
    for (auto* label : {&firstRoadName, &secondRoadName, &thirdRoadName})
        *label = vlm_label(14, paletteDarkTextColor(), true);
    for (auto* label : {&firstRoadSide, &secondRoadSide, &thirdRoadSide})
        *label = vlm_label(13, paletteThemeRedColor());
    // These labels take three lines, because updateRoadClosure puts the joined text of all parts
    // of a closure into one label.
    for (auto* label : {&firstRoadPart, &secondRoadPart, &thirdRoadPart}) {
        *label = vlm_label(12, paletteGrayTextColor());
        (*label)->setNumberOfLines(3);
    }
    contentView()->addSubview(container);
    addAll(*container, {headView, firstRoadName, firstRoadSide, firstRoadPart, secondRoadName, secondRoadSide,
                        secondRoadPart, thirdRoadName, thirdRoadSide, thirdRoadPart});
}

void VLMRoadClosureDetailCollectionViewCell::awakeFromNib() {
    VLMCollectionViewCell::awakeFromNib();
    vlm_frameCardContainer(*container, paletteThemeRedColor());
    // Only the head strip reacts to a tap; the three closure columns below it have no handler.
    vlm_onTap(headView, plat::sharedSelf(this), &VLMRoadClosureDetailCollectionViewCell::onViewPressed);
    updateRoadClosure();
}

void VLMRoadClosureDetailCollectionViewCell::layoutSubviews() {
    VLMCollectionViewCell::layoutSubviews();
    const plat::Rect b = contentView()->bounds();
    container->setFrame({8, 8, b.width() - 16, b.height() - 16});
    const double w = container->bounds().width(), h = container->bounds().height();
    // The head strip starts at the container's origin and has its full width, so the same w serves
    // for its labels, whose frames are relative to the strip.
    headView->setFrame({0, 0, w, 36});
    headLabel->setFrame({12, 0, w / 2, 36});
    moreLabel->setFrame({w / 2, 0, w / 2 - 12, 36});
    const LabelPtr names[] = {firstRoadName, secondRoadName, thirdRoadName};
    const LabelPtr sides[] = {firstRoadSide, secondRoadSide, thirdRoadSide};
    const LabelPtr parts[] = {firstRoadPart, secondRoadPart, thirdRoadPart};
    // Three columns between margins of 12, each view 6 narrower than its column to keep neighbours
    // apart. A container 359 wide gives columns of about 111.7. The parts label starts at 88 and
    // is h - 96 high, so it ends 8 above the bottom.
    const double column = (w - 24) / 3;
    for (std::size_t i = 0; i < 3; ++i) {
        const double x = 12 + column * static_cast<double>(i);
        names[i]->setFrame({x, 44, column - 6, 22});
        sides[i]->setFrame({x, 66, column - 6, 20});
        parts[i]->setFrame({x, 88, column - 6, h - 96});
    }
}

// Shows the first closures in feed order, with no picking as on the traffic card. Two closures
// fill the first two columns. Without loaded data the list is empty and the loop does not run.
void VLMRoadClosureDetailCollectionViewCell::updateRoadClosure() {
    const auto closures =
        VLMRoadDataGetter::sharedInstance().closedRoads.value_or(std::vector<VLMRoadClosure>{});
    const LabelPtr names[] = {firstRoadName, secondRoadName, thirdRoadName};
    const LabelPtr sides[] = {firstRoadSide, secondRoadSide, thirdRoadSide};
    const LabelPtr parts[] = {firstRoadPart, secondRoadPart, thirdRoadPart};
    // Rows without a closure are left as they are.
    for (std::size_t row = 0; row < 3 && row < closures.size(); ++row) {
        names[row]->setText(text(closures[row].road));
        sides[row]->setText(text(closures[row].side));
        parts[row]->setText(closures[row].combinedParts());
    }
}

void VLMRoadClosureDetailCollectionViewCell::onViewPressed() {
    vlm_pushCityScreen(containerViewController.lock(), VLMCityScreen::RoadClosureList);
}

// ---- car plates -----------------------------------------------------------------------------------

void VLMPlateDetailCollectionViewCell::buildInterface() {
    logoView = makeLogo("icon_plate_prices", plat::localized("plate_price_alerts"), paletteBlueColor());
    container = std::make_shared<plat::View>();
    container->setBackgroundColor(paletteWhiteColor());
    leftTitleLabel = vlm_label(13, paletteGrayTextColor());
    rightTitleLabel = vlm_label(13, paletteGrayTextColor());
    timeLabel = vlm_label(12, paletteLightTextColor());
    minLabel = countingLabel(24, paletteDarkTextColor(), true);
    avgLabel = countingLabel(12, paletteGrayTextColor());
    onRateLabel = countingLabel(12, paletteGrayTextColor());
    warningLabel = countingLabel(24, paletteDarkTextColor(), true);
    limitLabel = countingLabel(12, paletteGrayTextColor());
    contentView()->addSubview(container);
    addAll(*container, {logoView, leftTitleLabel, rightTitleLabel, timeLabel, minLabel, avgLabel, onRateLabel,
                        warningLabel, limitLabel});
}

void VLMPlateDetailCollectionViewCell::awakeFromNib() {
    VLMCollectionViewCell::awakeFromNib();
    vlm_frameCardContainer(*container, paletteBlueColor());
    minLabel->setTextColor(paletteBlueColor());
    warningLabel->setTextColor(paletteOrangeColor());
    // The formats match the way startAnimation counts: labels given whole numbers through
    // countToInt use the grouped integer, while the average and the rate, counted as doubles, show
    // one decimal.
    const auto whole = [](float value) { return vlm_groupedInteger(value); };
    const auto oneDecimal = [](float value) { return vlm_groupedDecimal(value, 1); };
    minLabel->formatBlock = whole;
    avgLabel->formatBlock = oneDecimal;
    avgLabel->prefix = plat::localized("average_transaction_price");
    onRateLabel->formatBlock = oneDecimal;
    onRateLabel->prefix = plat::localized("plate_success_rate");
    // The feed's rate is multiplied by 100 in startAnimation, so the sign is right here only as
    // long as that step stays.
    onRateLabel->suffix = "%";
    warningLabel->formatBlock = whole;
    limitLabel->formatBlock = whole;
    limitLabel->prefix = plat::localized("plate_amount_of_personal");
    vlm_onTap(logoView, plat::sharedSelf(this), &VLMPlateDetailCollectionViewCell::onLogoViewPressed);
}

void VLMPlateDetailCollectionViewCell::layoutSubviews() {
    VLMCollectionViewCell::layoutSubviews();
    const plat::Rect b = contentView()->bounds();
    container->setFrame({8, 8, b.width() - 16, b.height() - 16});
    const double w = container->bounds().width(), h = container->bounds().height();
    layoutLogo(*logoView, {0, 0, 72, h});
    // The logo takes 72 and each column starts after a gap of 12. A container 359 wide gives
    // columns of 131.5, the left one at 84 and the right one at 227.5, ending at the container's
    // edge.
    const double column = (w - 72 - 24) / 2, left = 84, right = 84 + column + 12;
    leftTitleLabel->setFrame({left, 10, column, 18});
    minLabel->setFrame({left, 30, column, 32});
    avgLabel->setFrame({left, 66, column, 18});
    onRateLabel->setFrame({left, 86, column, 18});
    rightTitleLabel->setFrame({right, 10, column, 18});
    warningLabel->setFrame({right, 30, column, 32});
    limitLabel->setFrame({right, 66, column, 18});
    timeLabel->setFrame({right, 86, column, 18});
    (void)h;
}

void VLMPlateDetailCollectionViewCell::startAnimation() {
    // Bound by reference to the getter's own list, without a copy; the entries used below are
    // references into it and serve only during this call.
    const auto& auctions = VLMPlateDataGetter::sharedInstance().plateAuctions;
    // Without two finished auctions the card keeps what it shows.
    if (!auctions || auctions->size() < 2) return;
    // The list is read from its end: with 12 auctions these are entries 10 and 11. The left column
    // shows the second to last, the right column the last one. The size test above keeps the
    // subtraction from wrapping.
    const VLMPlateInfo& previous = (*auctions)[auctions->size() - 2];
    const VLMPlateInfo& last = auctions->back();
    if (!previous.finished || !last.finished) return;
    leftTitleLabel->setText(
        formatIntegers(plat::localized("plate_some_month_min_price"), {monthOf(previous.time)}));
    // Cut toward zero before the cast, so a lowest price of 87250.7 counts up to 87250.
    minLabel->countToInt(static_cast<std::int64_t>(std::trunc(previous.lowest)));
    avgLabel->countToDouble(previous.average);
    // The rate is a fraction: 0.053 counts up to 5.3, and the suffix makes it "5.3%".
    onRateLabel->countToDouble(previous.successRate * 100.0);
    rightTitleLabel->setText(
        formatIntegers(plat::localized("plate_some_month_price_alerts"), {monthOf(last.time)}));
    // A cap of 1 or less is taken as not yet known and shown as a fixed text. showFixed is used in
    // place of a plain setText, since an unfinished count would write its next number over the
    // text.
    if (last.priceCap > 1.0)
        warningLabel->countToInt(static_cast<std::int64_t>(std::trunc(last.priceCap)));
    else
        showFixed(*warningLabel, plat::localized("to_be_announced"));
    // The same rule for the number of plates, where 0 and 1 count as not yet announced.
    if (last.totoalRealeased < 2)
        showFixed(*limitLabel, plat::localized("to_be_announced"));
    else
        limitLabel->countToInt(last.totoalRealeased);
    // Month and day fill the two places of the format in this order. Without a next auction both
    // are kNoValue, so the line still has its full form.
    timeLabel->setText(formatIntegers(plat::localized("plate_auction_time"),
                                      {monthOf(last.nextAuction), dayOf(last.nextAuction)}));
}

void VLMPlateDetailCollectionViewCell::onLogoViewPressed() {
    vlm_pushCityScreen(containerViewController.lock(), VLMCityScreen::PlateTrend);
}

// ---- food -----------------------------------------------------------------------------------------

void VLMLifeDetailCollectionViewCell::buildInterface() {
    containerView = std::make_shared<plat::View>();
    containerView->setBackgroundColor(paletteWhiteColor());
    logoView = std::make_shared<plat::ImageView>(plat::Image::named("icon_price"));
    logoView->contentMode = plat::ContentMode::Center;
    logoView->setBackgroundColor(paletteVioletColor().withAlpha(0.12));
    // The name, grade and value labels are each created in row order: left top, right top, left
    // bottom, right bottom. layoutSubviews lists them the same way, while startAnimation fills
    // them column by column.
    for (auto* label : {&leftTopNameLabel, &rightTopNameLabel, &leftBotNameLabel, &rightBotNameLabel})
        *label = vlm_label(15, paletteDarkTextColor(), true);
    for (auto* label : {&leftTopGradeLabel, &rightTopGradeLabel, &leftBotGradeLabel, &rightBotGradeLabel})
        *label = vlm_label(12, paletteLightTextColor());
    for (auto* label : {&leftTopValueLabel, &rightTopValueLabel, &leftBotValueLabel, &rightBotValueLabel})
        *label = countingLabel(18, paletteDarkTextColor(), true, plat::TextAlignment::Right);
    contentView()->addSubview(containerView);
    addAll(*containerView,
           {logoView, leftTopNameLabel, rightTopNameLabel, leftBotNameLabel, rightBotNameLabel,
            leftTopGradeLabel, rightTopGradeLabel, leftBotGradeLabel, rightBotGradeLabel, leftTopValueLabel,
            rightTopValueLabel, leftBotValueLabel, rightBotValueLabel});
}

void VLMLifeDetailCollectionViewCell::awakeFromNib() {
    VLMCollectionViewCell::awakeFromNib();
    vlm_frameCardContainer(*containerView, paletteVioletColor());
    const auto format = [](float value) { return vlm_groupedDecimal(value, 2); };
    // The formats are set in this loop before the call to startAnimation below, so the first count
    // already shows two decimals.
    for (const auto& label : {leftTopValueLabel, rightTopValueLabel, leftBotValueLabel, rightBotValueLabel}) {
        label->setTextColor(paletteVioletColor());
        label->formatBlock = format;
    }
    vlm_onTap(logoView, plat::sharedSelf(this), &VLMLifeDetailCollectionViewCell::onLogoViewPressed);
    // The first filling happens here, from the foods the getter already has. Later calls of
    // startAnimation pick again and can therefore show other foods.
    startAnimation();
}

void VLMLifeDetailCollectionViewCell::layoutSubviews() {
    VLMCollectionViewCell::layoutSubviews();
    const plat::Rect b = contentView()->bounds();
    containerView->setFrame({8, 8, b.width() - 16, b.height() - 16});
    const double w = containerView->bounds().width(), h = containerView->bounds().height();
    logoView->setFrame({0, 0, 64, h});
    // The logo takes 64 and a gap of 12 follows. A container 359 wide leaves columns of (359 - 76)
    // / 2 = 141.5.
    const double column = (w - 64 - 12) / 2, rowHeight = h / 2;
    const LabelPtr names[] = {leftTopNameLabel, rightTopNameLabel, leftBotNameLabel, rightBotNameLabel};
    const LabelPtr grades[] = {leftTopGradeLabel, rightTopGradeLabel, leftBotGradeLabel, rightBotGradeLabel};
    const CountingPtr values[] = {leftTopValueLabel, rightTopValueLabel, leftBotValueLabel,
                                  rightBotValueLabel};
    for (std::size_t i = 0; i < 4; ++i) {
        // i % 2 is the column and i / 2 the row, so index 2 is left bottom. With a container 120
        // high the rows are 60 high, and that item starts at 60 + 30 - 22 = 68.
        const double x = 76 + column * static_cast<double>(i % 2);
        const double y = rowHeight * static_cast<double>(i / 2) + rowHeight / 2 - 22;
        names[i]->setFrame({x, y, column - 12, 22});
        grades[i]->setFrame({x, y + 24, column - 12, 18});
        // The value shares the strip of the name and grade; it is aligned right and they are
        // aligned left.
        values[i]->setFrame({x, y + 8, column - 14, 28});
    }
}

void VLMLifeDetailCollectionViewCell::startAnimation() {
    const auto foods =
        VLMFoodPriceDataGetter::sharedInstance().foods.value_or(std::vector<VLMFoodPriceInfo>{});
    // Picks fill left top, left bottom, right top, right bottom.
    const LabelPtr names[] = {leftTopNameLabel, leftBotNameLabel, rightTopNameLabel, rightBotNameLabel};
    // Grades and values must follow the order of names above, because one place index is used for
    // all three. These lists go down the columns, unlike the ones in layoutSubviews.
    const LabelPtr grades[] = {leftTopGradeLabel, leftBotGradeLabel, rightTopGradeLabel, rightBotGradeLabel};
    const CountingPtr values[] = {leftTopValueLabel, leftBotValueLabel, rightTopValueLabel,
                                  rightBotValueLabel};
    // Fewer than four items leave the places as they are.
    if (foods.size() < 4) return;
    // The size test above ensures that there are four foods to pick from. Each pick is an index
    // into foods, and its position in picks selects the place on the card.
    const auto picks = vlm_drawIndexes(foods.size(), 4);
    for (std::size_t place = 0; place < picks.size(); ++place) {
        const auto& food = foods[picks[place]];
        names[place]->setText(text(food.name));
        grades[place]->setText(text(food.grade));
        values[place]->countToDouble(food.price);
    }
}

void VLMLifeDetailCollectionViewCell::onLogoViewPressed() {
    vlm_pushCityScreen(containerViewController.lock(), VLMCityScreen::PriceList);
}

// ---- lottery --------------------------------------------------------------------------------------

std::vector<LabelPtr> VLMLotteryDetailCollectionViewCell::ssqReds() const {
    // Lists the balls from left to right. The length matters as well: updateLottery accepts a draw
    // only if it has exactly as many numbers, six for this game.
    return {ssqALabel, ssqBLabel, ssqCLabel, ssqDLabel, ssqELabel, ssqFLabel};
}
// Seven balls, so a draw of this game needs seven numbers to be shown.
std::vector<LabelPtr> VLMLotteryDetailCollectionViewCell::qlcReds() const {
    return {qlcALabel, qlcBLabel, qlcCLabel, qlcDLabel, qlcELabel, qlcFLabel, qlcGLabel};
}
// Three balls and no blue one, which is why updateLottery passes a null label for this game.
std::vector<LabelPtr> VLMLotteryDetailCollectionViewCell::fucaiReds() const {
    return {fucaiALabel, fucaiBLabel, fucaiCLabel};
}

void VLMLotteryDetailCollectionViewCell::buildInterface() {
    container = std::make_shared<plat::View>();
    container->setBackgroundColor(paletteWhiteColor());
    seeMoreView = std::make_shared<plat::View>();
    seeMoreLabel = vlm_label(13, paletteOrangeColor(), false, plat::TextAlignment::Right);
    seeMoreLabel->setText(plat::localized("lottery_see_more") + " >");
    seeMoreView->addSubview(seeMoreLabel);
    ssqLabel = vlm_label(14, paletteDarkTextColor(), true);
    ssqLabel->setText("双色球");
    qlcLabel = vlm_label(14, paletteDarkTextColor(), true);
    qlcLabel->setText("七乐彩");
    fucaiLabel = vlm_label(14, paletteDarkTextColor(), true);
    fucaiLabel->setText("福彩3D");
    for (auto* label : {&ssqIssueLabel, &qlcIssueLabel, &fucaiIssueLabel})
        *label = vlm_label(12, paletteLightTextColor());
    for (auto* label : {&ssqALabel, &ssqBLabel, &ssqCLabel, &ssqDLabel, &ssqELabel, &ssqFLabel, &ssqBlueLabel,
                        &qlcALabel, &qlcBLabel, &qlcCLabel, &qlcDLabel, &qlcELabel, &qlcFLabel, &qlcGLabel,
                        &qlcBlueLabel, &fucaiALabel, &fucaiBLabel, &fucaiCLabel})
        *label = vlm_label(12, paletteDarkTextColor(), false, plat::TextAlignment::Center);
    contentView()->addSubview(container);
    addAll(*container, {seeMoreView, ssqLabel, qlcLabel, fucaiLabel, ssqIssueLabel, qlcIssueLabel,
                        fucaiIssueLabel, ssqBlueLabel, qlcBlueLabel});
    // The group methods copy the pointers as they are at the call, so the labels have to be
    // created before this point; called earlier, they would return nulls, which would then be
    // dereferenced or added as subviews.
    for (const auto& group : {ssqReds(), qlcReds(), fucaiReds()})
        for (const auto& label : group) container->addSubview(label);
}

void VLMLotteryDetailCollectionViewCell::configureRed(plat::Label& label) {
    label.setTextColor(paletteThemeRedColor());
    // Half of the 22-point ball that layoutSubviews sets, so the border forms a circle. If the
    // ball size changes, this radius and the one in configureBlue must follow.
    label.layer()->cornerRadius = 11.0;
    label.layer()->borderWidth = 1.0;
    label.layer()->borderColor = paletteThemeRedColor();
    label.setBackgroundColor(paletteClearColor());
}

void VLMLotteryDetailCollectionViewCell::configureBlue(plat::Label& label) {
    label.setTextColor(paletteBlueColor());
    // The same radius as for the red balls, since both kinds share one size.
    label.layer()->cornerRadius = 11.0;
    label.layer()->borderWidth = 1.0;
    label.layer()->borderColor = paletteBlueColor();
    label.setBackgroundColor(paletteClearColor());
}

void VLMLotteryDetailCollectionViewCell::awakeFromNib() {
    VLMCollectionViewCell::awakeFromNib();
    vlm_frameCardContainer(*container, paletteOrangeColor());
    for (const auto& label : ssqReds()) configureRed(*label);
    configureBlue(*ssqBlueLabel);
    for (const auto& label : qlcReds()) configureRed(*label);
    configureBlue(*qlcBlueLabel);
    for (const auto& label : fucaiReds()) configureRed(*label);
    vlm_onTap(seeMoreView, plat::sharedSelf(this), &VLMLotteryDetailCollectionViewCell::onViewPressed);
    // Comes last, after the balls are styled. It reads the draws already held by the getter and
    // asks for no new ones.
    updateLottery();
}

void VLMLotteryDetailCollectionViewCell::layoutSubviews() {
    VLMCollectionViewCell::layoutSubviews();
    const plat::Rect b = contentView()->bounds();
    container->setFrame({8, 8, b.width() - 16, b.height() - 16});
    const double w = container->bounds().width(), h = container->bounds().height();
    // Three rows share the height left by 8 above and 22 below. A container 204 high gives rows of
    // 58, starting at 8, 66 and 124.
    const double rowHeight = (h - 30) / 3, ball = 22, gap = 5;
    struct Row {
        LabelPtr title, issue;
        std::vector<LabelPtr> balls;
    };
    // The blue ball is added behind the reds, which makes it the last of its row. Balls are 27
    // apart, so the eighth ball of the second game starts at 12 + 27 * 7 = 201 and ends at 223.
    auto ssqBalls = ssqReds();
    ssqBalls.push_back(ssqBlueLabel);
    auto qlcBalls = qlcReds();
    qlcBalls.push_back(qlcBlueLabel);
    const Row rows[] = {{ssqLabel, ssqIssueLabel, ssqBalls},
                        {qlcLabel, qlcIssueLabel, qlcBalls},
                        {fucaiLabel, fucaiIssueLabel, fucaiReds()}};
    for (std::size_t r = 0; r < 3; ++r) {
        const double y = 8 + rowHeight * static_cast<double>(r);
        rows[r].title->setFrame({12, y, 70, 20});
        rows[r].issue->setFrame({86, y, w - 98, 20});
        for (std::size_t i = 0; i < rows[r].balls.size(); ++i)
            rows[r].balls[i]->setFrame({12 + (ball + gap) * static_cast<double>(i), y + 24, ball, ball});
    }
    // The link lies in the bottom right corner. Its label is 12 narrower than the view, so the
    // right-aligned text keeps that margin while the tap area reaches the edge.
    seeMoreView->setFrame({w - 120, h - 26, 120, 26});
    seeMoreLabel->setFrame({0, 0, 108, 26});
}

void VLMLotteryDetailCollectionViewCell::updateLottery() {
    const auto& getter = VLMLotteryDataGetter::sharedInstance();
    // A game shows its draw only with the game's count of numbers; otherwise its block, issue line
    // included, is left as it is.
    const auto fill = [](const VLMLotteryBase* draw, const std::vector<LabelPtr>& reds, const LabelPtr& blue,
                         plat::Label& issue) {
        // A null pointer means that the getter has no draw for this game, and its block stays
        // untouched.
        if (!draw) return;
        const auto numbers = vlm_numberTexts(draw->numbers);
        // Tested before the first setText, so a draw with five numbers for six balls changes
        // nothing, and the loop below cannot run past the end of numbers.
        if (numbers.size() != reds.size()) return;
        for (std::size_t i = 0; i < reds.size(); ++i) reds[i]->setText(numbers[i]);
        const auto extra = vlm_numberTexts(draw->ex);
        // The third game passes no blue label, hence the test of the pointer; of the extra numbers
        // only the first is shown.
        if (blue && !extra.empty()) blue->setText(extra.front());
        issue.setText(issueLine(*draw));
    };
    // Each optional draw becomes a plain pointer, so that one lambda can serve three games through
    // their common base. The pointers refer to the getter's own data and are used only within the
    // call.
    fill(getter.lotterySSQ ? &*getter.lotterySSQ : nullptr, ssqReds(), ssqBlueLabel, *ssqIssueLabel);
    fill(getter.lotteryQLC ? &*getter.lotteryQLC : nullptr, qlcReds(), qlcBlueLabel, *qlcIssueLabel);
    fill(getter.lotteryFC ? &*getter.lotteryFC : nullptr, fucaiReds(), nullptr, *fucaiIssueLabel);
}

void VLMLotteryDetailCollectionViewCell::onViewPressed() {
    vlm_pushCityScreen(containerViewController.lock(), VLMCityScreen::LotteryDetail);
}

// ---- football -------------------------------------------------------------------------------------

std::vector<VLMSportsDetailAltCollectionViewCell::PlayedRow>
VLMSportsDetailAltCollectionViewCell::playedRows() const {
    // Groups the labels of the three finished matches by row, so that layoutSubviews and
    // updateSports use one definition. Row i belongs to entry i of the getter's current list. The
    // rows share the card's labels, so writing to a row changes the card.
    return {
        {leftFirstDateLabel, leftFirstHomeLabel, leftFirstAwayLabel, leftFirstHomeScoreLabel,
         leftFirstAwayScoreLabel},
        {leftSecDateLabel, leftSecHomeLabel, leftSecAwayLabel, leftSecHomeScoreLabel, leftSecAwayScoreLabel},
        {leftThirDateLabel, leftThirHomeLabel, leftThirAwayLabel, leftThirHomeScoreLabel,
         leftThirAwayScoreLabel}};
}

std::vector<VLMSportsDetailAltCollectionViewCell::ComingRow>
VLMSportsDetailAltCollectionViewCell::comingRows() const {
    // The coming matches have no score labels; row i belongs to entry i of the getter's next list.
    return {{rightFirstDateLabel, rightFirstHomeLabel, rightFirstAwayLabel},
            {rightSecDateLabel, rightSecHomeLabel, rightSecAwayLabel},
            {rightThirDateLabel, rightThirHomeLabel, rightThirAwayLabel}};
}

void VLMSportsDetailAltCollectionViewCell::buildInterface() {
    container = std::make_shared<plat::View>();
    container->setBackgroundColor(paletteWhiteColor());
    leftTitleLabel = vlm_label(13, paletteIndigoColor(), true);
    leftTitleLabel->setText("本轮赛果");
    rightTitleLabel = vlm_label(13, paletteIndigoColor(), true);
    rightTitleLabel->setText("下轮赛程");
    contentView()->addSubview(container);
    addAll(*container, {leftTitleLabel, rightTitleLabel});
    // The label is taken by reference, so the new one lands in the card's member. It must be
    // called for all the labels before playedRows or comingRows is used, as those copy the
    // pointers.
    const auto add = [&](LabelPtr& label, double size, const plat::Color& color,
                         plat::TextAlignment alignment) {
        label = vlm_label(size, color, false, alignment);
        container->addSubview(label);
    };
    for (auto* row : {&leftFirstDateLabel, &leftSecDateLabel, &leftThirDateLabel, &rightFirstDateLabel,
                      &rightSecDateLabel, &rightThirDateLabel})
        add(*row, 11, paletteLightTextColor(), plat::TextAlignment::Left);
    // Home names, like the away names after them, may shrink to 0.7 of their size, from 12 to 8.4
    // points, before they no longer fit. Home is aligned left and away right, so the names stand
    // at the outer ends of a row.
    for (auto* row : {&leftFirstHomeLabel, &leftSecHomeLabel, &leftThirHomeLabel, &rightFirstHomeLabel,
                      &rightSecHomeLabel, &rightThirHomeLabel}) {
        add(*row, kTeamFontSize, paletteDarkTextColor(), plat::TextAlignment::Left);
        (*row)->adjustsFontSizeToFitWidth = true;
        (*row)->minimumScaleFactor = 0.7;
    }
    for (auto* row : {&leftFirstAwayLabel, &leftSecAwayLabel, &leftThirAwayLabel, &rightFirstAwayLabel,
                      &rightSecAwayLabel, &rightThirAwayLabel}) {
        add(*row, kTeamFontSize, paletteDarkTextColor(), plat::TextAlignment::Right);
        (*row)->adjustsFontSizeToFitWidth = true;
        (*row)->minimumScaleFactor = 0.7;
    }
    for (auto* row : {&leftFirstHomeScoreLabel, &leftSecHomeScoreLabel, &leftThirHomeScoreLabel,
                      &leftFirstAwayScoreLabel, &leftSecAwayScoreLabel, &leftThirAwayScoreLabel})
        add(*row, 14, paletteIndigoColor(), plat::TextAlignment::Center);
}

void VLMSportsDetailAltCollectionViewCell::awakeFromNib() {
    VLMCollectionViewCell::awakeFromNib();
    vlm_frameCardContainer(*container, paletteIndigoColor());
    // Fills the rows from the matches the getter already holds; this card has no tap handler of
    // its own.
    updateSports();
}

void VLMSportsDetailAltCollectionViewCell::layoutSubviews() {
    VLMCollectionViewCell::layoutSubviews();
    const plat::Rect b = contentView()->bounds();
    container->setFrame({8, 8, b.width() - 16, b.height() - 16});
    const double w = container->bounds().width(), h = container->bounds().height();
    // The played side holds two names and the scores, the coming side two names: the first gets the
    // larger share so that every name has the same room.
    constexpr double kMargin = 8, kScore = 18, kNamesGap = 6;
    // In a container 359 wide the two sides share 335: left is 180.9 and right 154.1. After two
    // scores of 18 each played name gets 72.45, and each coming name 74.05, nearly the same room.
    const double left = (w - 3 * kMargin) * 0.54, right = w - 3 * kMargin - left;
    // The titles take the first 30 and 6 stay free at the bottom. A row needs 16 + 2 + 20 = 38, so
    // the container must be at least 150 high for rows that do not overlap.
    const double x = 2 * kMargin + left, rowHeight = (h - 36) / 3;
    leftTitleLabel->setFrame({kMargin, 6, left, 22});
    rightTitleLabel->setFrame({x, 6, right, 22});
    const auto played = playedRows();
    const auto coming = comingRows();
    const double team = (left - 2 * kScore) / 2, next = (right - kNamesGap) / 2;
    for (std::size_t i = 0; i < 3; ++i) {
        const double y = 30 + rowHeight * static_cast<double>(i);
        played[i].date->setFrame({kMargin, y, left, 16});
        played[i].home->setFrame({kMargin, y + 18, team, 20});
        // The two scores stand side by side between the team names, home score first, so the away
        // name starts after both of them.
        played[i].homeScore->setFrame({kMargin + team, y + 18, kScore, 20});
        played[i].awayScore->setFrame({kMargin + team + kScore, y + 18, kScore, 20});
        played[i].away->setFrame({kMargin + team + 2 * kScore, y + 18, team, 20});
        coming[i].date->setFrame({x, y, right, 16});
        coming[i].home->setFrame({x, y + 18, next, 20});
        coming[i].away->setFrame({x + next + kNamesGap, y + 18, next, 20});
    }
}

void VLMSportsDetailAltCollectionViewCell::updateSports() {
    // The lists of played and coming matches are read separately, each with its own bound, so one
    // may be empty while the other fills its side.
    const auto& getter = VLMSportsDataGetter::sharedInstance();
    const auto played = playedRows();
    const auto coming = comingRows();
    // Places without a match keep their texts.
    for (std::size_t i = 0; i < 3 && i < getter.current.size(); ++i) {
        const VLMFootballMatch& match = getter.current[i];
        played[i].date->setText(text(match.date));
        played[i].home->setText(text(match.home));
        played[i].away->setText(text(match.away));
        // A match without a score gives an empty text here, which clears the score that another
        // match left in this place.
        played[i].homeScore->setText(text(match.homeScore()));
        played[i].awayScore->setText(text(match.awayScore()));
    }
    for (std::size_t i = 0; i < 3 && i < getter.next.size(); ++i) {
        const VLMFootballMatch& next = getter.next[i];
        coming[i].date->setText(text(next.date));
        coming[i].home->setText(text(next.home));
        coming[i].away->setText(text(next.away));
    }
}

// ---- rivers ---------------------------------------------------------------------------------------

void VLMRiversDetailCollectionViewCell::buildInterface() {
    container = std::make_shared<plat::View>();
    container->setBackgroundColor(paletteWhiteColor());
    titleLabel = vlm_label(14, paletteBlueColor(), true);
    titleLabel->setText(plat::localized("water_quality"));
    for (auto* label : {&firstNameLabel, &secondNameLabel, &thirdNameLabel})
        *label = vlm_label(13, paletteDarkTextColor(), false, plat::TextAlignment::Center);
    // The light colour is only the starting one; updateData replaces it with the colour of the
    // river's class.
    for (auto* label : {&firstValueLabel, &secondValueLabel, &thirdValueLabel})
        *label = vlm_label(22, paletteLightTextColor(), true, plat::TextAlignment::Center);
    updateTimeLabel = vlm_label(12, paletteLightTextColor(), false, plat::TextAlignment::Right);
    contentView()->addSubview(container);
    addAll(*container, {titleLabel, firstNameLabel, secondNameLabel, thirdNameLabel, firstValueLabel,
                        secondValueLabel, thirdValueLabel, updateTimeLabel});
}

void VLMRiversDetailCollectionViewCell::awakeFromNib() {
    VLMCollectionViewCell::awakeFromNib();
    vlm_frameCardContainer(*container, paletteBlueColor());
    // The tap is set on the whole container, so a touch on a name or a value leads to the map of
    // the rivers as well.
    vlm_onTap(container, plat::sharedSelf(this), &VLMRiversDetailCollectionViewCell::onContainerTapped);
    updateData();
}

void VLMRiversDetailCollectionViewCell::layoutSubviews() {
    VLMCollectionViewCell::layoutSubviews();
    const plat::Rect b = contentView()->bounds();
    container->setFrame({8, 8, b.width() - 16, b.height() - 16});
    const double w = container->bounds().width(), h = container->bounds().height();
    titleLabel->setFrame({12, 8, w / 2, 22});
    updateTimeLabel->setFrame({w / 2, 8, w / 2 - 12, 22});
    const LabelPtr names[] = {firstNameLabel, secondNameLabel, thirdNameLabel};
    const LabelPtr values[] = {firstValueLabel, secondValueLabel, thirdValueLabel};
    // Three equal columns between margins of 12, about 111.7 wide in a container of 359. The value
    // runs from 22 above the middle to 12 below it, and the name follows 4 lower.
    const double column = (w - 24) / 3;
    for (std::size_t i = 0; i < 3; ++i) {
        const double x = 12 + column * static_cast<double>(i);
        values[i]->setFrame({x, h / 2 - 22, column, 34});
        names[i]->setFrame({x, h / 2 + 16, column, 20});
    }
}

void VLMRiversDetailCollectionViewCell::updateData() {
    const auto& points = VLMRiversDataGetter::sharedInstance().riversInfos;
    const LabelPtr names[] = {firstNameLabel, secondNameLabel, thirdNameLabel};
    const LabelPtr values[] = {firstValueLabel, secondValueLabel, thirdValueLabel};
    // Fewer than three points leave the labels as they are.
    if (points.size() < 3) return;
    // The picks choose which points are shown. The size test above means the list is long enough
    // for three, and the time line below relies on at least one pick being there.
    const auto picks = vlm_drawIndexes(points.size(), 3);
    for (std::size_t i = 0; i < picks.size(); ++i) {
        const VLMRiversQualityInfo& point = points[picks[i]];
        names[i]->setText(text(point.name));
        values[i]->setText(point.quality);
        // Set together with the text, because the label keeps the colour of the previous point
        // otherwise. A missing or unknown class takes the light text colour.
        values[i]->setTextColor(qualityTextColor(point.quality));
    }
    // One time stands for the whole card: it is that of the first picked point, even if the others
    // were measured at another time.
    updateTimeLabel->setText("数据时间 " + text(points[picks.front()].updateTime));
}

void VLMRiversDetailCollectionViewCell::onContainerTapped() {
    vlm_pushCityScreen(containerViewController.lock(), VLMCityScreen::RiversLocation);
}

// ---- the earlier football card --------------------------------------------------------------------

void VLMSportsDetailCollectionViewCell::buildInterface() {
    container = std::make_shared<plat::View>();
    container->setBackgroundColor(paletteWhiteColor());
    contentView()->addSubview(container);
    // The loop writes through the members' addresses and adds each label at once, so no label of
    // this card is left unset before layoutSubviews dereferences them.
    for (auto* label :
         {&leftFirstDateLabel,  &leftFirstHomeLabel,  &leftFirstAwayLabel,  &leftFirstScoreLabel,
          &leftSecDateLabel,    &leftSecHomeLabel,    &leftSecAwayLabel,    &leftSecScoreLabel,
          &leftThirDateLabel,   &leftThirHomeLabel,   &leftThirAwayLabel,   &leftThirScoreLabel,
          &rightFirstDateLabel, &rightFirstHomeLabel, &rightFirstAwayLabel, &rightSecDateLabel,
          &rightSecHomeLabel,   &rightSecAwayLabel,   &rightThirDateLabel,  &rightThirHomeLabel,
          &rightThirAwayLabel}) {
        *label = vlm_label(12, paletteDarkTextColor());
        container->addSubview(*label);
    }
}

// Only frames the card. Unlike the newer football card it does not fill itself here, so its rows
// stay empty until updateSports is called.
void VLMSportsDetailCollectionViewCell::awakeFromNib() {
    VLMCollectionViewCell::awakeFromNib();
    vlm_frameCardContainer(*container, paletteIndigoColor());
}

void VLMSportsDetailCollectionViewCell::layoutSubviews() {
    VLMCollectionViewCell::layoutSubviews();
    const plat::Rect b = contentView()->bounds();
    container->setFrame({8, 8, b.width() - 16, b.height() - 16});
    // Two halves with margins of 10 at the sides and between them: a container 359 wide gives
    // halves of 164.5, the right one starting at 184.5 and ending at 349.
    const double half = (container->bounds().width() - 30) / 2;
    // Here the score stands third, between home and away, because the index gives the place across
    // the row. fillFromFeed lists the same labels in another order, so an index must not be
    // carried from one method to the other.
    const LabelPtr left[3][4] = {
        {leftFirstDateLabel, leftFirstHomeLabel, leftFirstScoreLabel, leftFirstAwayLabel},
        {leftSecDateLabel, leftSecHomeLabel, leftSecScoreLabel, leftSecAwayLabel},
        {leftThirDateLabel, leftThirHomeLabel, leftThirScoreLabel, leftThirAwayLabel}};
    const LabelPtr right[3][3] = {{rightFirstDateLabel, rightFirstHomeLabel, rightFirstAwayLabel},
                                  {rightSecDateLabel, rightSecHomeLabel, rightSecAwayLabel},
                                  {rightThirDateLabel, rightThirHomeLabel, rightThirAwayLabel}};
    for (std::size_t i = 0; i < 3; ++i) {
        // Rows are a fixed 40 apart and do not follow the container's height. The last one starts
        // at 90 and its names end at 126.
        const double y = 10 + 40 * static_cast<double>(i);
        left[i][0]->setFrame({10, y, half, 16});
        // Index 0 is the date on its own line, so k - 1 counts the thirds of the line below it.
        for (std::size_t k = 1; k < 4; ++k)
            left[i][k]->setFrame({10 + half / 3 * static_cast<double>(k - 1), y + 18, half / 3, 18});
        right[i][0]->setFrame({20 + half, y, half, 16});
        right[i][1]->setFrame({20 + half, y + 18, half / 2, 18});
        right[i][2]->setFrame({20 + half * 1.5, y + 18, half / 2, 18});
    }
}

void VLMSportsDetailCollectionViewCell::updateSports() {
    // The cell stays until its answer arrives.
    auto self = plat::sharedSelf(this);
    // The rows are not touched here; they are filled in the callback, through the captured
    // pointer, and fillFromFeed reads the getter's lists at that time.
    VLMSportsDataGetter::sharedInstance().updateFromCache(false, [self] { self->fillFromFeed(); });
}

void VLMSportsDetailCollectionViewCell::fillFromFeed() {
    const auto& getter = VLMSportsDataGetter::sharedInstance();
    // In this method the index stands for a field: date, home, away, score. It matches the
    // numbered setText calls below, not the places in layoutSubviews.
    const LabelPtr left[3][4] = {
        {leftFirstDateLabel, leftFirstHomeLabel, leftFirstAwayLabel, leftFirstScoreLabel},
        {leftSecDateLabel, leftSecHomeLabel, leftSecAwayLabel, leftSecScoreLabel},
        {leftThirDateLabel, leftThirHomeLabel, leftThirAwayLabel, leftThirScoreLabel}};
    const LabelPtr right[3][3] = {{rightFirstDateLabel, rightFirstHomeLabel, rightFirstAwayLabel},
                                  {rightSecDateLabel, rightSecHomeLabel, rightSecAwayLabel},
                                  {rightThirDateLabel, rightThirHomeLabel, rightThirAwayLabel}};
    // Rows without a match keep what they showed.
    for (std::size_t i = 0; i < 3 && i < getter.current.size(); ++i) {
        const VLMFootballMatch& match = getter.current[i];
        left[i][0]->setText(text(match.date));
        left[i][1]->setText(text(match.home));
        left[i][2]->setText(text(match.away));
        // The score is shown as the feed's single text, whereas the newer card splits it into a
        // home and an away part.
        left[i][3]->setText(text(match.score));
    }
    // The coming matches have their own bound, so fewer than three of them leave only the lower
    // right rows unchanged.
    for (std::size_t i = 0; i < 3 && i < getter.next.size(); ++i) {
        const VLMFootballMatch& next = getter.next[i];
        right[i][0]->setText(text(next.date));
        right[i][1]->setText(text(next.home));
        right[i][2]->setText(text(next.away));
    }
}

// ---- lottery ball row -----------------------------------------------------------------------------

void VLMLotteryResultView::setReds(const std::vector<std::string>&, const std::vector<std::string>&) {
    for (const auto& ball : redBalls) ball->removeFromSuperview();
    for (const auto& ball : blueBalls) ball->removeFromSuperview();
}
