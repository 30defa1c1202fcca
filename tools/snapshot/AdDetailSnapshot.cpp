/*
 * Shows the detail screen on the simulator's first page and returns a check that also drives the
 * second step: on the first finished load it requests the article and answers false, then answers
 * true once that load has ended.
 */
#include "tools/snapshot/AdDetailSnapshot.h"

#include "platform/ui/NavigationController.h"
#include "tools/sim/WebPages.h"
#include "tools/snapshot/WebPageSnapshot.h"
#include "ui/common/VLMAdDetailViewController.h"

bool writeAdDetailSnapshot(const std::string& path) {
    return writeSimulatorSnapshot(path, [](plat::Window& window) {
        const std::string pages = std::string("http://") + sim::kWebPagesHost;
        auto detail = std::make_shared<VLMAdDetailViewController>();
        detail->urlString = pages + "/index.html";
        window.setRootViewController(std::make_shared<plat::NavigationController>(detail));
        window.layoutIfNeeded();
        // The second page once the first has ended.
        auto followed = std::make_shared<bool>(false);
        // The flag sits behind a shared pointer because a lambda's copied captures are const and
        // the flag has to outlive this function.
        return [detail, followed, pages] {
            auto& web = *detail->webView;
            if (web.isLoading() || !web.hasDocument()) return false;
            if (*followed) return true;
            *followed = true;
            web.loadRequest(plat::HttpRequest(*plat::Url::parse(pages + "/articles/first.html")));
            return false;
        };
    });
}
