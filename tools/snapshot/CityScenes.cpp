#include "tools/snapshot/CityScenes.h"

#include "module/city/VLMAQIDataGetter.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/Renderer.h"
#include "tools/snapshot/LiveWorld.h"
#include "ui/city/VLMAQISiteView.h"
#include "ui/city/VLMAQIView.h"

namespace scenes {

namespace {

constexpr double kRowHeight = 52;

bool aqiPanels(LiveWorld& live, const std::string& path) {
    auto getter = VLMAQIDataGetter::make();
    bool done = false;
    getter->updateFromCache(false, [&done] { done = true; });
    if (!live.waitFor([&done] { return done; }) || !getter->avgInfo || !getter->stations) return false;

    // The weather detail's dark sky behind the panel and the station list.
    auto root = std::make_shared<plat::View>(plat::Rect{0, 0, 375, 667});
    root->setBackgroundColor(plat::Color::rgb(31, 62, 102));
    auto title = std::make_shared<plat::Label>(plat::Rect{16, 12, 343, 24});
    title->setText("空气质量 · 凯斯蒙特");
    title->setFont(plat::Font::boldSystemFont(17));
    title->setTextColor(plat::Color::whiteColor());
    root->addSubview(title);

    auto panel = VLMAQIView::initWithFrame({0, 40, 375, 140});
    panel->setInfo(getter->avgInfo);
    root->addSubview(panel);

    double y = 190;
    for (const auto& station : *getter->stations) {
        auto row = VLMAQISiteView::initWithFrame({});
        row->setInfo(station);
        row->setFrame({0, y, 375, kRowHeight});
        root->addSubview(row);
        y += kRowHeight;
    }
    live.window->addSubview(root);
    live.window->layoutIfNeeded();
    return plat::writeSnapshotPNG(*live.window, path);
}

}  // namespace

bool isCityScene(const std::string& name) {
    return name == "city-aqi-panels";
}

bool writeCityScene(const std::string& name, const std::string& path) {
    LiveWorld live;
    if (name == "city-aqi-panels") return aqiPanels(live, path);
    return false;
}

}  // namespace scenes
