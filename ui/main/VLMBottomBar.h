#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/Image.h"
#include "ui/common/VLMBadgeButton.h"
#include "ui/common/VLMBottomBarVisibility.h"
#include "ui/common/VLMRealtimeBlurView.h"

class VLMBottomBarDelegate {
public:
    virtual ~VLMBottomBarDelegate() = default;
    virtual void onBottomButtonSelected(long index) = 0;
};

// The five tabs along the bottom of the main screen: home, portal, promotions, network and "mine".
// A tap selects its button and tells the delegate, every time; nothing selects a tab without a tap.
// The network button can pulse to draw the eye, the "mine" button can carry a red dot.
class VLMBottomBar : public VLMRealtimeBlurView {
public:
    static constexpr double kHeight = 49;
    static constexpr const char* kNetworkHighlightKey = "network-highlight";

    // Builds the bar 49 points high with the home button selected; its owner sets its width.
    static std::shared_ptr<VLMBottomBar> make();
    VLMBottomBar();

    void layoutSubviews() override;
    std::shared_ptr<VLMBadgeButton> createButtonWithNormalImage(
        const std::string& normalImage, const std::string& selectedImage, const std::string& title,
        const std::vector<plat::ImagePtr>& animationImages, double duration);
    void onButtonPressed(plat::Control& sender);
    // Pulses the network button towards the theme red until dehighlighted; once however often called.
    void highlightNetworkButton();
    void dehighlightNetworkButton();
    void setBadgeOnPersonal(bool show);
    void showBottomBar(bool show);

    std::shared_ptr<VLMBadgeButton> mainButton, portalButton, activityButton, networkButton, myButton;
    // The five buttons in tab order.
    std::vector<std::shared_ptr<VLMBadgeButton>> buttons;
    long selectedIndex() const { return selectedIndex_; }
    // Told of every tap; not owned.
    std::weak_ptr<VLMBottomBarDelegate> delegate;

private:
    void build();
    bool isValidIndex(long index) const { return index >= 0 && index < static_cast<long>(buttons.size()); }

    long selectedIndex_ = -1;
};
