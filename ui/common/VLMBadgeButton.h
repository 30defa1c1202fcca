#pragma once

#include <memory>

#include "platform/ui/Button.h"

// A button that can carry a small red dot beside the top right of its image.
class VLMBadgeButton : public plat::Button {
public:
    static constexpr double kBadgeSize = 8;

    using plat::Button::Button;

    void layoutSubviews() override;
    void setShowBadge(bool showBadge);
    bool showBadge() const { return showBadge_; }
    // The dot while shown.
    const std::shared_ptr<plat::View>& badgeView() const { return badgeView_; }

private:
    bool showBadge_ = false;
    std::shared_ptr<plat::View> badgeView_;
};
