/*
 * Puts the login screen and the login-failure alert over the application's main window and reports
 * whether they are up. Nothing about them is remembered: each question is answered by searching
 * the windows, child controllers and subviews as they are at that moment. The login screen becomes
 * a child controller of the root, while the alert is a plain subview of the window. Without a main
 * window the queries answer false and the calls that show or dismiss have no visible effect.
 */
#include "ui/wifi/RootAuthenticationScreens.h"

#include "platform/core/Log.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "ui/wifi/LoginAlertView.h"
#include "ui/wifi/VLMConnectionViewController.h"
#include "ui/wifi/VLMSpotEvaluationViewController.h"

namespace {

std::shared_ptr<VLMConnectionViewController> firstConnectionScreen(const plat::ViewController& root) {
    // The cast also accepts subclasses; with several matches the earliest child is taken.
    for (const auto& child : root.childViewControllers())
        if (auto screen = std::dynamic_pointer_cast<VLMConnectionViewController>(child)) return screen;
    return nullptr;
}

}  // namespace

RootAuthenticationScreens::RootAuthenticationScreens(RootTest isRootController)
    : isRootController_(std::move(isRootController)) {}

std::shared_ptr<plat::Window> RootAuthenticationScreens::findMainWindow() const {
    for (const auto& window : plat::Application::sharedApplication().windows()) {
        auto root = window->rootViewController();
        // The test takes a reference, so a window without a root controller has to be passed over
        // first.
        if (!root) continue;
        // A given test decides alone and the window level is then ignored; the level counts only
        // when there is no test.
        if (isRootController_ ? isRootController_(*root) : window->windowLevel == plat::Window::kLevelNormal)
            return window;
    }
    return nullptr;
}

std::shared_ptr<plat::ViewController> RootAuthenticationScreens::findRootViewController() const {
    auto window = findMainWindow();
    return window ? window->rootViewController() : nullptr;
}

bool RootAuthenticationScreens::hasMainWindow() const {
    return static_cast<bool>(findMainWindow());
}

bool RootAuthenticationScreens::isShowingConnectionViewController() const {
    auto root = findRootViewController();
    // Stays true while the screen slides out, because dismissConnectionViewController removes the
    // child only when the animation ends.
    return root && firstConnectionScreen(*root);
}

bool RootAuthenticationScreens::isShowingLoginAlertView() const {
    auto window = findMainWindow();
    if (!window) return false;
    // Direct subviews are enough, since showLoginAlertView adds the alert to the window itself. An
    // alert that is fading out still counts until it is removed.
    for (const auto& subview : window->subviews())
        if (std::dynamic_pointer_cast<LoginAlertView>(subview)) return true;
    return false;
}

void RootAuthenticationScreens::presentConnectionViewController(
    bool passwordChange, bool forAuthen, std::shared_ptr<VLMConnectionVCDelegate> delegate) {
    auto screen = std::make_shared<VLMConnectionViewController>();
    screen->passwordChange = passwordChange;
    screen->forAuthen = forAuthen;
    screen->delegate = delegate;
    auto root = findRootViewController();
    if (!root) return;
    const plat::Rect bounds = root->view()->bounds();
    // Follows UIKit's containment order: register the child, add its view, then tell it that the
    // move is done. The dismissal goes through the opposite steps.
    root->addChildViewController(screen);
    // Starts one full height below its place: with bounds of {0, 0, 375, 667} the view slides from
    // y = 667 up to 0.
    screen->view()->setFrame({bounds.x(), bounds.y() + bounds.height(), bounds.width(), bounds.height()});
    root->view()->addSubview(screen->view());
    screen->didMoveToParentViewController(root.get());
    auto view = screen->view();
    plat::View::animate(
        plat::Seconds(kSlideDuration), [view, bounds] { view->setFrame(bounds); },
        [](bool) { LOG_INFO("login screen: shown"); });
}

void RootAuthenticationScreens::dismissConnectionViewController() {
    auto root = findRootViewController();
    auto screen = root ? firstConnectionScreen(*root) : nullptr;
    if (!screen) return;
    auto view = screen->view();
    // The slide down starts from where the view is now and covers the view's own height, so it
    // does not depend on the root's bounds.
    const plat::Rect frame = view->frame();
    plat::View::animate(
        plat::Seconds(kSlideDuration),
        [view, frame] {
            view->setFrame({frame.x(), frame.y() + frame.height(), frame.width(), frame.height()});
        },
        [screen](bool) {
            // Left until the slide has ended, or the view would vanish at once. The closure keeps
            // the screen alive through the last call, in which the root controller lets go of it.
            screen->willMoveToParentViewController(nullptr);
            screen->view()->removeFromSuperview();
            screen->removeFromParentViewController();
            LOG_INFO("login screen: closed");
        });
}

void RootAuthenticationScreens::showLoginAlertView(const std::string& title, const std::string& message,
                                                   std::function<void()> otherAction) {
    auto window = findMainWindow();
    if (!window) return;
    auto alert = LoginAlertView::fromXIB();
    alert->setTitle(title);
    alert->setMessage(message);
    // cancelAction stays empty, so the cancel button only closes the alert.
    alert->otherAction = std::move(otherAction);
    // Added to the window and not to the root's view, so it also covers a login screen that is up.
    alert->showInView(window);
}

std::shared_ptr<plat::ViewController> RootAuthenticationScreens::makeSpotEvaluationViewController() {
    // Only made here and not shown; putting it on screen is left to the caller.
    return std::make_shared<VLMSpotEvaluationViewController>();
}
