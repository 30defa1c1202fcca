// Writes a PNG of a gallery of the platform's views, so that people can look at how they draw.
// Usage: velmora-snapshot [output.png]           the controls
//        velmora-snapshot table [output.png]     a grouped table under a navigation bar
//        velmora-snapshot collection [output.png] a grid of tiles in sections
//        velmora-snapshot network-connected|network-checking|survey [output.png]  the Wi-Fi screens
//        velmora-snapshot web-page [output.png]  the web page screen on a page of the simulator
//        velmora-snapshot ad-detail [output.png]  the advertisement detail screen on those pages
//        velmora-snapshot splash-ad|promotions-tab [output.png]  screens fed by the simulator
//        velmora-snapshot finance-home|finance-list|finance-search|finance-news [output.png]
//        velmora-snapshot city-aqi-panels|city-dashboard [output.png]
//        velmora-snapshot city-river-map|city-river-list|city-water-list [output.png]
//        velmora-snapshot city-dashboard-CARD [output.png]  CARD: plate, index, fuel, traffic, river, food,
//                         lottery, football or closures
//        velmora-snapshot city-lottery|city-road-closures|city-car-parks|city-car-park-list [output.png]
//        velmora-snapshot city-car-park-prefix|city-traffic [output.png]
//        velmora-snapshot personal-hub|personal-hub-logged-out|personal-devices|personal-editor [output.png]
//        velmora-snapshot personal-settings|personal-about|personal-achievements|personal-guide [output.png]
//        velmora-snapshot personal-log|personal-instructions|personal-developer [output.png]
//        velmora-snapshot fm-home|fm-radio|fm-player [output.png]  the radio's screens
//        velmora-snapshot hotspot-map-far|hotspot-map-near|hotspot-route|hotspot-list [output.png]
//        velmora-snapshot portal-menu|portal-page|portal-detail|portal-districts [output.png]
//        velmora-snapshot district-home|district-activities|district-life [output.png]
#include <cstdio>
#include <string>

#include "platform/core/RunLoop.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/View.h"
#include "tools/snapshot/AdDetailSnapshot.h"
#include "tools/snapshot/CityChartScenes.h"
#include "tools/snapshot/CityListScenes.h"
#include "tools/snapshot/CityScenes.h"
#include "tools/snapshot/CityWaterScenes.h"
#include "tools/snapshot/DistrictScenes.h"
#include "tools/snapshot/FinanceScenes.h"
#include "tools/snapshot/FmScenes.h"
#include "tools/snapshot/HotspotScenes.h"
#include "tools/snapshot/LiveScenes.h"
#include "tools/snapshot/MapTilesLoaded.h"
#include "tools/snapshot/PersonalScenes.h"
#include "tools/snapshot/PortalScenes.h"
#include "tools/snapshot/Scenes.h"
#include "tools/snapshot/TourismScenes.h"
#include "tools/snapshot/WebPageSnapshot.h"
#include "ui/common/NavigationBarStyle.h"

int main(int argc, char** argv) {
    // This thread runs the main loop, whichever thread posts to it first.
    plat::RunLoop::main().claimMainThread();
    std::string mode = argc > 1 ? argv[1] : "";
    // Scene families fed by the simulator: each knows its names and renders them.
    struct Family {
        bool (*has)(const std::string&);
        bool (*write)(const std::string&, const std::string&);
    };
    static constexpr Family kFamilies[] = {
        {scenes::isLiveScene, scenes::writeLiveScene},
        {scenes::isFinanceScene, scenes::writeFinanceScene},
        {scenes::isCityScene, scenes::writeCityScene},
        {scenes::isCityWaterScene, scenes::writeCityWaterScene},
        {scenes::isCityListScene, scenes::writeCityListScene},
        {scenes::isCityChartScene, scenes::writeCityChartScene},
        {scenes::isPortalScene, scenes::writePortalScene},
        {scenes::isPersonalScene, scenes::writePersonalScene},
        {scenes::isFmScene, scenes::writeFmScene},
        {scenes::isTourismScene, scenes::writeTourismScene},
        {scenes::isDistrictScene, scenes::writeDistrictScene},
    };
    for (const Family& family : kFamilies) {
        if (!family.has(mode)) continue;
        vlm_styleNavigationBars();
        const std::string out = argc > 2 ? argv[2] : mode + ".png";
        if (!family.write(mode, out)) {
            std::fprintf(stderr, "velmora-snapshot: cannot render %s into %s\n", mode.c_str(), out.c_str());
            return 1;
        }
        std::printf("%s\n", out.c_str());
        return 0;
    }
    if (mode == "web-page" || mode == "ad-detail") {
        vlm_styleNavigationBars();
        std::string out = argc > 2 ? argv[2] : "velmora-snapshot.png";
        if (!(mode == "web-page" ? writeWebPageSnapshot(out) : writeAdDetailSnapshot(out))) return 1;
        std::printf("%s\n", out.c_str());
        return 0;
    }
    // The application's screens have its bars; the UI kit's own views (table, collection, gallery) the kit's.
    const bool hotspots = mode.rfind("hotspot-", 0) == 0;
    const bool wifi = mode == "network-connected" || mode == "network-checking" || mode == "survey";
    if (wifi || hotspots) vlm_styleNavigationBars();
    if (mode == "table" || mode == "collection" || wifi || hotspots) {
        --argc;
        ++argv;
    } else {
        mode = "gallery";
    }
    const scenes::Scene scene = hotspots ? makeHotspotScene(mode) : scenes::makeScene(mode);
    if (!scene.root) {
        std::fprintf(stderr, "velmora-snapshot: no scene %s\n", mode.c_str());
        return 1;
    }
    std::string out = argc > 1 ? argv[1] : "velmora-snapshot.png";
    if (hotspots && !scenes::loadMapTiles(*scene.root)) {
        std::fprintf(stderr, "velmora-snapshot: the map's tiles did not come\n");
        return 1;
    }
    if (!plat::writeSnapshotPNG(*scene.root, out)) {
        std::fprintf(stderr, "velmora-snapshot: cannot write %s\n", out.c_str());
        return 1;
    }
    std::printf("%s\n", out.c_str());
    return 0;
}
