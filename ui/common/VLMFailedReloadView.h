#pragma once

#include <memory>

#include "platform/ui/Button.h"
#include "platform/ui/View.h"

// The tap-to-reload view shown after a failed load: an icon over "点击重新加载". The owner adds
// its own action to reloadButton.
class VLMFailedReloadView : public plat::View {
public:
    static constexpr double kImageTitleGap = 8.0;

    // init
    static std::shared_ptr<VLMFailedReloadView> make();
    VLMFailedReloadView() = default;

    std::shared_ptr<plat::Button> reloadButton;

private:
    void setUp();
};
