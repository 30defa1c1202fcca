#pragma once

#include <memory>
#include <string>
#include <vector>

#include "module/finance/VLMFinanceModels.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

// The rows of the finance lists. Each fills every field it shows each time it is filled.

// A hot stock: name and code, price, change (no percent sign) and turnover.
class VLMHotStockTableViewCell : public plat::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "VLMHotStockTableViewCell";
    explicit VLMHotStockTableViewCell(const std::string& reuseIdentifier);
    void layoutSubviews() override;
    void updateWithStock(const VLMStockRanking& stock);

    std::shared_ptr<plat::Label> nameLabel, codeLabel, priceLabel, ratioLabel, tunLabel;
};

// A stock of a ranking or of an industry: name and code, price and change in percent.
class VLMStockInfoTableViewCell : public plat::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "VLMStockInfoTableViewCell";
    explicit VLMStockInfoTableViewCell(const std::string& reuseIdentifier);
    void layoutSubviews() override;
    void updateWithStock(const VLMStockRanking& stock);

    std::shared_ptr<plat::Label> nameLabel, codeLabel, priceLabel, ratioLabel;
};

// An industry: name, number of companies and change (no percent sign).
class VLMIndustryTableViewCell : public plat::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "VLMIndustryTableViewCell";
    explicit VLMIndustryTableViewCell(const std::string& reuseIdentifier);
    void layoutSubviews() override;
    void updateWithIndustry(const VLMIndustryRanking& industry);

    std::shared_ptr<plat::Label> nameLabel, numberLabel, ratioLabel;
};

// A search hit: code and name.
class VLMSearchStockTableViewCell : public plat::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "VLMSearchStockTableViewCell";
    static constexpr double kRowHeight = 50;
    explicit VLMSearchStockTableViewCell(const std::string& reuseIdentifier);
    void layoutSubviews() override;

    std::shared_ptr<plat::Label> stockCodeLabel, stockNameLabel;
};

// A strategy news entry of the getter's shared list: headline, related stock and time.
class VLMFinanceNewsTableViewCell : public plat::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "VLMFinanceNewsTableViewCell";
    explicit VLMFinanceNewsTableViewCell(const std::string& reuseIdentifier);
    void awakeFromNib();
    void layoutSubviews() override;
    // Row `index` of the getter's current news list; empty texts past its end.
    void update(long index);

    std::shared_ptr<plat::View> newsView, line;
    double lineHeight = 1;
    std::shared_ptr<plat::Label> newsTitleLabel, newsPublishTimeLabel, newsRelatedSharesLabel;
    std::vector<VLMFinanceNewsInfo> newsArray;
};
