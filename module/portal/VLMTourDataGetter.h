#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Callback.h"
#include "platform/core/Json.h"

// The tourism categories of the district guide (tourType). Other values occur and mean "none".
enum VLMTourType : std::int64_t {
    VLMTourTypeWenbo = 0,  // culture and museums
    VLMTourTypeShopping = 1,
    VLMTourTypeWenchuang = 2,  // cultural and creative sites
    VLMTourTypeHistory = 3,    // historic buildings
    VLMTourTypeTravelmap = 4,  // short tours
    VLMTourTypeTravelagency = 5,
    VLMTourTypeHotel = 6,
    VLMTourTypeSpot = 7,  // graded scenic spots
};
inline constexpr std::int64_t kVLMTourTypeCount = 8;

// Entries as the server sent them: every field is text (a number arrives as its decimal text), absent
// when the key is missing or holds neither.
struct VLMTourTextItemData {
    std::optional<std::string> itemId, name, address, releaseTime, desc, image;
};
struct VLMTourImageItemData {
    std::optional<std::string> itemId, name, releaseTime, desc;
};
struct VLMTourAgencyItemData {
    std::optional<std::string> itemId, name, releaseTime, type, management, license;
};
struct VLMTourHotelItemData {
    std::optional<std::string> itemId, name, address, telephone, releaseTime, desc, image, star;
};
struct VLMTourSpotItemData {
    std::optional<std::string> itemId, name, address, releaseTime, desc, image, ticketPrice;
};

// The eight tourism categories of the district, one paged GET each, every category kept as the list
// of its last good answer. Nothing is kept on disk. Main loop only; each block runs once on the main
// loop after the answer was stored, also after a failure.
class VLMTourDataGetter {
public:
    using Block = plat::OnceCallback<void()>;

    static VLMTourDataGetter& sharedInstance();

    // The category's path with the page index and count filled in; empty for no category.
    static std::string pathOfCategory(std::int64_t tourType, std::int64_t pageIndex, std::int64_t pageCount);

    // An object gives one entry per element of its "data" array (an element that is no object gives
    // an entry without fields; no array, no entries); any other answer gives nothing.
    static std::optional<std::vector<VLMTourTextItemData>> parseTextItems(const plat::Json& answer);
    static std::optional<std::vector<VLMTourImageItemData>> parseImageItems(const plat::Json& answer);
    static std::optional<std::vector<VLMTourAgencyItemData>> parseAgencyItems(const plat::Json& answer);
    static std::optional<std::vector<VLMTourHotelItemData>> parseHotelItems(const plat::Json& answer);
    static std::optional<std::vector<VLMTourSpotItemData>> parseSpotItems(const plat::Json& answer);

    // A failed request or an answer of the wrong shape leaves the category as it was.
    void updateWenboWithPageIndex(std::int64_t pageIndex, std::int64_t pageCount, Block block);
    void updateShoppingWithPageIndex(std::int64_t pageIndex, std::int64_t pageCount, Block block);
    void updateWenchuangWithPageIndex(std::int64_t pageIndex, std::int64_t pageCount, Block block);
    void updateHistoryWithPageIndex(std::int64_t pageIndex, std::int64_t pageCount, Block block);
    void updateTravelmapWithPageIndex(std::int64_t pageIndex, std::int64_t pageCount, Block block);
    void updateTravelagencyWithPageIndex(std::int64_t pageIndex, std::int64_t pageCount, Block block);
    void updateHotelWithPageIndex(std::int64_t pageIndex, std::int64_t pageCount, Block block);
    void updateSpotWithPageIndex(std::int64_t pageIndex, std::int64_t pageCount, Block block);
    // The update of `tourType`; a value outside the categories only runs the block.
    void updateCategory(std::int64_t tourType, std::int64_t pageIndex, std::int64_t pageCount, Block block);

    // The text entries of categories 0 to 3; null for any other value.
    const std::vector<VLMTourTextItemData>* textArray(std::int64_t tourType) const;
    // How many entries the category holds; 0 for a value outside the categories.
    std::size_t countOfCategory(std::int64_t tourType) const;

    std::vector<VLMTourTextItemData> wenboArray, shoppingArray, wenchuangArray, historyArray;
    std::vector<VLMTourImageItemData> travelmapArray;
    std::vector<VLMTourAgencyItemData> travelagencyArray;
    std::vector<VLMTourHotelItemData> hotelArray;
    std::vector<VLMTourSpotItemData> spotArray;

    VLMTourDataGetter() = default;  // use sharedInstance()
};
