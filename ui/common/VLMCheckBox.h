#pragma once

#include <memory>
#include <string>

#include "platform/ui/Control.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

// A title followed on its right by a 15-point check box; a tap on the box ticks or unticks it.
class VLMCheckBox : public plat::View {
public:
    static constexpr double kBoxSize = 15;
    static constexpr double kGap = 3;

    // initWithTitle:
    static std::shared_ptr<VLMCheckBox> make(const std::string& title);
    VLMCheckBox() = default;

    void onCheckBoxPressed(plat::Control& sender);
    bool selected() const;
    plat::Size intrinsicContentSize() const override { return bounds().size; }

    std::shared_ptr<plat::Label> titleLabel;
    std::shared_ptr<plat::Control> checkBox;  // a MyCheckBox

private:
    void setUp(const std::string& title);
};
