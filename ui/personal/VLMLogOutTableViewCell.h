#pragma once

#include <memory>

#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/TableViewCell.h"

class VLMPersonalInfoViewController;

// The logout row: a red button that asks first, then ends the account on the phone and closes the
// my-account screen.
class VLMLogOutTableViewCell : public plat::TableViewCell, public plat::AlertViewDelegate {
public:
    static constexpr double kHeight = 44;

    static std::shared_ptr<VLMLogOutTableViewCell> make(double width);
    VLMLogOutTableViewCell();

    void awakeFromNib();
    void onButtonPressed();
    void didDismissWithButtonIndex(plat::AlertView& alertView, int buttonIndex) override;

    std::shared_ptr<plat::Button> logoutButton;
    std::weak_ptr<VLMPersonalInfoViewController> personalInfoViewController;
};
