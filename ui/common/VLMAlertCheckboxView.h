#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/AlertView.h"
#include "ui/common/VLMCheckBox.h"

// An alert with a "don't show again" check box in its content. Only the first of the other button
// titles is shown.
class VLMAlertCheckboxView : public plat::AlertView {
public:
    VLMAlertCheckboxView(std::weak_ptr<plat::AlertViewDelegate> delegate, std::optional<std::string> title,
                         std::optional<std::string> message, std::optional<std::string> cancelButtonTitle,
                         const std::vector<std::string>& otherButtonTitles);

    const std::shared_ptr<VLMCheckBox>& checkBox() const { return checkBox_; }

private:
    std::shared_ptr<VLMCheckBox> checkBox_;
};
