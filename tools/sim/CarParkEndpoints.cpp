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
    const CarPark parks[] = {
        {"人民广场地下停车场", "人民大道120号", 620, 48},
        {"来福士广场停车场", "西藏中路268号", 410, 0},
        {"新世界城停车库", "南京西路2号", 350, 112},
        {"大世界公共停车场", "延安东路1号", 180, 9},
        {"外滩源停车场", "圆明园路169号", 240, 77},
        {"豫园商城停车库", "福佑路168号", 530, 206},
        {"陆家嘴中心绿地停车场", "陆家嘴环路1088号", 900, 431},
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
            service.serveJson(kCarParkPath, {{"data", plat::Json::array()}});
            return;
        case FeedFault::Slow:
            service.serveSlow("GET", kCarParkPath, delay, carParkAnswer());
            return;
    }
}

}  // namespace sim
