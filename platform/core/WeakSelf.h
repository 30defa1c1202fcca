#pragma once

#include <memory>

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

}  // namespace plat
