#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/Json.h"
#include "platform/core/Observation.h"

namespace plat {

struct Notification {
    std::string name;
    Json userInfo = Json::object();
};

// Broadcasts named notifications to every observer of the name, whatever posted them. Delivery is
// synchronous on the posting thread, in the order the observations were made. An observation ended
// while a notification is being delivered is not called afterwards; one added during delivery first
// hears the next post. Callbacks may add and end observations and post.
class NotificationCenter {
public:
    using Callback = std::function<void(const Notification&)>;

    static NotificationCenter& defaultCenter();

    // The observation lasts as long as the returned subscription. Main loop only: observers are
    // main-loop objects.
    Subscription addObserver(const std::string& name, Callback callback);

    void post(const std::string& name, Json userInfo = Json::object());

    NotificationCenter();
    ~NotificationCenter();

private:
    struct Entry;
    struct Registry;
    std::shared_ptr<Registry> registry_;
};

}  // namespace plat
