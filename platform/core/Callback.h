#pragma once

#include <cassert>
#include <concepts>
#include <cstddef>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace plat {

namespace detail {
template <class F>
inline constexpr bool isStdFunction = false;
template <class S>
inline constexpr bool isStdFunction<std::function<S>> = true;
}  // namespace detail

template <class Signature>
class OnceCallback;

// A completion that runs at most once: running it consumes it, `std::move(done)(args...)`, so a second
// call cannot compile without a visible move. Move-only, so it may own move-only state. Running an empty
// or consumed one is a programming error, caught in debug builds.
template <class R, class... Args>
class OnceCallback<R(Args...)> {
public:
    OnceCallback() = default;
    OnceCallback(std::nullptr_t) {}
    template <class F>
    requires(!std::same_as<std::decay_t<F>, OnceCallback> &&
             std::is_invocable_r_v<R, std::decay_t<F>&, Args...>) OnceCallback(F&& f) {
        if constexpr (std::is_pointer_v<std::decay_t<F>> || detail::isStdFunction<std::decay_t<F>>) {
            if (!f) return;  // an empty std::function or null pointer stays empty
        }
        callable_ = std::make_unique<Holder<std::decay_t<F>>>(std::forward<F>(f));
    }
    OnceCallback(OnceCallback&&) noexcept = default;
    OnceCallback& operator=(OnceCallback&&) noexcept = default;
    OnceCallback(const OnceCallback&) = delete;
    OnceCallback& operator=(const OnceCallback&) = delete;

    explicit operator bool() const { return callable_ != nullptr; }

    R operator()(Args... args) && {
        assert(callable_ && "a one-shot callback ran twice or was empty");
        auto callable = std::move(callable_);
        if constexpr (std::is_void_v<R>) {
            if (!callable) return;
            callable->run(std::forward<Args>(args)...);
        } else {
            return callable->run(std::forward<Args>(args)...);
        }
    }

private:
    struct Callable {
        virtual ~Callable() = default;
        virtual R run(Args... args) = 0;
    };
    template <class F>
    struct Holder final : Callable {
        template <class G>
        explicit Holder(G&& g) : f(std::forward<G>(g)) {}
        R run(Args... args) override { return f(std::forward<Args>(args)...); }
        F f;
    };
    std::unique_ptr<Callable> callable_;
};

// Two halves of one callback for two paths of which exactly one runs (an answer or a failure): the
// first half run runs `callback`; running the other one afterwards is a programming error, caught in
// debug builds. An empty callback gives two empty halves.
template <class... Args>
std::pair<OnceCallback<void(Args...)>, OnceCallback<void(Args...)>> splitOnce(
    OnceCallback<void(Args...)> callback) {
    if (!callback) return {};
    auto shared = std::make_shared<OnceCallback<void(Args...)>>(std::move(callback));
    auto half = [shared](Args... args) { std::move (*shared)(std::forward<Args>(args)...); };
    return {OnceCallback<void(Args...)>(half), OnceCallback<void(Args...)>(half)};
}

// `callback` bound to copies of `args` as a task for the queues and the run loop, whose tasks are
// copyable: the callback stays one-shot and runs when the task runs. An empty callback gives a task
// that does nothing.
template <class... Params, class... Args>
std::function<void()> bindOnce(OnceCallback<void(Params...)> callback, Args&&... args) {
    auto shared = std::make_shared<OnceCallback<void(Params...)>>(std::move(callback));
    return [shared, ... values = std::decay_t<Args>(std::forward<Args>(args))]() mutable {
        if (*shared) std::move (*shared)(std::move(values)...);
    };
}

}  // namespace plat
