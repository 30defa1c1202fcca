#pragma once

#include "platform/ui/Label.h"

// A label whose text starts `leftPadding` in and whose fitted size grows by both paddings.
class VLMPaddingLabel : public plat::Label {
public:
    using plat::Label::Label;
    plat::Rect textRectForBounds(const plat::Rect& bounds, int numberOfLines) const override;

    double leftPadding = 0;
    double rightPadding = 0;
};
