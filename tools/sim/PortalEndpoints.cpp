/*
 * Builds a small news portal from one table, pages(): the navigation list, the HTML pages, their
 * banner pictures and the story list are all derived from it. The slug ties these together, as it
 * is the submenu path, the picture's file name and the first part of an article's name.
 * installPortalEndpoints publishes the navigation on the web service, draws the pictures, and
 * routes the portal host to one handler that sorts requests by path. A new channel needs a row in
 * pages() and an entry in portalNavigationList.
 */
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

struct Story {
    std::string headline, summary;
};

// Stories are numbered 1 to 3 in addresses and in the functions below, but 0 to 2 in the array,
// hence the `number - 1` throughout.
struct Page {
    // The slug must be unique, since pageOf returns the first match, and fit for a URL path, since
    // it is put into addresses without encoding.
    std::string slug, name;
    Story stories[3];
    // Written as 0xRRGGBB; 0xDC5461 is the red that the style sheet writes as #dc5461.
    std::uint32_t colour;
};

// Every submenu page but the districts route, in menu order, each with its three latest stories.
const std::vector<Page>& pages() {
    // Built on the first call, which C++ guards against concurrent callers, and constant from then
    // on. Server threads can therefore read it without a lock, and the pointers from pageOf stay
    // valid.
    static const std::vector<Page> all = {
        {"news",
         "城市资讯",
         {{"德罗万克区免费无线网络全面开通", "凯斯蒙特今日新闻：栖鹭湖畔、老街和滨江步道新增十二个热点。"},
          {"滨江步道夜间照明改造完工", "两公里步道换上暖色路灯，夜跑更安心。"},
          {"市民服务热线新增方言坐席", "老年市民来电可选择方言接听。"}},
         0xDC5461},
        {"food",
         "美食",
         {{"夜市小吃地图", "二十家老字号夜宵摊位，步行十分钟可达。"},
          {"老街早点铺评选揭晓", "市民投票选出十家最受欢迎的早点铺。"},
          {"渔港海鲜周开幕", "新鲜渔获当天上市，现场可代加工。"}},
         0xF58222},
        {"travel",
         "出行",
         {{"地铁四号线延长段试运营", "新增五座车站，全线提供免费无线网络。"},
          {"公共自行车新增三十个站点", "滨江沿线和老城一带增设借还点。"},
          {"长途客运站开通夜间班线", "往返周边城镇的末班车延后到晚上十点。"}},
         0x0095FF},
        {"weather",
         "天气",
         {{"本周天气早知道", "周三有小雨，周末晴转多云，气温回升。"},
          {"雨季出行提示", "低洼路段积水时请绕行，留意气象预警。"},
          {"气象台开放日报名开始", "带孩子参观雷达站，了解天气预报怎样做。"}},
         0x81BA38},
        {"health",
         "健康",
         {{"社区医院预约挂号指南", "手机预约、现场取号，节假日照常接诊。"},
          {"家庭医生签约服务扩大", "六十五岁以上老人可免费签约。"},
          {"流感疫苗接种点公布", "全市二十六个接种点，周末照常开放。"}},
         0x8F5BD5},
        {"culture",
         "文化",
         {{"城市博物馆夜场开放", "每周五延长开放至晚上九点。"},
          {"老城书店地图上线", "十二家独立书店，各有一份店主书单。"},
          {"社区合唱团招募新成员", "每周二晚排练，零基础也欢迎。"}},
         0x6363DB},
        {"movies",
         "影视",
         {{"本周热映", "三部新片上映，影院提供学生优惠。"},
          {"露天电影回到滨江草坪", "每周六晚放映经典影片，自带坐垫即可。"},
          {"青年短片展征片开始", "十五分钟以内的原创短片均可报名。"}},
         0xF5B222},
        {"music",
         "音乐",
         {{"滨江草地音乐节", "周六下午两点开演，免费入场。"},
          {"音乐厅周末午间音乐会", "一小时室内乐，票价二十元。"},
          {"街头艺人持证演出点增加", "新增八处演出点位，演出时段公示。"}},
         0xE05C61},
        {"games",
         "游戏",
         {{"城市寻宝游戏", "跟着地图找到十个打卡点，赢取纪念章。"},
          {"图书馆桌游之夜", "每月第一个周五，现场教学新游戏。"},
          {"社区电竞友谊赛报名", "五人一队，决赛在文化中心举行。"}},
         0x656178},
        {"government",
         "政务",
         {{"办事指南", "身份证、居住证办理材料一览。"},
          {"政务中心延时服务", "工作日延长至晚上七点，周六上午照常办理。"},
          {"不动产登记一窗办理", "交易、缴税和登记在一个窗口完成。"}},
         0x0095FF},
        {"bus",
         "公交",
         {{"夜班公交线路调整", "N3、N7 线路延长至新客运站。"},
          {"公交实时到站查询上线", "在站牌扫码即可查看下一班车。"},
          {"十二条线路启用新能源车", "车内提供免费无线网络。"}},
         0x81BA38},
        {"hospital",
         "医院",
         {{"急诊就医须知", "各区急诊电话与就近医院。"},
          {"市第二医院门诊楼启用", "新门诊楼设自助挂号机四十台。"},
          {"夜间儿科门诊时间调整", "冬季延长至晚上十一点。"}},
         0xDC5461},
        {"utilities",
         "水电",
         {{"水电缴费", "线上缴费，实时到账。"},
          {"老旧小区水管改造计划", "今年改造三十个小区，施工前一周张贴通知。"},
          {"阶梯电价年度结算提醒", "年底前可在线查询全年用电量。"}},
         0xF58222},
    };
    return all;
}

// An exact, case-sensitive match, or null. The route handler turns null into a 404, while subMenu
// and mainPage dereference the result at once and so may be given only slugs from the table.
const Page* pageOf(const std::string& slug) {
    for (const auto& page : pages())
        if (page.slug == slug) return &page;
    return nullptr;
}

// The slug must be in pages(); the districts entry is not, which is why portalNavigationList
// writes that one by hand.
plat::Json subMenu(const std::string& slug) {
    const Page* page = pageOf(slug);
    return {{"name", page->name}, {"url", portalAddress("/" + slug)}};
}

// A banner picture of a page: a band of its colour with its name, and a skyline.
std::string pictureOf(const Page& page) {
    // With the context's scale of 1.0 these are also the pixels of the PNG. The pages stretch it
    // to their full width.
    const plat::Size size{345, 150};
    plat::GraphicsContext context(size, 1.0);
    const plat::Color colour = plat::Color::hex(page.colour);
    // The white ground has to come first; painted later it would cover the gradient.
    context.setFillColor(plat::Color::whiteColor());
    context.fillRect({0, 0, size.width, size.height});
    context.drawLinearGradient({colour, plat::Color::hex(page.colour, 0.55)}, {0, 1}, {0, 0},
                               {0, size.height});
    context.setFillColor(plat::Color::white(1.0, 0.35));
    // The remainders vary the buildings without chance, so each page gets the same skyline on each
    // run. Widths range from 22 to 40 and heights from 30 to 89. The first three are 22 by 30 at x
    // = 0, 29 by 53 at x = 26 and 36 by 76 at x = 59. The loop ends once x reaches the picture's
    // width, and the last building may be cut off by the edge.
    double x = 0;
    for (int i = 0; x < size.width; ++i) {
        const double width = 22 + (i * 7) % 19, height = 30 + (i * 23) % 60;
        context.fillRect({x, size.height - height, width, height});
        x += width + 4;
    }
    // The text is drawn after the skyline, so that a tall building does not cover it.
    context.drawText(page.name, {16, 18}, plat::Font::boldSystemFont(30), plat::Color::whiteColor());
    context.drawText("Kessmont · Velmora", {18, 62}, plat::Font::systemFont(14), plat::Color::whiteColor());
    auto image = context.makeImage();
    // If no image could be made, the result is an empty string, not an error; logoOf does the
    // same.
    return image ? image->pngData() : std::string();
}

// A vendor logo: a rounded badge with a two-character name, twice as wide as high.
std::string logoOf(const std::string& text, std::uint32_t colour) {
    const plat::Size size{112, 56};
    plat::GraphicsContext context(size, 1.0);
    context.setFillColor(plat::Color::hex(colour));
    context.fillPath(plat::BezierPath::roundedRect({0, 0, size.width, size.height}, 12));
    // Two full-width characters at 28 points take about 56, which leaves 28 on either side of the
    // 112. A longer name would need another size or offset.
    context.drawText(text, {28, 10}, plat::Font::boldSystemFont(28), plat::Color::whiteColor());
    auto image = context.makeImage();
    return image ? image->pngData() : std::string();
}

// Used in two ways: served as /css/portal.css to the pages that begin with head(), and written
// into the page by portalStyledPage. A change here shows in both.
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

// For pages that have no banner picture: a band of the portal's red with the title, tables, road
// rows and search results.
const char* const kStyleExtras = R"CSS(
.band { background: #dc5461; color: #ffffff; padding: 14px 12px; font-size: 18px; }
h2 { font-size: 16px; margin: 14px 12px 4px; color: #dc5461; }
table { border-collapse: collapse; margin: 6px 12px; background: #ffffff; }
td, th { border-bottom: 1px solid #eeeeee; padding: 7px 4px; text-align: left; font-size: 14px; }
th { color: #999999; font-weight: normal; }
.up { color: #dc5461; }
.down { color: #2a9d3a; }
.note { color: #999999; font-size: 12px; }
.road { padding: 8px 12px; border-bottom: 1px solid #eeeeee; background: #ffffff; }
.smooth { color: #2a9d3a; }
.slow { color: #d98b00; }
.jam { color: #dc5461; }
.result { padding: 4px 0; border-bottom: 1px solid #eeeeee; background: #ffffff; }
.result a { display: block; margin: 8px 12px 0; }
.result p { margin: 4px 12px; }
.source { color: #999999; font-size: 12px; }
)CSS";

}  // namespace

// Three stories for each page, grouped by page in table order. The addresses must keep the form
// slug-number.html, which the route handler takes apart again; articleLink and articlePage build
// the same form.
std::vector<PortalStory> portalStories() {
    std::vector<PortalStory> stories;
    for (const auto& page : pages())
        for (int number = 1; number <= 3; ++number)
            stories.push_back(
                {page.stories[number - 1].headline, page.stories[number - 1].summary, page.name,
                 portalAddress("/articles/" + page.slug + "-" + std::to_string(number) + ".html")});
    return stories;
}

// The styles are written into the page, so unlike those made with head() it needs no style sheet
// from its host. kStyleExtras comes second and so wins over kStyle where two rules are equally
// specific. `title` appears twice, as the document's title and in the band.
std::string portalStyledPage(const std::string& title, const std::string& body) {
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + title + "</title><style>" + kStyle +
           kStyleExtras + "</style></head><body><div class=\"band\">" + title + "</div>" + body +
           "<p class=\"foot\">Velmora · Kessmont 免费无线</p></body></html>";
}

namespace {

// Leaves the body element open: whoever calls this appends the content and the closing tags. The
// style sheet's address has no host, so it loads only for pages served from the portal host.
std::string head(const std::string& title) {
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + title +
           "</title><link rel=\"stylesheet\" href=\"/css/portal.css\"></head><body>";
}

// `number` must be 1 to 3, as it indexes the stories unchecked.
std::string articleLink(const Page& page, int number) {
    return "<li><a href=\"" +
           portalAddress("/articles/" + page.slug + "-" + std::to_string(number) + ".html") + "\">" +
           page.stories[number - 1].headline + "</a></li>";
}

std::string mainPage() {
    std::string html = head("Velmora 门户");
    html += "<div class=\"banner\"><img src=\"/pictures/news.png\" alt=\"\"></div>";
    html += "<h1>今日看点</h1><p>Kessmont 城市免费无线网络的资讯门户。</p><ul>";
    // Takes the first story of each of three channels. The slugs must exist in pages(), because
    // the result of pageOf is dereferenced without a test.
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
    // The first story leads the page and appears again at the head of the list below.
    html += "<h1>" + page.stories[0].headline + "</h1><p>" + page.stories[0].summary + "</p><ul>";
    for (int number = 1; number <= 3; ++number) html += articleLink(page, number);
    html += "</ul><div class=\"more\">更多：<a href=\"" + portalAddress("/") +
            "\">门户首页</a> · <a href=\"" + portalAddress(page.slug == "food" ? "/travel" : "/food") +
            "\">" + (page.slug == "food" ? "出行" : "美食") + "</a> · <a href=\"" + kDistrictsRoute +
            "\">区县</a></div>";
    html += "<p class=\"foot\">" + page.name + " · 更新于今天</p></body></html>";
    return html;
}

// `number` must be 1 to 3; the route handler checks it before calling.
std::string articlePage(const Page& page, int number) {
    const Story& story = page.stories[number - 1];
    const std::string& title = story.headline;
    std::string html = head(title);
    html += "<div class=\"banner\"><img src=\"/pictures/" + page.slug + ".png\" alt=\"\"></div>";
    html += "<h1>" + title + "</h1><p>" + story.summary + "</p>";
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

// The status goes out as 404 together with a readable page, so both a client that checks the code
// and a person in a browser see the failure.
Response notFound() {
    return html(head("404") + "<h1>页面不存在</h1></body></html>", 404);
}

}  // namespace

// Plain concatenation: `path` has to begin with a slash, or it would run into the host name.
std::string portalAddress(const std::string& path) {
    return std::string("https://") + kPortalHost + path;
}

plat::Json portalNavigationList() {
    // Each name needs a picture of the same name under /logos/ in installPortalEndpoints; without
    // one the address answers 404.
    auto logo = [](const char* name) { return portalAddress(std::string("/logos/") + name + ".png"); };
    // The entries differ in shape: the first has a url and no subMenus, the others have subMenus
    // and no url, and the last has no vendorImages either.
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

// Takes the list as a parameter, so a caller can serve a navigation other than the default one.
void servePortalNavigation(WebService& service, const plat::Json& list) {
    service.serveJson("api/content/nav", list);
}

void installPortalEndpoints(Simulator& simulator) {
    servePortalNavigation(simulator.webService(), portalNavigationList());

    // Drawn once here: the handlers run on the server's threads.
    std::map<std::string, std::string> pictures;
    // The keys are whole request paths, so the handler can look a path up as it arrives.
    for (const auto& page : pages()) pictures["/pictures/" + page.slug + ".png"] = pictureOf(page);
    pictures["/logos/kessmont-daily.png"] = logoOf("日报", 0xDC5461);
    pictures["/logos/metro.png"] = logoOf("地铁", 0x0095FF);
    pictures["/logos/cinema.png"] = logoOf("影城", 0xF58222);

    // The map moves into the handler, which owns it after this function returns. The lambda is not
    // mutable, so its copy is constant and several threads can search it at once.
    simulator.route(kPortalHost, "GET", "/*", [pictures = std::move(pictures)](const Request& request) {
        const std::string& path = request.path;
        if (path == "/") return html(mainPage());
        if (auto picture = pictures.find(path); picture != pictures.end())
            return Response::text(picture->second, "image/png");
        if (path.starts_with("/articles/") && path.ends_with(".html")) {
            // 15 is the length of "/articles/" (10) plus ".html" (5). "/articles/news-2.html" has
            // 21 characters, so 6 are taken from position 10: "news-2".
            const std::string name = path.substr(10, path.size() - 15);
            // The last hyphen separates the number, so a slug may itself contain hyphens. A name
            // without one leaves `page` null.
            const std::size_t dash = name.rfind('-');
            const Page* page = dash == std::string::npos ? nullptr : pageOf(name.substr(0, dash));
            const std::string number = dash == std::string::npos ? "" : name.substr(dash + 1);
            // Comparing whole strings lets only 1, 2 and 3 through, so "02", "4" or an empty
            // number ends in the 404, and the subtraction below yields a valid story number.
            if (page && (number == "1" || number == "2" || number == "3"))
                return html(articlePage(*page, number[0] - '0'));
            // Article paths end here and do not go on to the submenu lookup.
            return notFound();
        }
        // What remains is read as a slug after the leading slash: "/food" gives the food page,
        // while "/food/" matches nothing and gets the 404.
        if (const Page* page = pageOf(path.substr(1))) return html(submenuPage(*page));
        return notFound();
    });
    simulator.route(kPortalHost, "GET", "/css/portal.css",
                    [](const Request&) { return Response::text(kStyle, "text/css"); });
    // Fails with a 500 and an HTML body on each request, which lets a client's handling of a
    // server error be tried out.
    simulator.route(kPortalHost, "GET", "/broken", [](const Request&) {
        return html(head("500") + "<h1>服务器错误</h1></body></html>", 500);
    });
}

}  // namespace sim
