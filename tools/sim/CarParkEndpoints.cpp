/*
 * Answers the simulator's car park endpoint with one fixed list of parks. installCarParkEndpoints
 * serves carParkAnswer as it is, and serveCarParkFault puts an error, a misshapen, an empty or a
 * delayed answer on the same path. The delayed one still carries the usual data.
 */
#include "tools/sim/CarParkEndpoints.h"

#include "tools/sim/Simulator.h"
#include "tools/sim/WebService.h"

namespace sim {

plat::Json carParkAnswer() {
    struct CarPark {
        const char* name;
        const char* address;
        int total, available;
    };
    // Nothing here depends on the clock. The second park has 0 spaces free, so the list shows a
    // full one beside those with room.
    const CarPark parks[] = {
        {"望澜广场地下停车场", "望澜路120号", 620, 48},     {"琴湾中心停车场", "岚桥路268号", 410, 0},
        {"鹤汀商城停车库", "鹤汀路2号", 350, 112},          {"晓渚剧院公共停车场", "晓渚路1号", 180, 9},
        {"苍澜滨江停车场", "蓼汀路169号", 240, 77},         {"澄屿老街停车库", "桐岭路168号", 530, 206},
        {"翎湾中心绿地停车场", "翎湾大道1088号", 900, 431},
    };
    plat::Json data = plat::Json::array();
    for (const auto& p : parks)
        data.push_back(
            {{"name", p.name}, {"address", p.address}, {"total", p.total}, {"available", p.available}});
    return {{"time", "2026-12-14T09:30:00.000+0800"}, {"data", data}};
}

void installCarParkEndpoints(Simulator& simulator) {
    simulator.webService().serveJson(kCarParkPath, carParkAnswer());
}

void serveCarParkFault(Simulator& simulator, FeedFault fault, plat::Seconds delay) {
    WebService& service = simulator.webService();
    switch (fault) {
        case FeedFault::ErrorStatus:
            service.serveError("GET", kCarParkPath, "停车信息暂时不可用", 503);
            return;
        case FeedFault::WrongShape:
            service.serveJson(kCarParkPath, plat::Json::array({{{"message", "ok"}}}));
            return;
        case FeedFault::EmptyList:
            // The object keeps its "data" key with no rows, and has no "time".
            service.serveJson(kCarParkPath, {{"data", plat::Json::array()}});
            return;
        case FeedFault::Slow:
            service.serveSlow("GET", kCarParkPath, delay, carParkAnswer());
            return;
    }
}

}  // namespace sim
