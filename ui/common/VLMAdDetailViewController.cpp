/*
 * Shows an advertisement's web page with a progress bar inside the navigation bar and buttons for
 * back, close and refresh. viewDidLoad wires the web view to a progress proxy, loads the address
 * and creates the buttons; load events then call adjustLeftButtons to decide whether close is
 * offered. Leaving the screen goes through the presenter, which is held weakly.
 */
#include "ui/common/VLMAdDetailViewController.h"

#include "platform/core/Log.h"
#include "platform/core/WeakSelf.h"
#include "platform/graphics/Image.h"
#include "platform/text/Localization.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScrollView.h"
#include "ui/common/VLMAdvertisePresenter.h"

void VLMAdDetailViewController::viewDidLoad() {
    plat::ViewController::viewDidLoad();
    auto root = view();
    const plat::Rect bounds = root->bounds();
    webView = std::make_shared<plat::WebView>(bounds);
    webView->autoresizingMask = plat::FlexibleWidth | plat::FlexibleHeight;
    root->addSubview(webView);

    // The screen owns the proxy and the buttons, so their callbacks hold it weakly; a strong
    // reference would form a cycle and keep the screen alive.
    std::weak_ptr<VLMAdDetailViewController> weak = plat::weakSelf(this);
    progressProxy = std::make_shared<plat::WebViewProgress>();
    progressProxy->webViewProxyDelegate = weak;
    progressProxy->progressChanged = [weak](plat::WebView& page, double progress) {
        auto self = weak.lock();
        if (!self) return;
        self->progressView->setProgress(progress, true);
        // The title is refreshed with each progress report, so it can appear before the page has
        // finished.
        self->setTitle(page.title());
    };
    webView->setDelegate(progressProxy);

    const double barWidth =
        navigationController() ? navigationController()->navigationBar()->bounds().width() : bounds.width();
    // Must exist before the request starts, because the progress callback uses it without a check.
    // The frame is provisional: viewWillAppear sets it again from the real bar.
    progressView = std::make_shared<plat::ProgressView>(
        plat::Rect{0, plat::NavigationBar::kHeight - kProgressBarHeight, barWidth, kProgressBarHeight});
    progressView->autoresizingMask = plat::FlexibleWidth | plat::FlexibleTopMargin;

    if (auto url = plat::Url::parse(urlString)) {
        webView->loadRequest(plat::HttpRequest(*url));
    } else {
        LOG_WARN("-[VLMAdDetailViewController viewDidLoad] - no page: the address does not parse");
    }

    navigationItem()->setRightBarButtonItem(plat::BarButtonItem::withSystemItem(
        plat::BarButtonSystemItem::Refresh,
        plat::bindWeak(weak, &VLMAdDetailViewController::onRefreshButtonPressed)));
    backButton =
        plat::BarButtonItem::withImage(plat::Image::named("icon_navi_blue"), plat::BarButtonItemStyle::Plain,
                                       plat::bindWeak(weak, &VLMAdDetailViewController::onBackPressed));
    closeButton = plat::BarButtonItem::withTitle(
        "关闭", plat::BarButtonItemStyle::Plain,
        plat::bindWeak(weak, &VLMAdDetailViewController::onCloseButtonPressed));
    // Comes after both buttons are created, as it puts them into the navigation item.
    adjustLeftButtons();
}

void VLMAdDetailViewController::viewWillAppear(bool animated) {
    plat::ViewController::viewWillAppear(animated);
    auto navigation = navigationController();
    if (!navigation) return;
    auto bar = navigation->navigationBar();
    const plat::Rect b = bar->bounds();
    progressView->setFrame({0, b.height() - kProgressBarHeight, b.width(), kProgressBarHeight});
    // The bar is shared by the screens of the navigation controller, so the progress view is added
    // on each appearance and taken off in viewWillDisappear; otherwise it would stay over the next
    // screen.
    bar->addSubview(progressView);
}

void VLMAdDetailViewController::viewWillDisappear(bool animated) {
    plat::ViewController::viewWillDisappear(animated);
    progressView->removeFromSuperview();
}

void VLMAdDetailViewController::onRefreshButtonPressed() {
    webView->reload();
}

void VLMAdDetailViewController::onBackPressed() {
    // Back first walks through the page history and leaves the screen only from the first page,
    // while close leaves at once.
    if (webView->canGoBack()) {
        webView->goBack();
        return;
    }
    if (auto owner = presenter.lock()) owner->dismissDetail();
}

void VLMAdDetailViewController::onCloseButtonPressed() {
    if (auto owner = presenter.lock()) owner->dismissDetail();
}

void VLMAdDetailViewController::adjustLeftButtons() {
    auto item = navigationItem();
    // Once both buttons are there they stay, even after the user has gone back to the first page.
    // Until then each call looks at the history again.
    if (item->leftBarButtonItems().size() == 2) return;
    if (webView->canGoBack())
        item->setLeftBarButtonItems({backButton, closeButton});
    else
        item->setLeftBarButtonItems({backButton});
}

// Checked at the start and the end of a load, since following a link can change whether there is a
// page to go back to.
void VLMAdDetailViewController::webViewDidStartLoad(plat::WebView&) {
    adjustLeftButtons();
}

void VLMAdDetailViewController::webViewDidFinishLoad(plat::WebView&) {
    adjustLeftButtons();
}
