/*
 * Both text rectangles are the bounds moved right, not narrowed, so their right edge passes the
 * field's by the inset.
 */
#include "ui/common/VLMCustomTextField.h"

plat::Rect VLMCustomTextField::textRectForBounds(const plat::Rect& bounds) const {
    return bounds.offsetBy(kTextInset, 0);
}

plat::Rect VLMCustomTextField::editingRectForBounds(const plat::Rect& bounds) const {
    return bounds.offsetBy(kTextInset, 0);
}
