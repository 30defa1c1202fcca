/*
 * Runs a stack of screens on the platform's parent and child controllers; the child list is the
 * stack, so there is no second list to keep in step. A push parks the covered view to the left and
 * adds the new one, and a pop brings the view below back and detaches the top child. The edge pan
 * installed by viewDidLoad() ends in the same animated pop.
 */
#include "ui/common/VLMNavigationViewController.h"
#include "platform/core/WeakSelf.h"

#include <chrono>

namespace {

constexpr double kCoveredShift = 2.0 / 3.0;  // covered screens park two thirds of a width left

void moveToX(plat::View& view, double x) {
    const plat::Rect f = view.frame();
    view.setFrame({x, f.y(), f.width(), f.height()});
}

void springAnimation(const std::function<void()>& animations, plat::View::Completion completion = {}) {
    plat::View::animateWithSpring(plat::Seconds(VLMNavigationViewController::kAnimationDuration),
                                  plat::Seconds(0), 1.0, 0, plat::AnimationOptionNone, animations,
                                  std::move(completion));
}

}  // namespace

std::shared_ptr<VLMNavigationViewController> VLMNavigationViewController::initWithRootViewController(
    const std::shared_ptr<VLMViewController>& root) {
    auto stack = std::make_shared<VLMNavigationViewController>();
    // The flag is set before the push, so it already holds when the push asks the screen for its
    // view.
    root->isRoot = true;
    stack->pushViewController(root, false);
    return stack;
}

void VLMNavigationViewController::viewDidLoad() {
    plat::ViewController::viewDidLoad();
    addPanRecognizer();
}

// Null means either an empty stack or a top child that is not a VLMViewController.
std::shared_ptr<VLMViewController> VLMNavigationViewController::topViewController() const {
    const auto& children = childViewControllers();
    if (children.empty()) return nullptr;
    return std::dynamic_pointer_cast<VLMViewController>(children.back());
}

void VLMNavigationViewController::pushViewController(const std::shared_ptr<VLMViewController>& controller,
                                                     bool animated) {
    if (!controller) return;
    auto self = plat::sharedSelf(this);
    // A screen still sliding out is the top until its slide ends.
    const auto children = childViewControllers();
    // The list was copied before the new screen joins it, so its last entry is the screen about to
    // be covered. It is null for the first push.
    std::shared_ptr<plat::ViewController> previous = children.empty() ? nullptr : children.back();
    auto container = view();
    const plat::Rect bounds = container->bounds();

    if (animated) {
        // The start position, one full width to the right, must be set before the animation block
        // runs, or there would be no slide.
        controller->view()->setFrame({bounds.width(), bounds.y(), bounds.width(), bounds.height()});
        controller->customNavigationController = self;
        addChildViewController(controller);
        container->addSubview(controller->view());
        controller->didMoveToParentViewController(this);
        auto incoming = controller->view();
        auto covered = previous ? previous->view() : nullptr;
        springAnimation([this, incoming, covered] {
            moveToX(*incoming, 0);
            // The shift is computed from the width and not from the current x, so repeating it
            // does not add up. A 375-point view parks at x = -250.
            if (covered) moveToX(*covered, -covered->frame().width() * kCoveredShift);
            showBottomBar(false);
        });
        return;
    }

    // Parks the covered view where an animated push would leave it.
    if (previous) moveToX(*previous->view(), -previous->view()->frame().width() * kCoveredShift);
    controller->customNavigationController = self;
    addChildViewController(controller);
    controller->view()->setFrame(bounds);
    container->addSubview(controller->view());
    controller->didMoveToParentViewController(this);
}

void VLMNavigationViewController::popViewControllerAnimated(bool animated) {
    const auto children = childViewControllers();
    if (children.size() < 2) return;
    auto top = children[children.size() - 1];
    auto below = children[children.size() - 2];
    const plat::Rect bounds = view()->bounds();

    // The lambda holds its own reference to the top screen, which keeps it alive until an animated
    // slide is over. Detaching mirrors the push in reverse: announce the move, remove the view,
    // then leave the child list.
    auto removeTop = [top] {
        top->willMoveToParentViewController(nullptr);
        top->view()->removeFromSuperview();
        top->removeFromParentViewController();
    };
    if (!animated) {
        removeTop();
        below->view()->setFrame(bounds);
        return;
    }
    auto leaving = top->view();
    auto uncovered = below->view();
    // The top screen stays a child during the slide and is detached in the completion. The
    // completion ignores its flag, so an interrupted slide still removes the screen.
    springAnimation(
        [this, leaving, uncovered, bounds] {
            moveToX(*leaving, leaving->frame().width());
            uncovered->setFrame(bounds);
            showBottomBar(true);
        },
        [removeTop](bool) { removeTop(); });
}

void VLMNavigationViewController::addPanRecognizer() {
    std::weak_ptr<VLMNavigationViewController> weak = plat::sharedSelf(this);
    // The view holds the recognizer, which holds this handler, so a strong reference to the
    // controller would form a cycle and keep it alive.
    auto recognizer = plat::ScreenEdgePanGestureRecognizer::make(
        plat::RectEdgeLeft, plat::bindWeak(weak, &VLMNavigationViewController::didPanToPop), weak);
    view()->addGestureRecognizer(recognizer);
}

void VLMNavigationViewController::didPanToPop(plat::GestureRecognizer& recognizer) {
    if (childViewControllers().size() < 2) return;
    // The screen does not follow the finger; the decision falls once, when the finger lifts.
    if (recognizer.state() != plat::GestureState::Ended) return;
    auto* pan = dynamic_cast<plat::PanGestureRecognizer*>(&recognizer);
    if (!pan) return;
    auto container = recognizer.view();
    // Rightward speed is positive: 250 pops, while exactly 100 or a leftward swipe does not.
    if (pan->velocityInView(container.get()).x > kPopVelocity) popViewControllerAnimated(true);
}

void VLMNavigationViewController::showBottomBar(bool show) {
    if (bottomBar) bottomBar->setHidden(!show);
}
