#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "ui/common/VLMCollectionViewCell.h"
#include "ui/common/VLMCountingLabel.h"

class VLMViewController;

// The full-width detail cards the dashboard opens below a tile, filled from their feeds' getters. A
// place the feed holds no data for keeps what it shows: the interface's texts on a new card, else those
// of the card's last filling.

// Fuel prices, counted up; the logo opens the fuel price trend.
class VLMOilDetailCollectionViewCell : public VLMCollectionViewCell {
public:
    static constexpr const char* kReuseIdentifier = "VLMOilDetailCollectionViewCell";
    static std::shared_ptr<VLMOilDetailCollectionViewCell> loadFromNib() {
        return VLMCollectionViewCell::loadFromNib<VLMOilDetailCollectionViewCell>();
    }
    void buildInterface() override;
    void awakeFromNib() override;
    void layoutSubviews() override;
    void startAnimation();
    void onLogoViewPressed();

    std::weak_ptr<VLMViewController> containerViewController;
    std::shared_ptr<plat::View> container;
    std::shared_ptr<VLMCountingLabel> gas89Label, gas92Label, gas95Label, dieselLabel;
    std::shared_ptr<plat::ImageView> logoView;
    std::vector<std::shared_ptr<plat::Label>> captions;
};

// The composite index's day: open, previous close, high, low, volume and turnover, and the change.
class VLMStockDetailCollectionViewCell : public VLMCollectionViewCell {
public:
    static constexpr const char* kReuseIdentifier = "VLMStockDetailCollectionViewCell";
    static std::shared_ptr<VLMStockDetailCollectionViewCell> loadFromNib() {
        return VLMCollectionViewCell::loadFromNib<VLMStockDetailCollectionViewCell>();
    }
    void buildInterface() override;
    void awakeFromNib() override;
    void layoutSubviews() override;
    void startAnimation();

    std::shared_ptr<VLMCountingLabel> jinkaiLabel, zuoshouLabel, zuigaoLabel, zuidiLabel, amountLabel,
        valueLabel;
    std::shared_ptr<plat::Label> changeLabel, titleLabel;
    std::shared_ptr<plat::View> container;
    std::vector<std::shared_ptr<plat::Label>> captions;
};

// Three roads of the traffic feed picked at random with their status; the map opens the map
// vendor's traffic view.
class VLMTrafficDetailCollectionViewCell : public VLMCollectionViewCell {
public:
    static constexpr const char* kReuseIdentifier = "VLMTrafficDetailCollectionViewCell";
    static std::shared_ptr<VLMTrafficDetailCollectionViewCell> loadFromNib() {
        return VLMCollectionViewCell::loadFromNib<VLMTrafficDetailCollectionViewCell>();
    }
    void buildInterface() override;
    void awakeFromNib() override;
    void layoutSubviews() override;
    void onMapViewTapped();
    // The map application when it can be opened, else the web page in the application.
    void openApp(const std::string& appURL, const std::string& webURL);
    void updateTraffic();
    // The vendor's addresses, from the build settings.
    static std::string trafficAppURL();
    static std::string trafficWebURL();

    std::shared_ptr<plat::View> container, mapView;
    std::shared_ptr<plat::Label> roadOneNameLabel, roadOneStatusLabel, roadTwoNameLabel, roadTwoStatusLabel,
        roadThrNameLabel, roadThrStatusLabel, mapLabel;
    std::weak_ptr<VLMViewController> containerViewController;
};

// The first three road closures; the header opens the closure list.
class VLMRoadClosureDetailCollectionViewCell : public VLMCollectionViewCell {
public:
    static constexpr const char* kReuseIdentifier = "VLMRoadClosureDetailCollectionViewCell";
    static std::shared_ptr<VLMRoadClosureDetailCollectionViewCell> loadFromNib() {
        return VLMCollectionViewCell::loadFromNib<VLMRoadClosureDetailCollectionViewCell>();
    }
    void buildInterface() override;
    void awakeFromNib() override;
    void layoutSubviews() override;
    void updateRoadClosure();
    void onViewPressed();

    std::weak_ptr<VLMViewController> containerViewController;
    std::shared_ptr<plat::View> container, headView;
    std::shared_ptr<plat::Label> headLabel, moreLabel;
    std::shared_ptr<plat::Label> firstRoadName, firstRoadSide, firstRoadPart, secondRoadName, secondRoadSide,
        secondRoadPart, thirdRoadName, thirdRoadSide, thirdRoadPart;
};

// The plate auctions: lowest, average and success rate of the one before last, price cap and quota
// of the last with the next auction's date; the logo opens the plate price trend.
class VLMPlateDetailCollectionViewCell : public VLMCollectionViewCell {
public:
    static constexpr const char* kReuseIdentifier = "VLMPlateDetailCollectionViewCell";
    static std::shared_ptr<VLMPlateDetailCollectionViewCell> loadFromNib() {
        return VLMCollectionViewCell::loadFromNib<VLMPlateDetailCollectionViewCell>();
    }
    void buildInterface() override;
    void awakeFromNib() override;
    void layoutSubviews() override;
    void startAnimation();
    void onLogoViewPressed();

    std::weak_ptr<VLMViewController> containerViewController;
    std::shared_ptr<plat::View> logoView, container;
    std::shared_ptr<plat::Label> leftTitleLabel, rightTitleLabel, timeLabel, logoLabel;
    std::shared_ptr<VLMCountingLabel> minLabel, avgLabel, onRateLabel, warningLabel, limitLabel;
};

// Four food items picked at random with grade and price; the logo opens the food price list.
class VLMLifeDetailCollectionViewCell : public VLMCollectionViewCell {
public:
    static constexpr const char* kReuseIdentifier = "VLMLifeDetailCollectionViewCell";
    static std::shared_ptr<VLMLifeDetailCollectionViewCell> loadFromNib() {
        return VLMCollectionViewCell::loadFromNib<VLMLifeDetailCollectionViewCell>();
    }
    void buildInterface() override;
    void awakeFromNib() override;
    void layoutSubviews() override;
    void startAnimation();
    void onLogoViewPressed();

    std::weak_ptr<VLMViewController> containerViewController;
    std::shared_ptr<plat::View> containerView;
    std::shared_ptr<plat::ImageView> logoView;
    std::shared_ptr<plat::Label> leftTopNameLabel, rightTopNameLabel, leftBotNameLabel, rightBotNameLabel;
    std::shared_ptr<plat::Label> leftTopGradeLabel, rightTopGradeLabel, leftBotGradeLabel, rightBotGradeLabel;
    std::shared_ptr<VLMCountingLabel> leftTopValueLabel, rightTopValueLabel, leftBotValueLabel,
        rightBotValueLabel;
};

// The latest draws of three lottery games as ringed balls; "see more" opens the results list.
class VLMLotteryDetailCollectionViewCell : public VLMCollectionViewCell {
public:
    static constexpr const char* kReuseIdentifier = "VLMLotteryDetailCollectionViewCell";
    static std::shared_ptr<VLMLotteryDetailCollectionViewCell> loadFromNib() {
        return VLMCollectionViewCell::loadFromNib<VLMLotteryDetailCollectionViewCell>();
    }
    void buildInterface() override;
    void awakeFromNib() override;
    void layoutSubviews() override;
    void configureRed(plat::Label& label);
    void configureBlue(plat::Label& label);
    void updateLottery();
    void onViewPressed();

    std::weak_ptr<VLMViewController> containerViewController;
    std::shared_ptr<plat::View> container, seeMoreView;
    std::shared_ptr<plat::Label> seeMoreLabel;
    std::shared_ptr<plat::Label> ssqLabel, qlcLabel, fucaiLabel, ssqIssueLabel, qlcIssueLabel,
        fucaiIssueLabel;
    std::shared_ptr<plat::Label> ssqALabel, ssqBLabel, ssqCLabel, ssqDLabel, ssqELabel, ssqFLabel,
        ssqBlueLabel;
    std::shared_ptr<plat::Label> qlcALabel, qlcBLabel, qlcCLabel, qlcDLabel, qlcELabel, qlcFLabel, qlcGLabel,
        qlcBlueLabel;
    std::shared_ptr<plat::Label> fucaiALabel, fucaiBLabel, fucaiCLabel;

    std::vector<std::shared_ptr<plat::Label>> ssqReds() const;
    std::vector<std::shared_ptr<plat::Label>> qlcReds() const;
    std::vector<std::shared_ptr<plat::Label>> fucaiReds() const;
};

// Three played matches with scores and three coming ones.
class VLMSportsDetailAltCollectionViewCell : public VLMCollectionViewCell {
public:
    static constexpr const char* kReuseIdentifier = "VLMSportsDetailAltCollectionViewCell";
    static std::shared_ptr<VLMSportsDetailAltCollectionViewCell> loadFromNib() {
        return VLMCollectionViewCell::loadFromNib<VLMSportsDetailAltCollectionViewCell>();
    }
    struct PlayedRow {
        std::shared_ptr<plat::Label> date, home, away, homeScore, awayScore;
    };
    struct ComingRow {
        std::shared_ptr<plat::Label> date, home, away;
    };
    void buildInterface() override;
    void awakeFromNib() override;
    void layoutSubviews() override;
    void updateSports();

    std::shared_ptr<plat::View> container;
    std::shared_ptr<plat::Label> leftTitleLabel, rightTitleLabel;
    std::shared_ptr<plat::Label> leftFirstDateLabel, leftFirstHomeLabel, leftFirstAwayLabel,
        leftFirstHomeScoreLabel, leftFirstAwayScoreLabel;
    std::shared_ptr<plat::Label> leftSecDateLabel, leftSecHomeLabel, leftSecAwayLabel, leftSecHomeScoreLabel,
        leftSecAwayScoreLabel;
    std::shared_ptr<plat::Label> leftThirDateLabel, leftThirHomeLabel, leftThirAwayLabel,
        leftThirHomeScoreLabel, leftThirAwayScoreLabel;
    std::shared_ptr<plat::Label> rightFirstDateLabel, rightFirstHomeLabel, rightFirstAwayLabel;
    std::shared_ptr<plat::Label> rightSecDateLabel, rightSecHomeLabel, rightSecAwayLabel;
    std::shared_ptr<plat::Label> rightThirDateLabel, rightThirHomeLabel, rightThirAwayLabel;

    std::vector<PlayedRow> playedRows() const;
    std::vector<ComingRow> comingRows() const;
};

// Three river monitoring points picked at random with their class in its colour; a tap opens the
// river quality screen.
class VLMRiversDetailCollectionViewCell : public VLMCollectionViewCell {
public:
    static constexpr const char* kReuseIdentifier = "VLMRiversDetailCollectionViewCell";
    static std::shared_ptr<VLMRiversDetailCollectionViewCell> loadFromNib() {
        return VLMCollectionViewCell::loadFromNib<VLMRiversDetailCollectionViewCell>();
    }
    void buildInterface() override;
    void awakeFromNib() override;
    void layoutSubviews() override;
    void onContainerTapped();
    void updateData();

    std::weak_ptr<VLMViewController> containerViewController;
    std::shared_ptr<plat::View> container;
    std::shared_ptr<plat::Label> titleLabel;
    std::shared_ptr<plat::Label> firstNameLabel, secondNameLabel, thirdNameLabel;
    std::shared_ptr<plat::Label> firstValueLabel, secondValueLabel, thirdValueLabel;
    std::shared_ptr<plat::Label> updateTimeLabel;
};

// The earlier football card with one score text per match, refreshed by its own load of the feed.
// The dashboard does not show it.
class VLMSportsDetailCollectionViewCell : public VLMCollectionViewCell {
public:
    static constexpr const char* kReuseIdentifier = "VLMSportsDetailCollectionViewCell";
    static std::shared_ptr<VLMSportsDetailCollectionViewCell> loadFromNib() {
        return VLMCollectionViewCell::loadFromNib<VLMSportsDetailCollectionViewCell>();
    }
    void buildInterface() override;
    void awakeFromNib() override;
    void layoutSubviews() override;
    // A normal load of the football feed; the answer (or failure) refills the rows.
    void updateSports();

    std::shared_ptr<plat::View> container;
    std::shared_ptr<plat::Label> leftFirstDateLabel, leftFirstHomeLabel, leftFirstAwayLabel,
        leftFirstScoreLabel;
    std::shared_ptr<plat::Label> leftSecDateLabel, leftSecHomeLabel, leftSecAwayLabel, leftSecScoreLabel;
    std::shared_ptr<plat::Label> leftThirDateLabel, leftThirHomeLabel, leftThirAwayLabel, leftThirScoreLabel;
    std::shared_ptr<plat::Label> rightFirstDateLabel, rightFirstHomeLabel, rightFirstAwayLabel;
    std::shared_ptr<plat::Label> rightSecDateLabel, rightSecHomeLabel, rightSecAwayLabel;
    std::shared_ptr<plat::Label> rightThirDateLabel, rightThirHomeLabel, rightThirAwayLabel;

private:
    void fillFromFeed();
};

// A row of lottery balls that nothing draws yet: setting numbers only empties it.
class VLMLotteryResultView : public plat::View {
public:
    using plat::View::View;
    void setReds(const std::vector<std::string>& reds, const std::vector<std::string>& blues);

    std::vector<std::string> reds, blues;
    std::vector<std::shared_ptr<plat::View>> redBalls, blueBalls;
};
