/*
 * Puts the login screen in a real window so tests can drive it by touch and typed text while
 * simulated portals and a simulated web service stand behind it. Setup builds the window and hands
 * the shared coordinator a set of screens; a test then picks a network and opens the login screen,
 * which is found again among the root controller's children. Outcomes are read from the recording
 * delegate, the visible toasts, a presented alert or the simulator's request journal.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "captive/VLMAuthenticationCoordinator.h"
#include "captive/VLMCaptiveAuthenticator.h"
#include "platform/net/NetworkStatus.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/DesktopInput.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Toast.h"
#include "platform/ui/TouchInjector.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "tests/support/SimFixture.h"
#include "tools/sim/CaptiveWorld.h"
#include "tools/sim/WebService.h"
#include "ui/wifi/RootAuthenticationScreens.h"
#include "ui/wifi/VLMConnectionViewController.h"

namespace vtest {

// What the owner of the login screen heard, in order.
class RecordingLoginDelegate : public VLMConnectionVCDelegate {
public:
    void onLoginSucceeded() override { heard.push_back("succeeded"); }
    void onLoginFailed() override { heard.push_back("failed"); }
    void onLoginGiveup() override { heard.push_back("gave up"); }
    std::vector<std::string> heard;
};

// A window whose root controller takes the login screen through the coordinator, the simulator for
// the portals and the web service, and the phone on a network of the test's choice.
class WifiScreenFixture : public SimFixture {
protected:
    void SetUp() override {
        SimFixture::SetUp();
        delegate = std::make_shared<RecordingLoginDelegate>();
        showWindow();
        // Has to match the SSID that onCityWifi() reports, so change the two together.
        VLMCaptiveAuthenticator::sharedInstance().supportedSSIDs = {"Velmora"};
        onCellular();
    }
    // A window with a plain root, touches on it, and the coordinator's screens shown over it.
    void showWindow() {
        window = std::make_shared<plat::Window>();
        root = std::make_shared<plat::ViewController>();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        // The injector is built on the window, so it comes after the window is set up and is
        // released before it in TearDown().
        touches = std::make_unique<plat::TouchInjector>(window);
        VLMAuthenticationCoordinator::sharedInstance().setScreens(
            std::make_shared<RootAuthenticationScreens>());
    }
    void TearDown() override {
        // The coordinator is a shared instance that outlives the test, so it gives up this test's
        // screens before the window and root go.
        VLMAuthenticationCoordinator::sharedInstance().setScreens(nullptr);
        touches.reset();
        root.reset();
        window.reset();
        SimFixture::TearDown();
    }

    sim::CaptiveWorld& world() { return sim().captive(); }
    sim::WebService& service() { return sim().webService(); }

    // Sets only the status the phone reports; how the network behaves is chosen separately through
    // world(), as with setNetwork(sim::Network::OwnPortal).
    void onCityWifi() {
        plat::NetworkStatus::sharedInstance().setOverride({plat::kReachabilityWifi, "Velmora", "10.1.2.3"});
    }
    void onCellular() {
        plat::NetworkStatus::sharedInstance().setOverride({plat::kReachabilityCellular, std::nullopt, ""});
    }

    // The login screen over the root controller, if any.
    std::shared_ptr<VLMConnectionViewController> loginScreen() const {
        // The first child of the right type wins; with no such child the result is null.
        for (const auto& child : root->childViewControllers())
            if (auto screen = std::dynamic_pointer_cast<VLMConnectionViewController>(child)) return screen;
        return nullptr;
    }
    std::shared_ptr<VLMConnectionViewController> openLoginScreen(bool forAuthen,
                                                                 bool passwordChange = false) {
        // The coordinator takes passwordChange first, the reverse of this method's own order. A
        // refusal is recorded without ending the test, so the result may be null and callers
        // should check it.
        EXPECT_TRUE(
            VLMAuthenticationCoordinator::sharedInstance().showConnectionViewControllerForPasswordChange(
                passwordChange, forAuthen, delegate));
        // Half a second of loop time lets the screen's appearance play out before it is looked up.
        loop().runFor(plat::Seconds(0.5));
        return loginScreen();
    }

    void tap(const plat::View& view) { touches->tapView(view); }
    // Taps the field and types into it as a person does at the keyboard.
    void type(const std::shared_ptr<plat::TextField>& field, const std::string& text) {
        // The typed text names no field, so the tap must come first to give this one the focus.
        tap(*field);
        input.textInput(text);
    }
    void clearAndType(const std::shared_ptr<plat::TextField>& field, const std::string& text) {
        field->setText("");
        type(field, text);
    }
    static std::shared_ptr<plat::AlertController> alertOf(
        const std::shared_ptr<plat::ViewController>& presenter) {
        // Null when nothing is presented or when what is presented is not an alert; the presenter
        // itself must not be null.
        return std::dynamic_pointer_cast<plat::AlertController>(presenter->presentedViewController());
    }
    static std::vector<std::string> toastTexts() {
        std::vector<std::string> texts;
        for (const auto& toast : plat::Toast::visibleToasts()) texts.push_back(toast->message());
        return texts;
    }
    std::size_t count(const std::string& method, const std::string& path) {
        return sim().journal().matching(method, path).size();
    }

    std::shared_ptr<plat::Window> window;
    std::shared_ptr<plat::ViewController> root;
    std::unique_ptr<plat::TouchInjector> touches;
    plat::DesktopInput input{1.0};
    std::shared_ptr<RecordingLoginDelegate> delegate;
};

}  // namespace vtest
