/*
 * Drives the application's lifecycle state, announces its changes as notifications, and hands
 * addresses to an external opener command. Notices and remote control events reach the window
 * layer through two hooks held in one process-wide object, so this code does not depend on the
 * window code. An address passes a scheme check first, then goes to the opener if one is set; a
 * refusal or a failed start shows the user a notice.
 */
#include "platform/system/Application.h"

#include <glib.h>

#include <algorithm>
#include <cctype>
#include <memory>

#include "platform/core/Log.h"
#include "platform/core/MainThread.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/SharedInstance.h"
#include "platform/text/AsciiText.h"
#include "platform/text/Localization.h"

namespace plat {
namespace {

void post(const char* name) {
    NotificationCenter::defaultCenter().post(name);
}

// The address without its query and fragment, which may carry tokens, for the log.
std::string loggable(const std::string& url) {
    // Without either character find_first_of gives npos, and substr then keeps the whole text.
    return url.substr(0, url.find_first_of("?#"));
}

struct WindowHooks {
    ApplicationCore::NoticePresenter presenter;
    ApplicationCore::RemoteControlReceiver receiver;
};
// Created on first use, so hooks can be installed even during static initialisation.
WindowHooks& windowHooks() {
    static WindowHooks hooks;
    return hooks;
}

void showCannotOpen() {
    ApplicationCore::showNotice(localized("url_cannot_open"));
}

// Starts `command` with `url` appended and does not wait for it: GLib reaps the child itself.
bool spawnOpener(const std::vector<std::string>& command, const std::string& url) {
    // argv borrows the characters of command and url, which outlive the call, and must end with a
    // null pointer. No shell is involved: the address stays one argument whatever characters it
    // holds.
    std::vector<gchar*> argv;
    for (const auto& arg : command) argv.push_back(const_cast<gchar*>(arg.c_str()));
    argv.push_back(const_cast<gchar*>(url.c_str()));
    argv.push_back(nullptr);
    GError* error = nullptr;
    const auto flags = static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL |
                                                G_SPAWN_STDERR_TO_DEV_NULL);
    // Success means that the process started, not that it managed to open the address.
    if (!g_spawn_async(nullptr, argv.data(), nullptr, flags, nullptr, nullptr, nullptr, &error)) {
        LOG_WARN("openURL - {} could not be started: {}", command.front(), error ? error->message : "");
        if (error) g_error_free(error);
        return false;
    }
    return true;
}

}  // namespace

// Replaces both hooks together. An empty function switches its hook off, since each is tested
// before it is called; the message or event is then dropped.
bool ApplicationCore::setWindowHooks(NoticePresenter presenter, RemoteControlReceiver receiver) {
    windowHooks() = {std::move(presenter), std::move(receiver)};
    return true;
}

void ApplicationCore::showNotice(const std::string& message) {
    if (windowHooks().presenter) windowHooks().presenter(message);
}

void ApplicationCore::receiveRemoteControl(const RemoteControlEvent& event) {
    ASSERT_MAIN_THREAD();
    if (windowHooks().receiver) windowHooks().receiver(event);
}

ApplicationCore& ApplicationCore::shared() {
    return sharedInstance<ApplicationCore>();
}

// Walks through the states between the current one and the target, posting one notification per
// step. Active to Background posts will-resign-active, then did-enter-background; Background to
// Active posts will-enter-foreground, then did-become-active. Asking for the current state posts
// nothing. state_ is set before each post, so an observer finds the new state.
void ApplicationCore::transitionTo(State state) {
    ASSERT_MAIN_THREAD();
    // One step at a time: Active <-> Inactive <-> Background.
    while (state_ != state) {
        switch (state_) {
            case State::Active:
                state_ = State::Inactive;
                post(kApplicationWillResignActiveNotification);
                break;
            case State::Inactive:
                // The loop ends once the target is reached, so from Inactive the target can only
                // be Background or Active.
                if (state == State::Background) {
                    state_ = State::Background;
                    post(kApplicationDidEnterBackgroundNotification);
                } else {
                    state_ = State::Active;
                    post(kApplicationDidBecomeActiveNotification);
                }
                break;
            case State::Background:
                state_ = State::Inactive;
                post(kApplicationWillEnterForegroundNotification);
                break;
        }
    }
}

void ApplicationCore::postDidFinishLaunching() {
    ASSERT_MAIN_THREAD();
    post(kApplicationDidFinishLaunchingNotification);
}

void ApplicationCore::postWillTerminate() {
    ASSERT_MAIN_THREAD();
    post(kApplicationWillTerminateNotification);
}

// Looks only at the text before the first colon, ignoring ASCII case: "HTTP:x" passes, while ":x"
// and text without a colon fail.
bool ApplicationCore::canOpenURL(const std::string& url) const {
    const auto colon = url.find(':');
    if (colon == std::string::npos || colon == 0) return false;
    const std::string scheme = asciiLowercase(url.substr(0, colon));
    return scheme == "http" || scheme == "https" || schemes_.count(scheme) > 0;
}

bool ApplicationCore::openURL(const std::string& url) {
    ASSERT_MAIN_THREAD();
    // Recorded before any check, so refused addresses are kept as well.
    opened_.push_back(url);
    if (!canOpenURL(url)) {
        LOG_INFO("openURL - this device cannot open {}", loggable(url));
        showCannotOpen();
        return false;
    }
    if (opener_.empty()) {
        LOG_INFO("openURL - no opener; {} recorded", loggable(url));
        return true;
    }
    LOG_INFO("openURL - {} opens {}", opener_.front(), loggable(url));
    // opener_ is known to be non-empty here, which spawnOpener needs when it names the command in
    // its warning.
    if (spawnOpener(opener_, url)) return true;
    // A desktop without its opener cannot open the address either; a tap that does nothing says less.
    showCannotOpen();
    return false;
}

void ApplicationCore::registerOpenableScheme(const std::string& scheme) {
    // Stored in lower case because canOpenURL lowers the scheme before looking it up; registering
    // one twice has no further effect.
    schemes_.insert(asciiLowercase(scheme));
}

}  // namespace plat
