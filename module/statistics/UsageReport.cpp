/*
 * Logs page views and events and keeps a bounded history of each in memory. A page's begin and end
 * are two separate entries in one queue, told apart by their flag; events have a queue of their
 * own.
 */
#include "module/statistics/UsageReport.h"

#include "platform/core/Log.h"
#include "platform/core/MainThread.h"
#include "platform/core/SharedInstance.h"

UsageReport& UsageReport::sharedInstance() {
    return plat::sharedInstance<UsageReport>();
}

void UsageReport::beginLogPageView(const std::string& pageName) {
    ASSERT_MAIN_THREAD();
    LOG_DEBUG("usage report: page {} begins", pageName);
    keep({pageName, true});
}

void UsageReport::endLogPageView(const std::string& pageName) {
    ASSERT_MAIN_THREAD();
    LOG_DEBUG("usage report: page {} ends", pageName);
    keep({pageName, false});
}

void UsageReport::event(const std::string& name, std::optional<std::string> label) {
    ASSERT_MAIN_THREAD();
    LOG_DEBUG("usage report: event {} labelled {}", name, label.value_or("(none)"));
    events_.push_back({name, std::move(label)});
    if (events_.size() > kKeptReports) events_.pop_front();
}

void UsageReport::keep(PageView view) {
    // Appending before trimming keeps the newest report: the 65th entry pushes out the first.
    pageViews_.push_back(std::move(view));
    if (pageViews_.size() > kKeptReports) pageViews_.pop_front();
}
