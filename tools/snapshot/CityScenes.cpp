/*
 * Draws either the air-quality panels or the dashboard with at most one card open. The panels are
 * plain views laid out by hand from a getter made for the scene, while the dashboard is the real
 * page, fed through the shared getters. The kCards table serves both public functions: a name is
 * known when it has an entry, and the entry's number tells which card to open.
 */
#include "tools/snapshot/CityScenes.h"

#include <utility>

#include "module/city/VLMAQIDataGetter.h"
#include "module/city/VLMLotteryDataGetter.h"
#include "module/city/VLMPlateDataGetter.h"
#include "module/city/VLMRoadDataGetter.h"
#include "module/city/VLMWeatherInfoGetter.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/Renderer.h"
#include "tools/sim/CityFeedEndpoints.h"
#include "tools/snapshot/LiveWorld.h"
#include "ui/city/VLMAQISiteView.h"
#include "ui/city/VLMAQIView.h"
#include "ui/city/VLMKessmontViewController.h"
#include "ui/common/VLMNavigationViewController.h"
#include "ui/common/VLMViewController.h"

namespace scenes {

namespace {

// Height and spacing of the station rows. They start at 190, so in a root 667 high nine rows fit
// whole, the ninth ending at 190 + 9 * 52 = 658.
constexpr double kRowHeight = 52;

bool aqiPanels(LiveWorld& live, const std::string& path) {
    auto getter = VLMAQIDataGetter::make();
    bool done = false;
    getter->updateFromCache(false, [&done] { done = true; });
    // The callback alone is not enough: both the average and the stations must be there, because
    // they are dereferenced below without another check.
    if (!live.waitFor([&done] { return done; }) || !getter->avgInfo || !getter->stations) return false;

    // The weather detail's dark sky behind the panel and the station list.
    auto root = std::make_shared<plat::View>(plat::Rect{0, 0, 375, 667});
    root->setBackgroundColor(plat::Color::rgb(31, 62, 102));
    auto title = std::make_shared<plat::Label>(plat::Rect{16, 12, 343, 24});
    title->setText("空气质量 · 凯斯蒙特");
    title->setFont(plat::Font::boldSystemFont(17));
    title->setTextColor(plat::Color::whiteColor());
    root->addSubview(title);

    // The panel covers 40 to 180, which leaves a gap of 10 above the first row.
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

// The dashboard on the main screen's stack with every feed loaded; `tile` (when not negative) opens
// its card, which is then scrolled into view.
bool dashboard(LiveWorld& live, const std::string& path, int tile) {
    // The auction of the month is over, so that the plate card has two finished auctions to show.
    plat::Json auctions = sim::cityFeedAnswer(sim::CityFeed::PlateAuctions);
    // Marks the last auction in the feed's order. The changed answer has to be served before the
    // page is built, or the page could load the unchanged one.
    auctions.back()["finished"] = true;
    sim::serveCityFeedAnswer(*live.simulator, sim::CityFeed::PlateAuctions, auctions);

    auto container = std::make_shared<VLMViewController>();
    container->isRoot = true;
    auto stack = VLMNavigationViewController::initWithRootViewController(container);
    live.window->setRootViewController(stack);
    live.window->layoutIfNeeded();
    // Only the page's view goes into the container; the page is not added as a child controller
    // here, and this local keeps it alive until the picture is written.
    auto page = VLMKessmontViewController::initWithContainerViewController(container);
    page->view()->setFrame(container->view()->bounds());
    container->view()->addSubview(page->view());
    live.window->layoutIfNeeded();
    // Weather, plate auctions, lottery and closed roads must all be there. The data of the other
    // cards is not checked, so a missing one does not fail the scene.
    const bool loaded = live.waitFor([] {
        return VLMWeatherInfoGetter::sharedInstance().weatherInfo &&
               VLMPlateDataGetter::sharedInstance().plateAuctions &&
               VLMLotteryDataGetter::sharedInstance().lotterySSQ &&
               VLMRoadDataGetter::sharedInstance().closedRoads;
    });
    if (!loaded) return false;
    live.run(plat::Seconds(1));
    live.settle();
    // The tiles are the items of section 1, so "city-dashboard-fuel" selects item 2 there. The
    // plain dashboard has -1 and skips the selection.
    if (tile >= 0) {
        page->didSelectItemAtIndexPath(*page->collectionView, plat::IndexPath::forItem(tile, 1));
        live.run(plat::Seconds(2));
    }
    // The reload comes after the card is open, and the two seconds after it let the counts reach
    // their end before the drawing.
    page->collectionView->reloadData();
    live.window->layoutIfNeeded();
    live.run(plat::Seconds(2));  // the counts of the cards
    live.window->layoutIfNeeded();
    return plat::writeSnapshotPNG(*live.window, path);
}

}  // namespace

namespace {

// The dashboard with the card of one tile open, by the tile's place in the grid.
constexpr std::pair<const char*, int> kCards[] = {
    {"city-dashboard", -1},         {"city-dashboard-plate", 0},   {"city-dashboard-index", 1},
    {"city-dashboard-fuel", 2},     {"city-dashboard-traffic", 3}, {"city-dashboard-river", 4},
    {"city-dashboard-food", 5},     {"city-dashboard-lottery", 6}, {"city-dashboard-football", 7},
    {"city-dashboard-closures", 8},
};

// Compares the text, not the pointers, since one side is a std::string. The result points into the
// static table and stays valid; null means an unknown name.
const std::pair<const char*, int>* findCard(const std::string& name) {
    for (const auto& card : kCards)
        if (name == card.first) return &card;
    return nullptr;
}

}  // namespace

bool isCityScene(const std::string& name) {
    // The pointer is tested, not the tile number, so "city-dashboard" counts although its tile is
    // -1.
    return name == "city-aqi-panels" || findCard(name);
}

bool writeCityScene(const std::string& name, const std::string& path) {
    LiveWorld live;
    if (name == "city-aqi-panels") return aqiPanels(live, path);
    const auto* card = findCard(name);
    // A null card stops here, before its tile is read.
    return card && dashboard(live, path, card->second);
}

}  // namespace scenes
