#pragma once

#include <functional>
#include <string>

#include "platform/core/Callback.h"
#include "ui/common/VLMViewController.h"

// A screen that charts a feed's history: drawn from the URL cache's answer when it loads and again
// from the network each time it shows, and counted as a page view while visible.
class VLMCityHistoryViewController : public VLMViewController {
public:
    // Fetches the history (from the URL cache only, or a normal load) and calls back once.
    using HistoryLoad = std::function<void(bool fromCache, plat::OnceCallback<void()> done)>;

    VLMCityHistoryViewController(std::string pageName, HistoryLoad load) : load_(std::move(load)) {
        setPageName(std::move(pageName));
    }

    void viewWillAppear(bool animated) override;
    // Shows what the feed holds now.
    virtual void updateView() = 0;

protected:
    // The screen stays until the answer has been shown.
    void loadHistory(bool fromCache);

private:
    HistoryLoad load_;
};
