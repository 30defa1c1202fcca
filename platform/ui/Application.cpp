#include "platform/ui/Application.h"

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/core/SharedInstance.h"
#include "platform/ui/Window.h"

namespace plat {

Application& Application::sharedApplication() { return sharedInstance<Application>(); }

void Application::setStatusBarHidden(bool hidden, bool) { statusBarHidden_ = hidden; }
void Application::setStatusBarStyle(StatusBarStyle style, bool) { statusBarStyle_ = style; }

std::vector<std::shared_ptr<Window>> Application::windows() const {
    auto list = windows_;
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a->windowLevel < b->windowLevel; });
    return list;
}

void Application::addWindow(const std::shared_ptr<Window>& window) {
    if (std::find(windows_.begin(), windows_.end(), window) == windows_.end()) windows_.push_back(window);
}

void Application::removeWindow(const Window* window) {
    windows_.erase(std::remove_if(windows_.begin(), windows_.end(), [&](const auto& w) { return w.get() == window; }),
                   windows_.end());
}

}  // namespace plat
