#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/Json.h"
#include "platform/system/Application.h"
#include "platform/ui/ApplicationDelegate.h"
#include "platform/ui/ViewController.h"

namespace plat {

class Window;

// The running application's windows and status bar. Its state, badge and URL opening are the
// window-less ApplicationCore's (platform/Application.h).
class Application : public std::enable_shared_from_this<Application> {
public:
    static Application& sharedApplication();
    Application() = default;  // use sharedApplication()

    bool networkActivityIndicatorVisible = false;
    bool idleTimerDisabled = false;
    bool isStatusBarHidden() const { return statusBarHidden_; }
    void setStatusBarHidden(bool hidden, bool animated = false);
    StatusBarStyle statusBarStyle() const { return statusBarStyle_; }
    void setStatusBarStyle(StatusBarStyle style, bool animated = false);
    static constexpr double kStatusBarHeight = 20;

    std::shared_ptr<Window> keyWindow() const { return keyWindow_.lock(); }
    // Visible windows, lowest level first (equal levels in the order they were shown).
    std::vector<std::shared_ptr<Window>> windows() const;

    // The delegate lives as long as the application: the platform holds it.
    std::shared_ptr<ApplicationDelegate> delegate() const { return delegate_; }
    void setDelegate(std::shared_ptr<ApplicationDelegate> delegate) { delegate_ = std::move(delegate); }

    // The lifecycle as the platform drives it (the desktop host, or a test). Every step sets the
    // state, tells the delegate, then posts the notification of the same name.
    // Launch: the state is Inactive (Background for a launch in the background) while the
    // delegate's didFinishLaunchingWithOptions runs; answers what the delegate answered.
    bool finishLaunching(const Json& launchOptions, bool inBackground = false);
    // Steps through the states in between: will resign active, did enter background, will enter
    // foreground, did become active.
    void transitionTo(ApplicationCore::State state);
    // The last step before the process ends: applicationWillTerminate and its notification.
    void terminate();

private:
    friend class Window;
    void addWindow(const std::shared_ptr<Window>& window);
    void removeWindow(const Window* window);
    void setKeyWindow(const std::shared_ptr<Window>& window) { keyWindow_ = window; }

    bool statusBarHidden_ = false;
    StatusBarStyle statusBarStyle_ = StatusBarStyle::Default;
    std::vector<std::shared_ptr<Window>> windows_;
    std::weak_ptr<Window> keyWindow_;
    std::shared_ptr<ApplicationDelegate> delegate_;
};

}  // namespace plat
