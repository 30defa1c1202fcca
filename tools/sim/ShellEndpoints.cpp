#include "tools/sim/ShellEndpoints.h"

#include "tools/sim/WebService.h"

namespace sim {

void installShellEndpoints(WebService& service) {
    service.serveJson("ads/", plat::Json::array());
    service.serveJson(
        "api/content/nav",
        plat::Json::array(
            {{{"name", "首页"}, {"url", "https://www.velmora.test/portal/"}},
             {{"name", "生活"},
              {"vendorImages", plat::Json::array()},
              {"subMenus", {{{"name", "城市资讯"}, {"url", "https://www.velmora.test/portal/news"}}}}}}));
}

}  // namespace sim
