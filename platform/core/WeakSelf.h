#pragma once

#include <memory>
#include <type_traits>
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
// nothing once it is gone. The method may be one of a base class. Arguments beyond the method's own are
// dropped, so a method without parameters serves a target or an observer that passes its sender. Call it
// after `self` is held by a shared_ptr (not in a constructor).
//   grid.addContentOffsetObserver(plat::bindWeak(this, &Page::offsetChanged));
//   button->addTarget(plat::bindWeak(this, &Screen::confirm), plat::ControlEventTouchUpInside, weak);
template <class T, class C, class R, class... Args>
requires std::is_base_of_v<C, T>
auto bindWeak(T* self, R (C::*method)(Args...)) {
    return [weak = weakSelf(self), method](Args... args, auto&&...) {
        if (auto strong = weak.lock()) (strong.get()->*method)(std::forward<Args>(args)...);
    };
}
template <class T, class C, class R, class... Args>
requires std::is_base_of_v<C, T>
auto bindWeak(T* self, R (C::*method)(Args...) const) {
    return [weak = weakSelf(self), method](Args... args, auto&&...) {
        if (auto strong = weak.lock()) (strong.get()->*method)(std::forward<Args>(args)...);
    };
}
// The same for an object already held: `weak` is kept, never locked longer than the call.
template <class T, class C, class R, class... Args>
requires std::is_base_of_v<C, T>
auto bindWeak(std::weak_ptr<T> weak, R (C::*method)(Args...)) {
    return [weak = std::move(weak), method](Args... args, auto&&...) {
        if (auto strong = weak.lock()) (strong.get()->*method)(std::forward<Args>(args)...);
    };
}

}  // namespace plat
