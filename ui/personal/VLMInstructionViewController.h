#pragma once

#include <functional>
#include <memory>

#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewController.h"

// A rounded card that slides up from the bottom edge over a darkened screen and shows a scrollable
// picture; a tap outside it runs the opener's action. Nothing in the application shows it.
class VLMInstructionViewController : public plat::ViewController {
public:
    static constexpr double kSlideDuration = 0.4, kCardHeight = 420, kDimAlpha = 165.0 / 255.0;

    void viewDidLoad() override;
    // Slides the card in; once it is up, a tap on the dimmed area runs `action`. Showing again
    // replaces the earlier action, so one tap runs one action.
    void showContentWithTarget(std::function<void()> action);
    void dismissWithCompletion(std::function<void(bool finished)> completion);

    std::shared_ptr<plat::View> containerView;
    std::shared_ptr<plat::View> touchableView;
    std::shared_ptr<plat::ScrollView> scrollView;
    std::shared_ptr<plat::ImageView> imageView;

private:
    // Up: the card's bottom on the view's and the screen dimmed; down: the card below the edge, clear.
    void slideCard(bool up, std::function<void(bool finished)> completion);
    std::shared_ptr<plat::TapGestureRecognizer> tap_;
};
