/*
 * Loads eight paged tourism lists and keeps each in a vector of its own. A per-category update
 * method names the category number, the parser and the destination vector; updateArray() turns
 * these into one request, and entries() turns the answer into models through one of the item
 * makers. updateCategory() reaches the same methods by number, while textArray() and
 * countOfCategory() read the stored lists back. The category numbers serve as indexes into two
 * tables here, so the enum's values and the order of both tables must change together.
 */
#include "module/portal/VLMTourDataGetter.h"

#include <memory>
#include <utility>

#include "module/city/VLMCityFeed.h"
#include "module/common/SafeDictionary.h"
#include "platform/core/SharedInstance.h"

namespace {

using Getter = VLMTourDataGetter;

// The server's identifiers of the five tourist routes whose scenic spots make categories 0 to 4.
constexpr const char* kRouteOfCategory[] = {"2392", "2393", "2394", "2395", "2396"};

// Fills the struct by position, so the keys must stand in the order in which its fields are
// declared: "description" is fifth because `desc` is. The fields all have the same type, so the
// compiler would accept two swapped lines and the texts would end up in each other's places. The
// same holds for the four makers below.
VLMTourTextItemData textItem(const plat::Json& e) {
    return {vlm_safeStringForKey(e, "id"),          vlm_safeStringForKey(e, "name"),
            vlm_safeStringForKey(e, "address"),     vlm_safeStringForKey(e, "releaseTime"),
            vlm_safeStringForKey(e, "description"), vlm_safeStringForKey(e, "image")};
}

// Four fields only: these entries have neither an address nor an image.
VLMTourImageItemData imageItem(const plat::Json& e) {
    return {vlm_safeStringForKey(e, "id"), vlm_safeStringForKey(e, "name"),
            vlm_safeStringForKey(e, "releaseTime"), vlm_safeStringForKey(e, "description")};
}

VLMTourAgencyItemData agencyItem(const plat::Json& e) {
    return {vlm_safeStringForKey(e, "id"),          vlm_safeStringForKey(e, "name"),
            vlm_safeStringForKey(e, "releaseTime"), vlm_safeStringForKey(e, "type"),
            vlm_safeStringForKey(e, "management"),  vlm_safeStringForKey(e, "license")};
}

VLMTourHotelItemData hotelItem(const plat::Json& e) {
    return {vlm_safeStringForKey(e, "id"),          vlm_safeStringForKey(e, "name"),
            vlm_safeStringForKey(e, "address"),     vlm_safeStringForKey(e, "telephone"),
            vlm_safeStringForKey(e, "releaseTime"), vlm_safeStringForKey(e, "description"),
            vlm_safeStringForKey(e, "image"),       vlm_safeStringForKey(e, "star")};
}

// The first six keys are those of textItem(); "ticketPrice" comes last, as in the struct.
VLMTourSpotItemData spotItem(const plat::Json& e) {
    return {vlm_safeStringForKey(e, "id"),          vlm_safeStringForKey(e, "name"),
            vlm_safeStringForKey(e, "address"),     vlm_safeStringForKey(e, "releaseTime"),
            vlm_safeStringForKey(e, "description"), vlm_safeStringForKey(e, "image"),
            vlm_safeStringForKey(e, "ticketPrice")};
}

// Tells two cases apart that look alike: nothing makes the update leave the stored list alone,
// while an empty list replaces it. So [] as the whole answer changes nothing, but {} clears the
// category. Model is deduced from `make`, which lets the parsers below consist of one call.
template <class Model>
std::optional<std::vector<Model>> entries(const plat::Json& answer, Model (*make)(const plat::Json&)) {
    // Only an object answers; one without a "data" list empties the category.
    if (!answer.is_object()) return std::nullopt;
    const auto data = vlm_safeArrayForKey(answer, "data");
    return data ? vlm_modelsFromElements(*data, make) : std::vector<Model>{};
}

// The shared body of the eight updates. `parse` and `array` must agree on Model, so pairing the
// hotel parser with the agency list does not compile.
template <class Model>
void updateArray(std::int64_t tourType, std::int64_t pageIndex, std::int64_t pageCount,
                 std::optional<std::vector<Model>> (*parse)(const plat::Json&),
                 std::vector<Model> Getter::*array, Getter::Block block) {
    // The request gets the getter as a weak pointer and so does not own it. `array` is a pointer
    // to member, applied to the getter handed to the storing step. The last lambda ignores its
    // argument, so the block runs whatever the outcome, and it is mutable because running a
    // once-only block moves it out of the capture.
    vlm_updateFeed(
        Getter::pathOfCategory(tourType, pageIndex, pageCount), false, VLMHttpType::Plain, parse,
        std::weak_ptr<Getter>(plat::sharedInstancePtr<Getter>()),
        [array](Getter& self, const std::vector<Model>& models) { self.*array = models; },
        [block = std::move(block)](auto) mutable { std::move(block)(); });
}

}  // namespace

VLMTourDataGetter& VLMTourDataGetter::sharedInstance() {
    return plat::sharedInstance<VLMTourDataGetter>();
}

std::string VLMTourDataGetter::pathOfCategory(std::int64_t tourType, std::int64_t pageIndex,
                                              std::int64_t pageCount) {
    const std::string paging =
        "pageIndex=" + std::to_string(pageIndex) + "&pageCount=" + std::to_string(pageCount);
    // Categories 0 to 4 share one path shape and differ in the route taken from the table; the
    // range test also keeps the index within its five entries. Category 2 with page 1 and count 20
    // gives "api/drovank/tourism/tourist_routes/2394/scenic_spots?pageIndex=1&pageCount=20".
    if (tourType >= VLMTourTypeWenbo && tourType <= VLMTourTypeTravelmap)
        return std::string("api/drovank/tourism/tourist_routes/") + kRouteOfCategory[tourType] +
               "/scenic_spots?" + paging;
    // The agencies' path already has a query, so its paging is joined with "&" instead of "?".
    switch (tourType) {
        case VLMTourTypeTravelagency:
            return "api/drovank/tourism/traveling_agencies?inside=true&" + paging;
        case VLMTourTypeHotel:
            return "api/drovank/tourism/hotels?" + paging;
        case VLMTourTypeSpot:
            return "api/drovank/tourism/scenic_spots?" + paging;
        default:
            return {};
    }
}

std::optional<std::vector<VLMTourTextItemData>> VLMTourDataGetter::parseTextItems(const plat::Json& answer) {
    return entries(answer, &textItem);
}

std::optional<std::vector<VLMTourImageItemData>> VLMTourDataGetter::parseImageItems(
    const plat::Json& answer) {
    return entries(answer, &imageItem);
}

std::optional<std::vector<VLMTourAgencyItemData>> VLMTourDataGetter::parseAgencyItems(
    const plat::Json& answer) {
    return entries(answer, &agencyItem);
}

std::optional<std::vector<VLMTourHotelItemData>> VLMTourDataGetter::parseHotelItems(
    const plat::Json& answer) {
    return entries(answer, &hotelItem);
}

std::optional<std::vector<VLMTourSpotItemData>> VLMTourDataGetter::parseSpotItems(const plat::Json& answer) {
    return entries(answer, &spotItem);
}

// The category number and the array must belong together. For the four text categories the
// compiler cannot check this, since their arrays have the same type: a wrong one would silently
// overwrite another category's list.
void VLMTourDataGetter::updateWenboWithPageIndex(std::int64_t pageIndex, std::int64_t pageCount,
                                                 Block block) {
    updateArray(VLMTourTypeWenbo, pageIndex, pageCount, &parseTextItems, &Getter::wenboArray,
                std::move(block));
}

void VLMTourDataGetter::updateShoppingWithPageIndex(std::int64_t pageIndex, std::int64_t pageCount,
                                                    Block block) {
    updateArray(VLMTourTypeShopping, pageIndex, pageCount, &parseTextItems, &Getter::shoppingArray,
                std::move(block));
}

void VLMTourDataGetter::updateWenchuangWithPageIndex(std::int64_t pageIndex, std::int64_t pageCount,
                                                     Block block) {
    updateArray(VLMTourTypeWenchuang, pageIndex, pageCount, &parseTextItems, &Getter::wenchuangArray,
                std::move(block));
}

void VLMTourDataGetter::updateHistoryWithPageIndex(std::int64_t pageIndex, std::int64_t pageCount,
                                                   Block block) {
    updateArray(VLMTourTypeHistory, pageIndex, pageCount, &parseTextItems, &Getter::historyArray,
                std::move(block));
}

// Requested by route like categories 0 to 3, but parsed into the smaller image entries, which is
// why textArray() does not cover it.
void VLMTourDataGetter::updateTravelmapWithPageIndex(std::int64_t pageIndex, std::int64_t pageCount,
                                                     Block block) {
    updateArray(VLMTourTypeTravelmap, pageIndex, pageCount, &parseImageItems, &Getter::travelmapArray,
                std::move(block));
}

void VLMTourDataGetter::updateTravelagencyWithPageIndex(std::int64_t pageIndex, std::int64_t pageCount,
                                                        Block block) {
    updateArray(VLMTourTypeTravelagency, pageIndex, pageCount, &parseAgencyItems, &Getter::travelagencyArray,
                std::move(block));
}

void VLMTourDataGetter::updateHotelWithPageIndex(std::int64_t pageIndex, std::int64_t pageCount,
                                                 Block block) {
    updateArray(VLMTourTypeHotel, pageIndex, pageCount, &parseHotelItems, &Getter::hotelArray,
                std::move(block));
}

// Asks for the general list of scenic spots, not for the spots of one route as categories 0 to 4
// do.
void VLMTourDataGetter::updateSpotWithPageIndex(std::int64_t pageIndex, std::int64_t pageCount, Block block) {
    updateArray(VLMTourTypeSpot, pageIndex, pageCount, &parseSpotItems, &Getter::spotArray, std::move(block));
}

void VLMTourDataGetter::updateCategory(std::int64_t tourType, std::int64_t pageIndex, std::int64_t pageCount,
                                       Block block) {
    using Update = void (Getter::*)(std::int64_t, std::int64_t, Block);
    // Indexed by tourType, so the order must be that of the enum: entry 0 is Wenbo, entry 6 Hotel,
    // entry 7 Spot. A new category needs an entry here as well as a higher kVLMTourTypeCount.
    static constexpr Update kUpdates[] = {
        &Getter::updateWenboWithPageIndex,     &Getter::updateShoppingWithPageIndex,
        &Getter::updateWenchuangWithPageIndex, &Getter::updateHistoryWithPageIndex,
        &Getter::updateTravelmapWithPageIndex, &Getter::updateTravelagencyWithPageIndex,
        &Getter::updateHotelWithPageIndex,     &Getter::updateSpotWithPageIndex,
    };
    // Must come before the cast below, which would turn -1 into a huge index. The block runs at
    // once here, before this method returns, so a caller must not count on it running later.
    if (tourType < 0 || tourType >= kVLMTourTypeCount) {
        std::move(block)();
        return;
    }
    const Update update = kUpdates[static_cast<std::size_t>(tourType)];
    (this->*update)(pageIndex, pageCount, std::move(block));
}

// The pointer leads to the getter's own vector, not to a copy. A later successful update replaces
// the contents, so references to single entries should not be kept across updates.
const std::vector<VLMTourTextItemData>* VLMTourDataGetter::textArray(std::int64_t tourType) const {
    switch (tourType) {
        case VLMTourTypeWenbo:
            return &wenboArray;
        case VLMTourTypeShopping:
            return &shoppingArray;
        case VLMTourTypeWenchuang:
            return &wenchuangArray;
        case VLMTourTypeHistory:
            return &historyArray;
        default:
            return nullptr;
    }
}

// Categories 0 to 3 are answered through textArray(); its null for other values leads on to the
// switch, where the lists have different types and need a case each.
std::size_t VLMTourDataGetter::countOfCategory(std::int64_t tourType) const {
    if (const auto* texts = textArray(tourType)) return texts->size();
    switch (tourType) {
        case VLMTourTypeTravelmap:
            return travelmapArray.size();
        case VLMTourTypeTravelagency:
            return travelagencyArray.size();
        case VLMTourTypeHotel:
            return hotelArray.size();
        case VLMTourTypeSpot:
            return spotArray.size();
        default:
            return 0;
    }
}
