// The city's chart views, drawn into a bitmap and read back from the record of their last pass: the
// path elements, the dots, the label positions and the bars, for a table of series.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "module/city/VLMWeatherInfoGetter.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/text/Date.h"
#include "tests/platform/ui/UiFixture.h"
#include "tests/support/CaseName.h"
#include "ui/city/VLMForecastViews.h"
#include "ui/city/VLMPlateTrendView.h"
#include "ui/city/VLMSingleChartView.h"
#include "ui/common/Palette.h"

namespace {

using plat::Point;
using Kind = VLMChartMark::Kind;
using Type = plat::BezierPath::ElementType;

// A series and where its values must land, as fractions of the inner rectangle (0 left or top edge,
// 1 right or bottom edge) for charts that spread the values from edge to edge.
struct SeriesCase {
    // The name is what PrintTo below writes when a parameter has to be shown.
    std::string name;
    // The same numbers serve four charts: as they are for the single chart, the hourly curve and
    // the daily temperatures, and times 1000 as average prices in the plate trend test.
    std::vector<double> values;
    // The x fraction is i / (n - 1) and the y fraction (max - value) / (max - min), so the highest
    // value lies at 0. In ManyValues the range is 6 to 10, which puts 7 at (10 - 7) / 4 = 0.75. A
    // lone value, or values that are all equal, have no range to divide by and are expected in the
    // middle, at 0.5.
    std::vector<Point> fractions;
    // One rate for each value, read by the plate trend test alone.
    std::vector<double> rates;
    // Each share is the rate over the highest rate: in ManyValues 0.08 / 0.10 gives 0.8. When the
    // highest rate is not above zero, the shares are 0.
    std::vector<double> barShares;  // bar height over the highest bar's room
    // GoogleTest finds this overload by argument-dependent lookup and prints the name in a failure
    // message, where it would otherwise dump the bytes of the struct.
    friend void PrintTo(const SeriesCase& c, std::ostream* os) { *os << c.name; }
};

// The lists of one entry must have equal lengths, because the tests walk them with a shared index.
// The lengths also choose the branch taken: Empty and OneValue are too short for the hourly curve,
// and only ManyValues and AllEqual, with five values each, reach the drawing part of the five-day
// test.
const std::vector<SeriesCase> kSeries = {
    {"OneValue", {7.5}, {{0.5, 0.5}}, {0.05}, {1}},
    {"TwoValues", {7.0, 8.0}, {{0, 1}, {1, 0}}, {0.05, 0.10}, {0.5, 1}},
    {"ManyValues",
     {8, 6, 7, 10, 6},
     {{0, 0.5}, {0.25, 1}, {0.5, 0.75}, {0.75, 0}, {1, 1}},
     {0.05, 0.10, 0.08, 0.02, 0.04},
     {0.5, 1, 0.8, 0.2, 0.4}},
    {"AllEqual",
     {7.3, 7.3, 7.3, 7.3, 7.3},
     {{0, 0.5}, {0.25, 0.5}, {0.5, 0.5}, {0.75, 0.5}, {1, 0.5}},
     {0.1, 0.1, 0.1, 0.1, 0.1},
     {1, 1, 1, 1, 1}},
    // A negative rate's bar hangs below the baseline, as the formula gives it.
    {"NegativeRate", {8, 6, 7}, {{0, 0}, {0.5, 1}, {1, 0.5}}, {0.10, -0.05, 0.05}, {1, -0.5, 0.5}},
    {"ZeroMaximum", {-4, 0, -2}, {{0, 1}, {0.5, 0}, {1, 0.5}}, {0, 0, 0}, {0, 0, 0}},
    // With every rate below zero the formula would stand the most negative one tallest: the bars stay flat.
    {"AllRatesBelowZero", {8, 6, 7}, {{0, 0}, {0.5, 1}, {1, 0.5}}, {-0.05, -0.10, -0.02}, {0, 0, 0}},
    {"Empty", {}, {}, {}, {}},
};

// Turns a fraction into a point of the rectangle, with y growing downwards. In the rectangle {15,
// 20, 300, 100} the fraction {0.25, 1} becomes (90, 120), on the bottom edge.
Point at(const plat::Rect& inner, Point fraction) {
    return {inner.x() + fraction.x * inner.width(), inner.y() + fraction.y * inner.height()};
}

// The tolerance absorbs rounding from the scaling but is far below any layout distance, so a wrong
// margin or offset still fails. Both coordinates are checked even if the first is off.
void expectPoint(Point actual, Point expected, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-9) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-9) << what;
}

bool finite(Point p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}

// Nothing that is not finite was drawn.
void expectFinite(const VLMChartMarks& marks) {
    // Each mark is checked in full, whatever its kind, since a NaN or infinity from a division by
    // a zero range could surface in a centre, a box or a curve's control point.
    for (const auto& mark : marks) {
        EXPECT_TRUE(finite(mark.center) && finite(mark.box.origin) && std::isfinite(mark.box.width()) &&
                    std::isfinite(mark.box.height()));
        for (const auto& e : mark.path.elements())
            EXPECT_TRUE(finite(e.point) && finite(e.control1) && finite(e.control2));
    }
}

// Picks the marks of one kind, and of one colour if a colour is given. The order of drawing is
// kept, so the tests can match the i-th result to the i-th value. The colour compared is `color`,
// not the separate `fillColor` that dots carry. The pointers refer into `marks`, so they must not
// be used after that list changes or goes away.
std::vector<const VLMChartMark*> marksOf(const VLMChartMarks& marks, Kind kind,
                                         std::optional<plat::Color> color = std::nullopt) {
    std::vector<const VLMChartMark*> out;
    for (const auto& mark : marks)
        if (mark.kind == kind && (!color || mark.color == *color)) out.push_back(&mark);
    return out;
}

// The end points of a path: a move to the first point and one segment of `segment` to each other.
void expectPathThrough(const plat::BezierPath& path, const std::vector<Point>& points, Type segment) {
    const auto& elements = path.elements();
    // A fatal assertion leaves just this helper, not the test that called it. It is needed here
    // because the loop below indexes `elements` by the size of `points`.
    ASSERT_EQ(elements.size(), points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        // Only the type and the end point of a segment are compared. Control points are not, so
        // the shape of a curve between two values is left open here.
        EXPECT_EQ(elements[i].type, i == 0 ? Type::MoveTo : segment) << "element " << i;
        expectPoint(elements[i].point, points[i], "element " + std::to_string(i));
    }
}

// Draws the view straight into a context of its own size, without a window or a display cycle. The
// context is gone on return, so the tests read the marks the view keeps. Values must be set before
// this call.
template <class View>
void drawOnce(View& view) {
    plat::GraphicsContext context(view.bounds().size, 1.0);
    view.draw(context, view.bounds());
}

// Records what the chart tells its delegate. Each call adds a copy of the list, so the size of
// `told` is the number of calls and an empty list can be told apart from no call at all.
class Positions : public VLMSingleChartViewDelegate {
public:
    void onChartDrawedWithPositions(const std::vector<Point>& positions) override {
        told.push_back(positions);
    }
    std::vector<std::vector<Point>> told;
};

// Each TEST_P of this fixture runs once for each entry of kSeries, reading its entry with
// GetParam().
class ChartSeriesTest : public vtest::UiFixture, public testing::WithParamInterface<SeriesCase> {};

TEST_P(ChartSeriesTest, SingleChartDrawsTheSeriesEdgeToEdge) {
    const auto& c = GetParam();
    auto chart = std::make_shared<VLMSingleChartView>(plat::Rect{0, 0, 330, 128});
    chart->lineColor = paletteBlueColor();
    // The local shared_ptr keeps the recorder alive through the draw and the checks, however the
    // chart itself holds its delegate.
    auto delegate = std::make_shared<Positions>();
    chart->delegate = delegate;
    chart->setValues(c.values);
    drawOnce(*chart);

    // The view of 330 by 128 loses 15 on the left and right, 20 at the top and 8 at the bottom,
    // which leaves 300 by 100.
    const plat::Rect inner{15, 20, 300, 100};
    std::vector<Point> expected;
    for (const auto& f : c.fractions) expected.push_back(at(inner, f));
    ASSERT_EQ(chart->valuePositions.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        expectPoint(chart->valuePositions[i], expected[i], "position " + std::to_string(i));
    // One pass must give exactly one call. This comes before the branch for empty data on purpose:
    // after setValues with an empty list the delegate is still told once, with no positions.
    ASSERT_EQ(delegate->told.size(), 1u);
    EXPECT_EQ(delegate->told[0], chart->valuePositions);

    const auto& marks = chart->drawnMarks();
    expectFinite(marks);
    const auto curves = marksOf(marks, Kind::Stroke);
    // Without values there is no curve, so the test has to end here, before curves[0] is read.
    if (c.values.empty()) {
        EXPECT_TRUE(marks.empty());
        return;
    }
    ASSERT_EQ(curves.size(), 1u);
    // The width, colour and path belong to the one stroke of the chart. The colour is the one set
    // as lineColor above, so this also shows that the property reaches the drawing.
    EXPECT_EQ(curves[0]->lineWidth, 3);
    EXPECT_EQ(curves[0]->color, paletteBlueColor());
    expectPathThrough(curves[0]->path, expected, Type::CurveTo);
    const auto dots = marksOf(marks, Kind::Dot);
    const auto texts = marksOf(marks, Kind::Text);
    ASSERT_EQ(dots.size(), expected.size());
    ASSERT_EQ(texts.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        expectPoint(dots[i]->center, expected[i], "dot");
        EXPECT_EQ(dots[i]->box.width(), 8);
        EXPECT_EQ(dots[i]->fillColor, paletteWhiteColor());
        // The text is centred 10.5 above its dot, which means a smaller y.
        expectPoint(texts[i]->center, {expected[i].x, expected[i].y - 10.5}, "value text");
        // The expected text comes from the same formatter the view is meant to use, so this checks
        // which value stands at which dot, not the number format.
        EXPECT_EQ(texts[i]->text, vlm_chartPlainNumber(c.values[i]));
    }
}

TEST_P(ChartSeriesTest, PlateTrendPutsCurvesBarsAndMonthsOnTheSameColumns) {
    const auto& c = GetParam();
    // 49 for the strip leaves 400: bars get 0.35 of it (in single precision), the curves the rest.
    auto chart = std::make_shared<VLMPlateTrendView>(plat::Rect{0, 0, 375, 449});
    std::vector<std::optional<plat::Date>> times;
    std::vector<double> lowest;
    // Month i + 1 gives each column its own label, "1", "2" and so on, in the year 2026. The
    // lowest prices are the averages less 500: a constant shift leaves the fractions unchanged
    // only if each curve is scaled to its own range. On one common scale both curves would miss
    // their expected points.
    for (std::size_t i = 0; i < c.values.size(); ++i) {
        times.push_back(plat::dateFromComponents(2026, static_cast<int>(i) + 1, 17, 10));
        lowest.push_back(c.values[i] * 1000 - 500);
    }
    std::vector<double> average;
    for (double v : c.values) average.push_back(v * 1000);
    // The lowest prices come before the averages in this call; both are vectors of double, so
    // swapping them would still compile.
    chart->setValuesWithTimeline(times, lowest, average, c.rates);
    drawOnce(*chart);
    const auto& marks = chart->drawnMarks();
    expectFinite(marks);

    // The factor has to be the float 0.35f widened to double. It differs from 0.35 by about 6e-9,
    // which over 400 points is some 2.4e-6, well beyond the tolerance of 1e-9. The results are
    // about 140 for the bars and 260 for the curves.
    const double b = 400 * static_cast<double>(0.35f), lh = 400 - b;
    // With lh at about 260 this band runs from 87.5 to 152.5, and the next one is the same band 20
    // lower, so the two overlap. Both leave 40 free on the left and right.
    const plat::Rect avgBand{40, 0.375 * lh - 10, 375 - 80, 0.25 * lh};
    const plat::Rect lowBand{40, 0.375 * lh + 10, 375 - 80, 0.25 * lh};
    std::vector<Point> avg, low;
    for (const auto& f : c.fractions) {
        avg.push_back(at(avgBand, f));
        low.push_back(at(lowBand, f));
    }

    // The strip and the baseline are drawn whatever the data.
    const auto fills = marksOf(marks, Kind::Fill, paletteBackgroundGrayColor());
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0]->box, (plat::Rect{0, 400, 375, 49}));
    // Kind and colour together tell the marks apart: a blue stroke is the baseline, a blue fill a
    // bar and a blue text a rate.
    const auto lines = marksOf(marks, Kind::Stroke, paletteBlueColor());
    ASSERT_EQ(lines.size(), 1u);
    expectPathThrough(lines[0]->path, {{0, 400}, {375, 400}}, Type::LineTo);

    const auto green = marksOf(marks, Kind::Stroke, paletteChartGreenColor());
    const auto orange = marksOf(marks, Kind::Stroke, paletteOrangeColor());
    const auto bars = marksOf(marks, Kind::Fill, paletteBlueColor());
    // The strip and baseline have been checked by now; with no data nothing else may appear, and
    // the indexing below must not be reached.
    if (c.values.empty()) {
        EXPECT_TRUE(green.empty() && orange.empty() && bars.empty());
        EXPECT_TRUE(marksOf(marks, Kind::Text).empty());
        return;
    }
    ASSERT_EQ(green.size(), 1u);
    ASSERT_EQ(orange.size(), 1u);
    expectPathThrough(green[0]->path, avg, Type::CurveTo);
    expectPathThrough(orange[0]->path, low, Type::CurveTo);

    const auto greenTexts = marksOf(marks, Kind::Text, paletteChartGreenColor());
    const auto orangeTexts = marksOf(marks, Kind::Text, paletteOrangeColor());
    const auto months = marksOf(marks, Kind::Text, paletteDarkTextColor());
    const auto years = marksOf(marks, Kind::Text, paletteGrayTextColor());
    const auto rates = marksOf(marks, Kind::Text, paletteBlueColor());
    ASSERT_EQ(bars.size(), avg.size());
    ASSERT_EQ(months.size(), avg.size());
    ASSERT_EQ(years.size(), avg.size());
    ASSERT_EQ(rates.size(), avg.size());
    for (std::size_t i = 0; i < avg.size(); ++i) {
        SCOPED_TRACE("auction " + std::to_string(i));
        expectPoint(greenTexts[i]->center, {avg[i].x, avg[i].y - 15}, "average text");
        expectPoint(orangeTexts[i]->center, {low[i].x, low[i].y + 15}, "lowest text");
        EXPECT_EQ(greenTexts[i]->text, vlm_chartWholeNumber(average[i]));
        expectPoint(months[i]->center, {avg[i].x, 415}, "month");
        EXPECT_EQ(months[i]->text, std::to_string(i + 1));
        expectPoint(years[i]->center, {avg[i].x, 435}, "year");
        EXPECT_EQ(years[i]->text, "2026");
        // The bar band keeps 30 free above the highest bar, so a share of 1 is about 110 high and
        // 0.8 about 88. A share of -0.5 gives a height of about -55 with y near 455, and y plus
        // height is still the baseline at 400.
        const double height = (b - 30) * c.barShares[i];
        EXPECT_NEAR(bars[i]->box.x(), avg[i].x - 20, 1e-9);
        EXPECT_EQ(bars[i]->box.width(), 40);
        EXPECT_NEAR(bars[i]->box.height(), height, 1e-9);
        EXPECT_NEAR(bars[i]->box.y() + bars[i]->box.height(), 400, 1e-9);  // from the baseline
        // The rate stands 10 above the bar's end, so a bar 88 high, ending at 312, has its label
        // at 302.
        expectPoint(rates[i]->center, {avg[i].x, 400 - height - 10}, "rate");
    }
}

TEST_P(ChartSeriesTest, HourlyCurveStepsOneTwentyThirdOfTheWidth) {
    const auto& c = GetParam();
    auto view = std::make_shared<VLMNextHoursView>(plat::Rect{0, 0, 500, 170});
    VLMWeatherForcastNextHours hours;
    for (std::size_t i = 0; i < c.values.size(); ++i)
        hours.hours.push_back(
            {plat::Date(1797202800.0 + 3600.0 * static_cast<double>(i)), "多云", c.values[i]});
    view->setNexthours(hours);
    drawOnce(*view);
    const auto& marks = view->drawnMarks();
    expectFinite(marks);
    if (c.values.size() < 2) {  // fewer than two hours are not taken
        EXPECT_FALSE(view->nexthours());
        EXPECT_TRUE(marks.empty());
        return;
    }
    // The view of 500 by 170 keeps 20 free at each side and 40 at the top and bottom.
    const plat::Rect inner{20, 40, 460, 90};
    std::vector<Point> expected;
    // Columns sit at fixed steps of 460 / 23 = 20, so 24 hours would fill the width and a shorter
    // list ends early: the third hour is at x = 60 however many follow. Therefore only the y of
    // the fraction is used.
    for (std::size_t i = 0; i < c.fractions.size(); ++i)
        expected.push_back({20 + 460.0 / 23 * static_cast<double>(i), at(inner, c.fractions[i]).y});
    const auto curves = marksOf(marks, Kind::Stroke);
    ASSERT_EQ(curves.size(), 1u);
    EXPECT_EQ(curves[0]->lineWidth, 2);
    expectPathThrough(curves[0]->path, expected, Type::LineTo);
    const auto dots = marksOf(marks, Kind::Dot);
    ASSERT_EQ(dots.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) expectPoint(dots[i]->center, expected[i], "dot");
    // The times along the bottom, the first one "现在".
    std::vector<const VLMChartMark*> times;
    // Temperatures are text marks too, so the font size separates the times, at 10, from them, at
    // 12.
    for (const auto* text : marksOf(marks, Kind::Text))
        if (text->fontSize == 10) times.push_back(text);
    ASSERT_EQ(times.size(), expected.size());
    EXPECT_EQ(times[0]->text, "现在");
    for (std::size_t i = 0; i < expected.size(); ++i)
        expectPoint(times[i]->center, {expected[i].x, 160}, "time");
}

TEST_P(ChartSeriesTest, FiveDayCurvesTakeOnlyFiveDaysOrMore) {
    const auto& c = GetParam();
    auto view = std::make_shared<VLMNextDaysView>(plat::Rect{0, 0, 375, 180});
    VLMWeatherForcastNextDays days;
    // Lowest and highest are given the same value, so both curves must run through the same points
    // and one `expected` list serves for the two.
    for (double v : c.values)
        days.days.push_back({"12月14日", "周一", "晴", static_cast<float>(v), static_cast<float>(v)});
    view->setNextdays(days);
    drawOnce(*view);
    const auto& marks = view->drawnMarks();
    expectFinite(marks);
    // A list that is too short is refused as a whole: the view holds no days and draws nothing.
    if (c.values.size() < VLMNextDaysView::kDays) {
        EXPECT_FALSE(view->nextdays());
        EXPECT_TRUE(marks.empty());
        return;
    }
    // The rectangle spans the full width, with 30 free at the top and bottom. Five columns of 375
    // / 5 = 75 have their points in the middle, at 37.5, 112.5 and so on, not from edge to edge.
    const plat::Rect inner{0, 30, 375, 120};
    std::vector<Point> expected;
    for (std::size_t i = 0; i < c.fractions.size(); ++i)
        expected.push_back({75 * (static_cast<double>(i) + 0.5), at(inner, c.fractions[i]).y});
    const auto highs = marksOf(marks, Kind::Stroke, paletteOrangeColor());
    const auto lows = marksOf(marks, Kind::Stroke, paletteBlueColor());
    ASSERT_EQ(highs.size(), 1u);
    ASSERT_EQ(lows.size(), 1u);
    expectPathThrough(highs[0]->path, expected, Type::CurveTo);
    expectPathThrough(lows[0]->path, expected, Type::CurveTo);
    const auto highTexts = marksOf(marks, Kind::Text, paletteOrangeColor());
    const auto lowTexts = marksOf(marks, Kind::Text, paletteBlueColor());
    ASSERT_EQ(highTexts.size(), 5u);
    ASSERT_EQ(lowTexts.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        // The high text goes 18 above its point and the low text 18 below, which keeps them apart
        // even here, where the points coincide.
        expectPoint(highTexts[i]->center, {expected[i].x, expected[i].y - 18}, "high");
        expectPoint(lowTexts[i]->center, {expected[i].x, expected[i].y + 18}, "low");
        EXPECT_EQ(highTexts[i]->text, vlm_degreesText(static_cast<float>(c.values[i])));
    }
}

// Eight entries and four parameterised tests make 32 runs. An entry added to kSeries is picked up
// by all four.
INSTANTIATE_TEST_SUITE_P(Series, ChartSeriesTest, testing::ValuesIn(kSeries), vtest::CaseName());

// ---- what the table does not show ---------------------------------------------------------------

class CityChartsTest : public vtest::UiFixture {};

TEST_F(CityChartsTest, FiveDaysShareOneScaleAndIgnoreMoreThanFiveDaysOrAShortList) {
    auto view = std::make_shared<VLMNextDaysView>(plat::Rect{0, 0, 375, 180});
    VLMWeatherForcastNextDays days;
    // The sixth day, 30 and -20, lies far outside the others. If it were taken into the scale, 12
    // and 1 would no longer sit on the edges checked below.
    const float highs[] = {12, 10, 9, 8, 11, 30}, lows[] = {4, 5, 6, 3, 1, -20};
    // The lowest temperature comes before the highest in a day's fields.
    for (int i = 0; i < 6; ++i) days.days.push_back({"", "", "晴", lows[i], highs[i]});
    view->setNextdays(days);
    EXPECT_EQ(view->maxTempValues(), (std::vector<double>{12, 10, 9, 8, 11}));
    EXPECT_EQ(view->minTempValues(), (std::vector<double>{4, 5, 6, 3, 1}));
    drawOnce(*view);
    const auto highDots = marksOf(view->drawnMarks(), Kind::Dot, paletteOrangeColor());
    const auto lowDots = marksOf(view->drawnMarks(), Kind::Dot, paletteBlueColor());
    ASSERT_EQ(highDots.size(), 5u);
    // 12 is the top of the one scale (30 points down), 1 its bottom (30 points up from the bottom).
    EXPECT_DOUBLE_EQ(highDots[0]->center.y, 30);
    EXPECT_DOUBLE_EQ(lowDots[4]->center.y, 150);
    // The box is 8 by 8 around the centre (37.5, 30), so it starts at 33.5 and 26.
    EXPECT_EQ(highDots[0]->box, (plat::Rect{37.5 - 4, 26, 8, 8}));

    VLMWeatherForcastNextDays shorter;
    // A high of 40 would show up in maxTempValues if these four days replaced the earlier ones.
    for (int i = 0; i < 4; ++i) shorter.days.push_back({"", "", "晴", 0, 40});
    view->setNextdays(shorter);
    EXPECT_EQ(view->maxTempValues()[0], 12);  // the four days were not taken
}

TEST_F(CityChartsTest, HourlyLabelsMarkChangesOfTemperatureAndWeather) {
    auto view = std::make_shared<VLMNextHoursView>(plat::Rect{0, 0, 500, 170});
    VLMWeatherForcastNextHours hours;
    // A temperature is labelled only where its text changes: the second 20 and the second 21 get
    // none. The last value, -0.6, loses its fraction and must read "0°", without a minus sign.
    const double temps[] = {20, 20, 21, 21, 19, -0.6};
    // Icons are expected for hours 0, 2, 3, 4 and 5. Hour 1 repeats the weather before it and gets
    // none. Hour 5 has the same text as hour 2 but gets an icon again, because the hours without a
    // text lie between them.
    const std::optional<std::string> weather[] = {"多云", "多云", "小雨", std::nullopt, std::nullopt, "小雨"};
    for (int i = 0; i < 6; ++i) hours.hours.push_back({std::nullopt, weather[i], temps[i]});
    view->setNexthours(hours);
    drawOnce(*view);
    std::vector<std::string> temperatures;
    for (const auto* text : marksOf(view->drawnMarks(), Kind::Text))
        if (text->fontSize == 12) temperatures.push_back(text->text);
    EXPECT_EQ(temperatures, (std::vector<std::string>{"20°", "21°", "19°", "0°"}));
    // An hour without a weather text always gets the default icon, its lower edge 8 above the point.
    const auto icons = marksOf(view->drawnMarks(), Kind::Image);
    ASSERT_EQ(icons.size(), 5u);
    EXPECT_EQ(icons[1]->text, "icon_weather_xiaoyu");
    EXPECT_EQ(icons[2]->text, "icon_weather_sunny");
    EXPECT_EQ(icons[3]->text, "icon_weather_sunny");
    const auto dots = marksOf(view->drawnMarks(), Kind::Dot);
    // Hour 0 has both the first icon and the first dot, so index 0 matches in both lists. For
    // later icons the indexes drift apart, as hour 1 has a dot but no icon.
    EXPECT_NEAR(icons[0]->box.maxY(), dots[0]->center.y - 8, 1e-9);
    EXPECT_NEAR(icons[0]->box.height(), 0.8 * 40, 1e-9);
}

TEST_F(CityChartsTest, HugeValuesStillDrawFinitely) {
    const double huge = std::numeric_limits<double>::max();
    auto chart = std::make_shared<VLMSingleChartView>(plat::Rect{0, 0, 330, 128});
    // The range from -max to max overflows a double to infinity, and scaling by it would turn
    // positions into zero or NaN. The chart has to scale without ever forming that difference in
    // full.
    chart->setValues(std::vector<double>{-huge, huge, 0});
    drawOnce(*chart);
    expectFinite(chart->drawnMarks());
    ASSERT_EQ(chart->valuePositions.size(), 3u);
    // The largest double is far beyond a 64-bit integer, and converting it directly is undefined
    // in C++. The text therefore stops at 9.2e18, just below that type's limit of about 9.22e18.
    // Smaller values are cut towards zero, not rounded.
    EXPECT_EQ(vlm_chartWholeNumber(huge), "9200000000000000000");
    EXPECT_EQ(vlm_chartWholeNumber(-0.6), "0");
    EXPECT_EQ(vlm_chartWholeNumber(25.9), "25");
}

TEST_F(CityChartsTest, PlateTrendKeepsItsDataWhenTheArraysDiffer) {
    auto chart = std::make_shared<VLMPlateTrendView>(plat::Rect{0, 0, 375, 449});
    chart->setValuesWithTimeline({std::nullopt, std::nullopt}, {1, 2}, {3, 4}, {0.1, 0.2});
    // Here one date, average and rate face two lowest prices. The call must be dropped as a whole,
    // leaving the averages of the first call in place.
    chart->setValuesWithTimeline({std::nullopt}, {1, 2}, {3}, {0.1});
    EXPECT_EQ(chart->avgArray(), (std::vector<double>{3, 4}));
    // Rates 0.05, 0.10 and 0.08 with a bar band of 200: bars of 85, 170 and 136, labelled to one decimal.
    auto tall =
        std::make_shared<VLMPlateTrendView>(plat::Rect{0, 0, 375, 49 + 200 / static_cast<double>(0.35f)});
    EXPECT_NEAR(VLMPlateTrendView::getBarBoundingRectWithinRect(tall->bounds()).height(), 200, 1e-9);
    tall->setValuesWithTimeline({std::nullopt, std::nullopt, std::nullopt}, {1, 2, 3}, {1, 2, 3},
                                {0.05, 0.10, 0.08});
    drawOnce(*tall);
    const auto bars = marksOf(tall->drawnMarks(), Kind::Fill, paletteBlueColor());
    const auto labels = marksOf(tall->drawnMarks(), Kind::Text, paletteBlueColor());
    ASSERT_EQ(bars.size(), 3u);
    // The room for bars is 200 - 30 = 170, and the highest rate, 0.10, takes all of it. The others
    // follow in proportion: 0.05 / 0.10 * 170 = 85 and 0.08 / 0.10 * 170 = 136.
    EXPECT_NEAR(bars[0]->box.height(), 85, 1e-9);
    EXPECT_NEAR(bars[1]->box.height(), 170, 1e-9);
    EXPECT_NEAR(bars[2]->box.height(), 136, 1e-9);
    EXPECT_EQ(labels[0]->text, "5.0%");
    EXPECT_EQ(labels[1]->text, "10.0%");
    EXPECT_EQ(labels[2]->text, "8.0%");
    // No months without dates.
    EXPECT_TRUE(marksOf(tall->drawnMarks(), Kind::Text, paletteDarkTextColor()).empty());
}

// Here setValues is never called, and the delegate hears nothing. That differs from the Empty
// entry of the table, where an empty list was set and the delegate is told once.
TEST_F(CityChartsTest, SingleChartWithoutValuesDrawsNothingAndTellsNothing) {
    auto chart = std::make_shared<VLMSingleChartView>(plat::Rect{0, 0, 330, 128});
    auto delegate = std::make_shared<Positions>();
    chart->delegate = delegate;
    drawOnce(*chart);
    EXPECT_TRUE(chart->drawnMarks().empty());
    EXPECT_TRUE(delegate->told.empty());
    // The origin of the given rectangle, 50 and 60, does not enter the result: the inner rectangle
    // is relative to the view's own corner and starts at the padding, 15 and 20.
    EXPECT_EQ(VLMSingleChartView::getInnerRectForRect({50, 60, 330, 128}, VLMSingleChartView::kPadding),
              (plat::Rect{15, 20, 300, 100}));
}

}  // namespace
