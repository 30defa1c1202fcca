#pragma once

#include <memory>
#include <string>

#include "platform/ui/ViewController.h"
#include "ui/common/VLMNavigationBar.h"

class VLMNavigationViewController;

// Base of every screen pushed on the application's own stack: a pushed (non-root) screen gets its
// own navigation bar whose back button pops it. Subclasses lay their content out below the bar.
class VLMViewController : public plat::ViewController {
public:
    VLMViewController() = default;

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    virtual void onBackButtonPressed(plat::Control& sender);
    void setTitle(const std::string& title) override;

    // Null for a root screen and before the view loads.
    const std::shared_ptr<VLMNavigationBar>& customNavigationBar() const { return customNavigationBar_; }

    // Set before the view loads; a root screen gets no bar.
    bool isRoot = false;
    // The stack that holds the screen; set by the stack when it pushes the screen.
    std::weak_ptr<VLMNavigationViewController> customNavigationController;

private:
    std::shared_ptr<VLMNavigationBar> customNavigationBar_;
};
