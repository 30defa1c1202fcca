/*
 * Finds the log file with the earliest write time and hands its bytes to a web view each time the
 * screen has appeared. Clearing stops logging, deletes the regular files in the log folder, starts
 * logging again and closes the screen. Folder errors end a scan quietly instead of throwing.
 */
#include "ui/personal/VLMLogViewController.h"

#include <system_error>

#include "platform/core/Files.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/core/WeakSelf.h"
#include "platform/text/Localization.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/ScrollView.h"
#include "ui/personal/VLMProfileFields.h"

namespace fs = std::filesystem;

void VLMLogViewController::viewDidLoad() {
    plat::ViewController::viewDidLoad();
    webView = std::make_shared<plat::WebView>(view()->bounds());
    webView->autoresizingMask = plat::FlexibleWidth | plat::FlexibleHeight;
    view()->addSubview(webView);
    auto weak = plat::weakSelf(this);
    navigationItem()->setLeftBarButtonItem(
        plat::BarButtonItem::withTitle(plat::localized("close"), plat::BarButtonItemStyle::Plain,
                                       plat::bindWeak(weak, &VLMLogViewController::onCloseButtonPressed)));
    navigationItem()->setRightBarButtonItem(
        plat::BarButtonItem::withTitle(plat::localized("clearing"), plat::BarButtonItemStyle::Plain,
                                       plat::bindWeak(weak, &VLMLogViewController::onClearButtonPressed)));
}

void VLMLogViewController::viewDidAppear(bool animated) {
    plat::ViewController::viewDidAppear(animated);
    loadLogData();
}

// Keeps the earliest write time seen so far. Files written at 10:00, 9:00 and 9:00 give the first
// 9:00 one met, because an equal time does not replace it. An entry whose type or time cannot be
// read is skipped, while an error in the walk itself ends the search with what was found by then.
std::optional<fs::path> VLMLogViewController::oldestLogFile() {
    std::optional<fs::path> oldest;
    fs::file_time_type oldestTime;
    std::error_code ec;
    for (fs::directory_iterator it(plat::Paths::logsDir(), ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code itemError;
        if (!it->is_regular_file(itemError) || itemError) continue;
        const auto time = it->last_write_time(itemError);
        if (itemError) continue;
        if (!oldest || time < oldestTime) {
            oldest = it->path();
            oldestTime = time;
        }
    }
    return oldest;
}

void VLMLogViewController::loadLogData() {
    // Lines still buffered have to reach the disk before the file is read, or the view would miss
    // them.
    plat::log::flush();
    auto file = oldestLogFile();
    if (!file) return;
    auto bytes = plat::readFile(*file);
    if (!bytes) return;
    webView->loadData(*bytes, "text/plain", "UTF-8", std::nullopt);
}

void VLMLogViewController::onClearButtonPressed() {
    // The file sink lets go of its file, the folder is emptied, and a fresh sink starts a new file.
    plat::log::shutdown();
    std::error_code ec;
    for (fs::directory_iterator it(plat::Paths::logsDir(), ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code ignored;
        // A file that cannot be removed is passed over, so the rest are still deleted.
        if (it->is_regular_file(ignored)) fs::remove(it->path(), ignored);
    }
    plat::log::configure();
    dismissViewController(true);
}

void VLMLogViewController::onCloseButtonPressed() {
    dismissViewController(true);
}
