#pragma once

#include <memory>
#include <optional>

#include "module/city/VLMAQIDataGetter.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

// One station row of the air-quality list: name, index, the quality on a badge of the level's colour
// (always 70 × 22 points, whatever the text) and the primary pollutant, over a thin separator.
class VLMAQISiteView : public plat::View {
public:
    static constexpr double kQualityWidth = 70;
    static constexpr double kQualityHeight = 22;

    static std::shared_ptr<VLMAQISiteView> initWithFrame(const plat::Rect& frame);
    explicit VLMAQISiteView(const plat::Rect& frame) : plat::View(frame) {}  // use initWithFrame

    // Fills the labels; asks for no layout (the list sets the row before adding it).
    void setInfo(const VLMAQIInfo& info);
    const std::optional<VLMAQIInfo>& info() const { return info_; }

    // Made on first access.
    const std::shared_ptr<plat::Label>& siteLabel();
    const std::shared_ptr<plat::Label>& indexLabel();
    const std::shared_ptr<plat::Label>& qualityLabel();
    const std::shared_ptr<plat::Label>& pollutantLabel();
    const std::shared_ptr<plat::View>& sepView();

    void layoutSubviews() override;

private:
    std::optional<VLMAQIInfo> info_;
    std::shared_ptr<plat::Label> siteLabel_;
    std::shared_ptr<plat::Label> indexLabel_;
    std::shared_ptr<plat::Label> qualityLabel_;
    std::shared_ptr<plat::Label> pollutantLabel_;
    std::shared_ptr<plat::View> sepView_;
};
