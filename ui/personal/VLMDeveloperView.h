#pragma once

#include <memory>

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"

// A full-screen picture that scrolls under a bar with a close button; closing slides it down and
// removes it. Nothing in the application shows it.
class VLMDeveloperView : public plat::View {
public:
    static constexpr double kTopHeight = 64, kCloseDuration = 0.5;

    // initWithFrame:
    static std::shared_ptr<VLMDeveloperView> make(const plat::Rect& frame);
    explicit VLMDeveloperView(const plat::Rect& frame) : plat::View(frame) {}

    void handleCloseButtonPressed();
    void showTopView();

    std::shared_ptr<plat::View> topView;
    std::shared_ptr<plat::Button> closeButton;
    std::shared_ptr<plat::ScrollView> scrollView;
    std::shared_ptr<plat::ImageView> imageView;
};
