#pragma once

#include <memory>
#include <vector>

#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ViewController.h"
#include "ui/common/VLMViewController.h"

// The application's own navigation stack: a container whose children are the stack (the first is
// the root, the last the top screen). Pushes slide in from the right, pops slide out to the right,
// and a fast swipe from the left screen edge pops. While a pushed screen covers the main screen the
// main screen's bottom bar is hidden.
class VLMNavigationViewController : public plat::ViewController {
public:
    static constexpr double kAnimationDuration = 0.4;
    // Horizontal speed (points per second) a left-edge swipe must exceed to pop.
    static constexpr double kPopVelocity = 100;

    VLMNavigationViewController() = default;
    // A stack with `root` as its root screen (marked isRoot and pushed without animation).
    static std::shared_ptr<VLMNavigationViewController> initWithRootViewController(
        const std::shared_ptr<VLMViewController>& root);

    void viewDidLoad() override;
    void pushViewController(const std::shared_ptr<VLMViewController>& controller, bool animated);
    // The root is never popped.
    void popViewControllerAnimated(bool animated);
    void addPanRecognizer();
    void didPanToPop(plat::GestureRecognizer& recognizer);

    // The main screen's bottom bar (a VLMBottomBar); the stack only hides and shows it.
    std::shared_ptr<plat::View> bottomBar;

    std::shared_ptr<VLMViewController> topViewController() const;

private:
    void showBottomBar(bool show);
};
