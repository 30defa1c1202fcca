/*
 * Checks a Wi-Fi quality probe at three levels: turning reachability flags into a status number,
 * formatting byte counts, and running a whole download against the simulator. For the download,
 * each case overrides the network status, serves a body and compares the console lines by prefix,
 * because measured speeds vary. The console is a static pointer to a stream local to runProbe(),
 * so it has to be set before the probe and cleared before that stream goes away.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "captive/VLMWIFIQuality.h"
#include "platform/graphics/Image.h"
#include "platform/net/NetworkStatus.h"
#include "tests/support/CaseName.h"
#include "tests/support/SimFixture.h"

namespace {

using namespace std::chrono_literals;

// A trailing newline adds no empty last line, and empty text gives an empty vector, which is what
// the cases without a download compare against.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) out.push_back(line);
    return out;
}

// Without the reachable flag the status is 0. With it, WWAN gives 1 even if a connection is
// required. Otherwise a required connection gives 0, unless on-demand or on-traffic is set and no
// intervention is needed, which gives 2. The last row shows that intervention does not matter when
// no connection is required.
TEST(VLMWIFIQualityFlags, StatusFromTheFlags) {
    struct Case {
        std::uint32_t flags;
        int status;
    };
    const std::uint32_t reachable = kVLMReachabilityFlagReachable;
    const std::vector<Case> cases = {
        {0, 0},
        {kVLMReachabilityFlagConnectionRequired, 0},
        {reachable, 2},
        {reachable | kVLMReachabilityFlagIsWWAN, 1},
        {reachable | kVLMReachabilityFlagIsWWAN | kVLMReachabilityFlagConnectionRequired, 1},
        {reachable | kVLMReachabilityFlagConnectionRequired, 0},
        {reachable | kVLMReachabilityFlagConnectionRequired | kVLMReachabilityFlagConnectionOnDemand, 2},
        {reachable | kVLMReachabilityFlagConnectionRequired | kVLMReachabilityFlagConnectionOnTraffic, 2},
        {reachable | kVLMReachabilityFlagConnectionRequired | kVLMReachabilityFlagConnectionOnTraffic |
             kVLMReachabilityFlagInterventionRequired,
         0},
        {reachable | kVLMReachabilityFlagConnectionOnTraffic | kVLMReachabilityFlagInterventionRequired, 2},
    };
    for (const auto& c : cases) EXPECT_EQ(networkStatusForFlags(c.flags), c.status) << std::hex << c.flags;
}

// Units step by 1000, not 1024. Kilobytes are rounded to whole numbers, so 1499 gives "1 kB" and
// 1500 gives "2 kB", while larger units keep one decimal. Zero has its own wording, and a negative
// count keeps its sign.
TEST(VLMWIFIQualityFormat, ByteCounts) {
    struct Case {
        std::int64_t bytes;
        const char* text;
    };
    for (const Case& c : {Case{0, "Zero kB"}, Case{1, "1 bytes"}, Case{999, "999 bytes"}, Case{1000, "1 kB"},
                          Case{1499, "1 kB"}, Case{1500, "2 kB"}, Case{2'500'000, "2.5 MB"},
                          Case{3'000'000'000, "3.0 GB"}, Case{-2000, "-2 kB"}})
        EXPECT_EQ(VLMWIFIQuality::formatByteCount(c.bytes), c.text) << c.bytes;
}

class VLMWIFIQualityTest : public vtest::SimFixture {
protected:
    static constexpr const char* kHost = "img.velmora-static.test";

    void TearDown() override {
        VLMWIFIQuality::setConsole(nullptr);
        SimFixture::TearDown();
    }
    // Starts the probe and returns what it printed once the download ended (at once when it started
    // none).
    std::vector<std::string> runProbe() {
        std::ostringstream console;
        VLMWIFIQuality::setConsole(&console);
        VLMWIFIQuality::testWIFIQuality();
        // Output right after the call means that a download began; with none there is nothing to
        // wait for. Both verdict lines contain "WiFi", which ends the wait. The picture case
        // expects one more line after the verdict, so the probe has to print both before the loop
        // checks the condition again.
        if (!console.str().empty()) {
            EXPECT_TRUE(loop().runUntil([&] { return console.str().find("WiFi") != std::string::npos; }, 10s))
                << console.str();
        }
        VLMWIFIQuality::setConsole(nullptr);
        return lines(console.str());
    }
    void servePicture(std::string body, std::string type, int status = 200) {
        // The handler runs later, while the loop turns, so it keeps its own copies of the
        // arguments.
        sim().route(kHost, "GET", "/speedtest/probe.png", [body, type, status](const sim::Request&) {
            return sim::Response::text(body, type, status);
        });
    }
};

struct OutcomeCase {
    const char* name;
    int reachability;
    const char* body;  // null: a real picture
    const char* type;
    int status;
    // An empty list also means that no request may reach the simulator.
    std::vector<std::string> prefixes;  // of the printed lines, in order
};

void PrintTo(const OutcomeCase& c, std::ostream* os) {
    *os << c.name;
}

class VLMWIFIQualityOutcomeTest : public VLMWIFIQualityTest,
                                  public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(VLMWIFIQualityOutcomeTest, Outcomes) {
    const OutcomeCase& c = GetParam();
    std::string body = c.body ? c.body : "";
    // Builds a real PNG for rows without a body. An empty result would silently turn the picture
    // case into one without a picture, hence the assertion.
    if (!c.body) {
        body = plat::Image::withColor(plat::Color{0.2, 0.4, 0.6, 1}, {40, 40})->pngData();
        ASSERT_FALSE(body.empty());
    }
    plat::NetworkStatus::sharedInstance().setOverride({c.reachability, "Velmora", "10.0.0.9"});
    servePicture(body, c.type, c.status);
    const auto printed = runProbe();
    // Has to be fatal, since the loop below uses the same index for both lists.
    ASSERT_EQ(printed.size(), c.prefixes.size()) << testing::PrintToString(printed);
    for (std::size_t i = 0; i < printed.size(); ++i) {
        // Searching backwards from position 0 can match only at the start, so a result of 0 means
        // that the line begins with the prefix.
        EXPECT_EQ(printed[i].rfind(c.prefixes[i], 0), 0u) << printed[i];
    }
    for (const auto& line : printed) {
        if (line.find("Speed:") != std::string::npos) {
            EXPECT_EQ(line.substr(line.size() - 2), "/s");
        }
    }
    EXPECT_EQ(sim().journal().matching("GET", "/speedtest/probe.png").size(), c.prefixes.empty() ? 0u : 1u);
    EXPECT_EQ(allLogText().find("Download"), std::string::npos) << "console only";
}

// A 200 answer that is no picture still gets the first verdict but no overall speed line, whereas
// the 404 gets the other verdict. With reachability 2 or 1 the probe prints nothing and sends
// nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, VLMWIFIQualityOutcomeTest,
    ::testing::Values(OutcomeCase{"a picture",
                                  3,
                                  nullptr,
                                  "image/png",
                                  200,
                                  {"Download <Begin>", "Download Section Speed:", "这WiFi还行，凑活着用",
                                   "Download Overall Speed:"}},
                      OutcomeCase{"no picture in the answer",
                                  3,
                                  "not a picture",
                                  "image/png",
                                  200,
                                  {"Download <Begin>", "Download Section Speed:", "这WiFi还行，凑活着用"}},
                      OutcomeCase{
                          "not found",
                          3,
                          "missing",
                          "text/plain",
                          404,
                          {"Download <Begin>", "Download Section Speed:", "辣鸡WiFi，颓我信仰，耗我电量"}},
                      OutcomeCase{"cellular", 2, nullptr, "image/png", 200, {}},
                      OutcomeCase{"no network", 1, nullptr, "image/png", 200, {}}),
    vtest::CaseName());

}  // namespace
