#pragma once

#include <memory>
#include <string>

#include "platform/ui/ViewController.h"
#include "platform/web/WebView.h"

// The terms of use: the operator's page over plain HTTP, without the session's cookies. A page that
// does not load leaves the screen blank.
class VLMTermsViewController : public plat::ViewController {
public:
    static constexpr double kBottomInset = 49;
    static constexpr const char* kTermsPath = "/app/terms.html";

    // "http://" + the build's "termsHost" + kTermsPath.
    static std::string termsAddress();

    void viewDidLoad() override;

    std::shared_ptr<plat::WebView> webView;
};
