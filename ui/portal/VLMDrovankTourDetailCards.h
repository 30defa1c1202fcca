#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "ui/common/KPXRateView.h"
#include "ui/common/VLMCollectionViewCell.h"
#include "ui/portal/VLMDrovankTourViews.h"

class VLMDrovankTourViewController;
class VLMTourDataGetter;

// The colour of a tourism category (its cards' border, pointer and separators); none outside 0 to 7.
std::optional<plat::Color> vlm_tourCategoryColor(std::int64_t tourType);

// The inline cards of the tourism guide: the first entries of one category under its tile, a pointer
// up at the tile, every row handing its taps to the guide. A card is filled again each time the guide
// hands it out, and only when its category has all the entries it needs; otherwise its rows keep their
// texts, those of the interface when the card last showed another category.
class VLMDrovankTourDetailCollectionViewCell : public VLMCollectionViewCell {
public:
    static constexpr double kTriangleWidth = 16, kTriangleHeight = 10;
    static constexpr int kRowTagBase = 100;

    void buildInterface() override;
    void awakeFromNib() override;
    void layoutSubviews() override;

    void updateData(std::int64_t tourType);
    void updateTriangle();
    // -1 left, 0 middle, +1 right column; any other value moves nothing.
    void setMultiplier(double multiplier);
    void touchViewTag(plat::GestureRecognizer& recognizer);

    std::int64_t tourType = -1;
    std::weak_ptr<VLMDrovankTourViewController> rootViewController;

    std::shared_ptr<VLMTriangleView> triangle;
    std::shared_ptr<plat::LayoutConstraint> triangleX;
    std::shared_ptr<plat::View> container;
    std::vector<std::shared_ptr<plat::View>> viewArr, lineArr;
    std::vector<std::shared_ptr<plat::Label>> titleArr, addressArr, managermentArr, licenseArr;
    std::vector<std::shared_ptr<KPXRateView>> starArr;
    // The label of the "more" row, where the card has one.
    std::shared_ptr<plat::Label> moreLabel;

protected:
    struct Shape {
        int entryRows = 0;
        bool moreRow = false;
        bool address = false, stars = false, agency = false;
        plat::Color firstBorderColor;
        // Entries the category needs before the card writes any row.
        std::size_t entriesNeeded = 0;
    };
    virtual Shape shape() const = 0;
    virtual bool serves(std::int64_t tourType) const = 0;
    // Writes every entry row from the category's entries, which are enough.
    virtual void fillRows(const VLMTourDataGetter& getter) = 0;
    // Row `row` shows `title` and `address` (empty when absent).
    void setRow(std::size_t row, const std::optional<std::string>& title,
                const std::optional<std::string>& address = std::nullopt);

private:
    // Every row as the interface has it.
    void showInterfaceTexts();

    double multiplier_ = 2;  // none set yet
    // The category the rows were last written for; none while they show the interface's texts.
    std::int64_t writtenFor_ = -1;
};

// Codes 0 to 3: four entries (name, address) and the "more" row.
class VLMDrovankTourDefaultDetailCollectionViewCell : public VLMDrovankTourDetailCollectionViewCell {
public:
    static constexpr const char* kReuseIdentifier = "VLMDrovankTourDefaultDetailCollectionViewCell";
    static std::shared_ptr<VLMDrovankTourDefaultDetailCollectionViewCell> loadFromNib() {
        return VLMCollectionViewCell::loadFromNib<VLMDrovankTourDefaultDetailCollectionViewCell>();
    }

protected:
    Shape shape() const override;
    bool serves(std::int64_t tourType) const override;
    void fillRows(const VLMTourDataGetter& getter) override;
};

// Code 4: three short tours by name.
class VLMDrovankTourMapDetailCollectionViewCell : public VLMDrovankTourDetailCollectionViewCell {
public:
    static constexpr const char* kReuseIdentifier = "VLMDrovankTourMapDetailCollectionViewCell";
    static std::shared_ptr<VLMDrovankTourMapDetailCollectionViewCell> loadFromNib() {
        return VLMCollectionViewCell::loadFromNib<VLMDrovankTourMapDetailCollectionViewCell>();
    }

protected:
    Shape shape() const override;
    bool serves(std::int64_t tourType) const override;
    void fillRows(const VLMTourDataGetter& getter) override;
};

// Code 5: three agencies (name, business scope, licence) and the "more" row.
class VLMDrovankTourAgencyDetailCollectionViewCell : public VLMDrovankTourDetailCollectionViewCell {
public:
    static constexpr const char* kReuseIdentifier = "VLMDrovankTourAgencyDetailCollectionViewCell";
    static std::shared_ptr<VLMDrovankTourAgencyDetailCollectionViewCell> loadFromNib() {
        return VLMCollectionViewCell::loadFromNib<VLMDrovankTourAgencyDetailCollectionViewCell>();
    }

protected:
    Shape shape() const override;
    bool serves(std::int64_t tourType) const override;
    void fillRows(const VLMTourDataGetter& getter) override;
};

// Code 6: three hotels (name, address, stars) and the "more" row.
class VLMDrovankTourHotelDetailCollectionViewCell : public VLMDrovankTourDetailCollectionViewCell {
public:
    static constexpr const char* kReuseIdentifier = "VLMDrovankTourHotelDetailCollectionViewCell";
    static std::shared_ptr<VLMDrovankTourHotelDetailCollectionViewCell> loadFromNib() {
        return VLMCollectionViewCell::loadFromNib<VLMDrovankTourHotelDetailCollectionViewCell>();
    }

protected:
    Shape shape() const override;
    bool serves(std::int64_t tourType) const override;
    void fillRows(const VLMTourDataGetter& getter) override;
};

// Code 7: two scenic spots (name, address).
class VLMDrovankTourSpotDetailCollectionViewCell : public VLMDrovankTourDetailCollectionViewCell {
public:
    static constexpr const char* kReuseIdentifier = "VLMDrovankTourSpotDetailCollectionViewCell";
    static std::shared_ptr<VLMDrovankTourSpotDetailCollectionViewCell> loadFromNib() {
        return VLMCollectionViewCell::loadFromNib<VLMDrovankTourSpotDetailCollectionViewCell>();
    }

protected:
    Shape shape() const override;
    bool serves(std::int64_t tourType) const override;
    void fillRows(const VLMTourDataGetter& getter) override;
};

// A star rating as text ("3.5"), 0 when absent or not a number.
float vlm_starRate(const std::optional<std::string>& star);
// "label:value" of the localised `key` and `value` (nothing after the colon when absent).
std::string vlm_captioned(const char* key, const std::optional<std::string>& value);
