#include "platform/core/SharedInstance.h"

#include <vector>

namespace plat {
namespace {
std::vector<std::function<void()>>& resets() {
    static std::vector<std::function<void()>> list;
    return list;
}
}  // namespace

void registerSharedInstanceReset(std::function<void()> reset) {
    resets().push_back(std::move(reset));
}

void resetSharedInstances() {
    // A singleton's destructor may create or reset others: take the list first.
    while (!resets().empty()) {
        auto list = std::move(resets());
        resets().clear();
        for (auto it = list.rbegin(); it != list.rend(); ++it) (*it)();
    }
}

}  // namespace plat
