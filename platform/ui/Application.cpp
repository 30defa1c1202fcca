/*
 * Keeps the application's windows and moves it through its lifecycle. ApplicationCore holds the
 * state; each step here sets it first, then tells the delegate, then posts a notification, so both
 * of them find the new state in place. finishLaunching comes first and leaves the state Inactive
 * or Background, transitionTo walks on from there, and terminate ends the run. Hooks registered
 * during static initialization let ApplicationCore show a message in the key window and pass
 * remote control events to the delegate.
 */
#include "platform/ui/Application.h"

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/SharedInstance.h"
#include "platform/ui/Toast.h"
#include "platform/ui/Window.h"

namespace plat {

namespace {
// The system side reaches the windows and the delegate through these.
[[maybe_unused]] const bool hooked = ApplicationCore::setWindowHooks(
    [](const std::string& message) {
        // The key window is held weakly, so the message is dropped when none was set or the window
        // is already gone.
        if (auto window = Application::sharedApplication().keyWindow())
            Toast::show(message, window, Seconds(2));
    },
    [](const RemoteControlEvent& event) {
        if (auto delegate = Application::sharedApplication().delegate())
            delegate->remoteControlReceivedWithEvent(event);
    });
}  // namespace

Application& Application::sharedApplication() {
    return sharedInstance<Application>();
}

void Application::setStatusBarHidden(bool hidden, bool) {
    statusBarHidden_ = hidden;
}
void Application::setStatusBarStyle(StatusBarStyle style, bool) {
    statusBarStyle_ = style;
}

std::vector<std::shared_ptr<Window>> Application::windows() const {
    auto list = windows_;
    // Sorts a copy, so windows_ keeps the order of adding. With A, B and C added at levels 0, 100
    // and 0, the result is A, C, B.
    std::stable_sort(list.begin(), list.end(),
                     [](const auto& a, const auto& b) { return a->windowLevel < b->windowLevel; });
    return list;
}

bool Application::finishLaunching(const Json& launchOptions, bool inBackground) {
    auto& core = ApplicationCore::shared();
    core.setApplicationState(inBackground ? ApplicationCore::State::Background
                                          : ApplicationCore::State::Inactive);
    // Held for the call: the delegate may replace itself.
    auto delegate = delegate_;
    // Without a delegate the launch counts as accepted. The answer is only passed on: the
    // notification below is posted even when it is false.
    bool answer = delegate ? delegate->didFinishLaunchingWithOptions(*this, launchOptions) : true;
    core.postDidFinishLaunching();
    return answer;
}

void Application::transitionTo(ApplicationCore::State target) {
    using State = ApplicationCore::State;
    auto& core = ApplicationCore::shared();
    // Each pass moves one state, so going from Active to Background takes two: Inactive, then
    // Background, with a delegate call and a notification for each. The state is read again every
    // time, so a change made by the delegate or an observer is carried on from where it left off.
    while (core.applicationState() != target) {
        // Taken anew for each step: a delegate replaced during one step stays alive until that
        // step ends, and its successor gets the next.
        auto delegate = delegate_;
        const char* name = nullptr;
        switch (core.applicationState()) {
            case State::Active:
                core.setApplicationState(State::Inactive);
                if (delegate) delegate->applicationWillResignActive(*this);
                name = kApplicationWillResignActiveNotification;
                break;
            case State::Inactive:
                // Inactive is the one state with two ways out. The target can't be Inactive here,
                // as the loop would have ended.
                if (target == State::Background) {
                    core.setApplicationState(State::Background);
                    if (delegate) delegate->applicationDidEnterBackground(*this);
                    name = kApplicationDidEnterBackgroundNotification;
                } else {
                    core.setApplicationState(State::Active);
                    if (delegate) delegate->applicationDidBecomeActive(*this);
                    name = kApplicationDidBecomeActiveNotification;
                }
                break;
            case State::Background:
                core.setApplicationState(State::Inactive);
                if (delegate) delegate->applicationWillEnterForeground(*this);
                name = kApplicationWillEnterForegroundNotification;
                break;
        }
        LOG_DEBUG("application: {}", name);
        NotificationCenter::defaultCenter().post(name);
    }
}

void Application::terminate() {
    LOG_INFO("application: terminating");
    if (auto delegate = delegate_) delegate->applicationWillTerminate(*this);
    ApplicationCore::shared().postWillTerminate();
}

void Application::addWindow(const std::shared_ptr<Window>& window) {
    // Adding a window that is already listed leaves it in its old place, so it doesn't move ahead
    // of others at its level.
    if (std::find(windows_.begin(), windows_.end(), window) == windows_.end()) windows_.push_back(window);
}

void Application::removeWindow(const Window* window) {
    // Compares addresses, so an unlisted window changes nothing. Erasing gives up a shared
    // reference, which may be the window's last.
    windows_.erase(
        std::remove_if(windows_.begin(), windows_.end(), [&](const auto& w) { return w.get() == window; }),
        windows_.end());
}

}  // namespace plat
