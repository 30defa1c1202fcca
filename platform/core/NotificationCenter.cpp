#include "platform/core/NotificationCenter.h"

#include <algorithm>
#include <atomic>

#include "platform/core/MainThread.h"
#include "platform/core/SharedInstance.h"

namespace plat {

struct NotificationCenter::Entry {
    std::uint64_t id = 0;
    std::string name;
    Callback callback;
    // Set under the registry's lock, read by a delivery that took its snapshot before the removal.
    std::atomic<bool> removed{false};
};

// Shared with the subscriptions, so that one outliving the center ends nothing.
struct NotificationCenter::Registry {
    std::mutex mutex;
    std::vector<std::shared_ptr<Entry>> entries;
    std::uint64_t nextId = 1;

    void remove(std::uint64_t id) {
        std::shared_ptr<Entry> dropped;  // its callback is destroyed outside the lock
        std::lock_guard lock(mutex);
        auto it = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e->id == id; });
        if (it == entries.end()) return;
        (*it)->removed = true;
        dropped = std::move(*it);
        entries.erase(it);
    }
};

NotificationCenter& NotificationCenter::defaultCenter() {
    return sharedInstance<NotificationCenter>();
}

NotificationCenter::NotificationCenter() : registry_(std::make_shared<Registry>()) {}

NotificationCenter::~NotificationCenter() {
    std::lock_guard lock(registry_->mutex);
    for (auto& entry : registry_->entries) entry->removed = true;
}

Subscription NotificationCenter::addObserver(const std::string& name, Callback callback) {
    ASSERT_MAIN_THREAD();
    auto entry = std::make_shared<Entry>();
    entry->name = name;
    entry->callback = std::move(callback);
    std::uint64_t id = 0;
    {
        std::lock_guard lock(registry_->mutex);
        id = entry->id = registry_->nextId++;
        registry_->entries.push_back(std::move(entry));
    }
    return Subscription([weak = std::weak_ptr<Registry>(registry_), id] {
        if (auto registry = weak.lock()) registry->remove(id);
    });
}

void NotificationCenter::post(const std::string& name, Json userInfo) {
    std::vector<std::shared_ptr<Entry>> targets;
    {
        std::lock_guard lock(registry_->mutex);
        for (const auto& entry : registry_->entries)
            if (entry->name == name) targets.push_back(entry);
    }
    if (targets.empty()) return;
    const Notification notification{name, userInfo.is_null() ? Json::object() : std::move(userInfo)};
    for (const auto& entry : targets) {
        if (entry->removed) continue;
        // The entry keeps its callback alive even when the callback ends its own observation.
        entry->callback(notification);
    }
}

}  // namespace plat
