#pragma once

#include <memory>
#include <string>

#include "platform/ui/ViewController.h"

// The radio's home screen, standing in until the radio is built: its title and a close button on the
// navigation bar of the navigation controller it is presented in.
class VLMFMRootViewController : public plat::ViewController {
public:
    static std::shared_ptr<VLMFMRootViewController> initWithNibName(const std::string& nibName);

    void viewDidLoad() override;
    // Dismisses the navigation controller the screen was presented in.
    void close();
};
