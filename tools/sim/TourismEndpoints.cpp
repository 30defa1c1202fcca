/*
 * Answers GET requests for the lists of a tourism guide with made-up entries, and for their
 * pictures with landscapes drawn on demand. A feed's list is rebuilt for a request, cut to the
 * page asked for and wrapped as JSON; ids, dates and picture names are computed from the entry's
 * position, so nothing is stored between requests. The entries' image addresses lead back to the
 * picture handler registered here, which draws from the name alone. Further functions register a
 * fixed answer or a fault on a feed's path instead of its normal pages.
 */
#include "tools/sim/TourismEndpoints.h"

#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/core/BuildSettings.h"
#include "tools/sim/DemoCalendar.h"
#include "tools/sim/Simulator.h"
#include "tools/sim/WebService.h"

namespace sim {

namespace {

using plat::Json;

// The host is read from the build settings, so the links in entries follow the configured host.
// The name goes into the address unescaped; callers pass plain ones such as "spot-100".
std::string pictureUrl(const std::string& name) {
    const std::string host = plat::BuildSettings::shared().string("operatorHost", "ws.velmora.test");
    return "http://" + host + "/" + tourismPicturePath(name);
}

// An entry's release, a day to three months before today.
std::string releaseTime(int id, int hour) {
    // The offset runs from -1 to -90 days, never today or later. Id 100 gives 1700 % 90 = 80, so
    // 81 days ago. As 17 and 90 share no factor, 90 successive ids fall on 90 different days. The
    // dates move along with today.
    const calendar::Day day = calendar::addDays(calendar::today(), -1 - (id * 17) % 90);
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:30:00.000+0800", day.year, day.month, day.day,
                  hour % 24);
    return text;
}

// A description as the district's editors write them: paragraphs, a picture of the service.
std::string description(const std::string& name, const std::string& lead, const std::string& picture,
                        const std::string& extra = {}) {
    // The lead follows the bold name with nothing between, so a caller that wants a colon there
    // puts it into `lead`. All arguments are inserted as HTML without escaping, which lets
    // hotelEntries pass links in `extra`.
    return "<p><b>" + name + "</b>" + lead + "</p><p><img src=\"" + pictureUrl(picture) +
           "\" width=\"300\" height=\"160\"></p><p>开放时间：每日 9:00-17:30，节假日照常开放。" + extra +
           "</p>";
}

// One row of a plain text feed. The id, release time and picture are derived from the row's
// position, so inserting a row in the middle of a table changes them for the rows after it.
struct Place {
    const char* name;
    const char* address;
    const char* lead;
};

// Drovank's streets, lake and hill are listed in tools/sim/Gazetteer.h.
const Place kMuseums[] = {
    {"德罗万克博物馆", "德罗万克区翠澜路2号", "收藏青铜器、陶瓷与织绣万余件，常设展厅八个。"},
    {"凯斯蒙特美术馆", "德罗万克区砚池街118号", "以近现代油画与版画为主，每季更换特展。"},
    {"鹤岚山自然博物馆", "德罗万克区青檀路452号", "恐龙化石与山地动植物标本是镇馆之宝。"},
    {"老街民俗馆", "德罗万克区枫渡街31号", "复原了百年前的茶铺、染坊和渡口驿站。"},
    {"铁路历史陈列馆", "德罗万克区云杉路1号", "窄轨蒸汽机车与老站房讲述小火车的故事。"},
    {"科技馆", "德罗万克区鹤鸣路25号", "互动展项适合亲子同游，周末有科学小剧场。"},
    {"钱币博物馆", "德罗万克区汀兰街67号", "从贝币到纸钞，陈列历代货币三千余枚。"},
    {"摄影艺术馆", "德罗万克区翠澜路5号", "展出城市变迁的老照片与当代摄影作品。"},
};

const Place kCreative[] = {
    {"船厂文化创意工场", "德罗万克区船厂旧区3号", "老厂房改造的艺术园区，画廊、书店与咖啡馆林立。"},
    {"旧库艺术区", "德罗万克区云杉路101号", "本地艺术家的工作室向公众开放。"},
    {"栖鹭湖手作市集", "德罗万克区翠澜路9号", "每周六有陶艺、扎染和银饰手作摊位。"},
    {"老粮仓设计中心", "德罗万克区鹤鸣路88号", "粮仓改造的设计展厅与独立品牌店。"},
    {"望楼街巷", "德罗万克区望楼街", "夜间小吃与文创小店聚集的老街区。"},
    {"枫渡书局", "德罗万克区枫渡街12号", "以地方文献和插画出版物见长的独立书店。"},
};

const Place kHistoric[] = {
    {"栖鹭湖宾馆旧楼", "德罗万克区翠澜路6号", "建于上世纪五十年代的老式建筑。"},
    {"湖畔书院", "德罗万克区翠澜路22号", "中西合璧的走马转角楼，保存完好。"},
    {"双鹤坊", "德罗万克区枫渡街与砚池街交叉口", "明代始建的牌坊，有“双鹤归湖”的传说。"},
    {"鹤岚山塔", "德罗万克区望楼街", "唐代密檐式砖塔，塔顶有四只铜鹤。"},
    {"文庙", "德罗万克区汀兰街", "棂星门与大成殿为清代遗构。"},
    {"鹤岚山老车站", "德罗万克区鹤岚路", "小火车沿线的黄墙红瓦小站。"},
    {"旧学堂", "德罗万克区砚池街298号", "铁皮屋顶的教室复原陈列。"},
};

// shoppingEntries combines these two lists by index. Their lengths, 8 and 10, repeat a pair after
// 40 shops.
const char* kStreets[] = {"翠澜路", "砚池街", "枫渡街", "鹤鸣路", "青檀路", "云杉路", "汀兰街", "望楼街"};
const char* kShopKinds[] = {"茶庄",   "银器行", "鲜花饼铺", "书店",     "山货店",
                            "织绣店", "咖啡馆", "老茶仓",   "工艺品店", "腊味铺"};

// The picture is named after the id, so ids must differ between the feeds that use this function,
// or two entries would show the same landscape. The release hour lies between 8 and 17.
Json textEntry(int id, const std::string& name, const std::string& address, const std::string& lead) {
    const std::string picture = "spot-" + std::to_string(id);
    return {{"id", id},
            {"name", name},
            {"address", address},
            {"releaseTime", releaseTime(id, 8 + id % 10)},
            {"description", description(name, lead, picture)},
            {"image", pictureUrl(picture)}};
}

Json textEntries(const Place* places, std::size_t count, int firstId) {
    Json list = Json::array();
    for (std::size_t i = 0; i < count; ++i)
        list.push_back(
            textEntry(firstId + static_cast<int>(i), places[i].name, places[i].address, places[i].lead));
    return list;
}

// More than a page of shops, so that the guide's one page of 100 holds only the first hundred.
Json shoppingEntries() {
    Json list = Json::array();
    for (int i = 0; i < 130; ++i) {
        // For i = 13 this takes street 5 and, from 39 % 10, shop kind 9, at house number 10 + 91 =
        // 101. Stepping the kinds by 3 still reaches all ten. Shop 40 has the street and kind of
        // shop 0 again; the running number in the name keeps them apart.
        const std::string street = kStreets[i % std::size(kStreets)];
        const std::string name = street + std::string(kShopKinds[(i * 3) % std::size(kShopKinds)]) + "（" +
                                 std::to_string(i + 1) + "号店）";
        list.push_back(textEntry(20000 + i, name, "德罗万克区" + street + std::to_string(10 + i * 7) + "号",
                                 "本地老字号，店内可品尝与选购特色商品。"));
    }
    return list;
}

Json travelmapEntries() {
    const char* tours[][2] = {
        {"栖鹭湖半日游", "栖鹭湖—湖畔书院—旧学堂—砚池街"},
        {"老街寻味线", "望楼街—枫渡街—汀兰街—双鹤坊"},
        {"铁路记忆线", "云杉路—铁路历史陈列馆—鹤岚山老车站"},
        {"创意园区线", "船厂文化创意工场—旧库艺术区—老粮仓"},
        {"博物馆一日游", "德罗万克博物馆—鹤岚山自然博物馆—科技馆"},
        {"夜游望楼街", "望楼街—鹤鸣广场—枫渡夜市"},
    };
    Json list = Json::array();
    int id = 300;
    for (const auto& tour : tours) {
        const std::string picture = "tour-" + std::to_string(id);
        // The id goes out as a string here, "300" for the first tour, while the other feeds send a
        // number. A client that reads all of them has to accept both.
        list.push_back(
            {{"id", std::to_string(id)},
             {"name", tour[0]},
             {"releaseTime", releaseTime(id, 9)},
             {"description", description(tour[0], std::string("：") + tour[1] + "，步行约两小时。", picture)},
             // Members the travel map's entries do not have; the client ignores them.
             {"address", "德罗万克区"},
             {"image", pictureUrl(picture)}});
        ++id;
    }
    return list;
}

Json agencyEntries() {
    const char* agencies[] = {"凯斯蒙特环城旅行社",     "德罗万克湖光旅行社", "栖鹭湖国际旅行社",
                              "鹤岚山假日旅行社",       "青檀户外旅行社",     "双鹤之旅旅行社",
                              "远帆旅行社德罗万克分社", "枫渡旅行社"};
    const char* scopes[] = {"入境旅游、国内旅游、出境旅游", "国内旅游、入境旅游", "国内旅游"};
    Json list = Json::array();
    int id = 500;
    for (const char* agency : agencies) {
        char license[32];
        std::snprintf(license, sizeof license, "L-KM-%05d", 1000 + id * 7);
        // These entries carry no address, description or image. The type alternates with odd and
        // even ids while the scope cycles through three texts, so the two vary independently. Id
        // 500 is even, has 500 % 3 = 2 and so the last scope, and gets the license number 1000 +
        // 3500, padded to "04500".
        list.push_back({{"id", id},
                        {"name", agency},
                        {"releaseTime", releaseTime(id, 10)},
                        {"type", id % 2 ? "国际社" : "国内社"},
                        {"management", scopes[id % 3]},
                        {"license", license}});
        ++id;
    }
    return list;
}

Json hotelEntries() {
    struct Hotel {
        const char* name;
        const char* address;
        const char* phone;
        // Held as Json because the rows differ in type on purpose of the data: whole numbers,
        // fractions, digits in a string, words, and null for a hotel without a rating.
        Json star;
    };
    const Hotel hotels[] = {
        {"栖鹭湖宾馆", "德罗万克区翠澜路6号", "0609-65158888", 5},
        {"凯斯蒙特湖景酒店", "德罗万克区鹤鸣路865号", "0609-64338888", 4.5},
        {"德罗万克花园酒店", "德罗万克区青檀路29号", "0609-63138888", "4"},
        {"枫渡大酒店", "德罗万克区枫渡街108号", "0609-63136666", 3.5},
        {"望楼商务酒店", "德罗万克区望楼街77号", "0609-63621234", "3"},
        {"砚池青年旅舍", "德罗万克区砚池街52号", "0609-65331212", 2},
        {"云杉快捷酒店", "德罗万克区云杉路1021号", "0609-63110000", nullptr},
        {"老街客栈", "德罗万克区枫渡街18号", "0609-63629999", "三星"},
        {"栖鹭湖度假酒店", "德罗万克区鹤鸣路1200号", "0609-64261111", 4},
        {"鹤岚山山居", "德罗万克区鹤岚路9号", "0609-68426666", 3},
    };
    Json list = Json::array();
    int id = 700;
    for (const auto& hotel : hotels) {
        const std::string picture = "hotel-" + std::to_string(id);
        Json entry = {
            {"id", id},
            {"name", hotel.name},
            {"address", hotel.address},
            {"telephone", hotel.phone},
            {"releaseTime", releaseTime(id, 14)},
            {"description",
             description(hotel.name, "：客房宽敞安静，步行可达栖鹭湖与老街。", picture,
                         "预订电话 <a href=\"tel:" + std::string(hotel.phone) + "\">" + hotel.phone +
                             "</a>，网站 <a href=\"http://" + std::string("hotels.velmora.test/") +
                             std::to_string(id) + "\">查看详情</a>。")},
            {"image", pictureUrl(picture)}};
        // A null star is left out altogether, so the client meets a missing member, not a null
        // one. In this table that is hotel 706.
        if (!hotel.star.is_null()) entry["star"] = hotel.star;
        list.push_back(entry);
        ++id;
    }
    return list;
}

Json spotEntries() {
    struct Spot {
        const char* name;
        const char* address;
        // Text, since it holds either an amount with its unit or the word for free entry; the
        // coordinates below are sent as numbers.
        const char* price;
        double latitude, longitude;
    };
    const Spot spots[] = {
        {"鹤岚山森林公园", "德罗万克区鹤岚路", "40元", 27.1570, 131.4330},
        {"听澜楼", "德罗万克区鹤鸣路284号", "20元", 27.2240, 131.4710},
        {"栖鹭湖公园", "德罗万克区翠澜路67号", "免费", 27.2490, 131.5050},
        {"青檀山动物园", "德罗万克区青檀路95号", "20元", 27.2530, 131.5150},
        {"鹤岚山名胜区", "德罗万克区鹤岚路", "30元", 27.2890, 131.5750},
        {"苍澜湿地公园", "德罗万克区云杉路", "免费", 27.1650, 131.4650},
    };
    Json list = Json::array();
    int id = 900;
    for (const auto& spot : spots) {
        const std::string picture = "scenic-" + std::to_string(id);
        list.push_back({{"id", id},
                        {"name", spot.name},
                        {"address", spot.address},
                        {"releaseTime", releaseTime(id, 11)},
                        {"description", description(spot.name, "：国家4A级旅游景区，四季花开。", picture)},
                        {"image", pictureUrl(picture)},
                        {"ticketPrice", spot.price},
                        {"latitude", spot.latitude},
                        {"longitude", spot.longitude}});
        ++id;
    }
    return list;
}

// Falls back when the value is absent, has no leading number or does not fit a long, as std::stol
// throws in the last two cases. "20abc" still reads as 20, and negative numbers pass through;
// tourismPage deals with those.
long pagingValue(const Request& request, const std::string& name, long fallback) {
    const auto text = request.formValue(name);
    if (!text) return fallback;
    try {
        return std::stol(*text);
    } catch (...) {
        return fallback;
    }
}

// Cairo hands over the PNG in several pieces, so each is appended to the string behind `closure`.
cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// A landscape of the district for one name: sky, sun, two ranges of hills, a lake and a pagoda.
std::string sceneryPicture(const std::string& name, int width, int height) {
    // An FNV-1a hash of the name's bytes, whose unsigned product wraps by design. Every variation
    // below comes from it, so a name gives the same picture each time.
    std::uint32_t seed = 2166136261u;
    for (unsigned char c : name) seed = (seed ^ c) * 16777619u;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cr = cairo_create(surface);
    // From 0 to 0.4 in steps of 0.1. At the most the upper sky has red 0.70 and blue 0.70, so the
    // colours stay within cairo's range of 0 to 1.
    const double warm = (seed % 5) / 10.0;
    cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, height * 0.6);
    cairo_pattern_add_color_stop_rgb(sky, 0, 0.30 + warm, 0.55, 0.90 - warm / 2);
    cairo_pattern_add_color_stop_rgb(sky, 1, 0.95, 0.88 - warm / 3, 0.75);
    cairo_set_source(cr, sky);
    cairo_paint(cr);
    cairo_pattern_destroy(sky);
    cairo_set_source_rgba(cr, 1.0, 0.97, 0.85, 0.9);
    cairo_arc(cr, width * (0.2 + (seed % 60) / 100.0), height * 0.25, height * 0.09, 0, 6.2832);
    cairo_fill(cr);
    // Each row is the base line as a share of the height, then red, green and blue. The higher
    // range is painted first, so the lower one overlaps it and looks nearer.
    const double ranges[][4] = {{0.50, 0.45, 0.62, 0.55}, {0.62, 0.25, 0.45, 0.35}};
    for (int r = 0; r < 2; ++r) {
        const double base = height * ranges[r][0];
        cairo_move_to(cr, 0, height);
        cairo_line_to(cr, 0, base);
        for (int i = 1; i <= 6; ++i) {
            const double x = width * i / 6.0;
            // The control points lie 0.06 to 0.16 of the height above the base. With both at the
            // same level the curve climbs three quarters of the way: for a height of 320, hills of
            // about 14 to 38 pixels. The second range reads the hash three bits further on, which
            // gives it another outline.
            const double peak = base - height * (0.06 + ((seed >> (i + r * 3)) % 7) / 60.0);
            cairo_curve_to(cr, x - width / 9.0, peak, x - width / 18.0, peak, x, base);
        }
        // Closing along the bottom edge fills everything under the ridge, so no sky shows between
        // the hills and the lake painted over them.
        cairo_line_to(cr, width, height);
        cairo_close_path(cr);
        cairo_set_source_rgb(cr, ranges[r][1], ranges[r][2], ranges[r][3]);
        cairo_fill(cr);
    }
    cairo_set_source_rgb(cr, 0.35, 0.60, 0.78);
    cairo_rectangle(cr, 0, height * 0.78, width, height * 0.22);
    cairo_fill(cr);
    // The pagoda: storeys narrowing upwards on the far shore.
    const double px = width * (0.62 + (seed % 20) / 100.0), storey = height * 0.05;
    cairo_set_source_rgb(cr, 0.45, 0.22, 0.18);
    for (int i = 0; i < 6; ++i) {
        // Widths shrink from 0.14 to 0.055 of the height, about 45 down to 18 pixels at 320. Each
        // storey fills 0.8 of its step, and the gap left shows as a line between storeys.
        const double w = height * (0.14 - i * 0.017);
        cairo_rectangle(cr, px - w / 2, height * 0.78 - storey * (i + 1), w, storey * 0.8);
        cairo_fill(cr);
    }
    cairo_destroy(cr);
    std::string bytes;
    // The image must be encoded while the surface still exists; the context is no longer needed by
    // then.
    cairo_surface_write_to_png_stream(surface, appendBytes, &bytes);
    cairo_surface_destroy(surface);
    return bytes;
}

// With "no-cache" a client has to check back before it reuses a stored list. The feed pages, fixed
// answers and slow answers pass through here; error answers and pictures do not.
Response tourismResponse(const Json& value) {
    Response response = webServiceJson(value);
    response.headers.emplace("Cache-Control", "no-cache");
    return response;
}

}  // namespace

// The paths have no leading slash. The switch has no default, so a compiler can warn when a new
// feed lacks a case; the empty string is for values outside the enumeration.
std::string tourismFeedPath(TourismFeed feed) {
    switch (feed) {
        case TourismFeed::Wenbo:
            return "api/drovank/tourism/tourist_routes/2392/scenic_spots";
        case TourismFeed::Shopping:
            return "api/drovank/tourism/tourist_routes/2393/scenic_spots";
        case TourismFeed::Wenchuang:
            return "api/drovank/tourism/tourist_routes/2394/scenic_spots";
        case TourismFeed::History:
            return "api/drovank/tourism/tourist_routes/2395/scenic_spots";
        case TourismFeed::Travelmap:
            return "api/drovank/tourism/tourist_routes/2396/scenic_spots";
        case TourismFeed::Travelagency:
            return "api/drovank/tourism/traveling_agencies";
        case TourismFeed::Hotel:
            return "api/drovank/tourism/hotels";
        case TourismFeed::Spot:
            return "api/drovank/tourism/scenic_spots";
    }
    return {};
}

// Serves both to build the links in entries and, with "*" as the name, to register the handler
// that answers them, which keeps the two in step.
std::string tourismPicturePath(const std::string& name) {
    return "api/drovank/tourism/images/" + name;
}

// The first ids keep the feeds apart: kCreative starts at 200 and could grow to 50 rows before it
// met kHistoric at 250. The shops start far above the rest, at 20000.
Json tourismEntries(TourismFeed feed) {
    switch (feed) {
        case TourismFeed::Wenbo:
            return textEntries(kMuseums, std::size(kMuseums), 100);
        case TourismFeed::Shopping:
            return shoppingEntries();
        case TourismFeed::Wenchuang:
            return textEntries(kCreative, std::size(kCreative), 200);
        case TourismFeed::History:
            return textEntries(kHistoric, std::size(kHistoric), 250);
        case TourismFeed::Travelmap:
            return travelmapEntries();
        case TourismFeed::Travelagency:
            return agencyEntries();
        case TourismFeed::Hotel:
            return hotelEntries();
        case TourismFeed::Spot:
            return spotEntries();
    }
    return Json::array();
}

// `pageIndex` counts from zero and `pageCount` is the number of entries on a page. For the 130
// shops, index 1 with 100 a page starts at entry 100 and returns the last 30. A negative index, a
// count below 1 or a page past the end gives an empty "data", while "total" still tells the size
// of the whole list.
Json tourismPage(TourismFeed feed, long pageIndex, long pageCount) {
    const Json all = tourismEntries(feed);
    Json page = Json::array();
    if (pageIndex >= 0 && pageCount > 0) {
        const std::size_t from = static_cast<std::size_t>(pageIndex) * static_cast<std::size_t>(pageCount);
        for (std::size_t i = from; i < all.size() && i < from + static_cast<std::size_t>(pageCount); ++i)
            page.push_back(all[i]);
    }
    return {{"data", page}, {"pageIndex", pageIndex}, {"total", all.size()}};
}

void serveTourismFeed(Simulator& simulator, TourismFeed feed) {
    // The handler runs after this function has returned, so it keeps its own copy of `feed`. A
    // request without paging values gets the first 20 entries.
    simulator.webService().serve("GET", tourismFeedPath(feed), [feed](const Request& request) {
        return tourismResponse(
            tourismPage(feed, pagingValue(request, "pageIndex", 0), pagingValue(request, "pageCount", 20)));
    });
}

// The handler holds a copy of `value` and ignores the paging values, so every request gets the
// same answer, whatever its shape.
void serveTourismFeedAnswer(Simulator& simulator, TourismFeed feed, const Json& value) {
    simulator.webService().serve("GET", tourismFeedPath(feed),
                                 [value](const Request&) { return tourismResponse(value); });
}

void serveTourismFeedFault(Simulator& simulator, TourismFeed feed, FeedFault fault, plat::Seconds delay) {
    WebService& service = simulator.webService();
    switch (fault) {
        case FeedFault::ErrorStatus:
            service.serveError("GET", tourismFeedPath(feed), "服务暂时不可用", 503);
            return;
        case FeedFault::WrongShape:
            // The bare array of entries, without the object that normally holds it under "data".
            serveTourismFeedAnswer(simulator, feed, tourismEntries(feed));
            return;
        case FeedFault::EmptyList:
            // This answer has "data" but neither "pageIndex" nor "total".
            serveTourismFeedAnswer(simulator, feed, Json{{"data", Json::array()}});
            return;
        case FeedFault::Slow:
            // The handler keeps a reference to the simulator, which must outlive it. After the
            // wait it sends the first hundred entries, whatever page was asked for.
            service.serve("GET", tourismFeedPath(feed), [&simulator, delay, feed](const Request&) {
                simulator.waitUnlessStopped(delay);
                return tourismResponse(tourismPage(feed, 0, 100));
            });
            return;
    }
}

void installTourismEndpoints(Simulator& simulator) {
    for (TourismFeed feed : kTourismFeeds) serveTourismFeed(simulator, feed);
    simulator.webService().serve("GET", tourismPicturePath("*"), [](const Request& request) {
        // The name is what follows the last slash, such as "hotel-700". It is not looked up
        // anywhere, so an unknown name gets a picture too. The drawing is twice the 300 by 160
        // given in the descriptions, so it keeps its proportions there.
        const std::string name = request.path.substr(request.path.rfind('/') + 1);
        return Response::text(sceneryPicture(name, 600, 320), "image/png");
    });
}

}  // namespace sim
