// The river water-quality screen against the simulator's rivers feed: the map's badges and their
// bubble, the list, the switch between them, and a row tap that selects its own point on the map.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "module/city/VLMRiversDataGetter.h"
#include "module/statistics/TLStatistics.h"
#include "platform/core/BuildSettings.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "platform/text/Localization.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/Indicators.h"
#include "platform/ui/Layer.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/TouchInjector.h"
#include "tests/support/CaseName.h"
#include "tests/ui/MainStackFixture.h"
#include "tests/ui/city/CityDashboardFixture.h"
#include "tools/sim/CityFeedEndpoints.h"
#include "ui/city/VLMCityColors.h"
#include "ui/city/VLMCityDetailCards.h"
#include "ui/city/VLMRiversCalloutView.h"
#include "ui/city/VLMRiversListViewController.h"
#include "ui/city/VLMRiversLocationViewController.h"
#include "ui/city/VLMRiversMapViewController.h"
#include "ui/common/Palette.h"

namespace {

using namespace std::chrono_literals;
using sim::CityFeed;
using sim::FeedFault;
using vtest::CaseName;

// One point of the feed, latitude before longitude as in the map's coordinates. riversAnswer()
// turns the two round.
struct Point {
    const char* name;
    const char* river;
    const char* level;
    double lat, lon;
};

// A feed answer of the points given, in their order.
plat::Json riversAnswer(const std::vector<Point>& points) {
    // GeoJSON wants longitude first, so a point at 27.2451, 131.4904 is written as [131.4904,
    // 27.2451]. Without the swap the badges would land in the wrong place.
    plat::Json features = plat::Json::array();
    for (const auto& p : points)
        features.push_back(
            {{"type", "Feature"},
             {"geometry", {{"type", "Point"}, {"coordinates", plat::Json::array({p.lon, p.lat})}}},
             {"properties", {{"name", p.name}, {"riverName", p.river}, {"level", p.level}}}});
    return {{"type", "FeatureCollection"}, {"features", features}};
}

// A test that needs points loads or serves the feed first and calls open() afterwards, so the
// getter already holds them when the screen is built. The helpers that reach into the screen work
// only once open() has run.
class RiverScreensTest : public vtest::MainStackFixture {
protected:
    // The screen is let go before the base fixture takes down the stack it was pushed on.
    void TearDown() override {
        screen.reset();
        MainStackFixture::TearDown();
    }

    // Asks the rivers feed for a normal load and waits for its end.
    void loadFeed() {
        // Set by the callback whatever the outcome of the load, so the failure cases can wait here
        // as well.
        bool done = false;
        VLMRiversDataGetter::sharedInstance().updateFromCache(false, [&](auto) { done = true; });
        ASSERT_TRUE(loop().runUntil([&] { return done; }, 10s));
    }
    // Puts the points in the simulator first and loads afterwards, so the getter ends up with
    // exactly these.
    void serve(const std::vector<Point>& points) {
        sim::serveCityFeedAnswer(sim(), CityFeed::Rivers, riversAnswer(points));
        loadFeed();
    }
    // Pushes without animation, then gives the loop a moment and forces the layout, so that pages,
    // badges and frames can be checked straight away.
    void open() {
        screen = std::make_shared<VLMRiversLocationViewController>();
        stack->pushViewController(screen, false);
        loop().runFor(100ms);
        window->layoutIfNeeded();
    }
    VLMRiversMapViewController& map() { return *screen->mapViewController; }
    VLMRiversListViewController& list() { return *screen->listViewController; }
    // The map's annotations that are river points, in the order the map gives them. Any other
    // kind, such as one for the user's position, fails the cast and is left out.
    std::vector<std::shared_ptr<VLMRiversAnnotation>> badges() {
        std::vector<std::shared_ptr<VLMRiversAnnotation>> found;
        for (const auto& a : map().mapView->annotations())
            if (auto river = std::dynamic_pointer_cast<VLMRiversAnnotation>(a)) found.push_back(river);
        return found;
    }
    // Gives null when the map's view for the annotation is missing or of another type, so callers
    // assert on it before use.
    std::shared_ptr<VLMRiversAnnotationView> badgeView(
        const std::shared_ptr<VLMRiversAnnotation>& annotation) {
        return std::dynamic_pointer_cast<VLMRiversAnnotationView>(
            map().mapView->viewForAnnotation(annotation));
    }
    // The first selected annotation, or null when nothing is selected, which lets a test check
    // both with one call.
    std::shared_ptr<plat::MapAnnotation> selected() {
        const auto chosen = map().mapView->selectedAnnotations();
        return chosen.empty() ? nullptr : chosen.front();
    }
    void tapSegment(int index) {
        auto& control = *screen->segmentControl;
        const plat::Rect f = control.convertRectToView(control.bounds(), nullptr);
        // Aims at the middle of one of two equal segments: index 0 gives a quarter of the width,
        // index 1 three quarters.
        touches->tap({f.x() + f.width() * (index + 0.5) / 2, f.midY()});
        loop().runFor(100ms);
        window->layoutIfNeeded();
    }
    // The page on show is the screen's first child controller, or null when it has none.
    std::shared_ptr<plat::ViewController> shownPage() {
        return screen->childViewControllers().empty() ? nullptr : screen->childViewControllers().front();
    }
    // A page view counts as open while its name has an entry in the access times. Without a
    // statistics instance the answer is false, and none is created by asking.
    bool pageViewOpen(const std::string& name) {
        auto kit = TLStatistics::existingInstance();
        return kit && kit->viewAccessTimeDic.contains(name);
    }

    std::shared_ptr<VLMRiversLocationViewController> screen;
};

TEST_F(RiverScreensTest, TheMapShowsABadgePerPointOfTheFeedInItsClassColour) {
    loadFeed();
    const auto points = VLMRiversDataGetter::sharedInstance().riversInfos;
    ASSERT_EQ(points.size(), 9u);
    open();
    EXPECT_EQ(screen->customNavigationBar()->titleView(), screen->segmentControl);
    EXPECT_EQ(screen->title(), "");
    EXPECT_EQ(screen->segmentControl->titleForSegment(0), plat::localized("分布"));
    EXPECT_EQ(screen->segmentControl->titleForSegment(1), plat::localized("列表"));
    EXPECT_EQ(screen->segmentControl->selectedSegmentIndex(), 0);
    EXPECT_EQ(shownPage(), screen->mapViewController);
    EXPECT_EQ(map().view()->frame(), screen->view()->bounds());
    EXPECT_TRUE(pageViewOpen(VLMRiversMapViewController::kPageName));

    const auto shown = badges();
    ASSERT_EQ(shown.size(), points.size());
    // The controller's own array holds the same objects in the same order as the map. Later tests
    // lean on this when they use a feed index to pick an annotation.
    EXPECT_EQ(map().annotationsArr, shown);
    for (std::size_t i = 0; i < points.size(); ++i) {
        SCOPED_TRACE(*points[i].name);
        EXPECT_EQ(shown[i]->title(), points[i].name);
        EXPECT_EQ(shown[i]->subtitle(), points[i].riverName);
        EXPECT_EQ(shown[i]->quality(), points[i].quality);
        EXPECT_EQ(shown[i]->coordinate().latitude, points[i].latitude);
        auto view = badgeView(shown[i]);
        ASSERT_TRUE(view);
        EXPECT_EQ(view->reuseIdentifier(), VLMRiversMapViewController::kReuseIdentifier);
        // The map must not put up a bubble of its own, because the badge brings its own when it is
        // selected.
        EXPECT_FALSE(view->canShowCallout);
        EXPECT_EQ(view->quality(), points[i].quality);
        EXPECT_EQ(view->qualityLabel->text(), points[i].quality);
        EXPECT_EQ(view->qualityLabel->textColor(), plat::Color::whiteColor());
        auto bounce =
            std::dynamic_pointer_cast<plat::KeyframeAnimation>(view->layer()->animationForKey("bounce"));
        ASSERT_TRUE(bounce);
        // The badge starts at almost nothing, overshoots to 1.1, dips to 0.9 and settles at its
        // true size.
        EXPECT_EQ(bounce->values, (std::vector<plat::AnimValue>{0.05, 1.1, 0.9, 1.0}));
    }
    // The pill takes the class colour; a point that is not monitored the light text colour.
    EXPECT_EQ(qualityTextColor(shown[0]->quality()), paletteOrangeColor());
    // The last point of the feed has no class, which makes it the one that shows the fallback
    // colour.
    EXPECT_EQ(shown[8]->quality(), "未监测");
    EXPECT_EQ(qualityTextColor(shown[8]->quality()), paletteLightTextColor());
    // No fix: the map stays on the city's centre.
    const auto centre = plat::BuildSettings::shared().value("cityMapCenter");
    EXPECT_NEAR(map().mapView->centerCoordinate().latitude, centre[0].get<double>(), 1e-9);
}

TEST_F(RiverScreensTest, TheSegmentSwitchesToTheListOfEveryPointAndBack) {
    loadFeed();
    const auto points = VLMRiversDataGetter::sharedInstance().riversInfos;
    open();
    // Held on to here so that the checks below follow this very view out of the window and back
    // in, and would notice a map built anew.
    auto mapView = map().view();
    tapSegment(1);
    // Just one child means the map page was really taken out and not merely covered by the list.
    EXPECT_EQ(screen->childViewControllers().size(), 1u);
    EXPECT_EQ(shownPage(), screen->listViewController);
    EXPECT_FALSE(mapView->window());
    EXPECT_EQ(list().view()->frame(), screen->view()->bounds());
    // The screen's bar stays above the page.
    EXPECT_EQ(screen->view()->subviews().back(), screen->customNavigationBar());

    ASSERT_EQ(list().tableview->numberOfRowsInSection(0), static_cast<int>(points.size()));
    // Only the rows on the screen have cells, so the loop compares those, while the row count
    // above covers the whole feed.
    const auto cells = list().tableview->visibleCells();
    ASSERT_GE(cells.size(), 5u);
    for (std::size_t row = 0; row < cells.size(); ++row) {
        SCOPED_TRACE(row);
        auto cell = std::dynamic_pointer_cast<VLMRiversTableViewCell>(cells[row]);
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->nameLabel->text(), *points[row].name);
        EXPECT_EQ(cell->valueLabel->text(), points[row].quality);
        EXPECT_EQ(cell->valueLabel->textColor(), qualityTextColor(points[row].quality));
        // The stripes begin with gray here, the reverse of the drinking-water list, where even
        // rows are white.
        EXPECT_EQ(cell->backgroundColor(), row % 2 == 0 ? paletteBackgroundGrayColor() : paletteWhiteColor());
        EXPECT_EQ(cell->frame().height(), VLMRiversListViewController::kRowHeight);
        EXPECT_GE(cell->convertRectToView(cell->bounds(), nullptr).y(), 64);
    }
    // The list counts as the map's page.
    EXPECT_TRUE(pageViewOpen("RiverQualityMapView"));

    // Going back must bring the same map view into the window and take the list's view out of it.
    tapSegment(0);
    EXPECT_EQ(shownPage(), screen->mapViewController);
    EXPECT_TRUE(mapView->window());
    EXPECT_FALSE(list().view()->window());
    // The map kept its badges while it was away.
    EXPECT_EQ(badges().size(), points.size());
}

struct FailureCase {
    std::string name;
    FeedFault fault;
    std::size_t pointsAfterAGoodLoad;  // an empty list is an answer; the others are failures
    friend void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }
};

// Joins the river fixture's helpers with a fault as parameter, so that each fault runs through the
// same steps.
class RiverFeedFailureTest : public RiverScreensTest, public testing::WithParamInterface<FailureCase> {};

TEST_P(RiverFeedFailureTest, AFailedFeedShowsNoPointsAndOnlyAnAnswerReplacesEarlierOnes) {
    // No good load comes before this one in the test, so there are no earlier points to fall back
    // on and each fault leaves map and list empty.
    sim::serveCityFeedFault(sim(), CityFeed::Rivers, GetParam().fault);
    loadFeed();
    open();
    EXPECT_TRUE(badges().empty());
    EXPECT_TRUE(map().annotationsArr.empty());
    tapSegment(1);
    EXPECT_EQ(list().tableview->numberOfRowsInSection(0), 0);
    // A tap where a row would be does nothing.
    touches->tap({100, 90});
    // A row tap selects its point after half a second, so the wait has to be longer than that for
    // a late effect to show.
    loop().runFor(1s);
    EXPECT_EQ(shownPage(), screen->listViewController);
    stack->popViewControllerAnimated(false);
    // The stack has let go of the screen by now; dropping this reference too means the second half
    // starts from a new one.
    screen.reset();
    loop().runFor(100ms);

    // A good load first gives the getter its nine points, and only then does the fault return.
    // What remains afterwards shows whether the failed load wiped them.
    sim::serveCityFeed(sim(), CityFeed::Rivers);
    loadFeed();
    sim::serveCityFeedFault(sim(), CityFeed::Rivers, GetParam().fault);
    loadFeed();
    open();
    // An error status or a wrong shape leaves the nine earlier points in place. An empty list is a
    // valid answer and replaces them, so none are left.
    EXPECT_EQ(badges().size(), GetParam().pointsAfterAGoodLoad);
}

INSTANTIATE_TEST_SUITE_P(Faults, RiverFeedFailureTest,
                         testing::Values(FailureCase{"ErrorStatus", FeedFault::ErrorStatus, 9},
                                         FailureCase{"WrongShape", FeedFault::WrongShape, 9},
                                         FailureCase{"EmptyList", FeedFault::EmptyList, 0}),
                         CaseName());

TEST_F(RiverScreensTest, ARowTapShowsTheMapAtOnceAndSelectsThatRowsPointHalfASecondLater) {
    // Two points share a name; the river differs.
    serve({{"大桥", "镜溪", "Ⅲ", 27.2451, 131.4904},
           {"荻川闸", "苍澜江", "Ⅱ", 27.0560, 131.4631},
           {"大桥", "苍澜江", "Ⅴ+", 27.2087, 131.5002}});
    open();
    tapSegment(1);
    const auto cells = list().tableview->visibleCells();
    ASSERT_EQ(cells.size(), 3u);
    touches->tapView(*cells[2]);
    // The page and the segment change right with the tap; only the selection waits.
    EXPECT_EQ(shownPage(), screen->mapViewController);
    EXPECT_EQ(screen->segmentControl->selectedSegmentIndex(), 0);
    EXPECT_FALSE(selected());
    // The two waits stand on either side of the half second: after 400 ms nothing may be selected
    // yet, after 900 ms the point must be.
    loop().runFor(400ms);
    EXPECT_FALSE(selected());
    loop().runFor(500ms);
    // The third point, not the first of that name.
    EXPECT_EQ(selected(), map().annotationsArr[2]);
    // Selecting the point also moves the map, so its centre is now the point's own coordinate.
    EXPECT_NEAR(map().mapView->centerCoordinate().latitude, 27.2087, 1e-9);
    EXPECT_NEAR(map().mapView->centerCoordinate().longitude, 131.5002, 1e-9);
    auto view = badgeView(map().annotationsArr[2]);
    ASSERT_TRUE(view && view->calloutView);
    EXPECT_EQ(view->calloutView->subtitleLabel->text(), "河流:苍澜江");
    // The feed's level "Ⅴ+" reaches the bubble as "劣Ⅴ类", behind the bubble's own prefix.
    EXPECT_EQ(view->calloutView->qualityLabel->text(), "水质:劣Ⅴ类");

    // Row 0 picks the first; without a row the first of the name is chosen.
    screen->showLocationOnMap(list().nearest[0], 0);
    // The call through the screen has the same delay as a row tap, so the loop must run before the
    // selection is read. The calls on the map below are checked without a wait.
    loop().runFor(1s);
    EXPECT_EQ(selected(), map().annotationsArr[0]);
    map().showLocationOnMap(list().nearest[2]);
    EXPECT_EQ(selected(), map().annotationsArr[0]);
    // A name the map does not know changes nothing.
    VLMRiversQualityInfo stranger = list().nearest[1];
    // The row passed along is a valid one, but the name no longer fits it. The selection must
    // stay, so a row alone is not enough to pick a point.
    stranger.name = "别处";
    map().showLocationOnMap(stranger, 1);
    EXPECT_EQ(selected(), map().annotationsArr[0]);
}

TEST_F(RiverScreensTest, LeavingTheScreenWithinTheHalfSecondLeavesNothingBehind) {
    loadFeed();
    open();
    // A copy of the second point, so it stays usable after the screen is gone; its index is passed
    // as the row below.
    const VLMRiversQualityInfo point = VLMRiversDataGetter::sharedInstance().riversInfos.at(1);
    // Weak references watch the two controllers without keeping them alive themselves.
    std::weak_ptr<VLMRiversLocationViewController> weak = screen;
    std::weak_ptr<VLMRiversMapViewController> weakMap = screen->mapViewController;
    tapSegment(1);
    // Starts the delayed selection. The screen is popped before it falls due.
    screen->showLocationOnMap(point, 1);
    stack->popViewControllerAnimated(false);
    // Once popped, the screen is still held by the fixture. Without this reset the weak reference
    // could not expire.
    screen.reset();
    // Only 100 ms have gone by, so the selection is still pending. Both controllers must be gone
    // already, which shows that the waiting work does not own them.
    loop().runFor(100ms);
    EXPECT_TRUE(weak.expired());
    EXPECT_TRUE(weakMap.expired());
    // Runs past the moment the selection falls due, so the pending work meets a screen that no
    // longer exists and must do nothing.
    loop().runFor(1s);
}

TEST_F(RiverScreensTest, TheBubbleShowsThePointAboveItsBadgeAndIsKeptBetweenSelections) {
    loadFeed();
    open();
    const auto annotation = map().annotationsArr.at(0);
    // Moves the badge to the middle of the map so that the tap below reaches it.
    map().mapView->setCenterCoordinate(annotation->coordinate());
    window->layoutIfNeeded();
    auto view = badgeView(annotation);
    ASSERT_TRUE(view);
    // There is no bubble until the first selection makes one.
    EXPECT_FALSE(view->calloutView);
    touches->tapView(*view);
    EXPECT_EQ(selected(), annotation);
    auto bubble = view->calloutView;
    ASSERT_TRUE(bubble);
    EXPECT_EQ(bubble->superview(), view);
    EXPECT_EQ(bubble->frame().size, (plat::Size{120, 80}));
    // Both values are in the badge's own coordinates: the bubble is centred across the badge, and
    // its bottom edge, where the pointer ends, meets the badge's top edge at 0.
    EXPECT_NEAR(bubble->frame().midX(), view->bounds().width() / 2, 1e-9);
    EXPECT_NEAR(bubble->frame().maxY(), 0, 1e-9);
    EXPECT_EQ(bubble->titleLabel->text(), "望澜桥");
    EXPECT_EQ(bubble->subtitleLabel->text(), "河流:镜溪");
    EXPECT_EQ(bubble->qualityLabel->text(), "水质:Ⅲ类");
    // No bubble of the map's own.
    EXPECT_FALSE(map().mapView->calloutView());
    // The selected badge lies above the others, so that no badge covers its bubble.
    const auto& layers = map().mapView->subviews();
    // Later subviews lie above earlier ones. A badge without a view would be found at the end of
    // the list and fail the comparison too, so each other point must have its view here.
    const auto at = std::find(layers.begin(), layers.end(), view);
    for (const auto& other : map().annotationsArr) {
        if (other == annotation) continue;
        EXPECT_LT(std::find(layers.begin(), layers.end(), badgeView(other)), at) << *other->title();
    }

    // Selecting it again changes nothing.
    bubble->titleLabel->setText("changed");
    view->setSelected(true, false);
    EXPECT_EQ(bubble->titleLabel->text(), "changed");

    // A tap on the bare map deselects it: the bubble goes, and comes back the same with its texts anew.
    touches->tap({300, 600});
    EXPECT_FALSE(selected());
    EXPECT_FALSE(bubble->superview());
    // Deselecting takes the bubble off the badge but does not throw it away, so the next selection
    // can use the same one.
    EXPECT_EQ(view->calloutView, bubble);
    // The bubble keeps the place it got when it was made, also on a badge that has since grown.
    const plat::Point placed = bubble->center();
    view->setQuality("劣Ⅴ类");
    // The longer class text has to change the badge's width first. Otherwise the old centre and a
    // newly worked out one would be equal, and the last check would prove nothing.
    ASSERT_NE(view->bounds().width() / 2, placed.x);
    map().mapView->selectAnnotation(annotation, false);
    EXPECT_EQ(view->calloutView, bubble);
    EXPECT_EQ(bubble->superview(), view);
    // The mark "changed" from above is gone, so a real new selection does write the texts again.
    EXPECT_EQ(bubble->titleLabel->text(), "望澜桥");
    EXPECT_EQ(bubble->center(), placed);
}

TEST_F(RiverScreensTest, BadgesFitTheirClassTextAroundTheirCentre) {
    auto badge =
        VLMRiversAnnotationView::initWithAnnotation(nullptr, VLMRiversMapViewController::kReuseIdentifier);
    // Made without an annotation, the badge starts with a default class text until setQuality()
    // gives it another.
    EXPECT_EQ(badge->quality(), "I类");
    // The centre is fixed once, before any text is set, so each change of size has to grow the
    // badge evenly to both sides.
    badge->setCenter({100, 100});
    const plat::Font font = plat::Font::boldSystemFont(12);
    double lastWidth = 0;
    // The texts grow in length, and the last is long enough to run into the width limit of 120.
    for (const std::string quality : {"Ⅰ类", "劣Ⅴ类", "未监测未监测未监测未监测未监测未监测未监测未监测"}) {
        SCOPED_TRACE(quality);
        badge->setQuality(quality);
        const plat::Size text = plat::measureText(quality, font, {120, 0});
        EXPECT_LE(text.width, 120);
        // The badge is its text plus 20 across and 8 down. With the text held to 120, it can get
        // no wider than 140, the bound checked at the end.
        EXPECT_EQ(badge->frame().width(), text.width + 20);
        EXPECT_EQ(badge->frame().height(), text.height + 8);
        EXPECT_EQ(badge->center(), (plat::Point{100, 100}));
        // The label takes the badge's width divided by 1.3, so a badge 130 wide would have a label
        // of 100, centred in it.
        EXPECT_NEAR(badge->qualityLabel->frame().width(), badge->frame().width() / 1.3, 1e-9);
        EXPECT_NEAR(badge->qualityLabel->center().x, badge->bounds().width() / 2, 1e-9);
        EXPECT_GT(badge->frame().width(), lastWidth);
        lastWidth = badge->frame().width();
    }
    EXPECT_LE(lastWidth, 140);
}

TEST_F(RiverScreensTest, AnnotationsAreEqualWhenTheirCoordinatesAgreeToFiveDecimals) {
    struct Case {
        const char* name;
        plat::LocationCoordinate a, b;
        bool equal;
    };
    // In the second case both longitudes round to 131.49040, although cutting off after five
    // decimals would turn 131.490399 into 131.49039. Minus zero is listed because it equals zero
    // as a number while its bits and its printed form differ.
    const std::vector<Case> cases = {
        {"the same place", {27.2451, 131.4904}, {27.2451, 131.4904}, true},
        {"below the fifth decimal", {27.245101, 131.490401}, {27.245104, 131.490399}, true},
        {"the fifth decimal differs", {27.24511, 131.4904}, {27.24512, 131.4904}, false},
        {"latitude and longitude swapped", {27.2, 131.4}, {131.4, 27.2}, false},
        {"zero and minus zero", {0.0, -0.0}, {-0.0, 0.0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Name, river and class differ in each pair, so equality can come from the coordinates
        // alone.
        const auto a = VLMRiversAnnotation::initWithCoordinate(c.a, "甲", "河", "Ⅰ类");
        const auto b = VLMRiversAnnotation::initWithCoordinate(c.b, "乙", "溪", "Ⅴ类");
        EXPECT_EQ(a->isEqual(*b), c.equal);
        EXPECT_EQ(*a == *b, c.equal);
        // Equal annotations must share a hash or they would be lost in hashed containers. Unequal
        // ones may collide by chance, so nothing is asked of them.
        if (c.equal) {
            EXPECT_EQ(a->hash(), b->hash());
        }
    }
}

TEST_F(RiverScreensTest, TheBubbleIsARoundedBodyWithAPointerAtTheBottomCentre) {
    const plat::Rect r{0, 0, 120, 80};
    const plat::BezierPath path = VLMRiversCalloutView::getDrawPath(r);
    const auto& e = path.elements();
    ASSERT_FALSE(e.empty());
    EXPECT_EQ(e.front().type, plat::BezierPath::ElementType::MoveTo);
    // The path starts at the pointer's right shoulder, runs to the tip at (60, 80) and back up to
    // (50, 70). The pointer is thus 20 wide and 10 high, and the body ends at 70.
    EXPECT_EQ(e.front().point, (plat::Point{70, 70}));
    EXPECT_EQ(e[1].point, (plat::Point{60, 80}));
    EXPECT_EQ(e[2].point, (plat::Point{50, 70}));
    EXPECT_EQ(e.back().type, plat::BezierPath::ElementType::Close);
    // Body and pointer together fill the whole rectangle, so nothing is drawn outside the bubble's
    // frame.
    const plat::Rect b = path.bounds();
    EXPECT_NEAR(b.minX(), 0, 1e-6);
    EXPECT_NEAR(b.maxX(), 120, 1e-6);
    EXPECT_NEAR(b.minY(), 0, 1e-6);
    EXPECT_NEAR(b.maxY(), 80, 1e-6);
    // Inside the body and the pointer; outside beside the pointer and in the rounded corners.
    EXPECT_TRUE(path.containsPoint({60, 40}));
    // Two units above the tip the pointer is only 4 wide, from 58 to 62, and this point lies in
    // its middle.
    EXPECT_TRUE(path.containsPoint({60, 78}));
    EXPECT_FALSE(path.containsPoint({20, 75}));
    EXPECT_FALSE(path.containsPoint({0.5, 0.5}));
    EXPECT_FALSE(path.containsPoint({119.5, 69.5}));

    auto bubble = VLMRiversCalloutView::initWithFrame(r);
    // The background has to be clear, or the rounded corners and the room beside the pointer would
    // show as a filled rectangle.
    EXPECT_EQ(bubble->backgroundColor(), plat::Color::clearColor());
    // A missing title gives an empty text, while a missing river still leaves its prefix standing.
    bubble->setTitle(std::nullopt);
    bubble->setRiverName(std::nullopt);
    EXPECT_EQ(bubble->titleLabel->text(), "");
    EXPECT_EQ(bubble->subtitleLabel->text(), "河流:");
    plat::GraphicsContext context({120, 80}, 1);
    // Drawing is called by hand into a context of the bubble's size, and the layer's shadow is
    // checked after it: it follows the drawn outline, pointer included, and with no offset lies
    // evenly around it.
    bubble->draw(context, r);
    EXPECT_EQ(bubble->layer()->shadowOpacity, 1.0);
    EXPECT_EQ(bubble->layer()->shadowOffset, (plat::Size{0, 0}));
    EXPECT_EQ(bubble->layer()->shadowPath, path);
}

TEST_F(RiverScreensTest, TheLocateButtonFollowsTheUserAndTheScreenKeepsTheLocation) {
    // The position must be set before the screen opens, so that the map finds a fix and starts out
    // following it.
    plat::BuildSettings::shared().set("location",
                                      {{"latitude", 27.2}, {"longitude", 131.5}, {"accuracy", 10}});
    loadFeed();
    open();
    loop().runFor(500ms);
    auto& mapView = *map().mapView;
    EXPECT_EQ(mapView.userTrackingMode(), plat::UserTrackingMode::Follow);
    EXPECT_EQ(screen->userLocation, mapView.userLocation());
    EXPECT_EQ(map().locationButton->imageForState(plat::ControlStateNormal)->name(), "location_yes");

    // Moving the map by hand ends the following, and the button's image has to change along with
    // the mode.
    touches->drag({200, 300}, {120, 380}, 0.4s);
    EXPECT_EQ(mapView.userTrackingMode(), plat::UserTrackingMode::None);
    EXPECT_EQ(map().locationButton->imageForState(plat::ControlStateNormal)->name(), "location_no");
    touches->tapView(*map().locationButton);
    EXPECT_EQ(mapView.userTrackingMode(), plat::UserTrackingMode::Follow);
    EXPECT_EQ(map().locationButton->imageForState(plat::ControlStateNormal)->name(), "location_yes");
    // Following again also brings the map back to the user's latitude after the drag had moved it
    // away.
    EXPECT_NEAR(mapView.centerCoordinate().latitude, 27.2, 1e-9);
}

TEST_F(RiverScreensTest, TheIndicatorIsShownOnceInTheMiddleAndRemoved) {
    open();
    screen->startIndicator();
    // A reference of the test's own, so the indicator can still be looked at after the screen has
    // dropped it.
    auto indicator = screen->activityIndicator;
    ASSERT_TRUE(indicator);
    EXPECT_TRUE(indicator->isAnimating());
    EXPECT_EQ(indicator->center(),
              (plat::Point{screen->view()->frame().width() / 2, screen->view()->frame().height() / 2}));
    screen->startIndicator();
    // A second start while one is showing must keep it. A new one would leave the first in the
    // view with nobody to remove it.
    EXPECT_EQ(screen->activityIndicator, indicator);
    screen->stopIndicator();
    EXPECT_FALSE(screen->activityIndicator);
    EXPECT_FALSE(indicator->superview());
}

// The dashboard's river card opens this screen on the container's stack.
class RiverCardTest : public vtest::CityDashboardFixture {};

TEST_F(RiverCardTest, TheRiverCardOpensTheRiverScreenWithTheFeedsPoints) {
    openLoaded();
    tapItem(4);
    // Tapping the tile inserts the detail card as an item of its own. Where it went is read from
    // the dashboard, and it must exist before its index is used.
    ASSERT_TRUE(dashboard->insertedItem);
    const int item = dashboard->insertedItem->item();
    // The card has to be scrolled into view before its cell is looked up and tapped.
    scrollTo(item);
    auto card = cellAt<VLMRiversDetailCollectionViewCell>(item);
    ASSERT_TRUE(card);
    touches->tapView(*card->container);
    auto rivers = std::dynamic_pointer_cast<VLMRiversLocationViewController>(top());
    ASSERT_TRUE(rivers);
    EXPECT_EQ(rivers->mapViewController->annotationsArr.size(),
              VLMRiversDataGetter::sharedInstance().riversInfos.size());
    // Two empty lists would also pass the comparison of sizes, so this makes sure that there were
    // points at all.
    EXPECT_FALSE(rivers->mapViewController->annotationsArr.empty());
    rivers->onBackButtonPressed(*plat::Button::make());
    EXPECT_EQ(top(), container);
}

}  // namespace
