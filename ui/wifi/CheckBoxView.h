#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

// One check box: an image of its state in one of five styles with a text beside it. A tap toggles it
// and tells the owner, by its target and selector or else by its block.
class CheckBoxView : public plat::View {
public:
    static constexpr double kHeight = 32;
    using StateChanged = std::function<void(CheckBoxView&)>;

    // Always kHeight high, whatever the frame's height.
    static std::shared_ptr<CheckBoxView> make(const plat::Rect& frame, int style, bool checked);
    CheckBoxView(const plat::Rect& frame, int style, bool checked);

    plat::Font textFont() const;
    void setTextFont(const plat::Font& font);
    plat::Color textColor() const;
    void setTextColor(const plat::Color& color);
    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    std::string text() const;
    void setText(const std::string& text);
    bool checked() const { return checked_; }
    void setChecked(bool checked);
    int style() const { return style_; }

    void touchesBegan(const plat::TouchList& touches) override;
    void touchesCancelled(const plat::TouchList& touches) override;
    void touchesEnded(const plat::TouchList& touches) override;
    bool canBecomeFirstResponder() const override { return true; }

    // The image of a style and state; none for a style outside 0 to 4.
    static plat::ImagePtr checkBoxImageForStyle(int style, bool checked);
    static plat::Rect imageViewFrameForCheckBoxImage(const plat::ImagePtr& image);
    void updateCheckBoxImage();
    // The selector runs while the target lives; it takes the place of the block.
    void addStateChangedTarget(std::weak_ptr<const void> target, StateChanged selector);

    std::weak_ptr<const void> delegate;
    StateChanged stateChangedSelector;
    StateChanged stateChangedBlock;
    std::shared_ptr<plat::Label> textLabel;
    std::shared_ptr<plat::ImageView> checkBoxImageView;

private:
    void build();
    void notifyOwner();

    int style_;
    bool checked_;
    bool enabled_ = true;
};
