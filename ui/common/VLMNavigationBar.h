#pragma once

#include <memory>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

// The 64-point bar of a pushed screen: 20 points for the status bar, then a 44-point row with the
// back button, the title (or a title view) and an optional right button. The owner sets its width.
class VLMNavigationBar : public plat::View {
public:
    static constexpr double kHeight = 64;
    static constexpr double kStatusBarHeight = 20;
    static constexpr double kRowHeight = 44;
    static constexpr double kButtonMargin = 2;
    static constexpr double kTitleGap = 4;
    static constexpr double kTitleHeight = 30;

    // Create bars with make(): the subviews are added once the bar is owned by a shared_ptr.
    static std::shared_ptr<VLMNavigationBar> make();
    VLMNavigationBar();

    const std::string& title() const { return title_; }
    void setTitle(const std::string& title);
    const std::shared_ptr<plat::View>& titleView() const { return titleView_; }
    // A view hides the title label while it is set; null brings the label back with its text.
    void setTitleView(const std::shared_ptr<plat::View>& view);
    const std::shared_ptr<plat::Button>& rightButton() const { return rightButton_; }
    void setRightButton(const std::shared_ptr<plat::Button>& button);

    void layoutSubviews() override;

    std::shared_ptr<plat::Button> leftButton;
    std::shared_ptr<plat::View> container;
    std::shared_ptr<plat::Label> titleLabel;

private:
    void setUp();

    std::string title_;
    std::shared_ptr<plat::View> titleView_;
    std::shared_ptr<plat::Button> rightButton_;
};
