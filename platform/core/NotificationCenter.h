#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/Json.h"

namespace plat {

struct Notification {
    std::string name;
    Json userInfo = Json::object();
};

// Identifies one observation made with addObserverForName; hand it back to removeObserver. Dropping
// the token does not end the observation.
class ObservationToken {
public:
    ObservationToken() = default;
    bool valid() const { return id_ != 0; }
    bool operator==(const ObservationToken&) const = default;

private:
    friend class NotificationCenter;
    explicit ObservationToken(std::uint64_t id) : id_(id) {}
    std::uint64_t id_ = 0;
};

// Broadcasts named notifications to every observer of the name, whatever posted them. Delivery is
// synchronous on the posting thread, in the order the observations were made. An observation removed
// while a notification is being delivered is not called afterwards; one added during delivery first
// hears the next post. Callbacks may add and remove observations and post.
class NotificationCenter {
public:
    using Callback = std::function<void(const Notification&)>;

    static NotificationCenter& defaultCenter();

    ObservationToken addObserverForName(const std::string& name, Callback callback);
    // An observation owned by `owner` (usually `this`), ended by removeObserver(owner).
    void addObserver(const void* owner, const std::string& name, Callback callback);

    void removeObserver(const ObservationToken& token);
    // Ends every observation of the owner.
    void removeObserver(const void* owner);
    // Ends the owner's observations of one name.
    void removeObserver(const void* owner, const std::string& name);

    void post(const std::string& name, Json userInfo = Json::object());

    NotificationCenter();
    ~NotificationCenter();

private:
    struct Entry;
    void add(std::shared_ptr<Entry> entry);
    void removeWhere(const std::function<bool(const Entry&)>& matches);

    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<Entry>> entries_;
    std::uint64_t nextId_ = 1;
};

}  // namespace plat
