// The tourism category lists and item screens against the simulator: what each category's list shows
// and opens, the item screen's rows, its telephone (only dialable numbers handed to the system), and
// its description: an HTML string on the application's resource folder, whose links are the web
// view's own business.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/core/Bundle.h"
#include "platform/system/Application.h"
#include "tests/support/CaseName.h"
#include "tests/support/ShownAlert.h"
#include "tests/ui/common/web/WebLinks.h"
#include "tests/ui/portal/TourismFixture.h"
#include "ui/common/VLMWebContentViewController.h"
#include "ui/portal/VLMDrovankTourShowDetailViewController.h"
#include "ui/portal/VLMDrovankTourTableViewController.h"

namespace {

using namespace vtest;
using plat::Json;

// Adds the steps the screen tests share. The tests fetch first and build a screen afterwards,
// because lists and item screens take their data from the shared VLMTourDataGetter rather than
// from the test.
class TourismScreensFixture : public TourismFixture {
protected:
    // Every category as the guide fetches it.
    void fetchAll() {
        // The 8 has to equal kVLMTourTypeCount. Every finished request takes one off, so with
        // fewer categories left would stay above 0 and the wait would fail after 10 s, and with
        // more it could reach 0 while a request is still out.
        int left = 8;
        for (std::int64_t type = 0; type < kVLMTourTypeCount; ++type)
            VLMTourDataGetter::sharedInstance().updateCategory(type, 0, 100, [&left] { --left; });
        // The callbacks hold left by reference, so this wait must see them finish before the
        // function returns and left goes out of scope.
        ASSERT_TRUE(loop().runUntil([&] { return left == 0; }, 10s));
    }
    // Lays out twice on purpose: the first pass gives the new screen its size, the loop then runs
    // what that set off, and the second pass applies the changes, so that frames read by the tests
    // are current.
    void push(const std::shared_ptr<VLMViewController>& screen) {
        stack->pushViewController(screen, false);
        window->layoutIfNeeded();
        loop().runFor(300ms);
        window->layoutIfNeeded();
    }
    // Waits until the web view has shown what it loads.
    void waitForPage(plat::WebView& web) {
        // The end of loading alone is not enough for checks on heights. What follows from it still
        // has to run and be laid out, hence the settling and the layout after the wait.
        ASSERT_TRUE(loop().runUntil([&] { return !web.isLoading(); }, 10s));
        PlatformFixture::settle();
        window->layoutIfNeeded();
    }
};

// ---- lists

struct ListCase {
    std::string name;
    std::int64_t tourType;
    std::string title;
    // Shopping's 100 equals the 100 that fetchAll passes to updateCategory.
    std::size_t rows;  // of the simulator's first page
    // Asked for row 0 even where the list has no rows, so an empty category has an expected height
    // too.
    double height;
    // GoogleTest finds this by argument-dependent lookup and prints a failing case by its name
    // instead of the bytes of the struct.
    friend void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }
};

class TourismListTest : public TourismScreensFixture, public ::testing::WithParamInterface<ListCase> {};

// Calls the list's table methods directly with its own table, so the result does not depend on
// which rows have been drawn. What a row shows is compared with the getter's arrays, and then the
// row is selected.
TEST_P(TourismListTest, ShowsTheCategoryHeldByTheGetter) {
    const ListCase& c = GetParam();
    fetchAll();
    auto list = VLMDrovankTourTableViewController::make(c.tourType);
    push(list);
    EXPECT_EQ(list->title(), c.title);
    auto& table = *list->tableview;
    ASSERT_EQ(list->numberOfRowsInSection(table, 0), static_cast<int>(c.rows));
    EXPECT_DOUBLE_EQ(list->heightForRowAtIndexPath(table, plat::IndexPath::forRow(0, 0)), c.height);
    // Has to come after the height check and before the cell is asked for, since the rest of the
    // test reads row 1 of the category.
    if (c.rows == 0) return;
    // Row 1 rather than row 0, so that a list which ignored the index and used the first item
    // would fail.
    auto cell = list->cellForRowAtIndexPath(table, plat::IndexPath::forRow(1, 0));
    const auto& getter = VLMTourDataGetter::sharedInstance();
    // The class of the returned cell picks the array to compare with: a text cell goes with
    // textArray, an agency cell with travelagencyArray, and whatever is left has to be a hotel
    // cell.
    if (auto text = std::dynamic_pointer_cast<VLMDrovankTourDefaultTableViewCell>(cell)) {
        EXPECT_EQ(text->titleLable->text(), *(*getter.textArray(c.tourType))[1].name);
        EXPECT_EQ(text->addressLabel->text(), *(*getter.textArray(c.tourType))[1].address);
    } else if (auto agency = std::dynamic_pointer_cast<VLMDrovankTourAgencyTableViewCell>(cell)) {
        EXPECT_EQ(agency->managerment->text(), "经营范围:" + *getter.travelagencyArray[1].management);
        // An agency's row opens nothing, so it must not light up when touched either.
        EXPECT_EQ(agency->selectionStyle, plat::TableViewCellSelectionStyle::None);
    } else {
        auto hotel = std::dynamic_pointer_cast<VLMDrovankTourHotelTableViewCell>(cell);
        ASSERT_TRUE(hotel);
        EXPECT_EQ(hotel->addressLabel->text(), "地址:" + *getter.hotelArray[1].address);
        // The rate of the simulator's second hotel. The item screen test below opens the first one
        // and expects 5 there.
        EXPECT_FLOAT_EQ(hotel->starView->rate(), 4.5f);
    }

    // A row opens the item screen, except an agency's.
    list->didSelectRowAtIndexPath(table, plat::IndexPath::forRow(1, 0));
    // Read without running the loop in between, so the selection has to change the stack within
    // the call itself.
    auto shown = top();
    auto item = std::dynamic_pointer_cast<VLMDrovankTourDefaultShowDetailViewController>(shown);
    // For an agency the list is still on top and item is null, so this case must return before
    // item is asserted.
    if (c.tourType == VLMTourTypeTravelagency) {
        EXPECT_EQ(shown, list);
        return;
    }
    ASSERT_TRUE(item);
    EXPECT_EQ(item->tourType, c.tourType);
    // The item screen is given a category and an index, not the data. Both have to be the selected
    // row's, or it would look up another item in the getter.
    EXPECT_EQ(item->index, 1);
}

// The travel map and the spots are fetched like the others, and tests below read travelmapArray[2]
// and spotArray[0]; their lists are empty all the same, with no title. Type 9 shows that a number
// outside the categories gives an empty list with the default height of 50.
INSTANTIATE_TEST_SUITE_P(
    Categories, TourismListTest,
    ::testing::Values(ListCase{"culture", 0, "文博场馆", 8, 50},
                      ListCase{"shopping_one_page", 1, "特色购物", 100, 50},
                      ListCase{"history", 3, "历史建筑", 7, 50}, ListCase{"travel_map_no_rows", 4, "", 0, 50},
                      ListCase{"agencies", 5, "旅行社", 8, 66}, ListCase{"hotels", 6, "酒店住宿", 10, 66},
                      ListCase{"spots_no_rows", 7, "", 0, 50}, ListCase{"no_category", 9, "", 0, 50}),
    CaseName());

// Fills one cell twice, as a table does when it reuses a row, with the second index beyond the 10
// hotels.
TEST_F(TourismScreensFixture, ARowPastTheEndOfItsCategoryIsBlankNotAReusedRow) {
    fetchAll();
    VLMDrovankTourHotelTableViewCell cell;
    // Gives the cell a name, an address and stars that could be left over. On a new cell the
    // checks for blanks would pass without proving anything.
    cell.updateData(VLMTourTypeHotel, 0);
    EXPECT_FALSE(cell.titleLable->text().empty());
    cell.updateData(VLMTourTypeHotel, 500);
    EXPECT_EQ(cell.titleLable->text(), "");
    EXPECT_EQ(cell.addressLabel->text(), "");
    // The stars have to be reset like the texts, or the blank row would keep the first hotel's
    // rate.
    EXPECT_FLOAT_EQ(cell.starView->rate(), 0.0f);
}

// ---- item screen rows

struct RowsCase {
    std::string name;
    std::int64_t tourType;
    std::string title;
    // Expected heights of the three optional rows; 0 means that the row is folded away.
    double telephone, stars, price;
    friend void PrintTo(const RowsCase& c, std::ostream* os) { *os << c.name; }
};

class TourismItemRowsTest : public TourismScreensFixture, public ::testing::WithParamInterface<RowsCase> {};

TEST_P(TourismItemRowsTest, OptionalRowsFollowTheCategory) {
    const RowsCase& c = GetParam();
    fetchAll();
    // Made directly instead of through a list, which also reaches the spots, whose list has no row
    // to select.
    auto item = VLMDrovankTourDefaultShowDetailViewController::make(c.tourType, 0);
    push(item);
    EXPECT_EQ(item->title(), c.title);
    EXPECT_DOUBLE_EQ(item->telephoneViewHeight->constant(), c.telephone);
    EXPECT_DOUBLE_EQ(item->starRateViewHeight->constant(), c.stars);
    EXPECT_DOUBLE_EQ(item->priceViewHeight->constant(), c.price);
    // The constraint holds the wanted height, and the frame shows that the layout in push has
    // applied it.
    EXPECT_DOUBLE_EQ(item->telephoneView->frame().height(), c.telephone);
    const auto& getter = VLMTourDataGetter::sharedInstance();
    if (c.tourType == VLMTourTypeSpot) {
        EXPECT_EQ(item->titleLabel->text(), *getter.spotArray[0].name);
        EXPECT_EQ(item->priceLabel->text(), "门票:" + *getter.spotArray[0].ticketPrice);
    }
    if (c.tourType == VLMTourTypeHotel) {
        EXPECT_EQ(item->telephoneLabel->text(), *getter.hotelArray[0].telephone);
        // Looks at the first character's attributes and takes them for the whole number.
        EXPECT_EQ(item->telephoneLabel->attributedText().attributesAt(0).underline,
                  plat::UnderlineStyle::Single);
        EXPECT_FLOAT_EQ(item->rateView->rate(), 5.0f);
    }
}

// A hotel keeps its telephone and star rows, a spot its price row, and culture and history none.
// Agencies have no item screen of their own: type 5 gets an empty title and all three rows stay at
// 44.
INSTANTIATE_TEST_SUITE_P(Categories, TourismItemRowsTest,
                         ::testing::Values(RowsCase{"culture", 0, "文博场馆", 0, 0, 0},
                                           RowsCase{"history", 3, "历史建筑", 0, 0, 0},
                                           RowsCase{"hotel", 6, "酒店住宿", 44, 44, 0},
                                           RowsCase{"spot", 7, "A级景区", 0, 0, 44},
                                           RowsCase{"agency_is_no_item", 5, "", 44, 44, 44}),
                         CaseName());

// The title comes from the category and is set even though history has 7 items and none at 99. The
// item's own parts stay empty, and as nothing is loaded there is no page to wait for.
TEST_F(TourismScreensFixture, AnItemPastTheEndFillsNothing) {
    fetchAll();
    auto item = VLMDrovankTourDefaultShowDetailViewController::make(VLMTourTypeHistory, 99);
    push(item);
    EXPECT_EQ(item->title(), "历史建筑");
    EXPECT_EQ(item->titleLabel->text(), "");
    EXPECT_FALSE(item->webView->hasDocument());
}

// ---- telephone

struct PhoneCase {
    std::string name;
    // Null stands for an answer without the key, not for a key whose value is null.
    Json telephone;
    bool call;  // the call button, else cancel
    // The complete list of addresses expected at the system's opener, compared for equality; empty
    // when nothing may be opened.
    std::vector<std::string> opened;
    friend void PrintTo(const PhoneCase& c, std::ostream* os) { *os << c.name; }
};

class TourismPhoneTest : public TourismScreensFixture, public ::testing::WithParamInterface<PhoneCase> {};

TEST_P(TourismPhoneTest, TheCallButtonDialsOnlyADialableNumber) {
    const PhoneCase& c = GetParam();
    Json hotel = {{"name", "栖鹭湖宾馆"}, {"address", "翠澜路6号"}};
    if (!c.telephone.is_null()) hotel["telephone"] = c.telephone;
    // Has to be served before fetchAll, which is when the getter asks for it. The answer holds a
    // single hotel, so index 0 is the one with the case's telephone.
    sim::serveTourismFeedAnswer(sim(), sim::TourismFeed::Hotel, Json{{"data", Json::array({hotel})}});
    fetchAll();
    auto item = VLMDrovankTourDefaultShowDetailViewController::make(VLMTourTypeHotel, 0);
    push(item);
    // Tapped before the telephone, so that an alert seen here cannot come from the other tap.
    touches->tapView(*item->addressLabel);  // does nothing
    EXPECT_FALSE(shownAlert());
    touches->tapView(*item->telephoneLabel);
    loop().runFor(300ms);
    // Without a number the tap raises no alert, so there is no button to press and the case ends
    // here.
    if (c.telephone.is_null()) {
        EXPECT_FALSE(shownAlert());
        return;
    }
    auto alert = shownAlert();
    ASSERT_TRUE(alert);
    // The alert shows the text as the feed gave it, even when it cannot be dialled. The number is
    // judged after the call button: "*21*0609#" is shown but opens nothing.
    EXPECT_EQ(alert->message, std::optional<std::string>(c.telephone.get<std::string>()));
    pressAlertButton(c.call ? alert->firstOtherButtonIndex() : alert->cancelButtonIndex());
    EXPECT_EQ(plat::ApplicationCore::shared().openedURLs(), c.opened);
}

INSTANTIATE_TEST_SUITE_P(
    Numbers, TourismPhoneTest,
    ::testing::Values(PhoneCase{"call", "0609-65158888", true, {"tel://0609-65158888"}},
                      PhoneCase{"cancel", "0609-65158888", false, {}},
                      PhoneCase{"international", "+86(609)65158888", true, {"tel://+86(609)65158888"}},
                      PhoneCase{"service_code", "*21*0609#", true, {}},
                      // Dialled as "tel://" and the text, which is no plain number.
                      PhoneCase{"tel_prefix", "tel:0609-65158888", true, {}},
                      PhoneCase{"words_after_the_number", "0609-65158888 转 8001", true, {}},
                      PhoneCase{"no_telephone", nullptr, true, {}}),
    CaseName());

// ---- descriptions

struct DescriptionCase {
    std::string name;
    std::string html;
    // Each entry is searched for as a substring of the laid-out text, so shown words must not be
    // split by markup that breaks the text.
    std::vector<std::string> shown, hidden;  // words of the laid-out text
    std::string link;                        // the end of a link to tap; none when empty
    bool handedOn = false;                   // the tapped link does not load inside: the opener gets it
    friend void PrintTo(const DescriptionCase& c, std::ostream* os) { *os << c.name; }
};

class TourismDescriptionTest : public TourismScreensFixture,
                               public ::testing::WithParamInterface<DescriptionCase> {};

TEST_P(TourismDescriptionTest, RendersOnTheResourceFolderAndLeavesItsLinksToTheWebView) {
    const DescriptionCase& c = GetParam();
    // Replaces the culture feed by one item that carries the case's HTML, so index 0 of that
    // category is the description under test.
    sim::serveTourismFeedAnswer(
        sim(), sim::TourismFeed::Wenbo,
        Json{{"data", Json::array({{{"name", "德罗万克博物馆"}, {"description", c.html}}})}});
    fetchAll();
    auto item = VLMDrovankTourDefaultShowDetailViewController::make(VLMTourTypeWenbo, 0);
    push(item);
    auto& web = *item->webView;
    waitForPage(web);
    ASSERT_TRUE(web.hasDocument());
    const std::string text = web.laidOutText();
    for (const auto& word : c.shown) EXPECT_NE(text.find(word), std::string::npos) << word << " in " << text;
    for (const auto& word : c.hidden) EXPECT_EQ(text.find(word), std::string::npos) << word << " in " << text;
    // The whole description is laid out in the screen's own scrolling.
    EXPECT_DOUBLE_EQ(item->webViewHeight->constant(), web.scrollView()->contentSize().height);
    // Its base is the application's resource folder.
    auto page = web.request();
    ASSERT_TRUE(page);
    ASSERT_TRUE(vlm_resourceFolderAddress());
    EXPECT_EQ(page->url, *vlm_resourceFolderAddress());

    if (!c.link.empty()) {
        const auto point = windowPointOfLink(web, c.link, 0, web.bounds().height());
        ASSERT_TRUE(point) << c.link;
        // A real touch at the link's place in the window, so the web view's own handling decides
        // what becomes of it.
        touches->tap(*point);
        // Leaves time for an unwanted push or opened address to happen; checked at once, their
        // absence would mean little.
        loop().runFor(300ms);
        PlatformFixture::settle();
    }
    // The screen pushes nothing and dials nothing of its own; a link that does not load inside is the
    // web view's to hand to the system's opener.
    EXPECT_EQ(top(), item);
    const auto& opened = plat::ApplicationCore::shared().openedURLs();
    // Asserted rather than expected, because front() below needs an element.
    ASSERT_EQ(opened.size(), c.handedOn ? 1u : 0u);
    if (c.handedOn) {
        // Compares the end alone, since a relative link has been resolved by then: "guide.html"
        // arrives with the resource folder in front, and that path differs between machines.
        EXPECT_TRUE(opened.front().ends_with(c.link)) << opened.front();
    }
}

// The script case hides two words: the text the script would write, to show that it did not run,
// and "innerHTML", to show that its source is not laid out. The http link loads inside the web
// view and so is not handed on, unlike the tel link and the relative one, which becomes a file
// address.
INSTANTIATE_TEST_SUITE_P(
    Descriptions, TourismDescriptionTest,
    ::testing::Values(DescriptionCase{"plain",
                                      "<p><b>德罗万克博物馆</b>收藏青铜器万余件。</p><p>每日开放。</p>",
                                      {"收藏青铜器万余件。", "每日开放。"},
                                      {},
                                      ""},
                      DescriptionCase{"script",
                                      "<p>欢迎参观</p><script>document.body.innerHTML='已被改写'</script><p "
                                      "onclick=\"x()\">开放时间</p>",
                                      {"欢迎参观", "开放时间"},
                                      {"已被改写", "innerHTML"},
                                      ""},
                      DescriptionCase{"http_link",
                                      "<p>详情见 <a href=\"http://hotels.velmora.test/700\">官方网站</a></p>",
                                      {"官方网站"},
                                      {},
                                      "hotels.velmora.test/700"},
                      DescriptionCase{"tel_link",
                                      "<p>预订 <a href=\"tel:0609-65158888\">0609-65158888</a></p>",
                                      {"预订"},
                                      {},
                                      "0609-65158888",
                                      true},
                      DescriptionCase{
                          "relative_link",
                          "<p>馆藏</p><img src=\"pic.png\"><p><a href=\"guide.html\">导览</a></p>",
                          {"馆藏", "导览"},
                          {},
                          "guide.html",
                          true}),
    CaseName());

TEST(TourismDescriptionBase, RelativeReferencesResolveInsideTheResourceFolder) {
    const auto base = vlm_resourceFolderAddress();
    ASSERT_TRUE(base);
    EXPECT_EQ(base->scheme(), "file");
    const std::string folder = base->absoluteString();
    // The final slash matters for resolving: without it the last path segment would be replaced,
    // and "images/pic.png" would end up beside the folder instead of inside it.
    EXPECT_TRUE(folder.ends_with("/"));
    // The path is decoded first because the address escapes characters such as blanks. Joining an
    // empty name to the normalized folder adds the final separator, so both sides end alike.
    EXPECT_EQ(plat::Url::decodePercent(base->path()),
              (plat::Bundle::resourcePath().lexically_normal() / "").string());
    const auto picture = plat::Url::resolve("images/pic.png", *base);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->absoluteString(), folder + "images/pic.png");
}

// This screen is made from an index alone and reads the tour from travelmapArray.
TEST_F(TourismScreensFixture, TheTravelMapScreenShowsItsTourDescription) {
    fetchAll();
    auto map = VLMDrovankTourMapShowDetailViewController::make(2);
    push(map);
    waitForPage(*map->webView);
    EXPECT_EQ(map->title(), "微游线路");
    const auto& tours = VLMTourDataGetter::sharedInstance().travelmapArray;
    EXPECT_NE(map->webView->laidOutText().find(*tours[2].name), std::string::npos);

    // Index 40 lies beyond the tours held. Nothing is loaded, so this one is pushed without
    // waiting for a page.
    auto past = VLMDrovankTourMapShowDetailViewController::make(40);
    push(past);
    EXPECT_FALSE(past->webView->hasDocument());
}

}  // namespace
