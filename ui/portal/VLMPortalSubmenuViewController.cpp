#include "ui/portal/VLMPortalSubmenuViewController.h"

#include "captive/VLMAppMonitor.h"
#include "module/common/PortalAddress.h"
#include "module/portal/VLMPortalListFetcher.h"
#include "platform/core/Log.h"
#include "platform/core/WeakSelf.h"
#include "platform/ui/Toast.h"
#include "ui/portal/VLMPortalContentViewController.h"

void VLMPortalSubmenuViewController::viewDidLoad() {
    plat::ViewController::viewDidLoad();
    detectPortal = false;
    auto root = view();
    webView = std::make_shared<plat::WebView>(root->bounds());
    webView->setBackgroundColor(plat::Color::clearColor());
    webView->setDelegate(std::weak_ptr<plat::WebViewDelegate>(plat::weakSelf(this)));
    webView->autoresizingMask = plat::FlexibleWidth | plat::FlexibleHeight;
    // Room for the strip above and the bottom tab bar below.
    webView->scrollView()->setContentInset({64, 0, 49, 0});
    webView->scrollView()->setDelegate(std::weak_ptr<plat::ScrollViewDelegate>(plat::weakSelf(this)));
    root->insertSubview(webView, 0);

    std::weak_ptr<VLMPortalSubmenuViewController> weak = plat::weakSelf(this);
    header_ = VLMRefreshHeader::headerWithRefreshingBlock(
        plat::bindWeak(weak, &VLMPortalSubmenuViewController::load), VLMRefreshHeader::Style::Gray);
    header_->userInteractionEnabled = false;
    webView->scrollView()->setRefreshHeader(header_);
    // Pinned to the top of the visible area, it shows only where the page is pulled away from it.
    webView->scrollView()->sendSubviewToBack(header_);
    header_->beginRefreshing();
}

void VLMPortalSubmenuViewController::viewDidLayoutSubviews() {
    if (reloadView) reloadView->setCenter(view()->bounds().center());
}

std::optional<std::string> VLMPortalSubmenuViewController::startingAddress() const {
    if (urlString) return urlString;
    return submenu ? submenu->url() : std::nullopt;
}

// The refreshing block: a pull always loads the page's starting address, not the document shown.
void VLMPortalSubmenuViewController::load() {
    dismissReloadView();
    const auto address = startingAddress();
    const auto url = address ? plat::Url::parse(*address) : std::nullopt;
    if (!url) {
        // Nothing to load (no list held yet, or no address in the list): say so instead of spinning.
        LOG_INFO("PortalContentView - no address to load");
        endRefreshing();
        showReloadView();
        return;
    }
    webView->loadRequest(plat::HttpRequest(*url));
}

void VLMPortalSubmenuViewController::endRefreshing() {
    if (header_ && header_->isRefreshing()) header_->endRefreshing();
}

std::shared_ptr<VLMPortalSubMenu> VLMPortalSubmenuViewController::findUrlInSubmenus(
    const std::string& address) {
    const auto& list = VLMPortalListFetcher::sharedInstance().portalList;
    if (!list) return nullptr;
    for (const auto& menu : list->menus)
        for (const auto& entry : menu->subMenus)
            if (entry->url() == address) return entry;
    return nullptr;
}

bool VLMPortalSubmenuViewController::webViewShouldStartLoadWithRequest(plat::WebView&,
                                                                       const plat::HttpRequest& request,
                                                                       plat::WebViewNavigationType type) {
    // As written: a submenu matches only the very spelling of its address.
    const std::string address = request.url.writtenString();
    LOG_VERBOSE("PortalContentView - will load request: {}, navigation type {}", address,
                static_cast<int>(type));
    // A refused request leaves the header as it is: only a finished or failed load ends it.
    if (PortalAddress::classify(address).isKnownPortal()) {
        detectPortal = true;
        showReloadView();
        return false;
    }
    // What loads inside, and what a tap opens elsewhere, is the web view's own rule.
    if (type != plat::WebViewNavigationType::LinkClicked) return true;
    auto pager = contentViewController.lock();
    auto found = findUrlInSubmenus(address);
    if (found && found->parentMenu.lock()) {
        if (pager) pager->navigateToSubmenu(found);
    } else if (pager) {
        pager->showDetailWithURL(address);
    }
    return false;
}

void VLMPortalSubmenuViewController::webViewDidFinishLoad(plat::WebView&) {
    endRefreshing();
}

void VLMPortalSubmenuViewController::webViewDidFailLoadWithError(plat::WebView&, const plat::Error&) {
    endRefreshing();
    plat::Toast::show(kLoadFailedToast, view(), plat::Seconds(2.0));
    showReloadView();
}

void VLMPortalSubmenuViewController::showReloadView() {
    if (reloadView) reloadView->removeFromSuperview();
    reloadView = VLMFailedReloadView::make();
    view()->addSubview(reloadView);
    reloadView->setCenter(view()->bounds().center());
    std::weak_ptr<VLMPortalSubmenuViewController> weak = plat::weakSelf(this);
    reloadView->reloadButton->addTarget(
        plat::bindWeak(weak, &VLMPortalSubmenuViewController::onReloadButtonPressed),
        plat::ControlEventTouchUpInside, weak);
}

void VLMPortalSubmenuViewController::dismissReloadView() {
    if (reloadView) reloadView->removeFromSuperview();
    reloadView.reset();
}

void VLMPortalSubmenuViewController::onReloadButtonPressed() {
    if (detectPortal) {
        detectPortal = false;
        VLMAppMonitor::sharedInstance().manualWork();
        plat::Toast::show(kConnectingToast, view(), plat::Seconds(1.0));
        return;
    }
    header_->beginRefreshing();
}

void VLMPortalSubmenuViewController::scrollViewDidScroll(plat::ScrollView&) {
    if (header_) header_->onScrolled();
}
