#pragma once

#include "platform/ui/Button.h"

// A title of the home pager's strip: dimmed unless selected, with the selected-state image as a
// marker under the title.
class VLMTopButton : public plat::Button {
public:
    using plat::Button::Button;

    void setSelected(bool selected) override;
    void layoutSubviews() override;
};
