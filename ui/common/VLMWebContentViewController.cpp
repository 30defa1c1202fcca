/*
 * Shows one web page with a toolbar for back, forward, stop and refresh. A caller stores the
 * address, title and insets first; viewDidLoad then builds the views, connects the delegate and
 * starts the load. The load callbacks show or remove the activity indicator, and both they and the
 * toolbar actions end in updateButtons, which copies the web view's state to the buttons.
 */
#include "ui/common/VLMWebContentViewController.h"

#include "platform/core/Log.h"
#include "platform/core/WeakSelf.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ScrollView.h"

namespace {

// Only these two pages are reported by this screen; the finance and district screens set them.
bool reportsPageView(const std::string& name) {
    return name == "StockMarketPredictionView" || name == "DrovankHealthView";
}

}  // namespace

std::shared_ptr<VLMWebContentViewController> VLMWebContentViewController::init() {
    return std::make_shared<VLMWebContentViewController>();
}

// Any other name clears the page name, so the screen goes unreported even if an earlier call had
// set a reported one.
void VLMWebContentViewController::setPageViewType(const std::string& pageViewType) {
    pageViewType_ = pageViewType;
    setPageName(reportsPageView(pageViewType) ? pageViewType : std::string());
}

void VLMWebContentViewController::viewDidLoad() {
    VLMViewController::viewDidLoad();
    // webView is created here, so everything below depends on this call.
    buildViews();
    // The delegate is set before the request starts, so the first load already reaches the
    // callbacks.
    webView->setDelegate(std::weak_ptr<plat::WebViewDelegate>(plat::sharedSelf(this)));
    if (url) {
        webView->loadRequest(plat::HttpRequest(*url));
    } else {
        LOG_WARN("web page screen opened without an address");
    }
    // Custom insets replace all four sides; the defaults change only top and bottom and keep the
    // left and right values the scroll view already has.
    const plat::EdgeInsets current = webView->scrollView()->contentInset();
    webView->scrollView()->setContentInset(
        hasCustomInsets_ ? customInsets_
                         : plat::EdgeInsets{kTopInset, current.left, kBottomInset, current.right});
    std::weak_ptr<VLMWebContentViewController> weak = plat::sharedSelf(this);
    webView->addGestureRecognizer(plat::SwipeGestureRecognizer::make(
        plat::SwipeRight, plat::bindWeak(weak, &VLMWebContentViewController::handleSwipeGesture), weak));
}

// The page fills the screen under the navigation bar and the toolbar; the page's insets keep its
// content clear of both.
void VLMWebContentViewController::buildViews() {
    auto root = view();
    root->setBackgroundColor(plat::Color::whiteColor());
    const plat::Rect bounds = root->bounds();
    webView = std::make_shared<plat::WebView>(bounds);
    // The base class has already added the navigation bar, so the page goes in at index 0 to lie
    // beneath it.
    root->insertSubview(webView, 0);

    std::weak_ptr<VLMWebContentViewController> weak = plat::sharedSelf(this);
    // Turns a web view operation into a button action that also refreshes the buttons. The screen
    // owns the buttons, so the action holds it weakly; a strong reference would form a cycle and
    // keep both alive.
    auto act = [weak](void (plat::WebView::*operation)()) {
        return [weak, operation](plat::BarButtonItem&) {
            auto self = weak.lock();
            if (!self) return;
            ((*self->webView).*operation)();
            self->updateButtons();
        };
    };
    auto item = [](const char* image, plat::BarButtonItem::Action action) {
        return plat::BarButtonItem::withImage(plat::Image::named(image), plat::BarButtonItemStyle::Plain,
                                              std::move(action));
    };
    back = item("icon_web_back", act(&plat::WebView::goBack));
    forward = item("icon_web_forward", act(&plat::WebView::goForward));
    stop = item("icon_web_stop", act(&plat::WebView::stopLoading));
    refresh = item("icon_web_refresh", act(&plat::WebView::reload));
    auto space = [] { return plat::BarButtonItem::withSystemItem(plat::BarButtonSystemItem::FlexibleSpace); };
    toolbar = std::make_shared<plat::Toolbar>(
        plat::Rect{0, bounds.height() - plat::Toolbar::kHeight, bounds.width(), plat::Toolbar::kHeight});
    // The flexible spaces share the free width equally, which spreads the four buttons from edge
    // to edge.
    toolbar->setItems({back, space(), forward, space(), stop, space(), refresh});
    root->addSubview(toolbar);
    updateButtons();
}

// Sizes the page and toolbar anew and recentres an indicator that is showing. The base class comes
// last and raises the navigation bar above them.
void VLMWebContentViewController::viewDidLayoutSubviews() {
    const plat::Rect bounds = view()->bounds();
    webView->setFrame(bounds);
    toolbar->setFrame({0, bounds.height() - plat::Toolbar::kHeight, bounds.width(), plat::Toolbar::kHeight});
    if (activityIndicator) activityIndicator->setCenter({bounds.width() / 2, bounds.height() / 2});
    VLMViewController::viewDidLayoutSubviews();
}

void VLMWebContentViewController::updateButtons() {
    if (!webView) return;
    // Toolbar buttons do not dim their pictures, so a disabled one shows its grey picture.
    auto enable = [](plat::BarButtonItem& item, bool enabled, const char* name) {
        item.setEnabled(enabled);
        item.image = plat::Image::named(enabled ? name : std::string(name) + "_disabled");
    };
    enable(*forward, webView->canGoForward(), "icon_web_forward");
    enable(*back, webView->canGoBack(), "icon_web_back");
    enable(*stop, webView->isLoading(), "icon_web_stop");
    // Refresh stays available in every state, so a page that failed can be requested again.
    refresh->setEnabled(true);
    toolbar->setNeedsLayout();
}

void VLMWebContentViewController::webViewDidStartLoad(plat::WebView&) {
    // A further start while the indicator is showing keeps the existing one, so no second
    // indicator is stacked on it.
    if (!activityIndicator) {
        activityIndicator =
            std::make_shared<plat::ActivityIndicatorView>(plat::ActivityIndicatorView::Style::Gray);
        activityIndicator->sizeToFit();
        const plat::Rect bounds = view()->bounds();
        activityIndicator->setCenter({bounds.width() / 2, bounds.height() / 2});
        view()->addSubview(activityIndicator);
        activityIndicator->startAnimating();
    }
    updateButtons();
}

void VLMWebContentViewController::webViewDidFinishLoad(plat::WebView&) {
    endLoad();
}

// A failed page is only logged; the refresh button loads it again.
void VLMWebContentViewController::webViewDidFailLoadWithError(plat::WebView&, const plat::Error& error) {
    LOG_DEBUG("{} - error : {}", "-[" + className() + " webView:didFailLoadWithError:]",
              error.localizedFailureReason);
    endLoad();
}

// Shared end of finished and failed loads. Clearing the pointer lets the next start create a fresh
// indicator, and a second end without a start between only updates the buttons.
void VLMWebContentViewController::endLoad() {
    if (activityIndicator) {
        activityIndicator->stopAnimating();
        activityIndicator->removeFromSuperview();
        activityIndicator.reset();
    }
    updateButtons();
}

bool VLMWebContentViewController::webViewShouldStartLoadWithRequest(plat::WebView&, const plat::HttpRequest&,
                                                                    plat::WebViewNavigationType) {
    return true;
}

// Moves back in the page's own history; the screen stays on its stack.
void VLMWebContentViewController::handleSwipeGesture(plat::GestureRecognizer&) {
    webView->goBack();
}

// Only stores the address, despite the name. viewDidLoad reads it once, so it must be set before
// the view loads.
void VLMWebContentViewController::openURL(const plat::Url& address) {
    url = address;
}

// Also read once in viewDidLoad. The separate flag lets insets of zero count as a custom choice
// instead of falling back to the defaults.
void VLMWebContentViewController::setCustomInsets(const plat::EdgeInsets& insets) {
    customInsets_ = insets;
    hasCustomInsets_ = true;
}
