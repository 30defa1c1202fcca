/*
 * Draws PNG city pictures with cairo and answers the simulator's HTTP requests for advertisements
 * and promotions. A picture handler takes a name from the request path and passes it to
 * advertisementPicture or promotionPicture, which hash it into a seed, let drawCity paint the
 * scene, write words over it and encode the result. Finished pictures stay in one cache behind a
 * mutex, shared by both functions. The Json builders make list entries whose addresses and ids
 * lead to the same routes, so a client can go from an entry to its picture and tracking hits once
 * installAdvertisingEndpoints has run.
 */
#include "tools/sim/AdvertisingEndpoints.h"

#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

#include "tools/sim/DemoCalendar.h"
#include "tools/sim/Simulator.h"
#include "tools/sim/WebService.h"

namespace sim {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Drawing parameters that differ from one picture to the next but stay the same for one name.
std::uint32_t seedOf(const std::string& name) {
    // FNV-1a over the bytes: xor, then multiply, with unsigned overflow wrapping at 32 bits. It
    // depends on the bytes alone, whereas std::hash may differ between libraries, so a name keeps
    // its picture from run to run.
    std::uint32_t hash = 2166136261u;
    for (unsigned char c : name) hash = (hash ^ c) * 16777619u;
    return hash;
}

// Red, green and blue run from 0 to 1, as cairo takes them. The sun colour also tints the glow and
// the reflection, and the city colour is the base for the river.
struct Palette {
    double top[3], bottom[3], sun[3], city[3];
};

// drawCity picks a row with seed % 3, so a fourth row would stay unused until that number changes
// as well. Reordering the rows gives existing names other colours.
const Palette kPalettes[] = {
    {{0.99, 0.62, 0.45}, {0.98, 0.86, 0.62}, {1.0, 0.95, 0.75}, {0.30, 0.22, 0.36}},   // dusk
    {{0.27, 0.56, 0.89}, {0.74, 0.89, 0.98}, {1.0, 0.98, 0.86}, {0.16, 0.30, 0.45}},   // noon
    {{0.10, 0.12, 0.30}, {0.45, 0.30, 0.55}, {0.96, 0.94, 0.80}, {0.07, 0.07, 0.16}},  // night
};

// The write callback for cairo, which may hand over the file in several pieces; each is appended
// in order. The closure must be the std::string that pngOf passes in.
cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// Only reads the surface: the caller still owns it and destroys it afterwards.
std::string pngOf(cairo_surface_t* surface) {
    std::string bytes;
    cairo_surface_write_to_png_stream(surface, appendBytes, &bytes);
    return bytes;
}

// The y value is the baseline of the words, not their top. The call leaves its own colour and
// current point behind in cr, so later drawing has to set its own.
void text(cairo_t* cr, const std::string& line, double size, double x, double y, const double rgb[3],
          bool centred) {
    cairo_select_font_face(cr, "WenQuanYi Micro Hei", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, size);
    cairo_text_extents_t extents;
    cairo_text_extents(cr, line.c_str(), &extents);
    // Centres the visible ink, not the origin of the first letter. With x = 360, a width of 200
    // and a bearing of 4, left is 256, so the ink runs from 260 to 460.
    const double left = centred ? x - extents.width / 2 - extents.x_bearing : x;
    // A soft shadow keeps the words readable over the sun.
    cairo_set_source_rgba(cr, 0, 0, 0, 0.35);
    // The shadow goes first so that the words cover it. Its offset grows with the type: at size 50
    // it is 2 to the right and 2.5 down.
    cairo_move_to(cr, left + size * 0.04, y + size * 0.05);
    cairo_show_text(cr, line.c_str());
    cairo_set_source_rgb(cr, rgb[0], rgb[1], rgb[2]);
    cairo_move_to(cr, left, y);
    cairo_show_text(cr, line.c_str());
}

// A sky with a sun, a river and the skyline of the city with lit windows.
void drawCity(cairo_t* cr, int width, int height, std::uint32_t seed, double horizon) {
    // The horizon is the share of the height above the waterline. Both dimensions must be
    // positive, since the tower loop below advances by shares of the width.
    const Palette& p = kPalettes[seed % 3];
    cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, height * horizon);
    cairo_pattern_add_color_stop_rgb(sky, 0, p.top[0], p.top[1], p.top[2]);
    cairo_pattern_add_color_stop_rgb(sky, 1, p.bottom[0], p.bottom[1], p.bottom[2]);
    cairo_set_source(cr, sky);
    // Fills the whole picture, not just the sky; the river is painted over the lower part at the
    // end.
    cairo_rectangle(cr, 0, 0, width, height);
    cairo_fill(cr);
    cairo_pattern_destroy(sky);

    // The remainder is 0 to 49, which puts the sun between 0.25 and 0.74 of the width. At a width
    // of 720 that is 180 to 532.8, so the disc with its radius of 86.4 stays inside the picture.
    const double sunX = width * (0.25 + (seed % 50) / 100.0), sunY = height * horizon * 0.45;
    const double sunR = width * 0.12;
    // The glow fades to zero alpha exactly at the radius of the arc filled below, so no edge
    // shows.
    cairo_pattern_t* glow = cairo_pattern_create_radial(sunX, sunY, sunR * 0.2, sunX, sunY, sunR * 2.4);
    cairo_pattern_add_color_stop_rgba(glow, 0, p.sun[0], p.sun[1], p.sun[2], 0.9);
    cairo_pattern_add_color_stop_rgba(glow, 1, p.sun[0], p.sun[1], p.sun[2], 0);
    cairo_set_source(cr, glow);
    cairo_arc(cr, sunX, sunY, sunR * 2.4, 0, 2 * kPi);
    cairo_fill(cr);
    cairo_pattern_destroy(glow);
    cairo_set_source_rgb(cr, p.sun[0], p.sun[1], p.sun[2]);
    cairo_arc(cr, sunX, sunY, sunR, 0, 2 * kPi);
    cairo_fill(cr);

    // Two rows of towers, the far one paler.
    std::uint32_t r = seed;
    // A linear congruential generator giving values from 0 up to but not including 1. The low 8
    // bits are dropped because they repeat with short periods. The values depend on the number of
    // calls made so far, so one more or one fewer call changes everything drawn after it.
    auto next = [&r] {
        r = r * 1664525u + 1013904223u;
        return (r >> 8) / double(1u << 24);
    };
    const double ground = height * horizon;
    for (int row = 0; row < 2; ++row) {
        const double shade = row == 0 ? 0.55 : 1.0;
        // Starts outside the left edge so that the first tower is cut off by it and no gap shows
        // there.
        double x = -10;
        while (x < width) {
            const double w = width * (0.06 + next() * 0.08);
            // One draw in either branch. Far towers take 0.25 to 0.5 of the height above the
            // waterline, near ones 0.12 to 0.42, so the far row tends to show above the near one.
            const double h = height * horizon * (row == 0 ? 0.25 + next() * 0.25 : 0.12 + next() * 0.3);
            // Blends towards white by (1 - shade) / 2, which is 0.225 for the far row and nothing
            // for the near one. A city value of 0.30 becomes 0.4575 in the far row.
            cairo_set_source_rgb(cr, p.city[0] + (1 - p.city[0]) * (1 - shade) * 0.5,
                                 p.city[1] + (1 - p.city[1]) * (1 - shade) * 0.5,
                                 p.city[2] + (1 - p.city[2]) * (1 - shade) * 0.5);
            cairo_rectangle(cr, x, ground - h, w, h);
            cairo_fill(cr);
            if (row == 1) {
                cairo_set_source_rgba(cr, 1.0, 0.9, 0.55, 0.85);
                // Windows are 5 by 7 on a grid of 11 by 14. The loop limits stop short of the
                // right side and the ground, so a window stays at least 3 clear of both.
                for (double wy = ground - h + 8; wy < ground - 10; wy += 14)
                    for (double wx = x + 5; wx < x + w - 8; wx += 11)
                        if (next() < 0.45) {
                            cairo_rectangle(cr, wx, wy, 5, 7);
                            cairo_fill(cr);
                        }
            }
            x += w + width * 0.01;
        }
    }
    // The river below the skyline, with the sun's reflection.
    cairo_pattern_t* water = cairo_pattern_create_linear(0, ground, 0, height);
    cairo_pattern_add_color_stop_rgb(water, 0, p.city[0] * 0.8 + 0.1, p.city[1] * 0.8 + 0.15,
                                     p.city[2] * 0.8 + 0.25);
    cairo_pattern_add_color_stop_rgb(water, 1, p.city[0] * 0.5, p.city[1] * 0.5, p.city[2] * 0.6);
    cairo_set_source(cr, water);
    cairo_rectangle(cr, 0, ground, width, height - ground);
    cairo_fill(cr);
    cairo_pattern_destroy(water);
    cairo_set_source_rgba(cr, p.sun[0], p.sun[1], p.sun[2], 0.35);
    for (int i = 0; i < 12; ++i) {
        // Bars are spaced by a fourteenth of the river's height and narrow as they go down. The
        // last one, i = 11, still has 3/14 of the sun's radius, so the reflection ends before the
        // lower edge.
        const double wy = ground + 6 + i * (height - ground) / 14.0;
        const double half = sunR * (1.0 - i / 14.0);
        cairo_rectangle(cr, sunX - half, wy, half * 2, 3);
        cairo_fill(cr);
    }
}

std::mutex cacheMutex;
std::map<std::string, std::string> cache;

// Returns a copy of the stored picture, or makes and stores it on the first request. Entries are
// not evicted, so a key must name everything that changes the picture.
std::string cached(const std::string& key, const std::function<std::string()>& make) {
    // Held while make runs, so two requests for one key draw it once. In return make must not call
    // cached itself, as std::mutex cannot be locked twice by one thread.
    std::lock_guard lock(cacheMutex);
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    return cache[key] = make();
}

Response png(std::string bytes) {
    return Response::text(std::move(bytes), "image/png");
}

// The last path segment without its extension.
std::string stem(const std::string& path) {
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, which keeps the whole path.
    std::string name = path.substr(path.rfind('/') + 1);
    // Cuts at the first dot: "slot-7.png" gives "slot-7", but "a.b.png" gives "a". A name without
    // a dot stays whole.
    return name.substr(0, name.find('.'));
}

Response trackingHit(const Request&) {
    return Response::text("", "text/plain", 204);
}

Response landingPage(const Request& request) {
    return Response::text("<html><head><title>" + stem(request.path) + "</title></head><body><h1>" +
                              stem(request.path) + "</h1></body></html>",
                          "text/html");
}

void installZamplus(Simulator& simulator) {
    simulator.route(kZamplusHost, "POST", "/rtb", [](const Request& request) {
        // The last argument turns off exceptions, so a malformed body gives a value that is not an
        // object and falls through to the defaults below.
        const plat::Json body = plat::Json::parse(request.body, nullptr, false);
        const plat::Json& slots = body.is_object() ? body.value("slot", plat::Json::array()) : plat::Json();
        // Stays in use when the request names no usable slot. Only the first entry of the "slot"
        // array is read, and its id runs through the creative, landing and tracking addresses of
        // the answer.
        std::string slot = "slot";
        if (slots.is_array() && !slots.empty() && slots[0].is_object() && slots[0].contains("slot_id") &&
            slots[0]["slot_id"].is_string())
            slot = slots[0]["slot_id"].get<std::string>();
        const std::string base = std::string("http://") + kZamplusHost;
        plat::Json answer = {{"code", 0}, {"message", "ok"}};
        if (body.is_object() && body.contains("request_id")) answer["request_id"] = body["request_id"];
        answer["slot"] = plat::Json::array({{{"slot_id", slot},
                                             {"ad_id", "z-" + slot},
                                             {"url",
                                              {{"url", base + "/creative/" + slot + ".png"},
                                               {"clk", base + "/landing/" + slot},
                                               {"imp_mon", base + "/track/imp?slot=" + slot},
                                               {"clk_mon", base + "/track/clk?slot=" + slot}}}}});
        return Response::json(answer);
    });
    simulator.route(kZamplusHost, "GET", "/creative/*", [](const Request& request) {
        // The prefix gives the two networks different seeds and cache keys when they use the same
        // id.
        return png(advertisementPicture("zamplus-" + stem(request.path), 720, 1280));
    });
    simulator.route(kZamplusHost, "GET", "/landing/*", landingPage);
    simulator.route(kZamplusHost, "GET", "/track/*", trackingHit);
}

void installAdinall(Simulator& simulator) {
    simulator.route(kAdinallHost, "GET", "/api.m", [](const Request& request) {
        // Without an "adid" the answer is still a full advertisement, built around the id "none".
        const std::string adId = request.formValue("adid").value_or("none");
        const std::string base = std::string("http://") + kAdinallHost;
        plat::Json ad = {{"admt", 1},
                         {"adct", 2},
                         {"displaytitle", "城市生活节"},
                         {"displaytext", "Kessmont city festival"},
                         {"imgurl", base + "/creative/" + adId + ".png"},
                         {"clickurl", plat::Json::array({base + "/landing/" + adId})},
                         {"thclkurl", plat::Json::array({base + "/track/click?adid=" + adId})},
                         {"imgtracking", plat::Json::array({base + "/track/show?adid=" + adId})}};
        return Response::json({{"adId", adId}, {"adnum", "1"}, {"ads", plat::Json::array({ad})}});
    });
    simulator.route(kAdinallHost, "GET", "/creative/*", [](const Request& request) {
        return png(advertisementPicture("adinall-" + stem(request.path), 720, 1280));
    });
    simulator.route(kAdinallHost, "GET", "/landing/*", landingPage);
    simulator.route(kAdinallHost, "GET", "/track/*", trackingHit);
}

void installPromotions(WebService& service) {
    // Made at each request: the periods follow the day.
    service.serve("GET", "api/activities/promotions", [](const Request&) {
        return webServiceJson({{"data", promotionList()}});
    });
    service.serve("GET", "api/activities/promotions/*", [](const Request& request) {
        // ".../promotions/<pid>/images" lists one picture; ".../images/<id>" is the picture.
        const std::string prefix = "/api/activities/promotions/";
        // For ".../promotions/p-101/images/1" rest is "p-101/images/1", pid is "p-101" and tail is
        // "/images/1".
        std::string rest = request.path.substr(prefix.size());
        const std::size_t slash = rest.find('/');
        const std::string pid = rest.substr(0, slash);
        if (slash == std::string::npos) return webServiceJson({{"id", pid}});
        const std::string tail = rest.substr(slash);
        if (tail == "/images") return webServiceJson(plat::Json::array({{{"id", "1"}}}));
        // A starts-with test. The picture id after it is not looked at, so any id gives the same
        // banner.
        if (tail.rfind("/images/", 0) == 0) return png(promotionPicture(pid, 750, 320));
        return Response::text("not found", "text/plain", 404);
    });
}

}  // namespace

std::string advertisementPicture(const std::string& name, int width, int height) {
    // The size is part of the key because one name can be asked for in several sizes. The "ad:"
    // prefix keeps these entries apart from the "promo:" ones.
    return cached("ad:" + name + ":" + std::to_string(width) + "x" + std::to_string(height), [&] {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
        cairo_t* cr = cairo_create(surface);
        const std::uint32_t seed = seedOf(name);
        drawCity(cr, width, height, seed, 0.62);
        const double white[3] = {1, 1, 1};
        const double cream[3] = {1.0, 0.97, 0.83};
        text(cr, "Velmora", width * 0.07, width * 0.08, height * 0.09, white, false);
        text(cr, "城市免费 Wi-Fi", width * 0.1, width / 2.0, height * 0.74, white, true);
        text(cr, "Kessmont · 畅游全城", width * 0.055, width / 2.0, height * 0.80, cream, true);
        // A button-like band so the picture reads as an advertisement.
        cairo_set_source_rgb(cr, 220 / 255.0, 84 / 255.0, 97 / 255.0);
        const double bw = width * 0.5, bh = height * 0.055, bx = (width - bw) / 2, by = height * 0.85;
        // Drops the current point that the text left behind; otherwise the first arc would be
        // joined to it by a line.
        cairo_new_sub_path(cr);
        cairo_arc(cr, bx + bh / 2, by + bh / 2, bh / 2, kPi / 2, 3 * kPi / 2);
        // The end angle is below the start, so cairo adds a full turn and the arc runs from the
        // top round the right to the bottom. The line joining the arcs forms the upper edge, and
        // closing the path forms the lower one.
        cairo_arc(cr, bx + bw - bh / 2, by + bh / 2, bh / 2, 3 * kPi / 2, kPi / 2);
        cairo_close_path(cr);
        cairo_fill(cr);
        text(cr, "立即体验", width * 0.05, width / 2.0, by + bh * 0.68, white, true);
        // The surface holds its own reference, so the context can go first, but the surface has to
        // live until pngOf has read it.
        cairo_destroy(cr);
        std::string bytes = pngOf(surface);
        cairo_surface_destroy(surface);
        return bytes;
    });
}

std::string promotionPicture(const std::string& id, int width, int height) {
    return cached("promo:" + id + ":" + std::to_string(width) + "x" + std::to_string(height), [&] {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
        cairo_t* cr = cairo_create(surface);
        drawCity(cr, width, height, seedOf(id) + 1, 0.78);
        const double white[3] = {1, 1, 1};
        std::string title = "限时活动";
        // An id missing from the list keeps the general title. The title is fixed at the first
        // drawing, as later calls get the cached bytes. This runs under the cache lock, so
        // promotionList must not ask for a picture.
        for (const auto& promotion : promotionList())
            if (promotion.value("id", "") == id) title = promotion.value("name", title);
        text(cr, title, height * 0.16, width * 0.06, height * 0.22, white, false);
        text(cr, "Velmora · Kessmont", height * 0.08, width * 0.06, height * 0.36, white, false);
        cairo_destroy(cr);
        std::string bytes = pngOf(surface);
        cairo_surface_destroy(surface);
        return bytes;
    });
}

plat::Json promotionList() {
    // The running ones began a little before today and end some weeks after it.
    const calendar::Day today = calendar::today();
    // All periods count from the one day read above, so they agree even if midnight passes during
    // the call.
    const auto at = [&today](long days) { return calendar::serviceTime(calendar::addDays(today, days), 12); };
    // The entries are uneven: the running ones spell their status in three ways, only p-101 has
    // tips, p-103 has no href, and the last two have no period. Readers must ignore case and
    // accept absent fields.
    return plat::Json::array({{{"id", "p-101"},
                               {"name", "连续登录流量礼包"},
                               {"status", "active"},
                               {"type", "gift"},
                               {"begin", at(-1)},
                               {"end", at(29)},
                               {"tips", "每天登录领取"},
                               {"href", "https://www.velmora.test/promotions/p-101"}},
                              {{"id", "p-102"},
                               {"name", "地铁站打卡"},
                               {"status", "ACTIVE"},
                               {"type", "checkin"},
                               {"begin", at(-5)},
                               {"end", at(35)},
                               {"href", "https://www.velmora.test/promotions/p-102"}},
                              {{"id", "p-103"},
                               {"name", "周末观影季"},
                               {"status", "Active"},
                               {"type", "movie"},
                               {"begin", at(-20)},
                               {"end", at(41)}},
                              {{"id", "p-090"}, {"name", "冬季抽奖"}, {"status", "completed"}},
                              {{"id", "p-110"}, {"name", "国庆活动"}, {"status", "initial"}}});
}

// The id leads back to the routes of kAdImageHost: "spring" gives "/ads/spring.png", whose stem
// seeds the picture. The id "broken" gives an entry whose picture cannot be decoded.
plat::Json ownAdvertisement(const std::string& id) {
    const std::string image = std::string("https://") + kAdImageHost;
    return {{"id", id},
            {"spot", "app_fullscreen_offline_01"},
            {"vendor", "velmora"},
            {"type", "image"},
            {"title", "春季特惠"},
            {"url", image + "/ads/" + id + ".png"},
            {"href", "https://www.velmora.test/ads/" + id},
            {"trackUrls", plat::Json::array({image + "/track/show/" + id, image + "/track/show3rd/" + id})},
            {"trackClickUrls", plat::Json::array({image + "/track/click/" + id})},
            {"tags", plat::Json::array({"spring"})}};
}

// Carries no picture address, only the slot to send as "slot_id" to the network's "/rtb" route,
// whose answer has the addresses. The entry's own id is the same for any slot.
plat::Json zamplusAdvertisement(const std::string& slotId) {
    return {{"id", "z-req-1"}, {"vendor", "zamplus"}, {"properties", {{"slotId", slotId}}}};
}

// Works like the Zamplus entry, but the adId goes into the "adid" value of a GET to "/api.m".
plat::Json adinallAdvertisement(const std::string& adId) {
    return {{"id", "a-req-1"}, {"vendor", "adinall"}, {"properties", {{"adId", adId}}}};
}

void serveAdvertisementList(WebService& service, const plat::Json& list) {
    service.serveJson("ads/", list);
}

void installAdvertisingEndpoints(Simulator& simulator) {
    simulator.route(kAdImageHost, "GET", "/ads/*", [](const Request& request) {
        // The type claims a GIF while the body is plain words, which lets a client's handling of
        // an undecodable picture be tried.
        if (stem(request.path) == "broken") return Response::text("GIF89a not really", "image/gif");
        return png(advertisementPicture(stem(request.path), 720, 1280));
    });
    simulator.route(kAdImageHost, "GET", "/track/*", trackingHit);
    installZamplus(simulator);
    installAdinall(simulator);
    installPromotions(simulator.webService());
}

}  // namespace sim
