#pragma once

#include "platform/ui/View.h"

// Keeps its first subview round: at every layout that subview's corners become half its width.
class VLMAvatarContainerView : public plat::View {
public:
    using plat::View::View;
    void layoutSubviews() override;
};
