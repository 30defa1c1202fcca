#pragma once

#include "ui/city/VLMIndexTemplateDataSource.h"

// The composite-index tile: the latest snapshot of VLMMarketIndexDataGetter, red when the index did
// not fall and green when it fell. Keeps no state.
class VLMStockDataSource : public VLMIndexTemplateDataSource {
public:
    std::string title() const override;
    std::string value() const override;
    plat::Color valueColor() const override;
    plat::ImagePtr titleImage() const override;
    std::optional<std::string> leftDetail() const override;
    std::optional<std::string> rightDetail() const override;
    plat::ImagePtr rightImage() const override;
};
