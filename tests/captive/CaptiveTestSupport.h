#pragma once

#include <atomic>
#include <mutex>
#include <optional>
#include <string>

#include "module/account/VLMAuthCredential.h"
#include "module/account/VLMAuthResultInfo.h"
#include "module/account/VLMUUIDManager.h"
#include "platform/core/RunLoop.h"
#include "tests/support/SimFixture.h"
#include "tools/sim/CaptiveWorld.h"

namespace vtest {

inline constexpr const char* kPhone = "13800000000";
inline constexpr const char* kPassword = "pw-Secret9";
inline constexpr const char* kToken = "tok-Secret-0";

// A WISPr client's result, with the thread it arrived on: a client that answered from its worker
// queue would race with the test's main loop.
template <class T>
class Handoff {
public:
    void set(T value) {
        {
            std::lock_guard lock(mutex_);
            value_ = std::move(value);
            ++calls_;
            onMain_ = plat::isMainThread();
        }
        // Wakes a main loop that waits for the result instead of letting it sleep out its poll.
        plat::RunLoop::main().post([] {});
    }
    bool ready() const { return calls_.load() > 0; }
    T value() const {
        std::lock_guard lock(mutex_);
        return *value_;
    }
    int calls() const { return calls_.load(); }
    bool calledOnMain() const {
        std::lock_guard lock(mutex_);
        return onMain_;
    }

private:
    mutable std::mutex mutex_;
    std::optional<T> value_;
    std::atomic<int> calls_{0};
    bool onMain_ = false;
};

class CaptiveFixture : public SimFixture {
public:
    // Public for the set-up steps of case tables.
    using SimFixture::sim;
    sim::CaptiveWorld& world() { return sim().captive(); }

protected:
    std::string deviceId() { return VLMUUIDManager::sharedInstance().getUUIDString().value_or(""); }
    // The requests that reached `host`.
    std::vector<sim::Request> requestsTo(const std::string& host) {
        std::vector<sim::Request> out;
        for (auto& r : sim().journal().all())
            if (r.host == host) out.push_back(r);
        return out;
    }
    std::vector<sim::Request> posts() { return sim().journal().matching("POST", "*"); }
    // No secret of these tests in any log file.
    void expectNoSecretsLogged() {
        std::string log = allLogText();
        for (const std::string& secret : {std::string(kPhone), std::string(kPassword), std::string(kToken)}) {
            if (!secret.empty()) {
                EXPECT_EQ(log.find(secret), std::string::npos) << "logged: " << secret;
            }
        }
    }
};

}  // namespace vtest
