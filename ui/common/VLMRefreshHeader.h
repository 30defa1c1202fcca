#pragma once

#include <map>
#include <memory>
#include <vector>

#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/ScrollView.h"

// The pull-to-refresh header of the scrolling screens: a frame animation that follows the pull, loops
// while refreshing and stays pinned to the top of the visible area (screens call onScrolled from
// their did-scroll callback). The grey style draws grey frames, any other style the default ones.
class VLMRefreshHeader : public plat::RefreshStateHeader, public plat::ScrollViewDelegate {
public:
    enum class Style : long { Red = 0, Gray = 1 };
    static constexpr double kHeaderHeight = 100;
    static constexpr double kImageTopInset = 10;
    static constexpr double kFrameDuration = 0.1;
    static constexpr int kIdleFrameCount = 15;
    static constexpr int kLoadingFrameCount = 12;

    VLMRefreshHeader() = default;
    // initWithHeaderStyle: the style is kept before the header prepares itself.
    explicit VLMRefreshHeader(Style style) : style(style) {}
    static std::shared_ptr<VLMRefreshHeader> headerWithRefreshingBlock(RefreshingBlock block, Style style);

    // Made on first use.
    std::shared_ptr<plat::ImageView> gifView();
    // Nothing changes for no images; images taller than the header make it taller.
    void setImages(const std::vector<plat::ImagePtr>& images, double duration, plat::RefreshState state);
    // One cycle takes 0.1 s per image.
    void setImages(const std::vector<plat::ImagePtr>& images, plat::RefreshState state);

    void setPullingPercent(double percent) override;
    void placeSubviews() override;
    void setState(plat::RefreshState state) override;
    void prepare() override;
    void placeSelfView();
    void scrollViewDidScroll(plat::ScrollView&) override {}
    void onScrolled() { placeSelfView(); }

    Style style = Style::Red;
    std::map<plat::RefreshState, std::vector<plat::ImagePtr>> stateImages;
    std::map<plat::RefreshState, double> stateDurations;

private:
    std::weak_ptr<plat::ImageView> gifView_;
};
