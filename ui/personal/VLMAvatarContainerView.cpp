/*
 * Reads the first subview's width after the base layout; without subviews it stops there.
 */
#include "ui/personal/VLMAvatarContainerView.h"

#include "platform/ui/Layer.h"

void VLMAvatarContainerView::layoutSubviews() {
    plat::View::layoutSubviews();
    if (subviews().empty()) return;
    const auto& first = subviews().front();
    first->layer()->cornerRadius = first->frame().width() / 2;
}
