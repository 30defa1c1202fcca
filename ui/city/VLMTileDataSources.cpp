/*
 * Turns the city feeds into the texts, colours and icons of the dashboard tiles, and holds the
 * UTF-8 and number formatting they share. Small lookups pick the one record a tile speaks about,
 * or null when the feed has none, and each tile method calls its lookup afresh and chooses its own
 * fallback. Amounts with grouping go through vlm_groupedDecimal, which works on digits made by
 * snprintf and puts in the user's separators itself, so the process's locale stays untouched.
 */
#include "ui/city/VLMTileDataSources.h"

#include <locale.h>

#include <algorithm>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "module/city/VLMFoodPriceDataGetter.h"
#include "module/city/VLMGasDataGetter.h"
#include "module/city/VLMLotteryDataGetter.h"
#include "module/city/VLMPlateDataGetter.h"
#include "module/city/VLMRiversDataGetter.h"
#include "module/city/VLMRoadDataGetter.h"
#include "module/city/VLMSportsDataGetter.h"
#include "module/city/VLMTrafficDataGetter.h"
#include "platform/text/Localization.h"
#include "ui/city/VLMCityColors.h"
#include "ui/common/Palette.h"

namespace {

std::string twoDecimals(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

// UTF-8 bytes after the first of a character have the form 10xxxxxx; masking with 0xC0 keeps the
// top two bits, which are then 0x80.
bool isContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Null both before the feed has a list and when the list is empty. The pointer leads into the
// getter's own list, so use it at once and do not keep it across an update.
const VLMRoadClosure* firstClosure() {
    const auto& roads = VLMRoadDataGetter::sharedInstance().closedRoads;
    return roads && !roads->empty() ? &roads->front() : nullptr;
}

const VLMFoodPriceInfo* firstFood() {
    const auto& foods = VLMFoodPriceDataGetter::sharedInstance().foods;
    return foods && !foods->empty() ? &foods->front() : nullptr;
}

// Takes the back of the list, unlike the lookups above, so the auctions must run from oldest to
// newest.
const VLMPlateInfo* latestAuction() {
    const auto& auctions = VLMPlateDataGetter::sharedInstance().plateAuctions;
    return auctions && !auctions->empty() ? &auctions->back() : nullptr;
}

// The first monitored point; the last point when none is monitored.
const VLMRiversQualityInfo* chosenPoint() {
    const auto& points = VLMRiversDataGetter::sharedInstance().riversInfos;
    for (const auto& point : points)
        if (point.quality != "未监测") return &point;
    return points.empty() ? nullptr : &points.back();
}

// Goes through chosenPoint, as the river name does, so that class, colour and name describe the
// same point.
std::optional<std::string> chosenQuality() {
    const auto* point = chosenPoint();
    return point ? std::optional<std::string>(point->quality) : std::nullopt;
}

}  // namespace

// Counts the bytes that begin a character: "双色球" has nine bytes and gives 3. The text must be
// valid UTF-8 for the count to be right.
std::size_t vlm_characterCount(const std::string& text) {
    std::size_t count = 0;
    for (char c : text)
        if (!isContinuationByte(c)) ++count;
    return count;
}

std::string vlm_leadingCharacters(const std::string& text, std::size_t count) {
    std::size_t end = 0, seen = 0;
    while (end < text.size()) {
        // Stops at the first byte of the character after the wanted ones, so a character is never
        // cut in two. For "双色球" and a count of 2, the bytes at 0 and 3 raise seen to 2, the one at
        // 6 stops the loop, and six bytes are returned. Text with fewer characters comes back
        // whole.
        if (!isContinuationByte(text[end]) && seen++ == count) break;
        ++end;
    }
    return text.substr(0, end);
}

const VLMNumberSymbols& vlm_userNumberSymbols() {
    static const VLMNumberSymbols symbols = [] {
        VLMNumberSymbols result;
        // The user's locale is read without making it the process's: other text (wire formats, logs)
        // keeps the C library's default.
        const locale_t user = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr));
        // Fails when the environment names a locale the system does not have; the defaults of
        // VLMNumberSymbols then stand.
        if (!user) return result;
        // Switches the calling thread only, because localeconv describes the locale in force
        // there.
        const locale_t previous = uselocale(user);
        const std::lconv* conv = std::localeconv();
        // Group sizes are taken only together with a separator. A locale without one keeps the
        // comma and groups of three; one with a separator but no sizes keeps groups of three with
        // its own separator.
        if (conv->thousands_sep && *conv->thousands_sep) {
            result.groupingSeparator = conv->thousands_sep;
            if (conv->grouping && *conv->grouping) result.grouping = conv->grouping;
        }
        if (conv->decimal_point && *conv->decimal_point) result.decimalPoint = conv->decimal_point;
        // The symbols are already copied into strings here, since what conv points to may not
        // outlive the locale. The thread must be back on its previous locale before the other is
        // freed.
        uselocale(previous);
        freelocale(user);
        return result;
    }();
    return symbols;
}

std::string vlm_groupedDecimal(double value, int decimals) {
    return vlm_groupedDecimal(value, decimals, vlm_userNumberSymbols());
}

// Formats the absolute value, splits it at the point, groups the whole part and adds the sign
// last. With the default symbols and two decimals, 1234567.891 becomes "1234567.89", then the
// groups 567, 234 and 1, then "1,234,567.89".
std::string vlm_groupedDecimal(double value, int decimals, const VLMNumberSymbols& symbols) {
    // Infinity and NaN would print as letters, which the grouping below would cut up like digits;
    // they read as 0.
    if (!std::isfinite(value)) value = 0;
    char text[96];
    std::snprintf(text, sizeof text, "%.*f", decimals, std::fabs(value));
    const std::string digits = text;
    // Relies on snprintf writing ".", as the default C locale does. With no decimals there is no
    // point, and the whole text is the integer part.
    const auto point = digits.find('.');
    const std::string whole = digits.substr(0, point);
    const std::string fraction =
        point == std::string::npos ? "" : symbols.decimalPoint + digits.substr(point + 1);
    // Groups are cut from the right; the last size given repeats, CHAR_MAX (or none) stops cutting.
    std::vector<std::string> groups;
    std::size_t end = whole.size(), rule = 0;
    while (end > 0) {
        // Sizes "\3\2" cut 1234567 into 567, 34 and 12: the second size is used again once the
        // list has run out, giving "12,34,567".
        const char size = rule < symbols.grouping.size() ? symbols.grouping[rule++]
                          : symbols.grouping.empty()     ? CHAR_MAX
                                                         : symbols.grouping.back();
        // A size that ends the grouping takes all remaining digits. This also lets the loop
        // finish, as a size of 0 would never move end.
        const std::size_t take = size <= 0 || size == CHAR_MAX ? end : std::min<std::size_t>(end, size);
        groups.push_back(whole.substr(end - take, take));
        end -= take;
    }
    std::string grouped;
    // The groups were collected from the right, so they are joined backwards, with a separator
    // before each one but the leftmost.
    for (auto it = groups.rbegin(); it != groups.rend(); ++it)
        grouped += (grouped.empty() ? "" : symbols.groupingSeparator) + *it;
    // The sign depends on the rounded digits: -0.001 with two decimals gives "0.00" and not
    // "-0.00".
    const bool negative = value < 0 && digits.find_first_not_of("0.") != std::string::npos;
    return (negative ? "-" : "") + grouped + fraction;
}

// Truncates first because "%.0f" would round: 12345.9 gives "12,345" in groups of three, not
// "12,346".
std::string vlm_groupedInteger(double value) {
    return vlm_groupedDecimal(std::trunc(value), 0);
}

// ---- road closures --------------------------------------------------------------------------------

std::string VLMRoadDataSource::title() const {
    return "高架封路";
}
std::string VLMRoadDataSource::value() const {
    const auto* closure = firstClosure();
    // No closure and a closure without a side both read as empty text.
    return closure ? closure->side.value_or("") : "";
}
plat::Color VLMRoadDataSource::valueColor() const {
    return paletteThemeRedColor();
}
plat::ImagePtr VLMRoadDataSource::titleImage() const {
    return plat::Image::named("icon_attention");
}
std::optional<std::string> VLMRoadDataSource::leftDetail() const {
    return std::nullopt;
}
std::optional<std::string> VLMRoadDataSource::rightDetail() const {
    const auto* closure = firstClosure();
    return closure ? closure->road : std::nullopt;
}
plat::ImagePtr VLMRoadDataSource::rightImage() const {
    return nullptr;
}

// ---- fuel -----------------------------------------------------------------------------------------

std::string VLMOilDataSource::title() const {
    return plat::localized("oil_price");
}
std::string VLMOilDataSource::value() const {
    // Until fuel data arrives the price is that of a default VLMGasInfo, so the tile still has a
    // number to format.
    return twoDecimals(VLMGasDataGetter::sharedInstance().gasInfo.value_or(VLMGasInfo{}).ron92);
}
plat::Color VLMOilDataSource::valueColor() const {
    return paletteOrangeColor();
}
plat::ImagePtr VLMOilDataSource::titleImage() const {
    return plat::Image::named("icon_gas");
}
std::optional<std::string> VLMOilDataSource::leftDetail() const {
    return plat::localized("no.92_oil");
}
std::optional<std::string> VLMOilDataSource::rightDetail() const {
    return plat::localized("yuan");
}
plat::ImagePtr VLMOilDataSource::rightImage() const {
    return nullptr;
}

// ---- food -----------------------------------------------------------------------------------------

std::string VLMLifeDataSource::title() const {
    return plat::localized("necessaries");
}
std::string VLMLifeDataSource::value() const {
    const auto* food = firstFood();
    // Without any food the tile reads "0.00", while the name beside it is left out.
    return twoDecimals(food ? food->price : 0);
}
plat::Color VLMLifeDataSource::valueColor() const {
    return paletteVioletColor();
}
plat::ImagePtr VLMLifeDataSource::titleImage() const {
    return plat::Image::named("icon_price");
}
std::optional<std::string> VLMLifeDataSource::leftDetail() const {
    const auto* food = firstFood();
    return food ? food->name : std::nullopt;
}
std::optional<std::string> VLMLifeDataSource::rightDetail() const {
    return plat::localized("yuan/jin");
}
plat::ImagePtr VLMLifeDataSource::rightImage() const {
    return nullptr;
}

// ---- traffic --------------------------------------------------------------------------------------

std::string VLMTrafficDataSource::title() const {
    return plat::localized("traffic_condition");
}
std::string VLMTrafficDataSource::value() const {
    return VLMTrafficDataGetter::sharedInstance().status.value_or("");
}
plat::Color VLMTrafficDataSource::valueColor() const {
    return paletteGreenColor();
}
plat::ImagePtr VLMTrafficDataSource::titleImage() const {
    return plat::Image::named("icon_traffic");
}
std::optional<std::string> VLMTrafficDataSource::leftDetail() const {
    return std::nullopt;
}
std::optional<std::string> VLMTrafficDataSource::rightDetail() const {
    return plat::localized("traffic_all_city");
}
plat::ImagePtr VLMTrafficDataSource::rightImage() const {
    return nullptr;
}

// ---- lottery --------------------------------------------------------------------------------------

std::string VLMLotteryDataSource::title() const {
    return "彩票公布";
}
std::string VLMLotteryDataSource::value() const {
    const auto& ssq = VLMLotteryDataGetter::sharedInstance().lotterySSQ;
    // The suffix is added in every case: issue "2014012" reads "2014012期", and with no draw or no
    // issue the suffix stands alone.
    return (ssq ? ssq->issue.value_or("") : "") + "期";
}
plat::Color VLMLotteryDataSource::valueColor() const {
    return paletteOrangeColor();
}
plat::ImagePtr VLMLotteryDataSource::titleImage() const {
    return plat::Image::named("icon_lottery");
}
std::optional<std::string> VLMLotteryDataSource::leftDetail() const {
    return std::nullopt;
}
std::optional<std::string> VLMLotteryDataSource::rightDetail() const {
    return "双色球";
}
plat::ImagePtr VLMLotteryDataSource::rightImage() const {
    return nullptr;
}

// ---- football -------------------------------------------------------------------------------------

std::string VLMSportsDataSource::title() const {
    return "足球赛事";
}
std::string VLMSportsDataSource::value() const {
    return "中超";
}
plat::Color VLMSportsDataSource::valueColor() const {
    return paletteIndigoColor();
}
plat::ImagePtr VLMSportsDataSource::titleImage() const {
    return plat::Image::named("icon_football");
}
std::optional<std::string> VLMSportsDataSource::leftDetail() const {
    return std::nullopt;
}
std::optional<std::string> VLMSportsDataSource::rightDetail() const {
    const auto& season = VLMSportsDataGetter::sharedInstance().season;
    // Needs at least five characters, so that something follows the four shown: "2014赛季" gives
    // "2014", while "2014" by itself gives empty text.
    if (!season || vlm_characterCount(*season) < 5) return "";
    return vlm_leadingCharacters(*season, 4);
}
plat::ImagePtr VLMSportsDataSource::rightImage() const {
    return nullptr;
}

// ---- car plates -----------------------------------------------------------------------------------

std::string VLMPlateDataSource::title() const {
    return plat::localized("plate_price_alerts");
}
std::string VLMPlateDataSource::value() const {
    const auto* latest = latestAuction();
    if (!latest) return plat::localized("no_data");
    // A cap below 2 counts as not yet announced: 1.9 is truncated to 1 and fails the test. Written
    // as a negated >= so that NaN, for which every such comparison is false, ends up here too.
    if (!(std::trunc(latest->priceCap) >= 2)) return plat::localized("to_be_announced");
    // Uses the user's separators; with groups of three and a comma, 90000 reads "90,000".
    return vlm_groupedInteger(latest->priceCap);
}
plat::Color VLMPlateDataSource::valueColor() const {
    return paletteBlueColor();
}
plat::ImagePtr VLMPlateDataSource::titleImage() const {
    return plat::Image::named("icon_plate_prices");
}
std::optional<std::string> VLMPlateDataSource::leftDetail() const {
    return std::nullopt;
}
std::optional<std::string> VLMPlateDataSource::rightDetail() const {
    return plat::localized("yuan");
}
plat::ImagePtr VLMPlateDataSource::rightImage() const {
    return nullptr;
}

// ---- river water ----------------------------------------------------------------------------------

std::string VLMRiversDataSource::title() const {
    return plat::localized("water_quality");
}
std::string VLMRiversDataSource::value() const {
    return chosenQuality().value_or("");
}
plat::Color VLMRiversDataSource::valueColor() const {
    // With no points at all the colour function receives an empty optional and settles the colour
    // for that case.
    return qualityTextColor(chosenQuality());
}
plat::ImagePtr VLMRiversDataSource::titleImage() const {
    return plat::Image::named("icon_water_alpha");
}
std::optional<std::string> VLMRiversDataSource::leftDetail() const {
    return std::nullopt;
}
std::optional<std::string> VLMRiversDataSource::rightDetail() const {
    const auto* point = chosenPoint();
    return point ? point->riverName : std::nullopt;
}
plat::ImagePtr VLMRiversDataSource::rightImage() const {
    return nullptr;
}
// Reuses the text colour, so the title image's background changes together with the class shown.
std::optional<plat::Color> VLMRiversDataSource::imageBackgroundColor() const {
    return valueColor();
}
