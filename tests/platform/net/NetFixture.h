#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/core/BuildSettings.h"
#include "platform/core/Json.h"
#include "platform/net/HttpSession.h"
#include "tests/support/PlatformFixture.h"
#include "tools/sim/Simulator.h"

namespace vtest {

// A platform fixture with a simulator whose settings (connectTo, caFiles) are in force, so that
// requests to the real host names reach it.
class NetFixture : public PlatformFixture {
protected:
    static constexpr const char* kHost = "ws.velmora.test";

    void SetUp() override {
        PlatformFixture::SetUp();
        sim = std::make_unique<sim::Simulator>();
        const plat::Json settings = sim->settings();
        for (auto it = settings.begin(); it != settings.end(); ++it)
            plat::BuildSettings::shared().set(it.key(), *it);
    }
    void TearDown() override {
        sim->stop();
        sim.reset();
        PlatformFixture::TearDown();
    }

    static plat::Url url(const std::string& text) { return *plat::Url::parse(text); }

    // The outcome of one task run to its end through a completion handler.
    struct Outcome {
        bool done = false;
        plat::Data body;
        std::optional<plat::HttpResponse> response;
        std::optional<plat::Error> error;
        int calls = 0;
    };
    std::shared_ptr<Outcome> run(const std::shared_ptr<plat::HttpSession>& session,
                                 plat::HttpRequest request) {
        auto outcome = std::make_shared<Outcome>();
        auto task = session->dataTask(
            std::move(request), [outcome](const plat::Data& body, const auto& response, const auto& error) {
                outcome->done = true;
                outcome->calls++;
                outcome->body = body;
                outcome->response = response;
                outcome->error = error;
            });
        task->resume();
        EXPECT_TRUE(loop().runUntil([&] { return outcome->done; }, std::chrono::seconds(10)));
        return outcome;
    }

    std::unique_ptr<sim::Simulator> sim;
};

}  // namespace vtest
