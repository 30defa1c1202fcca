#pragma once

#include <memory>

#include "platform/ui/Toolbar.h"
#include "platform/ui/View.h"

// A view over a live blurred backdrop: a translucent toolbar's layer, below all of its subviews, blurs
// and tints what lies under the view.
class VLMRealtimeBlurView : public plat::View {
public:
    VLMRealtimeBlurView();
    explicit VLMRealtimeBlurView(const plat::Rect& frame);

    void layoutSubviews() override;
    // The toolbar whose layer draws the backdrop; it is not a subview.
    const std::shared_ptr<plat::Toolbar>& blurView() const { return blurView_; }

private:
    std::shared_ptr<plat::Toolbar> blurView_;
};
