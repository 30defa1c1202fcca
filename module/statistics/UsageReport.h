#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>

// The usage-report (analytics) service: the application version, encrypted reporting, and the page
// views of every screen, begun when it has appeared and ended when it has disappeared. This build has
// no such service to send to: the reports are logged and the latest ones kept in memory. Main thread.
class UsageReport {
public:
    static constexpr std::size_t kKeptReports = 64;

    struct PageView {
        std::string pageName;
        bool begin = true;
        bool operator==(const PageView&) const = default;
    };
    struct Event {
        std::string name;
        std::optional<std::string> label;
        bool operator==(const Event&) const = default;
    };

    static UsageReport& sharedInstance();

    void setAppVersion(const std::string& version) { appVersion_ = version; }
    const std::string& appVersion() const { return appVersion_; }
    void setEncryptEnabled(bool enabled) { encrypt_ = enabled; }
    bool encryptEnabled() const { return encrypt_; }

    void beginLogPageView(const std::string& pageName);
    void endLogPageView(const std::string& pageName);
    // A named event (a card opened, a button pressed), with a label that tells which one.
    void event(const std::string& name, std::optional<std::string> label = std::nullopt);

    // The latest reports, oldest first.
    const std::deque<PageView>& pageViews() const { return pageViews_; }
    const std::deque<Event>& events() const { return events_; }

    UsageReport() = default;  // use sharedInstance()

private:
    void keep(PageView view);

    std::string appVersion_;
    bool encrypt_ = false;
    std::deque<PageView> pageViews_;
    std::deque<Event> events_;
};
