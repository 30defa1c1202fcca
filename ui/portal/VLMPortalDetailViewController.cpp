/*
 * Shows one web address in a page with its own navigation bar, which carries back, close and
 * refresh buttons and a thin progress bar. Load events go from the web view to a progress proxy,
 * which reports progress through a callback and has this page as its own delegate; the page
 * answers by updating the bar, the title and the left buttons. Back first walks the web history
 * and, when that is used up, leaves the page. Leaving slides out the whole navigation controller
 * that was added around the page, then detaches it and asks for the bottom bar.
 */
#include "ui/portal/VLMPortalDetailViewController.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "module/common/NotificationHelpers.h"
#include "platform/core/Log.h"
#include "platform/core/WeakSelf.h"
#include "platform/graphics/Image.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScrollView.h"
#include "ui/common/VLMBottomBarVisibility.h"

namespace {

// A bar draws an item's picture as a shape in its tint, so the arrow matches the bar's other items.
plat::ImagePtr tintedPicture(const plat::ImagePtr& image, const plat::Color& tint) {
    if (!image) return image;
    // Only the alpha of the picture survives; its own colours are replaced by the tint.
    std::vector<std::uint32_t> pixels = image->pixels();
    for (auto& pixel : pixels) {
        const double alpha = static_cast<double>(pixel >> 24) / 255.0;
        // Colours are stored multiplied by alpha: under a white tint, a pixel with alpha 128
        // becomes 128 in all three channels. The clamp keeps a value within its eight bits, so it
        // cannot spill into the next channel.
        const auto channel = [alpha](double value) {
            return static_cast<std::uint32_t>(std::lround(std::clamp(value, 0.0, 1.0) * alpha * 255));
        };
        pixel =
            (pixel & 0xFF000000u) | channel(tint.red) << 16 | channel(tint.green) << 8 | channel(tint.blue);
    }
    return std::make_shared<plat::Image>(image->pixelWidth(), image->pixelHeight(), image->scale(),
                                         std::move(pixels));
}

}  // namespace

void VLMPortalDetailViewController::viewDidLoad() {
    plat::ViewController::viewDidLoad();
    auto root = view();
    root->setBackgroundColor(plat::Color::whiteColor());
    webView = std::make_shared<plat::WebView>(root->bounds());
    webView->autoresizingMask = plat::FlexibleWidth | plat::FlexibleHeight;
    root->addSubview(webView);

    auto self = plat::sharedSelf(this);
    progressProxy = std::make_shared<plat::WebViewProgress>();
    // The proxy takes the web view's delegate slot to measure loading, so this page is set as the
    // proxy's delegate to go on receiving the load events.
    webView->setDelegate(progressProxy);
    progressProxy->webViewProxyDelegate = std::weak_ptr<plat::WebViewDelegate>(self);
    // The page owns the proxy and the proxy owns the callback, so a strong reference here would
    // keep the page alive for good.
    std::weak_ptr<VLMPortalDetailViewController> weakPage = self;
    progressProxy->progressChanged = [weakPage](plat::WebView&, double progress) {
        if (auto page = weakPage.lock()) page->webViewProgressUpdateProgress(progress);
    };

    auto navigation = navigationController();
    const plat::Rect bar = navigation
                               ? navigation->navigationBar()->bounds()
                               : plat::Rect{0, 0, root->bounds().width(), plat::NavigationBar::kHeight};
    // Sits on the bottom edge of the navigation bar. Without a navigation controller the bar's
    // standard height and the page's width stand in.
    progressView = std::make_shared<plat::ProgressView>(
        plat::Rect{0, bar.height() - kProgressHeight, bar.width(), kProgressHeight});
    progressView->autoresizingMask = plat::FlexibleWidth | plat::FlexibleTopMargin;

    // A missing address and one that does not parse end alike: a warning in the log and an empty
    // web view, with the buttons still set up.
    if (const auto url = urlString ? plat::Url::parse(*urlString) : std::nullopt) {
        webView->loadRequest(plat::HttpRequest(*url));
    } else {
        LOG_WARN("portal detail page opened without an address");
    }

    std::weak_ptr<VLMPortalDetailViewController> weak = self;
    refreshButton = plat::BarButtonItem::withSystemItem(
        plat::BarButtonSystemItem::Refresh,
        plat::bindWeak(weak, &VLMPortalDetailViewController::onRefreshButtonPressed));
    navigationItem()->setRightBarButtonItem(refreshButton);
    const plat::Color tint =
        navigation ? navigation->navigationBar()->barItemTint()
                   : plat::NavigationBar::appearance().tintColor.value_or(plat::Color::whiteColor());
    backButton = plat::BarButtonItem::withImage(
        tintedPicture(plat::Image::named("icon_navi_blue"), tint), plat::BarButtonItemStyle::Plain,
        plat::bindWeak(weak, &VLMPortalDetailViewController::onBackPressed));
    closeButton = plat::BarButtonItem::withTitle(
        "关闭", plat::BarButtonItemStyle::Plain,
        plat::bindWeak(weak, &VLMPortalDetailViewController::onCloseButtonPressed));
    adjustLeftButtons();

    root->addGestureRecognizer(plat::ScreenEdgePanGestureRecognizer::make(
        plat::RectEdgeLeft, plat::bindWeak(weak, &VLMPortalDetailViewController::onSwipeGestureRecognized),
        weak));
}

void VLMPortalDetailViewController::viewWillAppear(bool animated) {
    plat::ViewController::viewWillAppear(animated);
    // The bar belongs to the navigation controller and not to this page's view, so the progress
    // view is put in on appearing and taken out on disappearing.
    if (auto navigation = navigationController()) navigation->navigationBar()->addSubview(progressView);
}

void VLMPortalDetailViewController::viewWillDisappear(bool animated) {
    progressView->removeFromSuperview();
    plat::ViewController::viewWillDisappear(animated);
}

void VLMPortalDetailViewController::adjustLeftButtons() {
    auto item = navigationItem();
    // Once the close button is there it stays, even after the user has gone back to the first web
    // page. Before that, the check runs at each load start and finish.
    if (item->leftBarButtonItems().size() == 2) return;
    if (webView && webView->canGoBack()) {
        item->setLeftBarButtonItems({backButton, closeButton});
    } else {
        item->setLeftBarButtonItems({backButton});
    }
}

void VLMPortalDetailViewController::onBackPressed() {
    // After following two links, two presses step back through the history and the third closes
    // the page.
    if (webView->canGoBack()) {
        webView->goBack();
    } else {
        dismiss();
    }
}

void VLMPortalDetailViewController::onCloseButtonPressed() {
    dismiss();
}

void VLMPortalDetailViewController::onRefreshButtonPressed() {
    webView->reload();
}

void VLMPortalDetailViewController::onSwipeGestureRecognized(plat::GestureRecognizer& recognizer) {
    // The recognizer reports several states during one swipe; acting on the end alone makes one
    // swipe count as one press of back.
    if (recognizer.state() == plat::GestureState::Ended) onBackPressed();
}

void VLMPortalDetailViewController::dismiss() {
    auto navigation = navigationController();
    if (!navigation) return;
    const plat::Rect frame = navigation->view()->frame();
    plat::View::animate(
        plat::Seconds(kDismissDuration), plat::Seconds(0), 0,
        [&] {
            // Moves the view right by its own width, the reverse of the way it came in.
            navigation->view()->setFrame({frame.width(), frame.y(), frame.width(), frame.height()});
        },
        [navigation](bool) {
            navigation->view()->removeFromSuperview();
            navigation->removeFromParentViewController();
            postNotificationNamedWithFlag(VLM_BOTTOM_BAR_CHANGED_NOTIFICATION, true);
        });
}

void VLMPortalDetailViewController::webViewDidStartLoad(plat::WebView&) {
    adjustLeftButtons();
}

void VLMPortalDetailViewController::webViewDidFinishLoad(plat::WebView&) {
    adjustLeftButtons();
}

void VLMPortalDetailViewController::webViewProgressUpdateProgress(double progress) {
    progressView->setProgress(progress, true);
    // The title is read again at each progress step, so it follows the document as it loads and
    // when a link leads to another one.
    setTitle(webView->title());
}
