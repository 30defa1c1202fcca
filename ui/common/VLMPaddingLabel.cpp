/*
 * Moves the base label's fitted rectangle to leftPadding and widens it: paddings of 8 turn 50
 * points into 66.
 */
#include "ui/common/VLMPaddingLabel.h"

plat::Rect VLMPaddingLabel::textRectForBounds(const plat::Rect& bounds, int numberOfLines) const {
    const plat::Rect r = plat::Label::textRectForBounds(bounds, numberOfLines);
    return {leftPadding, r.y(), r.width() + leftPadding + rightPadding, r.height()};
}
