#pragma once

#include "ui/city/VLMIndexTemplateDataSource.h"

// Drinking water: the average of the feed's first indicator, with its name on the right.
class VLMWaterDataSource : public VLMIndexTemplateDataSource {
public:
    std::string title() const override;
    std::string value() const override;
    plat::Color valueColor() const override;
    plat::ImagePtr titleImage() const override;
    std::optional<std::string> leftDetail() const override;
    std::optional<std::string> rightDetail() const override;
    plat::ImagePtr rightImage() const override;
};
