#pragma once

#include <memory>
#include <optional>
#include <string>

#include "module/portal/VLMPortalList.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewController.h"
#include "platform/web/WebView.h"
#include "ui/common/VLMFailedReloadView.h"
#include "ui/common/VLMRefreshHeader.h"

class VLMPortalContentViewController;

// One page of the portal pager: the main page (urlString) or a submenu's page, in a web view with the
// grey pull-to-refresh header. A link to a submenu's address switches the pager to it, any other web
// link opens the detail page; a request to a captive portal is refused and offers the Wi-Fi login.
class VLMPortalSubmenuViewController : public plat::ViewController,
                                       public plat::WebViewDelegate,
                                       public plat::ScrollViewDelegate {
public:
    static constexpr const char* kLoadFailedToast = "加载失败，刷新试试吧";
    static constexpr const char* kConnectingToast = "即将连接网络，请稍等~";

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

    // The submenu of the fetcher's current list whose address is exactly this one.
    static std::shared_ptr<VLMPortalSubMenu> findUrlInSubmenus(const std::string& urlString);
    void showReloadView();
    void dismissReloadView();
    void onReloadButtonPressed();

    bool webViewShouldStartLoadWithRequest(plat::WebView& webView, const plat::HttpRequest& request,
                                           plat::WebViewNavigationType type) override;
    void webViewDidFinishLoad(plat::WebView& webView) override;
    void webViewDidFailLoadWithError(plat::WebView& webView, const plat::Error& error) override;
    void scrollViewDidScroll(plat::ScrollView& scrollView) override;

    // The address a pull loads: urlString, else the submenu's.
    std::optional<std::string> startingAddress() const;
    std::shared_ptr<VLMRefreshHeader> header() const { return header_; }

    std::optional<std::string> urlString;
    std::shared_ptr<VLMPortalSubMenu> submenu;
    std::weak_ptr<VLMPortalContentViewController> contentViewController;
    std::shared_ptr<plat::WebView> webView;
    std::shared_ptr<VLMFailedReloadView> reloadView;
    bool detectPortal = false;

private:
    void load();
    void endRefreshing();

    std::shared_ptr<VLMRefreshHeader> header_;
};
