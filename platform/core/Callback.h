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

}  // namespace plat
