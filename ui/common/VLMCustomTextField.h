#pragma once

#include "platform/ui/TextField.h"

// The web-search field: its text starts 10 points in (the text area keeps the field's width).
class VLMCustomTextField : public plat::TextField {
public:
    static constexpr double kTextInset = 10.0;
    using plat::TextField::TextField;
    plat::Rect textRectForBounds(const plat::Rect& bounds) const override;
    plat::Rect editingRectForBounds(const plat::Rect& bounds) const;
};
