#pragma once

#include <memory>
#include <utility>

namespace plat {

// `this` as its own type, for objects held in a shared_ptr whose enable_shared_from_this sits in a base
// class. Throws std::bad_weak_ptr when no shared_ptr holds the object (yet).
template <class T>
std::shared_ptr<T> sharedSelf(T* self) {
    return std::shared_ptr<T>(self->shared_from_this(), self);
}

// A weak `this` of its own type; empty once the object is being destroyed or when nothing holds it.
template <class T>
std::weak_ptr<T> weakSelf(T* self) {
    auto owner = self->weak_from_this().lock();
    if (!owner) return {};
    return std::shared_ptr<T>(std::move(owner), self);
}

// A callable that runs `method` on `self` with the arguments it is called with, while `self` is alive;
// nothing once it is gone. Call it after `self` is held by a shared_ptr (not in a constructor).
//   grid.addContentOffsetObserver(plat::bindWeak(this, &Page::offsetChanged));
template <class T, class R, class... Args>
auto bindWeak(T* self, R (T::*method)(Args...)) {
    return [weak = weakSelf(self), method](Args... args) {
        if (auto strong = weak.lock()) (strong.get()->*method)(std::forward<Args>(args)...);
    };
}
template <class T, class R, class... Args>
auto bindWeak(T* self, R (T::*method)(Args...) const) {
    return [weak = weakSelf(self), method](Args... args) {
        if (auto strong = weak.lock()) (strong.get()->*method)(std::forward<Args>(args)...);
    };
}
// The same for an object already held: `weak` is kept, never locked longer than the call.
template <class T, class R, class... Args>
auto bindWeak(std::weak_ptr<T> weak, R (T::*method)(Args...)) {
    return [weak = std::move(weak), method](Args... args) {
        if (auto strong = weak.lock()) (strong.get()->*method)(std::forward<Args>(args)...);
    };
}

// A method that takes nothing, for a callback whose arguments it does not need (a button's sender, a
// gesture recogniser):
//   reloadButton->addTarget(plat::bindWeakIgnoringArguments(this, &Page::reload), ControlEventTouchUpInside);
template <class T, class R>
auto bindWeakIgnoringArguments(std::weak_ptr<T> weak, R (T::*method)()) {
    return [weak = std::move(weak), method](auto&&...) {
        if (auto strong = weak.lock()) (strong.get()->*method)();
    };
}
template <class T, class R>
auto bindWeakIgnoringArguments(T* self, R (T::*method)()) {
    return bindWeakIgnoringArguments(weakSelf(self), method);
}

}  // namespace plat
