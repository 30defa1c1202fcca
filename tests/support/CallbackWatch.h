#pragma once

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace vtest {

// Tells when the code under test has let go of every callback it was handed through the watch: none
// of them can run after that, so a test waits for this instead of waiting a while for a call that
// must not come.
class CallbackWatch {
public:
    template <class Callback>
    auto operator()(Callback callback) {
        auto token = std::make_shared<char>();
        tokens_.push_back(token);
        return [callback = std::move(callback), token](auto&&... args) mutable {
            return callback(std::forward<decltype(args)>(args)...);
        };
    }
    bool allReleased() const {
        return std::all_of(tokens_.begin(), tokens_.end(), [](const auto& t) { return t.expired(); });
    }

private:
    std::vector<std::weak_ptr<char>> tokens_;
};

}  // namespace vtest
