#pragma once

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

#include "platform/core/Error.h"

namespace plat {

// The failing side of an Expected, made by plat::unexpected(error) so that a T and an Error never mix up
// (an Expected<Error> is not allowed for the same reason).
struct Unexpected {
    Error error;
};

inline Unexpected unexpected(Error error) {
    return Unexpected{std::move(error)};
}

namespace detail {
[[noreturn]] inline void badExpectedAccess(const char* what) {
    std::fprintf(stderr, "plat::Expected: %s\n", what);
    std::abort();
}
}  // namespace detail

// One result of an operation: a T, or the Error that kept it from being made. A completion takes one
// of these instead of a flag beside an optional value. Reading the value of an error (`*`, `->`,
// `value()`) or the error of a value (`error()`) is a programming error and aborts, in every build:
// test `has_value()` (or the Expected itself) first.
template <class T>
class Expected {
    static_assert(!std::is_same_v<std::remove_cv_t<T>, Error>,
                  "an Expected<Error> cannot tell value from error");
    static_assert(!std::is_reference_v<T>, "an Expected holds its value");

public:
    using value_type = T;

    template <class U = T>
    requires(std::is_constructible_v<T, U&&> && !std::is_same_v<std::remove_cvref_t<U>, Expected> &&
             !std::is_same_v<std::remove_cvref_t<U>, Unexpected>) Expected(U&& value)
        : state_(std::in_place_index<0>, std::forward<U>(value)) {}
    Expected(Unexpected failure) : state_(std::in_place_index<1>, std::move(failure.error)) {}

    bool has_value() const { return state_.index() == 0; }
    explicit operator bool() const { return has_value(); }

    T& value() & { return *get(); }
    const T& value() const& { return *get(); }
    T&& value() && { return std::move(*get()); }

    T& operator*() & { return *get(); }
    const T& operator*() const& { return *get(); }
    T&& operator*() && { return std::move(*get()); }
    T* operator->() { return get(); }
    const T* operator->() const { return get(); }

    template <class U>
    T value_or(U&& fallback) const& {
        return has_value() ? std::get<0>(state_) : static_cast<T>(std::forward<U>(fallback));
    }
    template <class U>
    T value_or(U&& fallback) && {
        return has_value() ? std::move(std::get<0>(state_)) : static_cast<T>(std::forward<U>(fallback));
    }

    const Error& error() const {
        if (has_value()) detail::badExpectedAccess("error() of a value");
        return std::get<1>(state_);
    }

    friend bool operator==(const Expected&, const Expected&) = default;

private:
    T* get() {
        if (!has_value()) detail::badExpectedAccess("value of an error");
        return &std::get<0>(state_);
    }
    const T* get() const {
        if (!has_value()) detail::badExpectedAccess("value of an error");
        return &std::get<0>(state_);
    }

    std::variant<T, Error> state_;
};

// Success, or the Error of a failure.
template <>
class Expected<void> {
public:
    using value_type = void;

    Expected() = default;
    Expected(Unexpected failure) : error_(std::move(failure.error)) {}

    bool has_value() const { return !error_; }
    explicit operator bool() const { return has_value(); }
    void value() const {
        if (error_) detail::badExpectedAccess("value of an error");
    }
    void operator*() const { value(); }

    const Error& error() const {
        if (!error_) detail::badExpectedAccess("error() of a success");
        return *error_;
    }

    friend bool operator==(const Expected&, const Expected&) = default;

private:
    std::optional<Error> error_;
};

}  // namespace plat
