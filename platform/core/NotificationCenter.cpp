#include "platform/core/NotificationCenter.h"

#include <algorithm>
#include <atomic>

#include "platform/core/SharedInstance.h"

namespace plat {

struct NotificationCenter::Entry {
    std::uint64_t id = 0;
    const void* owner = nullptr;
    std::string name;
    Callback callback;
    // Set under the center's lock, read by a delivery that took its snapshot before the removal.
    std::atomic<bool> removed{false};
};

NotificationCenter& NotificationCenter::defaultCenter() { return sharedInstance<NotificationCenter>(); }

NotificationCenter::NotificationCenter() = default;

NotificationCenter::~NotificationCenter() {
    std::lock_guard lock(mutex_);
    for (auto& entry : entries_) entry->removed = true;
}

void NotificationCenter::add(std::shared_ptr<Entry> entry) {
    std::lock_guard lock(mutex_);
    entry->id = nextId_++;
    entries_.push_back(std::move(entry));
}

ObservationToken NotificationCenter::addObserverForName(const std::string& name, Callback callback) {
    auto entry = std::make_shared<Entry>();
    entry->name = name;
    entry->callback = std::move(callback);
    add(entry);
    return ObservationToken(entry->id);
}

void NotificationCenter::addObserver(const void* owner, const std::string& name, Callback callback) {
    auto entry = std::make_shared<Entry>();
    entry->owner = owner;
    entry->name = name;
    entry->callback = std::move(callback);
    add(std::move(entry));
}

void NotificationCenter::removeWhere(const std::function<bool(const Entry&)>& matches) {
    std::vector<std::shared_ptr<Entry>> dropped;  // callbacks are destroyed outside the lock
    {
        std::lock_guard lock(mutex_);
        auto keep = std::stable_partition(entries_.begin(), entries_.end(),
                                          [&](const std::shared_ptr<Entry>& e) { return !matches(*e); });
        for (auto it = keep; it != entries_.end(); ++it) {
            (*it)->removed = true;
            dropped.push_back(std::move(*it));
        }
        entries_.erase(keep, entries_.end());
    }
}

void NotificationCenter::removeObserver(const ObservationToken& token) {
    if (!token.valid()) return;
    removeWhere([&](const Entry& e) { return e.id == token.id_; });
}

void NotificationCenter::removeObserver(const void* owner) {
    if (!owner) return;
    removeWhere([&](const Entry& e) { return e.owner == owner; });
}

void NotificationCenter::removeObserver(const void* owner, const std::string& name) {
    if (!owner) return;
    removeWhere([&](const Entry& e) { return e.owner == owner && e.name == name; });
}

void NotificationCenter::post(const std::string& name, Json userInfo) {
    std::vector<std::shared_ptr<Entry>> targets;
    {
        std::lock_guard lock(mutex_);
        for (const auto& entry : entries_)
            if (entry->name == name) targets.push_back(entry);
    }
    if (targets.empty()) return;
    const Notification notification{name, userInfo.is_null() ? Json::object() : std::move(userInfo)};
    for (const auto& entry : targets) {
        if (entry->removed) continue;
        // The entry keeps its callback alive even when the callback removes its own observation.
        entry->callback(notification);
    }
}

}  // namespace plat
