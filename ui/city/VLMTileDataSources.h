#pragma once

#include <optional>
#include <string>

#include "ui/city/VLMIndexTemplateDataSource.h"

// The dashboard's tile sources besides the composite index. None keeps state: each answer reads its
// feed's shared getter anew, so a tile shows what the getter holds when the cell is filled.

// Road closures: the side and road of the first closure.
class VLMRoadDataSource : public VLMIndexTemplateDataSource {
public:
    std::string title() const override;
    std::string value() const override;
    plat::Color valueColor() const override;
    plat::ImagePtr titleImage() const override;
    std::optional<std::string> leftDetail() const override;
    std::optional<std::string> rightDetail() const override;
    plat::ImagePtr rightImage() const override;
};

// Fuel: the price of 92-octane petrol.
class VLMOilDataSource : public VLMIndexTemplateDataSource {
public:
    std::string title() const override;
    std::string value() const override;
    plat::Color valueColor() const override;
    plat::ImagePtr titleImage() const override;
    std::optional<std::string> leftDetail() const override;
    std::optional<std::string> rightDetail() const override;
    plat::ImagePtr rightImage() const override;
};

// Food: the name and price of the first item.
class VLMLifeDataSource : public VLMIndexTemplateDataSource {
public:
    std::string title() const override;
    std::string value() const override;
    plat::Color valueColor() const override;
    plat::ImagePtr titleImage() const override;
    std::optional<std::string> leftDetail() const override;
    std::optional<std::string> rightDetail() const override;
    plat::ImagePtr rightImage() const override;
};

// Traffic: the city's overall status, always in green.
class VLMTrafficDataSource : public VLMIndexTemplateDataSource {
public:
    std::string title() const override;
    std::string value() const override;
    plat::Color valueColor() const override;
    plat::ImagePtr titleImage() const override;
    std::optional<std::string> leftDetail() const override;
    std::optional<std::string> rightDetail() const override;
    plat::ImagePtr rightImage() const override;
};

// Lottery: the issue of the latest double-colour-ball draw.
class VLMLotteryDataSource : public VLMIndexTemplateDataSource {
public:
    std::string title() const override;
    std::string value() const override;
    plat::Color valueColor() const override;
    plat::ImagePtr titleImage() const override;
    std::optional<std::string> leftDetail() const override;
    std::optional<std::string> rightDetail() const override;
    plat::ImagePtr rightImage() const override;
};

// Football: the league and the first four characters of the season text.
class VLMSportsDataSource : public VLMIndexTemplateDataSource {
public:
    std::string title() const override;
    std::string value() const override;
    plat::Color valueColor() const override;
    plat::ImagePtr titleImage() const override;
    std::optional<std::string> leftDetail() const override;
    std::optional<std::string> rightDetail() const override;
    plat::ImagePtr rightImage() const override;
};

// Car plates: the price cap of the latest auction in whole yuan.
class VLMPlateDataSource : public VLMIndexTemplateDataSource {
public:
    std::string title() const override;
    std::string value() const override;
    plat::Color valueColor() const override;
    plat::ImagePtr titleImage() const override;
    std::optional<std::string> leftDetail() const override;
    std::optional<std::string> rightDetail() const override;
    plat::ImagePtr rightImage() const override;
};

// River water: the class of the first monitored point, its title image on the class colour.
class VLMRiversDataSource : public VLMIndexTemplateDataSource {
public:
    std::string title() const override;
    std::string value() const override;
    plat::Color valueColor() const override;
    plat::ImagePtr titleImage() const override;
    std::optional<std::string> leftDetail() const override;
    std::optional<std::string> rightDetail() const override;
    plat::ImagePtr rightImage() const override;
    std::optional<plat::Color> imageBackgroundColor() const override;
};

// The first `count` characters (code points) of UTF-8 text.
std::string vlm_leadingCharacters(const std::string& text, std::size_t count);
// The number of characters (code points) of UTF-8 text.
std::size_t vlm_characterCount(const std::string& text);
// How a locale writes numbers, as the C library describes it (`grouping` as in lconv: group sizes
// from the right, the last repeating, CHAR_MAX ending the grouping).
struct VLMNumberSymbols {
    std::string decimalPoint = ".";
    std::string groupingSeparator = ",";
    std::string grouping = "\3";
};
// The user's numeric locale (from the environment), read once; "," groups of three and "." where the
// locale sets none.
const VLMNumberSymbols& vlm_userNumberSymbols();
// `value` truncated toward zero, in the decimal style with grouping separators ("12,345").
std::string vlm_groupedInteger(double value);
// `value` in the decimal style with grouping separators and exactly `decimals` fraction digits.
std::string vlm_groupedDecimal(double value, int decimals);
std::string vlm_groupedDecimal(double value, int decimals, const VLMNumberSymbols& symbols);
