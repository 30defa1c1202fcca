// The life page with its hot-movie strip and article rows, against the simulator: the automatic and
// pulled refreshes, the sections, the rows' contents when reused, and what a tap opens.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>

#include "module/portal/VLMMovieDataGetter.h"
#include "module/portal/VLMShenghuoDataGetter.h"
#include "module/statistics/TLStatistics.h"
#include "module/statistics/UsageReport.h"
#include "platform/core/Clock.h"
#include "platform/text/Localization.h"
#include "platform/ui/Layer.h"
#include "tests/support/TestImages.h"
#include "tests/ui/MainStackFixture.h"
#include "tests/ui/portal/DistrictScreenSupport.h"
#include "tools/sim/DistrictEndpoints.h"
#include "tools/sim/WebService.h"
#include "ui/common/Palette.h"
#include "ui/common/VLMWebContentViewController.h"
#include "ui/portal/VLMHotMovieViews.h"
#include "ui/portal/VLMShenghuoViewController.h"

namespace {

using namespace vtest;
using namespace std::chrono_literals;
using plat::Json;
using sim::DistrictFeed;
using sim::FeedFault;

// Places the life page inside the main screen as a child and drives its appearance by hand. open
// does not start a refresh; appear does, after a delay, so a test can set up faults and choose the
// moment from which time counts.
class LifePageTest : public MainStackFixture {
protected:
    void TearDown() override {
        page.reset();
        MainStackFixture::TearDown();
    }
    void open() {
        page = VLMShenghuoViewController::initWithContainerViewController(container);
        page->isRoot = true;
        page->view()->setFrame(container->view()->bounds());
        container->addChildViewController(page);
        container->view()->addSubview(page->view());
        page->didMoveToParentViewController(container.get());
        window->layoutIfNeeded();
    }
    // The begin and end calls belong together as one appearance without animation. The first
    // argument tells appearing (true) from disappearing (false).
    void appear() {
        page->beginAppearanceTransition(true, false);
        page->endAppearanceTransition();
    }
    void disappear() {
        page->beginAppearanceTransition(false, false);
        page->endAppearanceTransition();
    }
    // Appears and waits for the refresh it starts to end.
    void openRefreshed() {
        open();
        appear();
        // The automatic refresh starts half a second after appearing, so 0.6 seconds is just past
        // its start, and the header must be refreshing by then.
        loop().runFor(0.6s);
        ASSERT_TRUE(page->refreshHeader->isRefreshing());
        ASSERT_TRUE(refreshEnded());
        window->layoutIfNeeded();
    }
    // The refresh completed (its date is set) and the header has gone back to rest.
    bool refreshEnded() {
        // date is a reference and before is a copy, so the wait below sees the shared date change.
        // Call this while a refresh is still under way: if the date was set before the call,
        // nothing changes any more and the wait gives up after 10 seconds with false.
        auto& date = VLMLifeRefreshDate::sharedInstance().lastRefreshDate;
        const auto before = date;
        loop().runFor(0.5s);  // the header runs its block after its short animation
        if (!loop().runUntil([&] { return date != before; }, 10s)) return false;
        // The changed date marks the end of the loading; the header still needs a moment to return
        // to rest before its state is read.
        loop().runFor(1s);
        return !page->refreshHeader->isRefreshing();
    }
    // One refresh asks each of the three paths once, so a full refresh adds three to this sum.
    std::size_t feedRequests() {
        return requestsTo("/api/info/movies") + requestsTo("/api/life/articles") +
               requestsTo("/api/life/categories");
    }
    std::shared_ptr<VLMHotMovieTableViewCell> strip() {
        window->layoutIfNeeded();
        // The strip is the single row of section 0. The cast gives null when that row has no cell
        // or one of another class.
        return std::dynamic_pointer_cast<VLMHotMovieTableViewCell>(
            page->tableview->cellForRowAtIndexPath(plat::IndexPath::forRow(0, 0)));
    }
    // Scrolls the article to the top first, so that its row is laid out and has a cell. This moves
    // the table, which matters to whatever is read or tapped next. Articles are in section 1.
    std::shared_ptr<VLMShenghuoTableViewCell> row(int index) {
        page->tableview->scrollToRowAtIndexPath(plat::IndexPath::forRow(index, 1),
                                                plat::TableViewScrollPosition::Top, false);
        window->layoutIfNeeded();
        return std::dynamic_pointer_cast<VLMShenghuoTableViewCell>(
            page->tableview->cellForRowAtIndexPath(plat::IndexPath::forRow(index, 1)));
    }
    // Collects the film tiles in subview order, which is the order of the films from left to
    // right. The cast skips other subviews of the strip. The strip's cell must exist, since it is
    // used unchecked.
    std::vector<std::shared_ptr<VLMHotMovieSingleView>> tiles() {
        std::vector<std::shared_ptr<VLMHotMovieSingleView>> list;
        for (const auto& view : strip()->scrollViewContentView->subviews())
            if (auto tile = std::dynamic_pointer_cast<VLMHotMovieSingleView>(view)) list.push_back(tile);
        return list;
    }
    // Returns copies of the recorded events with this name, in the order of the event list. The
    // statistics instance must already exist.
    std::vector<TLEventInfo> events(const std::string& name) {
        std::vector<TLEventInfo> found;
        for (const auto& event : TLStatistics::existingInstance()->info.eventList)
            if (event.event_name == name) found.push_back(event);
        return found;
    }

    std::shared_ptr<VLMShenghuoViewController> page;
};

TEST_F(LifePageTest, RefreshesHalfASecondAfterAppearingAndShowsMoviesOverArticles) {
    open();
    appear();
    // Stops short of the half second, so no feed may have been asked yet. The further 0.2 seconds
    // below cross it.
    loop().runFor(0.4s);
    settle();
    EXPECT_EQ(feedRequests(), 0u);
    loop().runFor(0.2s);
    // The refresh has begun but not completed here, as refreshEnded needs in order to see the date
    // change.
    ASSERT_TRUE(refreshEnded());
    window->layoutIfNeeded();
    EXPECT_TRUE(TLStatistics::existingInstance()->viewAccessTimeDic.contains("LifeView"));

    EXPECT_EQ(page->tableview->numberOfRowsInSection(0), 1);
    EXPECT_EQ(page->tableview->numberOfRowsInSection(1), 8);
    EXPECT_EQ(page->tableview->rectForHeaderInSection(0).height(), 36);
    EXPECT_TRUE(showsText(*page->tableview, "热门电影"));
    EXPECT_TRUE(showsText(*page->tableview, "时尚生活"));

    // Ten films: 1008 points of strip, a tile every 100 points.
    auto cell = strip();
    ASSERT_TRUE(cell);
    // 8 points of margin and ten tiles of 100 points make 1008.
    EXPECT_EQ(cell->scrollViewContentViewWidth->constant(), 1008);
    const auto shown = tiles();
    ASSERT_EQ(shown.size(), 10u);
    for (std::size_t i = 0; i < shown.size(); ++i) EXPECT_EQ(shown[i]->frame().x(), 100.0 * i);
    // The poster leaves 8 points free on its left and fills the other 92 of the tile's 100 points.
    EXPECT_EQ(shown[0]->moviePost->frame(), (plat::Rect{8, 0, 92, 138}));
    EXPECT_EQ(shown[0]->score, "8.5 " + plat::localized("score"));
    EXPECT_EQ(shown[4]->score, plat::localized("no_rate"));  // an empty rating
    EXPECT_EQ(shown[6]->score, plat::localized("no_rate"));  // none at all
    EXPECT_EQ(shown[2]->imageUrl.value_or(""), "/api/info/movies/24016/post");
    EXPECT_TRUE(cell->backgroundColor() == paletteWhiteColor());
    // Ends the appearance by hand, since the page view closes with it.
    disappear();
    EXPECT_FALSE(TLStatistics::existingInstance()->viewAccessTimeDic.contains("LifeView"));
}

TEST_F(LifePageTest, AppearingAgainRefreshesOnlyOnceTheLastRefreshIs300SecondsOld) {
    openRefreshed();
    const std::size_t first = feedRequests();
    // Copied, because the shared date moves on with the next refresh while the ages below are
    // counted from this one.
    const plat::Date refreshed = *VLMLifeRefreshDate::sharedInstance().lastRefreshDate;
    auto appearAt = [&](double age) {
        disappear();
        // Advances by the difference between the wanted age and the time already gone by. If 3
        // seconds have passed since the refresh, an age of 299 moves the clock by 296.
        clock().advance(plat::Seconds(age - plat::Date::now().timeIntervalSinceDate(refreshed)));
        appear();
    };
    appearAt(299);
    // Two seconds are well past the half-second delay, so the absence of new requests means that
    // no refresh was started.
    loop().runFor(2s);
    settle();
    EXPECT_EQ(feedRequests(), first);
    EXPECT_FALSE(page->refreshHeader->isRefreshing());

    // An age of exactly 300 already counts as old enough. The usual half-second delay applies
    // again, so the header is at rest after 0.4 seconds and refreshing after 0.6.
    appearAt(300);
    loop().runFor(0.4s);
    EXPECT_FALSE(page->refreshHeader->isRefreshing());
    loop().runFor(0.2s);
    EXPECT_TRUE(page->refreshHeader->isRefreshing());
    loop().runFor(0.5s);
    // One more refresh asks the movies, the articles and the categories, hence three more
    // requests.
    ASSERT_TRUE(loop().runUntil([&] { return feedRequests() == first + 3; }, 10s));
}

TEST_F(LifePageTest, TheHeaderKeepsRefreshingUntilBothFeedsAnswered) {
    // Holds the answer for the articles until releaseWaits, so the movies' answer arrives alone.
    sim::serveDistrictFeedFault(sim(), DistrictFeed::LifeArticles, FeedFault::Slow);
    open();
    appear();
    // Covers the half-second delay and the header's short animation, after which the requests go
    // out.
    loop().runFor(1.1s);
    ASSERT_TRUE(
        loop().runUntil([&] { return VLMMovieDataGetter::sharedInstance().movieList.has_value(); }, 10s));
    // The movie list is set before the table has reloaded; pending work and a layout bring the
    // tiles in.
    loop().runPending();
    window->layoutIfNeeded();
    EXPECT_EQ(tiles().size(), 10u) << "the table reloads after the movies' answer";
    EXPECT_TRUE(page->refreshHeader->isRefreshing());
    EXPECT_EQ(page->tableview->numberOfRowsInSection(1), 0);
    // The held request must have arrived for the release to reach it.
    ASSERT_TRUE(loop().runUntil([&] { return requestsTo("/api/life/articles") == 1; }, 10s));
    sim().releaseWaits();
    // The loop has not run since the release, so refreshEnded still copies the date from before
    // the completion.
    ASSERT_TRUE(refreshEnded());
    EXPECT_EQ(page->tableview->numberOfRowsInSection(1), 8);
}

TEST_F(LifePageTest, EmptyListsLeaveClearTextlessHeadersAndAnEmptyStrip) {
    sim::serveDistrictFeedFault(sim(), DistrictFeed::LifeArticles, FeedFault::EmptyList);
    sim::serveDistrictFeedFault(sim(), DistrictFeed::Movies, FeedFault::EmptyList);
    openRefreshed();
    EXPECT_EQ(page->tableview->numberOfRowsInSection(1), 0);
    EXPECT_FALSE(showsText(*page->tableview, "热门电影"));
    EXPECT_FALSE(showsText(*page->tableview, "时尚生活"));
    for (int section : {0, 1}) {
        auto header = page->tableview->headerViewForSection(section);
        ASSERT_TRUE(header);
        EXPECT_EQ(header->frame().height(), 36);
        // An unset background falls back to white here and fails the check, so the header must
        // have been given a clear colour explicitly.
        EXPECT_TRUE(header->backgroundColor().value_or(paletteWhiteColor()).isClear());
    }
    // The first 36 points are the header checked above; with the other 191 the section is 227
    // points high even without a film.
    EXPECT_EQ(page->tableview->rectForSection(0).height(), 36 + 183 + 8);
    auto cell = strip();
    // With no film the width is the 8 points of margin alone.
    EXPECT_EQ(cell->scrollViewContentViewWidth->constant(), 8);
    EXPECT_TRUE(tiles().empty());
    // updateUI gives a strip with films a white background, as the first test shows. Starting from
    // clear reveals whether it also paints an empty one.
    cell->setBackgroundColor(plat::Color::clearColor());
    cell->updateUI();
    EXPECT_TRUE(cell->backgroundColor()->isClear()) << "the empty strip keeps its background";
}

// A failed feed keeps what the page showed; an answer without a "data" array empties its list.
TEST_F(LifePageTest, AFailedFeedKeepsWhatThePageShowedAndAnAnswerWithoutDataEmptiesIt) {
    openRefreshed();
    // The first refresh has filled both lists, so each fault meets data that it can either keep or
    // empty.
    sim::serveDistrictFeedFault(sim(), DistrictFeed::LifeArticles, FeedFault::WrongShape);
    sim::serveDistrictFeedFault(sim(), DistrictFeed::Movies, FeedFault::ErrorStatus);
    bool done = false;
    // Calls the update directly, without the header, and takes its callback as the sign that both
    // feeds are done. done is captured by reference and outlives the wait below.
    page->updateValue([&] { done = true; });
    ASSERT_TRUE(loop().runUntil([&] { return done; }, 10s));
    window->layoutIfNeeded();
    EXPECT_EQ(page->tableview->numberOfRowsInSection(1), 0);
    // The status error leaves the ten films in place, while the articles' answer without the
    // expected array has cleared their rows.
    EXPECT_EQ(tiles().size(), 10u);
}

// Every field a row shows is set each time it is filled: a row reused for a sparser article shows
// none of the earlier one's texts, picture, tag or colour, and its tag is redrawn in the new colour.
TEST_F(LifePageTest, AReusedRowShowsOnlyTheNewArticle) {
    openRefreshed();
    auto cell = row(0);
    ASSERT_TRUE(cell);
    // The old picture must be on show before the refill, or its absence afterwards would prove
    // nothing.
    ASSERT_TRUE(loop().runUntil([&] { return cell->articleImageView->image() != nullptr; }, 10s));
    EXPECT_EQ(cell->categoryLabel->text(), "美食");
    EXPECT_EQ(cell->tagLabel->text(), "早餐");
    EXPECT_TRUE(cell->logoImageView->image());
    EXPECT_TRUE(*cell->categoryView->color() == vlm_tagColor(0xF58222));

    // Has a title and nothing else, so whatever else the row shows afterwards is left over from
    // the earlier article.
    VLMArticleInfo sparse;
    sparse.title = "只有标题";
    cell->categoryView->clearNeedsDisplay();
    cell->setArticle(sparse);
    settle();
    // labelTexts leaves out hidden views and empty labels, so a single entry means that category,
    // tag and summary show no text.
    EXPECT_EQ(labelTexts(*cell), (std::vector<std::string>{"只有标题"}));
    EXPECT_FALSE(cell->articleImageView->image());
    EXPECT_FALSE(cell->logoImageView->image());
    EXPECT_TRUE(cell->categoryView->isHidden());
    EXPECT_TRUE(cell->tagLabel->isHidden());
    // The summary line shows the summary whatever it is, nothing included: it is never hidden.
    EXPECT_FALSE(cell->summaryLabel->isHidden());
    EXPECT_EQ(cell->summaryLabel->text(), "");

    // A category of another colour: the tag is redrawn in it.
    VLMArticleInfo travel = (*VLMShenghuoDataGetter::sharedInstance().articles)[1];
    // Resets the redraw mark, so that finding it set after setArticle shows that the new colour
    // asked for the redraw.
    cell->categoryView->clearNeedsDisplay();
    cell->setArticle(travel);
    EXPECT_TRUE(cell->categoryView->needsDisplay());
    EXPECT_TRUE(*cell->categoryView->color() == vlm_tagColor(0x0095FF));
    EXPECT_TRUE(cell->tagLabel->backgroundColor() == vlm_tagColor(0x0095FF));
    EXPECT_EQ(cell->tagLabel->text(), "地铁");
}

TEST_F(LifePageTest, CategoryColoursComeFromTheirIntegers) {
    // Replaces the categories' answer with two known colours. 0xFF0000 has its top byte full and
    // becomes pure red (1, 0, 0); 0x00FF00 becomes pure green. The articles remain the simulator's
    // usual ones.
    sim::serveDistrictFeedAnswer(
        sim(), DistrictFeed::LifeCategories,
        Json::array({{{"name", "美食"}, {"color", 0xFF0000}}, {{"name", "出行"}, {"color", 0x00FF00}}}));
    openRefreshed();
    EXPECT_TRUE(*row(0)->categoryView->color() == plat::Color::rgba(1, 0, 0, 1));
    EXPECT_TRUE(*row(1)->categoryView->color() == plat::Color::rgba(0, 1, 0, 1));
    // A category the feed has no colour for shows the neutral one.
    EXPECT_TRUE(*row(2)->categoryView->color() == paletteLightTextColor());
}

TEST_F(LifePageTest, ArticlePicturesLoadFromThePlainBaseUrl) {
    sim::serveDistrictFeedAnswer(
        sim(), DistrictFeed::LifeArticles,
        Json{{"data",
              Json::array({{{"id", "A1"}, {"title", "t"}, {"images", Json::array({{{"id", "B2"}}})}}})}});
    openRefreshed();
    // Called for its effect: bringing the row into view makes it load its picture.
    row(0);
    // The path is built from the article's id and the id of its image, A1 and B2 in the answer
    // above.
    ASSERT_TRUE(loop().runUntil([&] { return requestsTo("/api/life/articles/A1/images/B2") == 1; }, 10s));
    EXPECT_EQ(sim().journal().matching("GET", "/api/life/articles/A1/images/B2")[0].scheme, "http");
}

TEST_F(LifePageTest, AnArticleOpensItsPageAndRecordsItsIdentifier) {
    // Row 0 has an address but an empty id, and row 1 has an id but no address, so the two
    // conditions are tested apart.
    sim::serveDistrictFeedAnswer(
        sim(), DistrictFeed::LifeArticles,
        Json{{"data", Json::array({{{"id", ""},
                                    {"title", "无编号"},
                                    {"href", "https://drovank.velmora.test/life/a-5101.html"}},
                                   {{"id", "a-2"}, {"title", "无链接"}}})}});
    openRefreshed();
    // The row without an address is tapped first, while both event lists are still empty, so any
    // event it caused would show up.
    touches->tapView(*row(1));
    loop().runFor(0.5s);
    EXPECT_EQ(stack->topViewController(), container) << "no address, no page";
    EXPECT_TRUE(events("vlm_view_life_article").empty());
    EXPECT_TRUE(UsageReport::sharedInstance().events().empty());

    touches->tapView(*row(0));
    loop().runFor(0.5s);
    auto web = std::dynamic_pointer_cast<VLMWebContentViewController>(stack->topViewController());
    ASSERT_TRUE(web);
    EXPECT_EQ(web->url->absoluteString(), "https://drovank.velmora.test/life/a-5101.html");
    const auto recorded = events("vlm_view_life_article");
    ASSERT_EQ(recorded.size(), 1u);
    // The empty id is recorded as an empty text; the key is not left out.
    EXPECT_EQ(recorded[0].event_para, (Json{{"article_id", ""}}));
    // The usage report's event carries the article's address as its label.
    EXPECT_EQ(UsageReport::sharedInstance().events(),
              (std::deque<UsageReport::Event>{
                  {"vlm_view_shenghuo_article", "https://drovank.velmora.test/life/a-5101.html"}}));
}

TEST_F(LifePageTest, AFilmTileOpensItsPage) {
    openRefreshed();
    auto film = tiles()[3];
    touches->tapView(*film);
    loop().runFor(0.5s);
    auto web = std::dynamic_pointer_cast<VLMWebContentViewController>(stack->topViewController());
    ASSERT_TRUE(web);
    EXPECT_EQ(web->title(), "小熊的冬天");
    EXPECT_EQ(web->url->absoluteString(), "https://drovank.velmora.test/movies/m-1203.html");
    // One tap must leave exactly one event, so a tap handled twice would fail here.
    const auto recorded = events("vlm_click_main_movie_cell");
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0].event_para, (Json{{"movie_name", "小熊的冬天"}}));
}

TEST_F(LifePageTest, AFilmWithoutNameRecordsAnEmptyNameAndOpensAnUntitledPage) {
    // The film has an id and an address but no name, and both the page title and the event fall
    // back to an empty text.
    sim::serveDistrictFeedAnswer(
        sim(), DistrictFeed::Movies,
        Json{{"data",
              Json::array({{{"id", "m-9"}, {"href", "https://drovank.velmora.test/movies/m-1187.html"}}})}});
    openRefreshed();
    touches->tapView(*tiles()[0]);
    loop().runFor(0.5s);
    auto web = std::dynamic_pointer_cast<VLMWebContentViewController>(stack->topViewController());
    ASSERT_TRUE(web);
    EXPECT_EQ(web->title(), "");
    EXPECT_EQ(events("vlm_click_main_movie_cell")[0].event_para, (Json{{"movie_name", ""}}));
}

// A fresh poster fades in over a second; one the image loader has already shows at once.
TEST_F(LifePageTest, FreshPostersFadeInAndCachedOnesShowAtOnce) {
    // Posters held until the page has settled, so that the first one arrives while nothing else advances
    // the clock past its fade.
    const unsigned char pixel[] = {200, 80, 60};
    // Takes over the poster path and keeps each answer back until releaseWaits, for 30 seconds at
    // the longest. The encoded picture is captured by value, so the handler does not depend on
    // this function's locals for it.
    sim().webService().serve("GET", "api/info/movies/*",
                             [this, png = vtest::encodePng(1, 1, 3, pixel)](const sim::Request&) {
                                 sim().waitUnlessStopped(30s);
                                 return sim::Response::text(png, "image/png");
                             });
    // Completes although the posters are held, because the refresh waits for the feeds and not for
    // pictures.
    openRefreshed();
    auto poster = tiles()[0]->moviePost;
    // Releasing while waiting lets go of the poster requests that arrive late too; waiting runs no timer.
    ASSERT_TRUE(loop().runUntil(
        [&] {
            sim().releaseWaits();
            return poster->image() != nullptr;
        },
        10s));
    loop().runPending();
    // The image is set as soon as it arrives, so the fade shows in the layer's running animation
    // and not in whether there is an image.
    EXPECT_FALSE(poster->layer()->animationKeys().empty()) << "fading in";
    // Slightly longer than the one-second fade, so the poster must have reached full opacity.
    loop().runFor(1.1s);
    EXPECT_EQ(poster->alpha(), 1.0);

    // Fills the strip again with the same films, whose posters the loader now has. The first tile
    // is looked up anew below instead of relying on the earlier view.
    strip()->updateUI();
    loop().runPending();
    auto again = tiles()[0]->moviePost;
    ASSERT_TRUE(loop().runUntil([&] { return again->image() != nullptr; }, 10s));
    EXPECT_EQ(again->alpha(), 1.0);
    // No animation on the layer means that the known poster skipped the fade; full opacity alone
    // would also hold after a finished one.
    EXPECT_TRUE(again->layer()->animationKeys().empty());
}

}  // namespace
