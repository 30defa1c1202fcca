#include "platform/system/Application.h"

#include <algorithm>
#include <cctype>
#include "platform/core/MainThread.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/SharedInstance.h"
#include "platform/text/AsciiText.h"

namespace plat {
namespace {

void post(const char* name) {
    NotificationCenter::defaultCenter().post(name);
}

}  // namespace

ApplicationCore& ApplicationCore::shared() {
    return sharedInstance<ApplicationCore>();
}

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

bool ApplicationCore::canOpenURL(const std::string& url) const {
    const auto colon = url.find(':');
    if (colon == std::string::npos || colon == 0) return false;
    const std::string scheme = asciiLowercase(url.substr(0, colon));
    return scheme == "http" || scheme == "https" || schemes_.count(scheme) > 0;
}

bool ApplicationCore::openURL(const std::string& url) {
    ASSERT_MAIN_THREAD();
    opened_.push_back(url);
    return canOpenURL(url);
}

void ApplicationCore::registerOpenableScheme(const std::string& scheme) {
    schemes_.insert(asciiLowercase(scheme));
}

}  // namespace plat
