#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace plat {

// Keeps an observation alive: destroying, resetting or overwriting it ends the observation. Move-only,
// so that exactly one owner decides when it ends. Ending it after the observed service is gone is harmless.
class [[nodiscard]] Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::function<void()> end) : end_(std::move(end)) {}
    Subscription(Subscription&& other) noexcept : end_(std::exchange(other.end_, {})) {}
    Subscription& operator=(Subscription&& other) noexcept {
        if (this != &other) {
            reset();
            end_ = std::exchange(other.end_, {});
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { reset(); }

    // Ends the observation now.
    void reset() {
        if (auto end = std::exchange(end_, {})) end();
    }
    bool active() const { return static_cast<bool>(end_); }

private:
    std::function<void()> end_;
};

// Observers held weakly, each at most once, told in the order they were added. An observer that is gone
// is skipped; one removed while the list is being notified is not called afterwards, and one added
// during a notification first hears the next one. Not thread-safe: one thread (or queue) owns the list.
template <class T>
class ObserverList {
public:
    ObserverList() = default;
    ObserverList(ObserverList&&) noexcept = default;
    ObserverList& operator=(ObserverList&& other) noexcept {
        if (this != &other) {
            clear();
            entries_ = std::move(other.entries_);
        }
        return *this;
    }
    ObserverList(const ObserverList&) = delete;
    ObserverList& operator=(const ObserverList&) = delete;
    ~ObserverList() { clear(); }

    void add(const std::shared_ptr<T>& observer) {
        if (!observer || contains(observer)) return;
        entries_.push_back(std::make_shared<Entry>(Entry{observer, false}));
    }

    // Also forgets observers that are gone.
    void remove(const std::shared_ptr<T>& observer) {
        std::erase_if(entries_, [&](const std::shared_ptr<Entry>& entry) {
            auto held = entry->observer.lock();
            if (held && held != observer) return false;
            entry->removed = true;
            return true;
        });
    }

    void clear() {
        for (auto& entry : entries_) entry->removed = true;
        entries_.clear();
    }

    bool contains(const std::shared_ptr<T>& observer) const {
        for (const auto& entry : entries_)
            if (entry->observer.lock() == observer) return true;
        return false;
    }

    // The observers still alive, in order.
    std::vector<std::shared_ptr<T>> observers() const {
        std::vector<std::shared_ptr<T>> alive;
        for (const auto& entry : entries_)
            if (auto held = entry->observer.lock()) alive.push_back(std::move(held));
        return alive;
    }
    std::size_t size() const { return observers().size(); }
    bool empty() const { return size() == 0; }

    // Calls `message(observer)` on every live observer. Observers may add and remove observers meanwhile.
    template <class Message>
    void notify(Message&& message) const {
        const auto snapshot = entries_;
        for (const auto& entry : snapshot) {
            if (entry->removed) continue;
            if (auto held = entry->observer.lock()) message(*held);
        }
    }

private:
    struct Entry {
        std::weak_ptr<T> observer;
        bool removed = false;
    };
    std::vector<std::shared_ptr<Entry>> entries_;
};

}  // namespace plat
