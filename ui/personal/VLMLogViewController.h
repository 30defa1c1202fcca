#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include "platform/ui/ViewController.h"
#include "platform/web/WebView.h"

// Shows the oldest kept log file as plain text and can clear every log file. Shown modally in a
// navigation controller; nothing in the application opens it.
class VLMLogViewController : public plat::ViewController {
public:
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    // The oldest file of the log folder, if there is one.
    static std::optional<std::filesystem::path> oldestLogFile();
    void loadLogData();
    void onClearButtonPressed();
    void onCloseButtonPressed();

    std::shared_ptr<plat::WebView> webView;
};
