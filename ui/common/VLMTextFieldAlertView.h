#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/AlertView.h"
#include "platform/ui/TextField.h"

// An alert with one text field in its content; the delegate reads the field when a button is
// pressed. Only the first of the other button titles is shown.
class VLMTextFieldAlertView : public plat::AlertView {
public:
    static constexpr double kFieldHeight = 30;
    static constexpr double kFieldInset = 10;

    VLMTextFieldAlertView(std::optional<std::string> title, std::optional<std::string> message,
                          std::weak_ptr<plat::AlertViewDelegate> delegate,
                          std::optional<std::string> cancelButtonTitle,
                          const std::vector<std::string>& otherButtonTitles);

    std::shared_ptr<plat::TextField> inputTextField;
};
