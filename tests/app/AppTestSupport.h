#pragma once

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/AppDelegateFactory.h"
#include "app/VLMAppDelegate.h"
#include "app/VLMRootViewController.h"
#include "module/account/VLMAccountManager.h"
#include "platform/net/NetworkStatus.h"
#include "platform/system/Application.h"
#include "platform/system/Device.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/TouchInjector.h"
#include "platform/ui/Window.h"
#include "tests/support/SimFixture.h"
#include "tools/sim/CaptiveWorld.h"
#include "tools/sim/WebService.h"
#include "ui/common/VLMAdvertisePresenter.h"
#include "ui/main/VLMMainViewControllerV2.h"
#include "ui/wifi/VLMAuthenticatingView.h"
#include "ui/wifi/VLMConnectionViewController.h"

namespace vtest {

inline constexpr const char* kAppPhone = "13800000000";
inline constexpr const char* kAppPassword = "pw-Secret9";

// The whole application launched the way the platform launches it, against the simulator, on the
// manual clock. It writes down what lies on top of the window as time goes by.
class AppFixture : public SimFixture {
public:
    struct Step {
        std::string state;
        double at;  // seconds of manual time since launch
    };

protected:
    void SetUp() override {
        SimFixture::SetUp();
        plat::Device::current().setSystemVersion("10.3");
        // No ad by default; the portal list as the simulator serves it.
    }
    void TearDown() override {
        plat::ViewController::setAppearanceHook({});
        touches_.reset();
        delegate_.reset();
        SimFixture::TearDown();
    }

    plat::Application& app() { return plat::Application::sharedApplication(); }
    sim::CaptiveWorld& world() { return sim().captive(); }
    sim::WebService& service() { return sim().webService(); }

    void onWifi(const std::string& ssid) {
        plat::NetworkStatus::sharedInstance().setOverride({plat::kReachabilityWifi, ssid, "10.1.2.3"});
    }
    void onCellular() {
        plat::NetworkStatus::sharedInstance().setOverride({plat::kReachabilityCellular, std::nullopt, ""});
    }
    void storeAccount(std::optional<std::string> token = std::nullopt) {
        ASSERT_TRUE(VLMAccountManager::sharedInstance().saveAccount(
            VLMAccount(kAppPhone, kAppPassword, std::move(token), 1)));
    }
    void serveAd(const std::string& title = "春季特惠") {
        service().serveJson("ads/", plat::Json::array({{{"id", "ad-1"},
                                                        {"vendor", "velmora"},
                                                        {"title", title},
                                                        {"url", "https://img.velmora.test/ads/spring.png"},
                                                        {"href", "https://www.velmora.test/spring"}}}));
    }

    // didFinishLaunching in the background or (followed by becoming active) in the foreground.
    void launch(bool background, const plat::Json& options = plat::Json::object()) {
        auto& core = plat::ApplicationCore::shared();
        core.setApplicationState(background ? plat::ApplicationCore::State::Background
                                            : plat::ApplicationCore::State::Inactive);
        delegate_ = std::static_pointer_cast<VLMAppDelegate>(makeApplicationDelegate());
        app().setDelegate(delegate_);
        start_ = now();
        delegate_->didFinishLaunchingWithOptions(app(), options);
        if (!background) {
            core.transitionTo(plat::ApplicationCore::State::Active);
            delegate_->applicationDidBecomeActive(app());
        }
        sample();
    }

    std::shared_ptr<VLMAppDelegate> delegate() { return delegate_; }
    std::shared_ptr<plat::Window> window() { return delegate_ ? delegate_->window : nullptr; }
    std::shared_ptr<VLMRootViewController> root() {
        return delegate_ ? delegate_->rootViewController() : nullptr;
    }
    std::shared_ptr<VLMMainViewControllerV2> main() {
        auto r = root();
        return r ? r->currentContentViewController.lock() : nullptr;
    }
    plat::TouchInjector& touches() {
        if (!touches_) touches_ = std::make_unique<plat::TouchInjector>(window());
        return *touches_;
    }
    void tap(const plat::View& view) { touches().tapView(view); }

    std::shared_ptr<VLMAuthenticatingView> overlay() {
        auto r = root();
        if (!r || !r->isViewLoaded()) return nullptr;
        for (const auto& subview : r->view()->subviews())
            if (auto o = std::dynamic_pointer_cast<VLMAuthenticatingView>(subview)) return o;
        return nullptr;
    }
    std::shared_ptr<VLMConnectionViewController> loginScreen() {
        auto r = root();
        if (!r) return nullptr;
        for (const auto& child : r->childViewControllers())
            if (auto s = std::dynamic_pointer_cast<VLMConnectionViewController>(child)) return s;
        return nullptr;
    }
    // Gives up on the login screen: its cancel button, then the confirmation.
    void giveUpLogin() {
        auto screen = loginScreen();
        ASSERT_TRUE(screen);
        tap(*screen->cancelButton);
        // A child screen presents from the root controller.
        auto question = alertOf(root());
        ASSERT_TRUE(question);
        press(question, "确定");
    }
    // The alert controller presented by `presenter`, if any.
    static std::shared_ptr<plat::AlertController> alertOf(
        const std::shared_ptr<plat::ViewController>& presenter) {
        return presenter
                   ? std::dynamic_pointer_cast<plat::AlertController>(presenter->presentedViewController())
                   : nullptr;
    }
    static std::vector<std::string> actionTitles(const plat::AlertController& alert) {
        std::vector<std::string> titles;
        for (const auto& action : alert.actions()) titles.push_back(action->title());
        return titles;
    }
    // Presses the alert's action with this title and lets the dismissal run.
    void press(const std::shared_ptr<plat::AlertController>& alert, const std::string& title) {
        for (const auto& action : alert->actions())
            if (action->title() == title) {
                alert->pressAction(action);
                advance(0.5);
                return;
            }
        ADD_FAILURE() << "no action " << title;
    }

    // What lies on top: the advertisement, the login screen, the overlay in its state, the launch
    // screen, the main screen.
    std::string topmost() {
        if (VLMAdvertisePresenter::sharedInstance().adView()) return "ad";
        if (loginScreen()) return "login screen";
        if (auto o = overlay()) {
            switch (o->state()) {
                case VLMAuthenticatingView::State::Detecting:
                    return "overlay detecting";
                case VLMAuthenticatingView::State::Authenticating:
                    return "overlay authenticating";
                case VLMAuthenticatingView::State::Success:
                    return "overlay success";
                case VLMAuthenticatingView::State::Failed:
                    return "overlay failed";
            }
        }
        if (auto r = root(); r && r->lauchScreenView) return "launch screen";
        if (main()) return "main";
        return "nothing";
    }
    void sample() {
        const std::string state = topmost();
        if (steps.empty() || steps.back().state != state) steps.push_back({state, elapsed()});
        if (!mainAt && main()) {
            mainAt = elapsed();
            requestsBeforeMain = sim().journal().size();
        }
    }
    double elapsed() const { return std::chrono::duration<double>(now() - start_).count(); }
    std::vector<std::string> stateNames() const {
        std::vector<std::string> names;
        for (const auto& step : steps) names.push_back(step.state);
        return names;
    }

    // Manual time in small steps, with network answers let in between.
    void advance(double seconds) {
        const int count = static_cast<int>(seconds / kStep + 0.5);
        for (int i = 0; i < count; ++i) {
            loop().runFor(plat::Seconds(kStep));
            sample();
        }
    }
    // Runs (without moving the clock) until the predicate holds, sampling on the way.
    bool waitFor(const std::function<bool()>& predicate, double guard = 10) {
        return loop().runUntil(
            [&] {
                sample();
                return predicate();
            },
            plat::Seconds(guard));
    }
    // Until every advertisement request has its list.
    bool waitForAdAnswers() {
        return waitFor([] { return VLMAdvertisePresenter::sharedInstance().fetchesInFlight() == 0; });
    }
    // Runs (without moving the clock) until everything started so far has finished: every answer on
    // its way has arrived and been handled. Samples on the way.
    void settle() {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        bool idle = false;
        while (!(idle = loop().runUntilIdle(plat::Seconds(0.05))) &&
               std::chrono::steady_clock::now() < giveUp)
            sample();
        sample();
        EXPECT_TRUE(idle) << "the loop did not become idle";
    }

    // The requests the simulator received: "GET /path".
    std::vector<std::string> sent(std::size_t from = 0) {
        std::vector<std::string> list;
        const auto all = sim().journal().all();
        for (std::size_t i = from; i < all.size(); ++i) list.push_back(all[i].method + " " + all[i].path);
        return list;
    }
    static std::vector<std::string> sorted(std::vector<std::string> list) {
        std::sort(list.begin(), list.end());
        return list;
    }

    static constexpr double kStep = 0.05;
    std::vector<Step> steps;
    std::optional<double> mainAt;
    std::size_t requestsBeforeMain = 0;

private:
    static plat::Nanos now() { return plat::currentClock().steadyNow(); }

    std::shared_ptr<VLMAppDelegate> delegate_;
    std::unique_ptr<plat::TouchInjector> touches_;
    plat::Nanos start_{0};
};

}  // namespace vtest
