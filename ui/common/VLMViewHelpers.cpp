/*
 * Holds small view helpers with no state of their own: they create a label, frame a card, trim a
 * list of button titles and push a screen.
 */
#include "ui/common/VLMViewHelpers.h"

#include "platform/ui/Layer.h"
#include "ui/common/VLMNavigationViewController.h"
#include "ui/common/VLMViewController.h"

// The label comes back without a frame or text; the caller sets both and adds it to a view.
std::shared_ptr<plat::Label> vlm_label(double size, const plat::Color& color, bool bold,
                                       plat::TextAlignment alignment) {
    auto label = std::make_shared<plat::Label>();
    label->setFont(bold ? plat::Font::boldSystemFont(size) : plat::Font::systemFont(size));
    label->setTextColor(color);
    label->setTextAlignment(alignment);
    return label;
}

void vlm_frameCardContainer(plat::View& container, const plat::Color& color) {
    container.layer()->borderWidth = 2.0;
    container.layer()->borderColor = color;
    container.layer()->cornerRadius = 3.0;
}

// For example, {"A", "B"} gives {"A"}, and an empty list stays empty.
std::vector<std::string> vlm_firstButtonTitleOnly(const std::vector<std::string>& titles) {
    return titles.empty() ? std::vector<std::string>{} : std::vector<std::string>{titles.front()};
}

void vlm_pushOnContainer(const std::shared_ptr<VLMViewController>& container,
                         const std::shared_ptr<VLMViewController>& screen) {
    if (!container || !screen) return;
    // A container that is not on a live stack has nothing to push on, so the screen is dropped
    // silently.
    if (auto stack = container->customNavigationController.lock()) stack->pushViewController(screen, true);
}
