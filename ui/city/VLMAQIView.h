#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "module/city/VLMAQIDataGetter.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

// The city-average panel of the weather detail: the index, the quality on a pill of the level's
// colour, and the six pollutant sub-indexes under their captions. White text, for the screen's dark
// background.
class VLMAQIView : public plat::View {
public:
    static std::shared_ptr<VLMAQIView> initWithFrame(const plat::Rect& frame);
    explicit VLMAQIView(const plat::Rect& frame) : plat::View(frame) {}  // use initWithFrame

    // Nothing clears the panel.
    void setInfo(const std::optional<VLMAQIInfo>& info);
    const std::optional<VLMAQIInfo>& info() const { return info_; }
    void updateFromValue(const std::optional<VLMAQIInfo>& info);

    void layoutSubviews() override;

    std::shared_ptr<plat::Label> AQILabel;
    std::shared_ptr<plat::Label> AQIDescLabel;
    std::shared_ptr<plat::Label> PM10Label;
    std::shared_ptr<plat::Label> PM25Label;
    std::shared_ptr<plat::Label> NO2Label;
    std::shared_ptr<plat::Label> SO2Label;
    std::shared_ptr<plat::Label> O3Label;
    std::shared_ptr<plat::Label> COLabel;

private:
    void setUp();

    std::optional<VLMAQIInfo> info_;
    // The fixed captions under the six sub-indexes, in the order of `subIndexLabels()`.
    std::vector<std::shared_ptr<plat::Label>> captions_;
    std::vector<std::shared_ptr<plat::Label>> subIndexLabels() const;
};
