/*
 * Answers the personal centre's requests with checks and sample data, draws avatars, and seeds the
 * demo account. The handlers on the web service look for a session first and turn a request
 * without one away with 401; the two pages on kTermsHost ask for none. Feedback and problem
 * reports are checked for form and acknowledged, but not kept. demoDevices redates a fresh copy of
 * sampleDevices for seedDemoAccount, which ties the portal and the web service to one phone
 * number, password and login token.
 */
#include "tools/sim/PersonalEndpoints.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "tools/sim/AccountService.h"
#include "tools/sim/CaptiveWorld.h"
#include "tools/sim/DemoCalendar.h"
#include "tools/sim/ResourceEndpoints.h"
#include "tools/sim/Simulator.h"
#include "tools/sim/WebService.h"

namespace sim {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Cairo hands the PNG over in pieces and calls this for each, so the bytes are appended, not
// assigned. `closure` must point to a std::string, as drawnAvatar passes; the explicit length
// keeps the zero bytes that PNG data contains.
cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

}  // namespace

// The seed decides only the background colour; the figure is the same for all seeds and scales
// with `size`, the side of the square in pixels. With five colours, different seeds can look
// alike.
std::string drawnAvatar(const std::string& seed, int size) {
    std::uint32_t hash = 2166136261u;
    // FNV-1a over the bytes. The unsigned char keeps bytes above 127 from being sign-extended, and
    // the 32-bit product wraps by definition, so a seed keeps its colour on every platform and
    // run.
    for (unsigned char c : seed) hash = (hash ^ c) * 16777619u;
    static const double colours[][3] = {
        {0.86, 0.33, 0.38}, {0.0, 0.58, 1.0}, {0.51, 0.73, 0.22}, {0.96, 0.51, 0.13}, {0.56, 0.36, 0.84}};
    // The divisor must equal the number of rows above: a larger one would read past the table, a
    // smaller one would leave colours out.
    const double* c = colours[hash % 5];
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
    cairo_t* cr = cairo_create(surface);
    cairo_pattern_t* fill = cairo_pattern_create_linear(0, 0, size, size);
    cairo_pattern_add_color_stop_rgb(fill, 0, c[0], c[1], c[2]);
    // The gradient runs from the top left corner to the bottom right, where each channel is down
    // to 70 %: a red of 0.86 ends at 0.602.
    cairo_pattern_add_color_stop_rgb(fill, 1, c[0] * 0.7, c[1] * 0.7, c[2] * 0.7);
    cairo_set_source(cr, fill);
    cairo_paint(cr);
    cairo_pattern_destroy(fill);
    // A head and shoulders in white, as a portrait placeholder of the service.
    cairo_set_source_rgba(cr, 1, 1, 1, 0.9);
    // The head. At size 160 its centre is (80, 64) and its radius 28.8, so it ends at y = 92.8.
    cairo_arc(cr, size / 2.0, size * 0.40, size * 0.18, 0, 2 * kPi);
    cairo_fill(cr);
    // The shoulders: from pi to 2 pi is the upper half of the circle, as Cairo's y axis points
    // down. At size 160 the centre lies below the edge, at y = 163.2, and the radius is 60.8, so
    // they begin at y = 102.4, clear of the head.
    cairo_arc(cr, size / 2.0, size * 1.02, size * 0.38, kPi, 2 * kPi);
    cairo_fill(cr);
    // The context can go before the PNG is written, since the surface holds the pixels; the
    // surface itself must last until after the write.
    cairo_destroy(cr);
    std::string bytes;
    cairo_surface_write_to_png_stream(surface, appendBytes, &bytes);
    cairo_surface_destroy(surface);
    return bytes;
}

// The handlers keep a reference to the web service, so it has to outlive the routes registered
// here.
void installPersonalEndpoints(Simulator& simulator) {
    WebService& service = simulator.webService();
    service.serve("GET", "api/account/avatar", [&service](const Request& request) {
        if (!service.hasSession(request)) return webServiceJson({{"message", "请先登录"}}, 401);
        const std::string user = service.accounts().sessionUser();
        // The account name is checked apart from the session, because both lookups below need one.
        if (user.empty()) return webServiceJson({{"message", "请先登录"}}, 401);
        if (auto avatar = service.accounts().avatar(user)) return Response::text(avatar->data, "image/png");
        // Reached only when the account has no uploaded picture; drawn anew for each request at
        // the default size.
        return Response::text(drawnAvatar(user), "image/png");
    });
    service.serve("POST", "api/feedback/user", [&service](const Request& request) {
        if (!service.hasSession(request)) return webServiceJson({{"message", "请先登录"}}, 401);
        // The last argument turns parse exceptions off, so a malformed body ends in the 400 below.
        // is_object has to come before the lookups by key, and contains before the access, as
        // `body` is const and cannot gain a missing key.
        const plat::Json body = plat::Json::parse(request.body, nullptr, false);
        if (!body.is_object() || !body.contains("content") || !body["content"].is_string())
            return webServiceJson({{"message", "反馈内容格式不正确"}}, 400);
        return webServiceJson({{"code", "0"}, {"message", "ok"}});
    });
    service.serve("POST", "api/feedback/crashReport", [&service](const Request& request) {
        if (!service.hasSession(request)) return webServiceJson({{"message", "请先登录"}}, 401);
        auto parts = multipartParts(request);
        // A request that yields no parts, one without a part named "file" and one whose file is
        // empty all count as having no file.
        const bool withFile =
            parts && std::any_of(parts->begin(), parts->end(), [](const UploadedPart& part) {
                return part.name == "file" && !part.bytes.empty();
            });
        if (!withFile) return webServiceJson({{"message", "缺少日志文件"}}, 400);
        return webServiceJson({{"code", "0"}, {"message", "ok"}});
    });
    service.serve("GET", "api/account/achievement/general", [&service](const Request& request) {
        if (!service.hasSession(request)) return webServiceJson({{"message", "请先登录"}}, 401);
        return webServiceJson(sampleAchievements());
    });
    // These two pages are routed on their own host rather than through the web service, and open
    // without a session.
    simulator.route(kTermsHost, "GET", "/app/help.html", [](const Request&) {
        return Response::text(
            "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>连接帮助</title></head><body>"
            "<h1>连不上免费Wi-Fi？</h1><p>请先忘记网络“Velmora”后重新连接；登录页没有弹出时，打开任意网页。"
            "</p><p>客服电话：400 555 0142（每天 8:00–22:00）</p></body></html>",
            "text/html; charset=utf-8");
    });
    simulator.route(kTermsHost, "GET", "/app/terms.html",
                    [](const Request&) { return Response::text(termsPage(), "text/html; charset=utf-8"); });
}

// The time is in seconds: 131580 is 36 hours and 33 minutes. The traffic is in bytes, 3.5 times
// 1024 cubed, which is beyond a signed 32-bit integer, so readers need a wider type.
plat::Json sampleAchievements() {
    return {{"onlineDuration", {{"name", "上网时长"}, {"value", 131580}, {"percentRank", 0.372}}},
            {"downloadOctets", {{"name", "上网流量"}, {"value", 3758096384LL}, {"percentRank", 0.864}}},
            {"onlineDays", {{"name", "上网天数"}, {"value", 57}, {"percentRank", 0.615}}}};
}

// The raw literal has no delimiter of its own, so a closing parenthesis followed directly by a
// double quote anywhere in the page would end it early.
std::string termsPage() {
    return R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>用户须知</title>
<style>body{font-family:sans-serif;font-size:14px;color:#333;margin:16px;line-height:1.6}
h1{font-size:18px;color:#DC5461}h2{font-size:15px;margin-top:18px}</style></head>
<body><h1>Velmora 免费Wi-Fi 用户须知</h1>
<p>欢迎使用凯斯蒙特市公共免费无线网络。使用本服务即表示您同意以下条款。</p>
<h2>一、账号</h2>
<p>账号以手机号码注册，密码由短信下发。请妥善保管密码，不要转借他人使用。一个账号最多绑定五台设备，新设备须经主设备批准。</p>
<h2>二、使用规范</h2>
<p>请勿利用本网络从事违法活动、传播有害信息或干扰他人正常上网。单次连接时长不超过四小时，到时需重新登录。</p>
<h2>三、隐私</h2>
<p>开启“用户体验改进计划”后，我们收集匿名的使用统计和连接记录，仅用于改进服务质量，您可随时在设置中关闭。</p>
<h2>四、服务变更</h2>
<p>网络维护期间服务可能暂停，我们会尽量提前通知。客服电话：400-555-0142。</p>
</body></html>)";
}

// The records are uneven, and readers must cope with missing keys: the laptop has no
// lastLoginDuration, the watch no os or lastLoginLocation. Durations include 0 and the fraction
// 3725.9. demoDevices depends on each lastLoginTime starting with a ten-character date, and
// seedDemoAccount on the id "dev-phone".
plat::Json sampleDevices() {
    return plat::Json::array({
        {{"id", "dev-ipad"},
         {"name", "客厅的平板"},
         {"mac", "02:5A:1E:1C:2B:90"},
         {"type", "tablet"},
         {"os", "iOS"},
         {"status", "pending"},
         {"lastLoginSuccess", true},
         {"lastLoginTime", "2026-12-14T09:12:45.000+0800"},
         {"lastLoginDuration", 0},
         {"lastLoginLocation", "琴湾路站"}},
        {{"id", "dev-laptop"},
         {"name", "工作笔记本"},
         {"mac", "02:3C:71:08:61:D4"},
         {"type", "laptop"},
         {"os", "macOS"},
         {"status", "pending"},
         {"lastLoginSuccess", false},
         {"lastLoginTime", "2026-12-13T18:40:02.000+0800"},
         {"lastLoginLocation", "鹤汀图书馆"}},
        {{"id", "dev-phone"},
         {"name", "我的手机"},
         {"mac", "02:F0:44:4E:7A:11"},
         {"type", "smartPhone"},
         {"os", "iOS"},
         {"status", "approved"},
         {"lastLoginSuccess", true},
         {"lastLoginTime", "2026-12-14T08:03:10.000+0800"},
         {"lastLoginDuration", 3725.9},
         {"lastLoginLocation", "苍澜滨江公园"}},
        {{"id", "dev-watch"},
         {"name", ""},
         {"mac", ""},
         {"type", "watch"},
         {"status", "approved"},
         {"lastLoginSuccess", true},
         {"lastLoginTime", "2026-12-10T21:15:33.000+0800"},
         {"lastLoginDuration", 842}},
        {{"id", "dev-old"},
         {"name", "旧平板"},
         {"mac", "02:58:0D:D2:9A:03"},
         {"type", "tablet"},
         {"os", "iOS"},
         {"status", "denied"},
         {"lastLoginSuccess", true},
         {"lastLoginTime", "2026-11-28T14:22:00.000+0800"},
         {"lastLoginDuration", 360000},
         {"lastLoginLocation", "凯斯蒙特火车站"}},
    });
}

// All sign-ins move by the same number of days. If today is 20 December 2026, the shift is 5: the
// phone's 14 December becomes the 19th, and the old tablet's 28 November becomes 3 December.
plat::Json demoDevices() {
    // The sample's latest sign-in (14 December) becomes yesterday's; the others keep their distance.
    const long shift =
        calendar::dayNumber(calendar::addDays(calendar::today(), -1)) - calendar::dayNumber({2026, 12, 14});
    plat::Json devices = sampleDevices();
    for (auto& device : devices) {
        // A pending device waits for the main device's approval: its sign-in was refused.
        if (device.value("status", "") == "pending") device["lastLoginSuccess"] = false;
        const std::string time = device.value("lastLoginTime", "");
        auto day = calendar::parseDay(time.substr(0, 10));
        // A record without a readable date keeps its time as it is.
        if (!day) continue;
        // Only the date is replaced; everything from the eleventh character on, the time of day
        // and the +0800 offset, is carried over.
        device["lastLoginTime"] = calendar::isoDay(calendar::addDays(*day, shift)) + time.substr(10);
    }
    return devices;
}

plat::Json sampleProfile() {
    return {{"nickName", "江畔晨跑"},
            {"signature", "每天五公里，城市慢慢看"},
            {"email", "chenpao@example.test"},
            {"realName", "陈跑"},
            {"age", 29},
            {"gender", "male"}};
}

void seedDemoAccount(Simulator& simulator, const std::string& phone, const std::string& password) {
    // One account for the portal and the web service: a password changed in the app opens the portal too.
    CaptiveWorld& portal = simulator.captive();
    AccountService& accounts = simulator.webService().accounts();
    portal.addAccount(phone, password);
    accounts.addAccount(phone, password);
    // `phone` is captured by value because the callback outlives this call; `portal` is a
    // reference and must live as long as the account service uses it. Changes to other accounts
    // are ignored.
    accounts.onPasswordChanged([&portal, phone](const std::string& user, const std::string& newPassword) {
        if (user == phone) portal.addAccount(phone, newPassword);
    });
    // The portal hands out the quick-login token the application then signs in to the service with.
    accounts.acceptTokensFrom([&portal, phone](const std::string& user, const std::string& token) {
        // The portal is asked at each check, so the token is compared with what it holds for this
        // number at that moment, not with one saved at seeding.
        return user == phone && portal.issuedToken(phone) == token;
    });
    accounts.setDevices(phone, demoDevices());
    // "我的手机" is the phone that first logs in; a second phone gets a record of its own.
    accounts.setOwnDevice(phone, "dev-phone");
}

}  // namespace sim
