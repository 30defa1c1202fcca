#include "tools/sim/PortalEndpoints.h"

#include <map>
#include <string>
#include <vector>

#include "platform/graphics/BezierPath.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "tools/sim/Simulator.h"
#include "tools/sim/WebService.h"

namespace sim {

namespace {

struct Page {
    std::string slug, name, headline, summary;
    std::uint32_t colour;
};

// Every submenu page but the districts route, in menu order.
const std::vector<Page>& pages() {
    static const std::vector<Page> all = {
        {"news", "城市资讯", "老港区免费无线网络全面开通", "码头、渡口和滨江步道新增十二个热点。", 0xDC5461},
        {"food", "美食", "夜市小吃地图", "二十家老字号夜宵摊位，步行十分钟可达。", 0xF58222},
        {"travel", "出行", "地铁四号线延长段试运营", "新增五座车站，全线提供免费无线网络。", 0x0095FF},
        {"weather", "天气", "本周天气早知道", "周三有小雨，周末晴转多云，气温回升。", 0x81BA38},
        {"health", "健康", "社区医院预约挂号指南", "手机预约、现场取号，节假日照常接诊。", 0x8F5BD5},
        {"culture", "文化", "城市博物馆夜场开放", "每周五延长开放至晚上九点。", 0x6363DB},
        {"movies", "影视", "本周热映", "三部新片上映，影院提供学生优惠。", 0xF5B222},
        {"music", "音乐", "滨江草地音乐节", "周六下午两点开演，免费入场。", 0xE05C61},
        {"games", "游戏", "城市寻宝游戏", "跟着地图找到十个打卡点，赢取纪念章。", 0x656178},
        {"government", "政务", "办事指南", "身份证、居住证办理材料一览。", 0x0095FF},
        {"bus", "公交", "夜班公交线路调整", "N3、N7 线路延长至新客运站。", 0x81BA38},
        {"hospital", "医院", "急诊就医须知", "各区急诊电话与就近医院。", 0xDC5461},
        {"utilities", "水电", "水电缴费", "线上缴费，实时到账。", 0xF58222},
    };
    return all;
}

const Page* pageOf(const std::string& slug) {
    for (const auto& page : pages())
        if (page.slug == slug) return &page;
    return nullptr;
}

plat::Json subMenu(const std::string& slug) {
    const Page* page = pageOf(slug);
    return {{"name", page->name}, {"url", portalAddress("/" + slug)}};
}

// A banner picture of a page: a band of its colour with its name, and a skyline.
std::string pictureOf(const Page& page) {
    const plat::Size size{345, 150};
    plat::GraphicsContext context(size, 1.0);
    const plat::Color colour = plat::Color::hex(page.colour);
    context.setFillColor(plat::Color::whiteColor());
    context.fillRect({0, 0, size.width, size.height});
    context.drawLinearGradient({colour, plat::Color::hex(page.colour, 0.55)}, {0, 1}, {0, 0},
                               {0, size.height});
    context.setFillColor(plat::Color::white(1.0, 0.35));
    double x = 0;
    for (int i = 0; x < size.width; ++i) {
        const double width = 22 + (i * 7) % 19, height = 30 + (i * 23) % 60;
        context.fillRect({x, size.height - height, width, height});
        x += width + 4;
    }
    context.drawText(page.name, {16, 18}, plat::Font::boldSystemFont(30), plat::Color::whiteColor());
    context.drawText("Kessmont · Velmora", {18, 62}, plat::Font::systemFont(14), plat::Color::whiteColor());
    auto image = context.makeImage();
    return image ? image->pngData() : std::string();
}

// A vendor logo: a rounded badge with a two-character name, twice as wide as high.
std::string logoOf(const std::string& text, std::uint32_t colour) {
    const plat::Size size{112, 56};
    plat::GraphicsContext context(size, 1.0);
    context.setFillColor(plat::Color::hex(colour));
    context.fillPath(plat::BezierPath::roundedRect({0, 0, size.width, size.height}, 12));
    context.drawText(text, {28, 10}, plat::Font::boldSystemFont(28), plat::Color::whiteColor());
    auto image = context.makeImage();
    return image ? image->pngData() : std::string();
}

const char* const kStyle = R"CSS(
html { background: #ffffff; }
body { margin: 0; font-family: sans-serif; color: #333333; background: #ffffff; }
.banner { margin: 0; }
.banner img { display: block; width: 100%; }
h1 { font-size: 20px; margin: 12px 12px 6px; }
p { margin: 6px 12px; line-height: 1.5; }
ul { background: #ffffff; margin: 10px 12px; padding: 8px 8px 8px 26px; border: 1px solid #dddddd; }
li { margin: 8px 0; }
a { color: #0b6bbf; text-decoration: none; }
.more { margin: 12px; padding: 10px; background: #ffffff; border: 1px solid #dddddd; }
.foot { color: #999999; font-size: 12px; margin: 16px 12px; }
)CSS";

std::string head(const std::string& title) {
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + title +
           "</title><link rel=\"stylesheet\" href=\"/css/portal.css\"></head><body>";
}

std::string articleLink(const Page& page, int number) {
    return "<li><a href=\"" +
           portalAddress("/articles/" + page.slug + "-" + std::to_string(number) + ".html") + "\">" +
           page.headline + (number == 1 ? "" : "（续" + std::to_string(number - 1) + "）") + "</a></li>";
}

std::string mainPage() {
    std::string html = head("Velmora 门户");
    html += "<div class=\"banner\"><img src=\"/pictures/news.png\" alt=\"\"></div>";
    html += "<h1>今日看点</h1><p>Kessmont 城市免费无线网络的资讯门户。</p><ul>";
    for (const char* slug : {"news", "travel", "culture"}) html += articleLink(*pageOf(slug), 1);
    html += "</ul><div class=\"more\">频道：<a href=\"" + portalAddress("/news") +
            "\">城市资讯</a> · <a href=\"" + portalAddress("/movies") + "\">影视</a> · <a href=\"" +
            std::string(kDistrictsRoute) + "\">区县</a></div>";
    html += "<p class=\"foot\">Velmora · Kessmont 免费无线</p></body></html>";
    return html;
}

std::string submenuPage(const Page& page) {
    std::string html = head(page.name);
    html += "<div class=\"banner\"><img src=\"/pictures/" + page.slug + ".png\" alt=\"\"></div>";
    html += "<h1>" + page.headline + "</h1><p>" + page.summary + "</p><ul>";
    for (int number = 1; number <= 3; ++number) html += articleLink(page, number);
    html += "</ul><div class=\"more\">更多：<a href=\"" + portalAddress("/") +
            "\">门户首页</a> · <a href=\"" + portalAddress(page.slug == "food" ? "/travel" : "/food") +
            "\">" + (page.slug == "food" ? "出行" : "美食") + "</a> · <a href=\"" + kDistrictsRoute +
            "\">区县</a></div>";
    html += "<p class=\"foot\">" + page.name + " · 更新于今天</p></body></html>";
    return html;
}

std::string articlePage(const Page& page, int number) {
    const std::string title = page.headline + (number == 1 ? "" : "（续" + std::to_string(number - 1) + "）");
    std::string html = head(title);
    html += "<div class=\"banner\"><img src=\"/pictures/" + page.slug + ".png\" alt=\"\"></div>";
    html += "<h1>" + title + "</h1><p>" + page.summary + "</p>";
    html += "<p>记者从市" + page.name +
            "部门获悉，相关安排将持续到月底，市民可通过 Velmora 应用随时查看最新消息。</p>";
    html += "<div class=\"more\"><a href=\"" +
            portalAddress("/articles/" + page.slug + "-" + std::to_string(number % 3 + 1) + ".html") +
            "\">下一篇</a> · <a href=\"" + portalAddress("/" + page.slug) + "\">返回" + page.name +
            "</a></div>";
    html += "</body></html>";
    return html;
}

Response html(std::string body, int status = 200) {
    return Response::text(std::move(body), "text/html; charset=utf-8", status);
}

Response notFound() {
    return html(head("404") + "<h1>页面不存在</h1></body></html>", 404);
}

}  // namespace

std::string portalAddress(const std::string& path) {
    return std::string("https://") + kPortalHost + path;
}

plat::Json portalNavigationList() {
    auto logo = [](const char* name) { return portalAddress(std::string("/logos/") + name + ".png"); };
    return plat::Json::array(
        {{{"name", "门户首页"}, {"url", portalAddress("/")}},
         {{"name", "城市生活"},
          {"vendorImages", plat::Json::array({logo("kessmont-daily"), logo("metro")})},
          {"subMenus", plat::Json::array({subMenu("news"),
                                          subMenu("food"),
                                          subMenu("travel"),
                                          {{"name", "区县"}, {"url", kDistrictsRoute}},
                                          subMenu("weather"),
                                          subMenu("health"),
                                          subMenu("culture")})}},
         {{"name", "娱乐休闲"},
          {"vendorImages", plat::Json::array({logo("cinema")})},
          {"subMenus", plat::Json::array({subMenu("movies"), subMenu("music"), subMenu("games")})}},
         {{"name", "便民服务"},
          {"subMenus", plat::Json::array({subMenu("government"), subMenu("bus"), subMenu("hospital"),
                                          subMenu("utilities")})}}});
}

void servePortalNavigation(WebService& service, const plat::Json& list) {
    service.serveJson("api/content/nav", list);
}

void installPortalEndpoints(Simulator& simulator) {
    servePortalNavigation(simulator.webService(), portalNavigationList());

    // Drawn once here: the handlers run on the server's threads.
    std::map<std::string, std::string> pictures;
    for (const auto& page : pages()) pictures["/pictures/" + page.slug + ".png"] = pictureOf(page);
    pictures["/logos/kessmont-daily.png"] = logoOf("日报", 0xDC5461);
    pictures["/logos/metro.png"] = logoOf("地铁", 0x0095FF);
    pictures["/logos/cinema.png"] = logoOf("影城", 0xF58222);

    simulator.route(kPortalHost, "GET", "/*", [pictures = std::move(pictures)](const Request& request) {
        const std::string& path = request.path;
        if (path == "/") return html(mainPage());
        if (auto picture = pictures.find(path); picture != pictures.end())
            return Response::text(picture->second, "image/png");
        if (path.starts_with("/articles/") && path.ends_with(".html")) {
            const std::string name = path.substr(10, path.size() - 15);
            const std::size_t dash = name.rfind('-');
            const Page* page = dash == std::string::npos ? nullptr : pageOf(name.substr(0, dash));
            const std::string number = dash == std::string::npos ? "" : name.substr(dash + 1);
            if (page && (number == "1" || number == "2" || number == "3"))
                return html(articlePage(*page, number[0] - '0'));
            return notFound();
        }
        if (const Page* page = pageOf(path.substr(1))) return html(submenuPage(*page));
        return notFound();
    });
    simulator.route(kPortalHost, "GET", "/css/portal.css",
                    [](const Request&) { return Response::text(kStyle, "text/css"); });
    simulator.route(kPortalHost, "GET", "/broken", [](const Request&) {
        return html(head("500") + "<h1>服务器错误</h1></body></html>", 500);
    });
}

}  // namespace sim
