#pragma once

#include <memory>

#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"

// A bar (botView) with a raised round image (imageView) in it, casting one shadow along the bar's
// top edge and over the image.
class VLMShadowView : public plat::View {
public:
    using plat::View::View;
    void layoutSubviews() override;

    std::shared_ptr<plat::ImageView> imageView;
    std::shared_ptr<plat::View> botView;
};
