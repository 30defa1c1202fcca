/*
 * Fills virtual hosts of the simulator with HTML pages. installWebPages registers fixed texts and
 * two pictures drawn in memory, then calls installLinkedPages, whose handlers build their HTML at
 * each request from the traffic feed, the portal's stories and the promotion list. The helpers for
 * those pages return text or fragments of a body, and portalStyledPage turns a title and a body
 * into the finished page. A host named by the settings gets its route only when the setting yields
 * one.
 */
#include "tools/sim/WebPages.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/core/BuildSettings.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "platform/net/Url.h"
#include "platform/text/AsciiText.h"
#include "tools/sim/AdvertisingEndpoints.h"
#include "tools/sim/CityFeedEndpoints.h"
#include "tools/sim/DemoCalendar.h"
#include "tools/sim/PortalEndpoints.h"
#include "tools/sim/Simulator.h"

namespace sim {

namespace {

// Served at both "/" and "/index.html", so its relative addresses resolve from the root either
// way: "css/site.css" becomes "/css/site.css". The links lead to an article, a redirect, a 404 and
// a telephone address.
const char* const kIndexPage = R"HTML(<!DOCTYPE html>
<html>
<head>
<meta charset="utf-8">
<title>Velmora pages</title>
<link rel="stylesheet" href="css/site.css">
</head>
<body>
<div class="banner"><img src="images/logo.png" width="48" height="48" alt="logo"><span>Kessmont free Wi-Fi</span></div>
<h1>City news</h1>
<p class="lead">Free Wi-Fi now covers the old harbour. 老港区已覆盖免费无线网络。</p>
<ul class="articles">
<li><a href="articles/first.html">First article</a></li>
<li><a href="/redirect">Moved article</a></li>
<li><a href="/missing.html">Missing article</a></li>
<li><a href="tel:+861234567">Call the help line</a></li>
</ul>
<p class="footer">Kessmont city services</p>
</body>
</html>
)HTML";

// The addresses count from "/articles/": "../css/site.css" reaches "/css/site.css" and
// "second.html" reaches "/articles/second.html". Serving this text from another folder depth would
// break them.
const char* const kFirstArticle = R"HTML(<!DOCTYPE html>
<html>
<head><meta charset="utf-8"><title>First article</title><link rel="stylesheet" href="../css/site.css"></head>
<body>
<h1>Harbour hotspots</h1>
<p>Twelve new hotspots opened along the quay. 码头新增十二个热点。</p>
<p><a href="second.html">Next article</a> · <a href="../index.html">Back to the news</a></p>
</body>
</html>
)HTML";

const char* const kSecondArticle = R"HTML(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Second article</title></head>
<body><h2>Night buses</h2><p>Night buses carry the network too.</p><p><a href="first.html">Previous article</a></p></body>
</html>
)HTML";

// Each column is half the width including its padding, thanks to border-box; without it the 16px
// of padding would be added to each 50% and the right column would wrap below the left. The tile
// strip clears both floats to start under them.
const char* const kLayoutPage = R"HTML(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Layout</title>
<style>
body { margin: 0; font-family: sans-serif; }
.header { background: #1d8fe1; color: white; padding: 12px; font-size: 20px; }
.column { float: left; width: 50%; box-sizing: border-box; padding: 8px; }
.card { border: 2px solid #1d8fe1; border-radius: 6px; padding: 6px; margin-bottom: 8px; }
.hidden { display: none; }
.tiles { clear: both; height: 40px; background: url(/images/tile.png) repeat-x; }
</style></head>
<body>
<div class="header">Left and right</div>
<div class="column"><div class="card">Left card 左</div></div>
<div class="column"><div class="card">Right card 右</div></div>
<div class="hidden">Never shown</div>
<div class="tiles"></div>
</body></html>
)HTML";

const char* const kSiteStyle = R"CSS(
body { margin: 0; font-family: sans-serif; color: #333; background: #f4f6f8; }
.banner { background: #1d8fe1; color: #fff; padding: 8px 12px; font-size: 18px; }
.banner img { vertical-align: middle; margin-right: 8px; }
h1 { font-size: 22px; margin: 12px; color: #1d8fe1; }
h1, .lead { text-transform: none; }
.lead { margin: 0 12px 12px; line-height: 1.5; }
.articles { background: #fff; margin: 0 12px; padding: 8px 8px 8px 28px; border: 1px solid #d0d7de; border-radius: 6px; }
.articles li { margin: 6px 0; }
a { color: #0b6bbf; }
.footer { margin: 16px 12px; color: #888; font-size: 13px; }
)CSS";

const char* const kMissingPage =
    "<html><head><title>Not found</title></head><body><h1>404</h1><p>No such page.</p></body></html>";

// The link is absolute because it crosses to another host. It spells out kWebPagesHost, so a
// change of that constant must be made here too.
const char* const kHomePage = R"HTML(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Velmora</title>
<style>body{margin:0;font-family:sans-serif} .top{background:#1d8fe1;color:#fff;padding:16px;font-size:22px}
p{margin:12px}</style></head>
<body><div class="top">Velmora 免费无线</div><p>The free public Wi-Fi of Kessmont.</p>
<p><a href="http://pages.velmora.test/index.html">City news</a></p></body></html>
)HTML";

// A small picture drawn once: a round white badge with a blue dot.
std::string pngOf(plat::Size size, bool badge) {
    plat::GraphicsContext context(size, 1.0);
    // The dot is centred and half as wide and high as the badge: in a 48 by 48 picture it starts
    // at (12, 12) and measures 24 by 24.
    if (badge) {
        context.setFillColor(plat::Color::whiteColor());
        context.fillEllipse({0, 0, size.width, size.height});
        context.setFillColor(plat::Color::hex(0xf5a623));
        context.fillEllipse({size.width / 4, size.height / 4, size.width / 2, size.height / 2});
    } else {
        // The light colour fills the whole tile and the dark one then covers its left half, so the
        // order matters. Repeated sideways, a tile 20 wide gives stripes of 10.
        context.setFillColor(plat::Color::hex(0xd0e8fa));
        context.fillRect({0, 0, size.width, size.height});
        context.setFillColor(plat::Color::hex(0x1d8fe1));
        context.fillRect({0, 0, size.width / 2, size.height});
    }
    auto image = context.makeImage();
    // Without an image the text is empty, and the route then serves an empty body.
    return image ? image->pngData() : std::string();
}

}  // namespace

void installWebPages(Simulator& simulator) {
    // The handler outlives this call, so it owns its body and type. Both are made once, at
    // installation: the pictures are not drawn again for each request.
    auto page = [&simulator](const char* host, const std::string& path, std::string body, std::string type) {
        simulator.route(host, "GET", path, [body = std::move(body), type = std::move(type)](const Request&) {
            return Response::text(body, type);
        });
    };
    const std::string html = "text/html; charset=utf-8";
    page(kWebPagesHost, "/index.html", kIndexPage, html);
    page(kWebPagesHost, "/", kIndexPage, html);
    page(kWebPagesHost, "/articles/first.html", kFirstArticle, html);
    page(kWebPagesHost, "/articles/second.html", kSecondArticle, html);
    page(kWebPagesHost, "/layout.html", kLayoutPage, html);
    page(kWebPagesHost, "/css/site.css", kSiteStyle, "text/css");
    page(kWebPagesHost, "/plain.txt", "Plain text, <not> markup.\n纯文本页面。\n",
         "text/plain; charset=utf-8");
    page(kWebPagesHost, "/images/logo.png", pngOf({48, 48}, true), "image/png");
    page(kWebPagesHost, "/images/tile.png", pngOf({20, 40}, false), "image/png");
    // The type promises a PNG but the bytes are plain text, so a client finds out when it decodes
    // the picture.
    page(kWebPagesHost, "/images/broken.png", "not a picture", "image/png");
    simulator.route(kWebPagesHost, "GET", "/redirect",
                    [](const Request&) { return Response::redirect("/articles/first.html", 302); });
    // The target is not an HTTP address, so a client cannot follow it with another request and has
    // to treat it as a call.
    simulator.route(kWebPagesHost, "GET", "/redirect-to-phone",
                    [](const Request&) { return Response::redirect("tel:+861234567", 302); });
    simulator.route(kWebPagesHost, "GET", "/missing.html",
                    [](const Request&) { return Response::text(kMissingPage, "text/html", 404); });
    page(kPublicWebSiteHost, "/", kHomePage, html);
    installLinkedPages(simulator);
}

namespace {

// The roads of the traffic feed, so the map page and the city cards tell the same story.
std::string trafficBody() {
    // The time comes from the demo calendar, which may be pinned to a chosen day. Integer division
    // rounds the minute down to a multiple of five: 47 / 5 * 5 is 45.
    const calendar::Moment now = calendar::now();
    char updated[128];
    std::snprintf(updated, sizeof updated, "<p>凯斯蒙特主要道路实时路况，更新于 %02d:%02d</p>", now.hour,
                  now.minute / 5 * 5);
    std::string body = updated;
    for (const auto& road : cityFeedAnswer(CityFeed::Traffic).value("data", plat::Json::array())) {
        const std::string status = road.value("status", "");
        // A status other than the two tested, an empty one included, is shown as smooth. The class
        // is one of three fixed words, while the status text itself is escaped.
        const char* kind = status == "拥堵" ? "jam" : status == "拥挤" ? "slow" : "smooth";
        body += "<div class=\"road\">" + plat::escapeHtml(road.value("road", "")) + " <span class=\"" + kind +
                "\">" + plat::escapeHtml(status) + "</span></div>";
    }
    return body;
}

// The words of a query, as the spaces part them.
std::vector<std::string> wordsOf(const std::string& query) {
    std::vector<std::string> words;
    std::size_t at = 0;
    // Empty stretches between spaces are dropped: "a  b" gives "a" and "b". The last word has no
    // space after it, so std::min turns npos into the length of the query. Only the ASCII space
    // parts words.
    while (at < query.size()) {
        const std::size_t end = std::min(query.find(' ', at), query.size());
        if (end > at) words.push_back(query.substr(at, end - at));
        at = end + 1;
    }
    return words;
}

// The portal's stories whose headline or summary holds every word of the query, each as a result with
// its channel, its address and its summary.
std::string searchResults(const std::string& query) {
    const std::vector<std::string> words = wordsOf(query);
    std::string html;
    for (const auto& story : portalStories()) {
        // std::all_of is true for an empty list, so without the first test a blank query would
        // match every story. Words may be spread over both texts, one in the headline and another
        // in the summary. The comparison is by bytes and minds the case.
        const bool found =
            !words.empty() && std::all_of(words.begin(), words.end(), [&](const std::string& w) {
                return story.headline.find(w) != std::string::npos ||
                       story.summary.find(w) != std::string::npos;
            });
        if (!found) continue;
        html += "<div class=\"result\"><a href=\"" + story.address + "\">" +
                plat::escapeHtml(story.headline) + "</a><p>" + plat::escapeHtml(story.summary) +
                "</p><p class=\"source\">Velmora 门户 · " + plat::escapeHtml(story.channel) + "</p></div>";
    }
    return html.empty() ? "<p>没有找到相关内容，请换个词试试。</p>" : html;
}

// What taking part in a promotion of the kind asks, as its page tells it.
std::string promotionRules(const std::string& type) {
    if (type == "gift") return "活动期间每天连接 Velmora 免费无线网络并登录，即可领取 200MB 流量，当天有效。";
    if (type == "checkin")
        return "在地铁站连接 Velmora 免费无线网络并打卡，累计五个不同车站即可获得电子纪念章一枚。";
    if (type == "movie") return "周六、周日在合作影院连接 Velmora 免费无线网络，在活动页面购票每张立减十元。";
    return "连接 Velmora 免费无线网络并登录即可参加，奖励发放后会以消息通知。";
}

}  // namespace

void installLinkedPages(Simulator& simulator) {
    const std::string html = "text/html; charset=utf-8";
    const auto& settings = plat::BuildSettings::shared();
    // Read once, at installation: a later change of the setting does not move the route. The page
    // body, in contrast, is built at each request.
    const std::string trafficHost = settings.string("trafficMapWebHost");
    if (!trafficHost.empty()) {
        simulator.route(trafficHost, "GET", "/traffic", [html](const Request&) {
            return Response::text(portalStyledPage("实时路况", trafficBody()), html);
        });
    }
    // Only the host is taken from the base address; the path is fixed at "/s".
    const auto searchBase = plat::Url::parse(settings.string("webSearchBaseURL"));
    if (searchBase && !searchBase->host().empty()) {
        simulator.route(searchBase->host(), "GET", "/s", [html](const Request& request) {
            const std::string query = request.formValue("wd").value_or("");
            // The escaped form is for the title and the heading. The search gets the raw query, as
            // otherwise "&" would be looked for as "&amp;".
            const std::string shown = plat::escapeHtml(query);
            std::string body = "<p>“" + shown + "”的搜索结果：</p>" + searchResults(query);
            return Response::text(portalStyledPage(query.empty() ? "搜索" : shown + " - 搜索", body), html);
        });
    }
    simulator.route(kPublicWebSiteHost, "GET", "/promotions/*", [html](const Request& request) {
        // The pattern matches by prefix and the rest is the id: "/promotions/p7" gives "p7".
        const std::string id = request.path.substr(std::string("/promotions/").size());
        for (const auto& promotion : promotionList()) {
            if (!promotion.is_object() || promotion.value("id", "") != id) continue;
            const std::string name = promotion.value("name", "活动");
            std::string body = "<p>" + plat::escapeHtml(promotionRules(promotion.value("type", ""))) + "</p>";
            if (promotion.contains("tips"))
                body += "<p>" + plat::escapeHtml(promotion.value("tips", "")) + "</p>";
            const std::string begin = promotion.value("begin", ""), end = promotion.value("end", "");
            // The period is shown only when both ends are known. The first ten characters are the
            // length of a YYYY-MM-DD day, which leaves out a time of day that follows.
            if (!begin.empty() && !end.empty())
                body += "<p>活动时间：" + plat::escapeHtml(begin.substr(0, 10)) + " 至 " +
                        plat::escapeHtml(end.substr(0, 10)) + "</p>";
            return Response::text(portalStyledPage(plat::escapeHtml(name), body), html);
        }
        return Response::text(portalStyledPage("活动", "<p>没有这个活动。</p>"), html, 404);
    });
}

}  // namespace sim
