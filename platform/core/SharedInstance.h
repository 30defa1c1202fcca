#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace plat {

// Every process-wide singleton registers here when it is created, so that a test fixture can start
// each test from fresh singletons.
void registerSharedInstanceReset(std::function<void()> reset);
// Destroys the singletons created so far, newest first.
void resetSharedInstances();

namespace detail {
template <class T>
struct SharedInstanceSlot {
    std::shared_ptr<T> owner;
    std::atomic<T*> instance{nullptr};  // read without the lock once made
    std::mutex making;
};
template <class T>
SharedInstanceSlot<T>& sharedInstanceSlot() {
    static SharedInstanceSlot<T> slot;
    return slot;
}
}  // namespace detail

// The singleton of T, created on first use, once even when several threads ask first at the same
// time. T needs a default constructor reachable from here (make it public or befriend this function).
template <class T>
T& sharedInstance() {
    auto& slot = detail::sharedInstanceSlot<T>();
    if (T* made = slot.instance.load(std::memory_order_acquire)) return *made;
    std::lock_guard lock(slot.making);
    if (!slot.owner) {
        slot.owner = std::shared_ptr<T>(new T());
        registerSharedInstanceReset([] {
            auto& reset = detail::sharedInstanceSlot<T>();
            reset.instance.store(nullptr, std::memory_order_release);
            reset.owner.reset();
        });
        slot.instance.store(slot.owner.get(), std::memory_order_release);
    }
    return *slot.owner;
}

// The singleton's shared owner, for code that must hand out weak references to it.
template <class T>
std::shared_ptr<T> sharedInstancePtr() {
    sharedInstance<T>();
    return detail::sharedInstanceSlot<T>().owner;
}

// The singleton when it exists, without creating it.
template <class T>
std::shared_ptr<T> existingSharedInstance() {
    return detail::sharedInstanceSlot<T>().owner;
}

}  // namespace plat
