#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/Color.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

class VLMViewController;

// Small pieces the cards, tiles and list pages of several tabs share.
std::shared_ptr<plat::Label> vlm_label(double size, const plat::Color& color, bool bold = false,
                                       plat::TextAlignment alignment = plat::TextAlignment::Left);
// The framed content area of a detail card: a border 2 points wide in `color`, corners of 3.
void vlm_frameCardContainer(plat::View& container, const plat::Color& color);
// A tap on `view` runs `action` on `target` while it exists; the view takes touches.
template <class Target>
void vlm_onTap(const std::shared_ptr<plat::View>& view, const std::shared_ptr<Target>& target,
               void (Target::*action)()) {
    std::weak_ptr<Target> weak = target;
    view->userInteractionEnabled = true;
    view->addGestureRecognizer(plat::TapGestureRecognizer::make(
        [weak, action](plat::GestureRecognizer& recognizer) {
            if (recognizer.state() != plat::GestureState::Ended) return;
            if (auto strong = weak.lock()) (strong.get()->*action)();
        },
        weak));
}
// Pushes `screen`, animated, on the stack of `container`; nothing when either is gone.
void vlm_pushOnContainer(const std::shared_ptr<VLMViewController>& container,
                         const std::shared_ptr<VLMViewController>& screen);
// An alert carrying a view of its own has room for one button beside the cancel button: the first.
std::vector<std::string> vlm_firstButtonTitleOnly(const std::vector<std::string>& titles);
