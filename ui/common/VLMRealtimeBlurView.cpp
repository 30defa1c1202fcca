/*
 * Uses a toolbar's layer as a backdrop and keeps it the size of the view.
 */
#include "ui/common/VLMRealtimeBlurView.h"

#include "platform/ui/Layer.h"

VLMRealtimeBlurView::VLMRealtimeBlurView() : VLMRealtimeBlurView(plat::Rect{}) {}

VLMRealtimeBlurView::VLMRealtimeBlurView(const plat::Rect& frame) : plat::View(frame) {
    blurView_ = std::make_shared<plat::Toolbar>(bounds());
    blurView_->setBarStyle(plat::BarStyle::Default);
    layer()->insertSublayer(blurView_->layer(), 0);
}

void VLMRealtimeBlurView::layoutSubviews() {
    plat::View::layoutSubviews();
    // Only the toolbar's layer was inserted, so its frame is updated by hand here.
    blurView_->setFrame(bounds());
}
