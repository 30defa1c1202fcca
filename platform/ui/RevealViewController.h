#pragma once

#include <memory>

#include "platform/ui/ViewController.h"

namespace plat {

class RevealViewController;
class PanGestureRecognizer;
class TapGestureRecognizer;

enum class FrontViewPosition { Left, Right };

class RevealViewControllerDelegate {
public:
    virtual ~RevealViewControllerDelegate() = default;
    virtual void willMoveToPosition(RevealViewController&, FrontViewPosition) {}
    virtual void didMoveToPosition(RevealViewController&, FrontViewPosition) {}
};

// A side menu: the front screen slides right by rearViewRevealWidth to uncover the rear screen
// beneath it, and back. The rear view is as wide as the reveal width plus the overdraw while shown.
class RevealViewController : public ViewController {
public:
    RevealViewController(std::shared_ptr<ViewController> rear, std::shared_ptr<ViewController> front);

    std::shared_ptr<ViewController> rearViewController() const { return rear_; }
    std::shared_ptr<ViewController> frontViewController() const { return front_; }
    void setFrontViewController(const std::shared_ptr<ViewController>& front, bool animated = false);
    // Replaces the front screen and closes the menu.
    void pushFrontViewController(const std::shared_ptr<ViewController>& front, bool animated);

    double rearViewRevealWidth = 260;
    double rearViewRevealOverdraw = 60;
    double toggleAnimationDuration = 0.3;
    // A drag that starts farther than this from the left edge of its view is ignored (0: anywhere).
    double draggableBorderWidth = 0;
    // Release speed (points per second) that decides the side whatever the position.
    double quickFlickVelocity = 250;
    std::weak_ptr<RevealViewControllerDelegate> delegate;

    FrontViewPosition frontViewPosition() const { return position_; }
    void setFrontViewPosition(FrontViewPosition position, bool animated);
    void revealToggleAnimated(bool animated);
    bool isAnimating() const { return animating_; }

    // Made on first use and put on the front container; a front page may move it to a view of its own.
    std::shared_ptr<PanGestureRecognizer> panGestureRecognizer();
    // Closes the menu when the uncovered strip of the front screen is tapped.
    std::shared_ptr<TapGestureRecognizer> tapGestureRecognizer();

    void loadView() override;
    void viewDidLayoutSubviews() override;

private:
    class Gate;
    void handlePan();
    bool panMayBegin();
    void showRear();
    void hideRear();
    void moveFront(double x, bool animated, FrontViewPosition position);

    std::shared_ptr<ViewController> rear_, front_;
    std::shared_ptr<View> frontContainer_, rearContainer_;
    std::shared_ptr<PanGestureRecognizer> pan_;
    std::shared_ptr<TapGestureRecognizer> tap_;
    std::shared_ptr<Gate> gate_;
    FrontViewPosition position_ = FrontViewPosition::Left;
    bool animating_ = false, rearShown_ = false;
    double panStartX_ = 0;
    int moveGeneration_ = 0;
};

// The nearest side-menu container among the controller's ancestors (itself included).
std::shared_ptr<RevealViewController> revealViewController(const ViewController& controller);

}  // namespace plat
