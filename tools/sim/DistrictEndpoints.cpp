/*
 * Serves the Drovank feeds, their pictures and the web pages they link to, all from the tables in
 * this source. A feed's answer is built as JSON when it is installed and then repeated for every
 * request, while an activity's page is built per request so its dates follow the calendar.
 * Pictures are drawn with cairo on first request, seeded by their names, and kept in one
 * mutex-guarded cache. The ids tie it together: idText writes them into links, and the picture and
 * page handlers take them back out of the request path.
 */
#include "tools/sim/DistrictEndpoints.h"

#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <mutex>

#include "platform/text/Crypto.h"
#include "tools/sim/DemoCalendar.h"
#include "tools/sim/PortalEndpoints.h"
#include "tools/sim/Simulator.h"
#include "tools/sim/WebService.h"

namespace sim {

namespace {

using plat::Json;

constexpr double kPi = 3.14159265358979323846;

// `path` must bring its own leading slash.
std::string pageAddress(const std::string& path) {
    return std::string("https://") + kDistrictPagesHost + path;
}

// ---- the feeds' data ---------------------------------------------------------------------------------

struct Activity {
    // Text for most activities and a number for one, so that the client meets both kinds; idText
    // makes them comparable.
    Json id;
    const char* title;
    int pictures;  // how many pictures the activity lists
    bool active;
    const char* place;
    const char* hours;
    const char* entry;   // how to take part
    int startsIn, days;  // the first day, from today (a past one is negative), and how many days it runs
};

// `active` is set by hand and has to agree with the days: the first entry starts at -4 and runs 14
// days, so its last day is today + 9 and it counts as running. An entry marked as over needs
// startsIn + days - 1 below zero.
const Activity kActivities[] = {
    {"cr-2611", "德罗万克创意市集 · 冬季场", 1, true, "翠澜路文创园中心广场", "每天 10:00–21:00",
     "免费入场，无需报名", -4, 14},
    {"cr-2612", "河畔灯光艺术节", 1, true, "栖鹭湖东岸步道", "每晚 18:00–22:00",
     "免费参观，周末人多请错峰前往", -9, 30},
    {"cr-2608", "社区图书馆周末读书会", 1, true, "砚池街社区图书馆二楼", "周六 14:00–16:00",
     "每场限三十人，请在图书馆服务台登记", -20, 60},
    {"cr-2603", "老厂房摄影展：工业记忆", 1, false, "枫渡街老厂房艺术空间", "每天 9:30–17:30", "免费参观",
     -75, 30},
    {"cr-2597", "亲子手作工坊 · 陶艺", 1, false, "鹤鸣路手作中心", "周日 10:00–12:00",
     "每组一大一小，材料费三十元", -60, 22},
    {"cr-2590", "街头音乐季 · 第三站", 1, false, "汀兰街步行街", "周五、周六 19:00–21:00", "免费观看", -52,
     16},
    {1024, "非遗剪纸体验课", 1, false, "青檀路文化站", "周三 15:00–17:00", "每期限二十人，电话报名", -90, 28},
    {"cr-2581", "秋季徒步定向赛", 0, false, "鹤岚山南麓入口", "8:00 集合，全程约四小时",
     "两至四人一队，报名截止前一周", -100, 1},
    {"cr-2575", "设计师沙龙：城市更新", 2, false, "云杉路设计中心报告厅", "19:00–21:00", "免费，需提前报名",
     -110, 1},
};

std::string idText(const Json& id) {
    // Dumping a text id would put JSON quotes around it; a number such as 1024 dumps to the plain
    // digits.
    return id.is_string() ? id.get<std::string>() : id.dump();
}

Json activity(const Activity& a) {
    // An activity without pictures still gets an "images" key, holding an empty array. The ids
    // start again at img-1 for each activity, so a picture is identified by the activity's id
    // together with its own.
    Json images = Json::array();
    for (int i = 0; i < a.pictures; ++i) images.push_back({{"id", "img-" + std::to_string(i + 1)}});
    return {{"id", a.id},
            {"title", a.title},
            {"href", pageAddress("/activities/" + idText(a.id) + ".html")},
            {"images", images}};
}

Json activities(bool activeOnly) {
    Json data = Json::array();
    // Both activity feeds come from this loop, so an activity reads the same in each.
    for (const auto& a : kActivities)
        if (!activeOnly || a.active) data.push_back(activity(a));
    return {{"data", data}};
}

struct Film {
    Json id;
    const char* name;
    const char* globalName;
    // The list mixes ratings given as text, one given as a number, an empty text and a null, which
    // lets a client be tried against all of them.
    Json rating;  // null: no "rating" at all
    const char* length;
    std::vector<std::string> types;
};

const std::vector<Film>& films() {
    static const std::vector<Film> list = {
        {"m-1187", "长河落日", "Sunset over the Long River", "8.5", "128分钟", {"剧情", "历史"}},
        {"m-1192", "星港迷航", "Starport Drift", "7.9", "136分钟", {"科幻", "冒险"}},
        {24016, "凯斯蒙特往事", "Once upon a Time in Kessmont", 8.8, "151分钟", {"剧情"}},
        {"m-1203", "小熊的冬天", "Little Bear's Winter", "9.1", "92分钟", {"动画", "家庭"}},
        {"m-1206", "夜行列车", "Night Train", "", "109分钟", {"悬疑", "犯罪"}},
        {"m-1211", "逆风少年", "Against the Wind", "7.2", "117分钟", {"运动", "青春"}},
        {"m-1214", "山海之间", "Between Mountains and Sea", nullptr, "98分钟", {"纪录片"}},
        {"m-1220", "第七号码头", "Pier Seven", "6.8", "104分钟", {"动作"}},
        {"m-1223", "花开半夏", "Half Summer Bloom", "8.1", "113分钟", {"爱情"}},
        {"m-1229", "机器之心", "Heart of the Machine", "7.6", "125分钟", {"科幻", "剧情"}},
    };
    return list;
}

Json movies() {
    Json data = Json::array();
    for (const auto& f : films()) {
        Json film = {{"id", f.id},
                     {"name", f.name},
                     {"globalName", f.globalName},
                     {"length", f.length},
                     {"href", pageAddress("/movies/" + idText(f.id) + ".html")},
                     {"types", f.types}};
        // Adds the key afterwards, because a null put in the literal above would be sent as
        // "rating": null and not be left out.
        if (!f.rating.is_null()) film["rating"] = f.rating;
        data.push_back(film);
    }
    return {{"data", data}};
}

struct Category {
    const char* name;
    // Written as 0xRRGGBB but sent as a plain JSON number: 0x0095FF goes out as 38399.
    std::int64_t color;
};

const Category kCategories[] = {
    {"美食", 0xF58222}, {"出行", 0x0095FF}, {"文化", 0x8F5BD5}, {"购物", 0xDC5461}, {"健康", 0x81BA38},
};

Json categories() {
    // A bare array, whereas the other feeds wrap their list in an object under "data".
    // districtFeedEmptyAnswer and districtFeedWrongShape make the same distinction.
    Json list = Json::array();
    for (const auto& c : kCategories) list.push_back({{"name", c.name}, {"color", c.color}});
    return list;
}

struct Article {
    const char* id;
    // Repeats a name from kCategories exactly; nothing checks this, so rename both together.
    const char* category;
    const char* title;
    const char* summary;
    std::vector<std::string> tags;
    // A latitude of 0 marks an article without a place, and articles() then leaves out "location".
    double latitude, longitude;
    const char* provider;
};

const std::vector<Article>& articleList() {
    static const std::vector<Article> list = {
        {"a-5101",
         "美食",
         "老城区十家早餐铺，吃出德罗万克的清晨",
         "从生煎到粢饭团，跟着本地人的脚步，把一座城的早晨吃个遍。",
         {"早餐", "老字号"},
         27.2291,
         131.4628,
         "kess-daily"},
        {"a-5102",
         "出行",
         "跨年夜地铁延长运营，末班车时刻一览",
         "12月31日多条线路延长运营至次日凌晨两点，出行前请留意各站末班时间。",
         {"地铁", "跨年"},
         27.2304,
         131.4737,
         "metro"},
        {"a-5103",
         "文化",
         "滨江美术馆冬季特展开幕",
         "三十位青年艺术家以“河流”为题，带来装置、影像与绘画作品。",
         {"展览"},
         27.2012,
         131.4893,
         "kess-daily"},
        {"a-5104",
         "购物",
         "周末市集指南：手作、旧书与咖啡",
         "五个街区市集轮番登场，逛累了就在河边喝一杯手冲。",
         {"市集", "周末"},
         27.2156,
         131.4512,
         "citywalk"},
        {"a-5105",
         "健康",
         "冬季跑步怎样不伤膝盖",
         "热身、配速与装备，康复科医生给出的六条建议。",
         {"运动"},
         0,
         0,
         "health"},
        {"a-5106",
         "美食",
         "一碗腌笃鲜的三种做法",
         "春笋未到，冬笋正好，咸肉与鲜肉的比例决定了汤的味道。",
         {"家常菜"},
         27.2398,
         131.4822,
         "kess-daily"},
        {"a-5107",
         "出行",
         "环城绿道全线贯通，骑行路线推荐",
         "全长一百余公里的绿道串起公园与滨水空间，三条半日路线送给你。",
         {"骑行", "绿道"},
         27.1988,
         131.4320,
         "citywalk"},
        {"a-5108",
         "文化",
         "老电影院的新生：修缮后的星光影院重新开放",
         "保留了八十年前的穹顶与座椅，放映厅里还藏着一台老式放映机。",
         {"影院", "城市更新"},
         27.2335,
         131.4701,
         "kess-daily"},
    };
    return list;
}

// Declared ahead of its definition because articles() needs it and the drawing code it relies on
// comes further down.
std::string providerLogo(const std::string& provider);

Json articles() {
    Json data = Json::array();
    // Counts through all the articles, so picture ids run p1, p2 and so on across the feed and do
    // not start again for each article.
    int n = 0;
    for (const auto& a : articleList()) {
        Json images = Json::array();
        // The remainder keeps the day at two digits, 11 for the first article and 18 for the
        // eighth. The inner quotes of the etag belong to its value, as HTTP writes entity tags.
        images.push_back({{"id", "p" + std::to_string(++n)},
                          {"ext", "png"},
                          {"lastModified", "2026-12-1" + std::to_string(n % 10) + "T08:00:00.000+0800"},
                          {"type", "image/png"},
                          {"etag", "\"" + std::string(a.id) + "-1\""}});
        Json article = {{"id", a.id},
                        {"category", a.category},
                        {"title", a.title},
                        {"summary", a.summary},
                        {"tags", a.tags},
                        {"images", images},
                        {"provider", {{"id", a.provider}, {"logo", providerLogo(a.provider)}}},
                        {"href", pageAddress("/life/" + std::string(a.id) + ".html")}};
        if (a.latitude != 0) article["location"] = {{"latitude", a.latitude}, {"longitude", a.longitude}};
        data.push_back(article);
    }
    return {{"data", data}};
}

// ---- pictures ------------------------------------------------------------------------------------

std::uint32_t seedOf(const std::string& name) {
    // The FNV-1a hash, with the multiplication wrapping at 32 bits. It gives the same number for a
    // name in every run, which std::hash does not promise, so pictures look the same after a
    // restart.
    std::uint32_t hash = 2166136261u;
    for (unsigned char c : name) hash = (hash ^ c) * 16777619u;
    return hash;
}

// Cairo hands over the PNG in pieces; `closure` is the string that pngOf passes in.
cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

std::string pngOf(cairo_surface_t* surface) {
    // The surface must still exist here, so callers fetch the bytes before destroying it.
    std::string bytes;
    cairo_surface_write_to_png_stream(surface, appendBytes, &bytes);
    return bytes;
}

// Expects h in [0, 360) and s and v in [0, 1]; callers wrap a shifted hue with fmod first. For h =
// 30, s = 0.5, v = 1 it finds c = 0.5, x = 0.25 and m = 0.5, which gives (1, 0.75, 0.5), a light
// orange.
void hsv(double h, double s, double v, double rgb[3]) {
    const double c = v * s, x = c * (1 - std::fabs(std::fmod(h / 60.0, 2) - 1)), m = v - c;
    double r = 0, g = 0, b = 0;
    if (h < 60)
        r = c, g = x;
    else if (h < 120)
        r = x, g = c;
    else if (h < 180)
        g = c, b = x;
    else if (h < 240)
        g = x, b = c;
    else if (h < 300)
        r = x, b = c;
    else
        r = c, b = x;
    rgb[0] = r + m, rgb[1] = g + m, rgb[2] = b + m;
}

void caption(cairo_t* cr, const std::string& line, double size, double x, double y) {
    cairo_select_font_face(cr, "WenQuanYi Micro Hei", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, size);
    // The dark copy goes first, so the white text covers all of it but a thin edge, which keeps
    // the caption readable on a bright picture. The shift grows with the font size. x and y name
    // the left end of the baseline.
    cairo_set_source_rgba(cr, 0, 0, 0, 0.4);
    cairo_move_to(cr, x + size * 0.05, y + size * 0.06);
    cairo_show_text(cr, line.c_str());
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_move_to(cr, x, y);
    cairo_show_text(cr, line.c_str());
}

// A sky of the name's colour over rolling hills and a few round trees, the caption at the bottom.
std::string drawPicture(const std::string& name, const std::string& text, int width, int height) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cr = cairo_create(surface);
    // Depends on the name alone, so changing the caption text leaves the scene as it was.
    const std::uint32_t seed = seedOf(name);
    const double hue = seed % 360;
    double top[3], bottom[3], hill[3], far[3];
    hsv(hue, 0.55, 0.95, top);
    // The lower sky lies 40 degrees further round the colour wheel and the hills 150. A hue of 300
    // gives 340 and, wrapped from 450, 90.
    hsv(std::fmod(hue + 40, 360), 0.35, 1.0, bottom);
    hsv(std::fmod(hue + 150, 360), 0.45, 0.55, hill);
    hsv(std::fmod(hue + 150, 360), 0.25, 0.75, far);
    cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, height);
    cairo_pattern_add_color_stop_rgb(sky, 0, top[0], top[1], top[2]);
    cairo_pattern_add_color_stop_rgb(sky, 1, bottom[0], bottom[1], bottom[2]);
    cairo_set_source(cr, sky);
    cairo_paint(cr);
    // The context holds its own reference to the pattern, so giving up this one is all the cleanup
    // needed.
    cairo_pattern_destroy(sky);
    cairo_set_source_rgba(cr, 1, 1, 0.9, 0.8);
    // The sun's centre falls between 0.2 and 0.79 of the width.
    cairo_arc(cr, width * (0.2 + (seed % 60) / 100.0), height * 0.28, height * 0.1, 0, 2 * kPi);
    cairo_fill(cr);
    // The far, paler hills come first and the near ones are painted over their lower part. Cairo's
    // y grows downwards, so 0.62 is the higher of the two ridges.
    for (int layer = 0; layer < 2; ++layer) {
        const double* colour = layer == 0 ? far : hill;
        const double base = height * (layer == 0 ? 0.62 : 0.75);
        cairo_set_source_rgb(cr, colour[0], colour[1], colour[2]);
        cairo_move_to(cr, 0, height);
        for (int x = 0; x <= width; x += 4) {
            // Each layer takes its phase from other bits of the seed, so the ridges do not run in
            // step. The value stays between 0 and 6.19, just under a full turn of the sine. The
            // far ridge makes one whole wave across the width and the near one a wave and a half.
            const double phase = (seed >> (layer * 5)) % 100 / 16.0;
            cairo_line_to(cr, x, base - height * 0.08 * std::sin(x * (layer + 2) * kPi / width + phase));
        }
        cairo_line_to(cr, width, height);
        cairo_close_path(cr);
        cairo_fill(cr);
    }
    for (int i = 0; i < 5; ++i) {
        // Shifting the seed by i gives each tree its own place, and the radius cycles through
        // 0.04, 0.055 and 0.07 of the height. The centre is raised by the radius below, so every
        // tree stands on the line at 0.8.
        const double x = width * ((seed >> i) % 97) / 97.0, r = height * (0.04 + i % 3 * 0.015);
        cairo_set_source_rgb(cr, hill[0] * 0.6, hill[1] * 0.7, hill[2] * 0.6);
        cairo_arc(cr, x, height * 0.8 - r, r, 0, 2 * kPi);
        cairo_fill(cr);
    }
    if (!text.empty()) caption(cr, text, height * 0.1, width * 0.05, height * 0.93);
    // The context is finished before the pixels are encoded, and the surface is released after
    // that.
    cairo_destroy(cr);
    std::string bytes = pngOf(surface);
    cairo_surface_destroy(surface);
    return bytes;
}

// A film poster: a dark gradient of the film's colour, a ring, the title large and its global name.
std::string drawPoster(const Film& film) {
    const int width = 270, height = 405;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cr = cairo_create(surface);
    const std::uint32_t seed = seedOf(film.name);
    double light[3], dark[3];
    // One hue in two strengths, bright at the top and nearly black at the bottom, where the white
    // titles stand.
    hsv(seed % 360, 0.6, 0.8, light);
    hsv(seed % 360, 0.8, 0.18, dark);
    cairo_pattern_t* back = cairo_pattern_create_linear(0, 0, 0, height);
    cairo_pattern_add_color_stop_rgb(back, 0, light[0], light[1], light[2]);
    cairo_pattern_add_color_stop_rgb(back, 1, dark[0], dark[1], dark[2]);
    cairo_set_source(cr, back);
    cairo_paint(cr);
    cairo_pattern_destroy(back);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.25);
    cairo_set_line_width(cr, 10);
    cairo_arc(cr, width / 2.0, height * 0.38, 80, 0, 2 * kPi);
    cairo_stroke(cr);
    cairo_select_font_face(cr, "WenQuanYi Micro Hei", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, 38);
    cairo_text_extents_t extents;
    cairo_text_extents(cr, film.name, &extents);
    cairo_set_source_rgb(cr, 1, 1, 1);
    // Centres the ink itself: x_bearing is the gap between the pen position and the first mark.
    // For a title 152 wide with a bearing of 2 the pen starts at 57, the ink runs from 59 to 211,
    // and 59 pixels stay free on either side.
    cairo_move_to(cr, (width - extents.width) / 2 - extents.x_bearing, height * 0.72);
    cairo_show_text(cr, film.name);
    // Set before measuring, because the extents are those of the current font size.
    cairo_set_font_size(cr, 15);
    cairo_text_extents(cr, film.globalName, &extents);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.8);
    cairo_move_to(cr, (width - extents.width) / 2 - extents.x_bearing, height * 0.8);
    cairo_show_text(cr, film.globalName);
    cairo_destroy(cr);
    std::string bytes = pngOf(surface);
    cairo_surface_destroy(surface);
    return bytes;
}

std::string drawLogo(const std::string& provider) {
    // With an alpha channel, so the corners outside the disc stay transparent; the pictures and
    // posters fill their whole area and do without.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 48, 48);
    cairo_t* cr = cairo_create(surface);
    double colour[3];
    hsv(seedOf(provider) % 360, 0.6, 0.85, colour);
    cairo_set_source_rgb(cr, colour[0], colour[1], colour[2]);
    cairo_arc(cr, 24, 24, 24, 0, 2 * kPi);
    cairo_fill(cr);
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, 26);
    // Needs a non-empty provider id that begins with an ASCII letter, since one byte is taken as
    // the whole character. The cast to unsigned char keeps toupper defined for bytes above 127.
    const std::string letter(1, static_cast<char>(std::toupper(static_cast<unsigned char>(provider[0]))));
    cairo_text_extents_t extents;
    cairo_text_extents(cr, letter.c_str(), &extents);
    cairo_set_source_rgb(cr, 1, 1, 1);
    // y_bearing is negative for a letter that rises above the baseline, so subtracting it moves
    // the pen down: a letter 19 high with a bearing of -19 gets its baseline at 33.5.
    cairo_move_to(cr, 24 - extents.width / 2 - extents.x_bearing,
                  24 - extents.height / 2 - extents.y_bearing);
    cairo_show_text(cr, letter.c_str());
    cairo_destroy(cr);
    std::string bytes = pngOf(surface);
    cairo_surface_destroy(surface);
    return bytes;
}

// One map for posters, scenes and logos. The prefix in the key ("logo:", "poster:", "activity:",
// "article:") keeps equal ids of different kinds apart. Entries stay until the program ends.
std::mutex cacheMutex;
std::map<std::string, std::string> cache;

// Returns the stored bytes for `key`, or runs `make` and stores its result. The lock is held while
// drawing, so two requests for one picture draw it once, and requests for others wait meanwhile.
// `make` must not call cached itself, as std::mutex cannot be locked twice by a thread. The key
// has to name everything the result depends on, because the first result is kept.
template <class Make>
std::string cached(const std::string& key, Make make) {
    std::lock_guard lock(cacheMutex);
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    return cache[key] = make();
}

std::string providerLogo(const std::string& provider) {
    // Keeps the finished base64 text and not the PNG, so neither step is repeated when several
    // articles share a provider.
    return cached("logo:" + provider, [&] { return plat::base64Encode(drawLogo(provider)); });
}

Response png(std::string bytes) {
    Response response = Response::text(std::move(bytes), "image/png");
    // A client may reuse a picture for a day without asking again, unlike the feeds' answers,
    // which feedResponse marks for checking.
    response.headers.emplace("Cache-Control", "max-age=86400");
    return response;
}

Response notFound() {
    return Response::text("not found", "text/plain", 404);
}

// The path's segments after `prefix`, percent-decoding left to the caller's comparison.
std::vector<std::string> segmentsAfter(const std::string& path, const std::string& prefix) {
    // Expects a path that begins with `prefix`, which is not checked here.
    // "/api/life/articles/a-5101/images/p1" gives "a-5101", "images" and "p1". Nothing after the
    // prefix gives one empty segment, and a trailing slash adds an empty last one, so the callers'
    // tests on the count turn such paths away.
    std::vector<std::string> parts;
    std::string rest = path.substr(prefix.size());
    std::size_t start = 0;
    while (start <= rest.size()) {
        const std::size_t slash = rest.find('/', start);
        parts.push_back(rest.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return parts;
}

// Compares ids as text, so "1024" from a path finds the numeric id. The pointer leads into the
// static table; null means there is no such activity.
const Activity* activityOf(const std::string& id) {
    for (const auto& a : kActivities)
        if (idText(a.id) == id) return &a;
    return nullptr;
}

std::string activityTitle(const std::string& id) {
    const Activity* a = activityOf(id);
    // An unknown id gives an empty title, and drawPicture then leaves the caption out.
    return a ? a->title : "";
}

std::string dayText(const calendar::Day& day) {
    return std::to_string(day.year) + "年" + std::to_string(day.month) + "月" + std::to_string(day.day) +
           "日";
}

// The activity's dates follow the day: the running ones have begun and go on.
std::string activityBody(const Activity& a) {
    const calendar::Day first = calendar::addDays(calendar::today(), a.startsIn);
    // The first day counts as one of `days`, hence the minus one: a start at -4 with 14 days ends
    // at today + 9. A single-day activity shows one date and no range.
    const calendar::Day last = calendar::addDays(first, a.days - 1);
    const std::string when = a.days == 1 ? dayText(first) : dayText(first) + " 至 " + dayText(last);
    std::string body = "<table><tr><th>时间</th><td>" + when + "</td></tr><tr><th>时段</th><td>" + a.hours +
                       "</td></tr><tr><th>地点</th><td>德罗万克区" + a.place +
                       "</td></tr><tr><th>参加方式</th><td>" + a.entry + "</td></tr></table>";
    body += a.active ? "<p>活动正在进行中，欢迎参加。主办：德罗万克区文化中心。</p>"
                     : "<p>本次活动已结束，感谢参与。主办：德罗万克区文化中心。</p>";
    return body;
}

void installPictures(Simulator& simulator) {
    WebService& service = simulator.webService();
    // ".../creativities[/active]/<id>/images/<image>"
    service.serve("GET", "api/drovank/creativities/*", [](const Request& request) {
        auto parts = segmentsAfter(request.path, "/api/drovank/creativities/");
        // Dropping "active" makes the links below both activity feeds come down to the same id and
        // picture, and so to the same cache entry.
        if (!parts.empty() && parts[0] == "active") parts.erase(parts.begin());
        if (parts.size() != 3 || parts[1] != "images") return notFound();
        const std::string id = parts[0];
        // The image's name goes into the seed, so two pictures of one activity show different
        // scenes under the same title. The id is not required to be in the table.
        return png(cached("activity:" + id + "/" + parts[2],
                          [&] { return drawPicture(id + parts[2], activityTitle(id), 750, 300); }));
    });
    service.serve("GET", "api/info/movies/*", [](const Request& request) {
        const auto parts = segmentsAfter(request.path, "/api/info/movies/");
        // A poster sits directly under its film, as "<id>/post", without an image name.
        if (parts.size() != 2 || parts[1] != "post") return notFound();
        // Looks the film up before touching the cache, so unknown ids leave no entry behind.
        // Capturing `film` by reference is fine, as cached runs the lambda before it returns.
        for (const auto& film : films())
            if (idText(film.id) == parts[0])
                return png(cached("poster:" + parts[0], [&] { return drawPoster(film); }));
        return notFound();
    });
    service.serve("GET", "api/life/articles/*", [](const Request& request) {
        const auto parts = segmentsAfter(request.path, "/api/life/articles/");
        if (parts.size() != 3 || parts[1] != "images") return notFound();
        // Drawn from the path alone, with no lookup of the article and no caption. 720 by 288 has
        // the same 5:2 proportions as the activities' 750 by 300.
        return png(cached("article:" + parts[0] + "/" + parts[2],
                          [&] { return drawPicture(parts[0] + parts[2], "", 720, 288); }));
    });
}

Response page(const std::string& title, const std::string& body) {
    return Response::text(portalStyledPage(title, body), "text/html; charset=utf-8");
}

// The district's health service: booking, family doctors and records, with its community centres.
std::string healthBody() {
    std::string body =
        "<h2>预约挂号</h2><p>区内社区卫生服务中心可提前七天预约，当天号源每天早上七点放出。</p>"
        "<h2>社区卫生服务中心</h2><table><tr><th>名称</th><th>地址</th><th>门诊时间</th></tr>";
    const char* centres[][3] = {{"翠澜社区卫生服务中心", "翠澜路 218 号", "8:00–17:00"},
                                {"枫渡社区卫生服务中心", "枫渡街 45 号", "8:00–20:00"},
                                {"鹤岚社区卫生服务中心", "鹤岚路 9 号", "8:00–17:00"}};
    // The first cell is made a std::string so that the plus signs join text; two bare character
    // pointers cannot be added.
    for (const auto& c : centres)
        body += "<tr><td>" + std::string(c[0]) + "</td><td>" + c[1] + "</td><td>" + c[2] + "</td></tr>";
    body +=
        "</table><h2>家庭医生</h2><p>常住居民可就近签约家庭医生，享受慢病随访、上门巡诊和用药指导。</p>"
        "<h2>健康档案</h2><p>凭身份证在任一服务中心开通，可查看历次就诊、体检和疫苗接种记录。</p>"
        "<p class=\"note\">咨询电话：555-0186（工作日 8:00–17:00）</p>";
    return body;
}

std::string stem(const std::string& path) {
    // "/movies/m-1187.html" gives "m-1187". The name is cut at its first dot, so an id with a dot
    // in it could not be found again. Without a dot the whole last segment is taken.
    std::string name = path.substr(path.rfind('/') + 1);
    return name.substr(0, name.find('.'));
}

void installPages(Simulator& simulator) {
    // These three patterns answer the "href" links the feeds hand out, so a change to a folder
    // name here has to be made in activity(), movies() or articles() as well.
    simulator.route(kDistrictPagesHost, "GET", "/activities/*", [](const Request& request) {
        const Activity* a = activityOf(stem(request.path));
        // The body is put together for each request and not cached, so its dates move on when the
        // calendar's day changes.
        return a ? page(a->title, activityBody(*a)) : notFound();
    });
    simulator.route(kDistrictPagesHost, "GET", "/movies/*", [](const Request& request) {
        for (const auto& film : films())
            if (idText(film.id) == stem(request.path))
                return page(film.name, "<p>" + std::string(film.globalName) + " · " + film.length + "</p>");
        return notFound();
    });
    simulator.route(kDistrictPagesHost, "GET", "/life/*", [](const Request& request) {
        for (const auto& a : articleList())
            if (a.id == stem(request.path)) return page(a.title, "<p>" + std::string(a.summary) + "</p>");
        return notFound();
    });
    simulator.route(kHealthSiteHost, "GET", "/home/index",
                    [](const Request&) { return page("德罗万克健康服务", healthBody()); });
}

Response feedResponse(const Json& value) {
    Response response = webServiceJson(value);
    // Lets a URL cache keep the answer but makes it ask again before use, so a switch to a fault
    // or to other data shows at the next normal load.
    response.headers.emplace("Cache-Control", "no-cache");
    return response;
}

}  // namespace

std::string districtFeedPath(DistrictFeed feed) {
    switch (feed) {
        case DistrictFeed::Creativities:
            return "api/drovank/creativities";
        case DistrictFeed::ActiveCreativities:
            return "api/drovank/creativities/active";
        case DistrictFeed::Movies:
            return "api/info/movies";
        case DistrictFeed::LifeCategories:
            return "api/life/categories";
        case DistrictFeed::LifeArticles:
            return "api/life/articles";
    }
    return "";
}

plat::Json districtFeedAnswer(DistrictFeed feed) {
    // Builds the JSON afresh on every call; building the articles also draws any provider logo not
    // yet cached.
    switch (feed) {
        case DistrictFeed::Creativities:
            return activities(false);
        case DistrictFeed::ActiveCreativities:
            return activities(true);
        case DistrictFeed::Movies:
            return movies();
        case DistrictFeed::LifeCategories:
            return categories();
        case DistrictFeed::LifeArticles:
            return articles();
    }
    return Json();
}

plat::Json districtFeedEmptyAnswer(DistrictFeed feed) {
    // Empties the list but keeps the feed's own outline, so a client sees valid data with nothing
    // in it.
    if (feed == DistrictFeed::LifeCategories) return Json::array();
    return {{"data", Json::array()}};
}

plat::Json districtFeedWrongShape(DistrictFeed feed) {
    // Swaps the outline: the categories' bare array is wrapped in an object, and for the other
    // feeds "data" becomes an object where the list belongs.
    if (feed == DistrictFeed::LifeCategories) return {{"data", categories()}};
    return {{"message", "ok"}, {"data", {{"items", Json::array()}}}};
}

void serveDistrictFeedAnswer(Simulator& simulator, DistrictFeed feed, const plat::Json& value) {
    // The handler owns a copy of `value`, so the caller's may go away, and later changes to it do
    // not reach the answer.
    simulator.webService().serve("GET", districtFeedPath(feed),
                                 [value](const Request&) { return feedResponse(value); });
}

void serveDistrictFeed(Simulator& simulator, DistrictFeed feed) {
    serveDistrictFeedAnswer(simulator, feed, districtFeedAnswer(feed));
}

void serveDistrictFeedFault(Simulator& simulator, DistrictFeed feed, FeedFault fault, plat::Seconds delay) {
    switch (fault) {
        case FeedFault::ErrorStatus:
            // The one fault that goes through serveError; the others send ordinary answers with
            // unusual content or timing.
            simulator.webService().serveError("GET", districtFeedPath(feed), "服务暂时不可用", 503);
            return;
        case FeedFault::WrongShape:
            serveDistrictFeedAnswer(simulator, feed, districtFeedWrongShape(feed));
            return;
        case FeedFault::EmptyList:
            serveDistrictFeedAnswer(simulator, feed, districtFeedEmptyAnswer(feed));
            return;
        case FeedFault::Slow:
            // The data is built now and stored in the handler, so after the wait nothing remains
            // but sending it. The simulator is held by reference and must outlive the handler. The
            // wait ends early when the simulator releases its waits, so a long delay does not hold
            // up a shutdown.
            simulator.webService().serve(
                "GET", districtFeedPath(feed),
                [&simulator, delay, value = districtFeedAnswer(feed)](const Request&) {
                    simulator.waitUnlessStopped(delay);
                    return feedResponse(value);
                });
            return;
    }
}

void installDistrictEndpoints(Simulator& simulator) {
    // The pictures first: the feeds' own paths, registered after them, win over their patterns.
    installPictures(simulator);
    installPages(simulator);
    // Feeds are taken from kDistrictFeeds, so a new enum value is served from the start once it is
    // in that list too.
    for (DistrictFeed feed : kDistrictFeeds) serveDistrictFeed(simulator, feed);
}

}  // namespace sim
