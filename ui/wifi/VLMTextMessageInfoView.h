#pragma once

#include <memory>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

// The card that asks the user to confirm the number a password SMS goes to. No behaviour of its own:
// the login screen wires its buttons.
class VLMTextMessageInfoView : public plat::View {
public:
    static constexpr double kCardWidth = 280, kCardHeight = 180;

    // The overlay as its layout makes it; null when it cannot be made.
    static std::shared_ptr<VLMTextMessageInfoView> loadFromNib();
    VLMTextMessageInfoView();

    std::shared_ptr<plat::Label> phoneLabel;
    std::shared_ptr<plat::Button> returnButton;
    std::shared_ptr<plat::Button> confirmButton;
    std::shared_ptr<plat::View> containerView;

private:
    void awakeFromNib();
};
