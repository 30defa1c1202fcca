#include "platform/core/PendingWork.h"

#include <atomic>

#include "platform/core/RunLoop.h"

namespace plat {
namespace {

std::atomic<std::size_t> gPending{0};

}  // namespace

PendingWork::Token::Token() {
    gPending.fetch_add(1);
}

PendingWork::Token::~Token() {
    release();
}

PendingWork::Token::Token(Token&& other) noexcept : held_(other.held_) {
    other.held_ = false;
}

PendingWork::Token& PendingWork::Token::operator=(Token&& other) noexcept {
    if (this != &other) {
        release();
        held_ = other.held_;
        other.held_ = false;
    }
    return *this;
}

void PendingWork::Token::release() {
    if (!held_) return;
    held_ = false;
    // The last unit wakes a loop that waits for idleness; whatever the work posted is queued already.
    if (gPending.fetch_sub(1) == 1) RunLoop::main().wakeUp();
}

std::size_t PendingWork::count() {
    return gPending.load();
}

}  // namespace plat
