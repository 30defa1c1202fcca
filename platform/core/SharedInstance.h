#pragma once

#include <functional>
#include <memory>

namespace plat {

// Every process-wide singleton registers here when it is created, so that a test fixture can start
// each test from fresh singletons.
void registerSharedInstanceReset(std::function<void()> reset);
// Destroys the singletons created so far, newest first.
void resetSharedInstances();

namespace detail {
template <class T>
std::shared_ptr<T>& sharedInstanceSlot() {
    static std::shared_ptr<T> instance;
    return instance;
}
}  // namespace detail

// The singleton of T, created on first use. T needs a default constructor reachable from here
// (make it public or befriend this function).
template <class T>
T& sharedInstance() {
    auto& instance = detail::sharedInstanceSlot<T>();
    if (!instance) {
        instance = std::shared_ptr<T>(new T());
        registerSharedInstanceReset([] { detail::sharedInstanceSlot<T>().reset(); });
    }
    return *instance;
}

// The singleton's shared owner, for code that must hand out weak references to it.
template <class T>
std::shared_ptr<T> sharedInstancePtr() {
    sharedInstance<T>();
    return detail::sharedInstanceSlot<T>();
}

// The singleton when it exists, without creating it.
template <class T>
std::shared_ptr<T> existingSharedInstance() {
    return detail::sharedInstanceSlot<T>();
}

}  // namespace plat
