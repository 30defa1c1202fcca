#pragma once

#include <memory>

#include "platform/ui/Button.h"
#include "platform/ui/ViewController.h"

// Posted when the user leaves the welcome pages; nothing listens to it.
inline constexpr const char* VLM_ENTER_APP_NOTIFICATION = "VLM_ENTER_APP_NOTIFICATION";

// The second welcome page, with the button that enters the application.
class VLMWelSecondViewController : public plat::ViewController {
public:
    void viewDidLoad() override;
    void onEnterButtonPressed(plat::Control& sender);

    std::shared_ptr<plat::Button> button;
};
