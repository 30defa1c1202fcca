#pragma once

#include <memory>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

// The black pill near the bottom of the window while an automatic login runs: "登录中" with a turning
// picture, then "登录成功" with a tick. 35 points high, as wide as its text plus 40.
class VLMConnectionIndicator : public plat::View {
public:
    static constexpr double kHeight = 35, kImageSize = 16, kImageTrailing = 10, kLabelGap = 2,
                            kLabelCentreOffset = 8;

    static std::shared_ptr<VLMConnectionIndicator> make();
    explicit VLMConnectionIndicator(const plat::Rect& frame = {});

    void configureUI();
    void showAsConnecting();
    void showAsConnected();

    plat::Size sizeThatFits(plat::Size size) const override;
    plat::Size intrinsicContentSize() const override { return sizeThatFits({0, 0}); }
    void layoutSubviews() override;

    std::shared_ptr<plat::Label> infoLabel;
    std::shared_ptr<plat::ImageView> indicatorView;

private:
    plat::Size labelSize() const;
};
