#pragma once

#include <memory>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

// The small pill over the bottom of the window while an automatic login runs: a spinning image and
// "登录中", then a tick and "登录成功".
class VLMConnectionIndicator : public plat::View {
public:
    static std::shared_ptr<VLMConnectionIndicator> make();
    VLMConnectionIndicator();

    void showAsConnecting();
    void showAsConnected();

    plat::Size sizeThatFits(plat::Size size) const override;
    void layoutSubviews() override;

    std::shared_ptr<plat::ImageView> imageView;
    std::shared_ptr<plat::Label> label;
};
