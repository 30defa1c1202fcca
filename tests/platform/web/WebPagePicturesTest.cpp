// A web page's photos as a person meets them on a hotspot: a connection that drops while they scroll,
// servers that send no cache headers, a host that never answers, and a pager that keeps pages off
// screen. Photos are JPEGs of real sizes laid out at the page's width, served by the simulator.
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/BuildSettings.h"
#include "platform/core/DispatchQueue.h"
#include "platform/core/Paths.h"
#include "platform/core/PendingWork.h"
#include "platform/graphics/PixelBudget.h"
#include "platform/graphics/Screen.h"
#include "platform/ui/ScrollView.h"
#include "platform/web/WebPagePictures.h"
#include "platform/web/WebView.h"
#include "tests/platform/ui/UiFixture.h"
#include "tests/platform/web/PhonePhotos.h"
#include "tests/support/CaseName.h"
#include "tests/support/HostilePictures.h"
#include "tests/support/SimFixture.h"
#include "tools/sim/WebPages.h"

namespace {

using namespace std::chrono_literals;

const std::string kPages = std::string("http://") + sim::kWebPagesHost;
constexpr const char* kPhotosHost = "snaps.velmora.test";
constexpr const char* kStalledHost = "drift.velmora.test";

plat::Url urlOf(const std::string& address) {
    auto url = plat::Url::parse(address);
    EXPECT_TRUE(url) << address;
    return url.value_or(plat::Url());
}

struct Photo {
    int width, height, grain;
};

// How the photos' host answers.
enum class Answer { Photo, NotFound, Hang };
// The network between the page and the photos' host.
enum class Network { Up, Down, Resetting };

class PagePhotos : public vtest::WithWindow<vtest::SimFixture> {
protected:
    void SetUp() override {
        WithWindow::SetUp();
        connectTo_ = plat::BuildSettings::shared().value("connectTo");
        webView = addWebView();
    }
    void TearDown() override {
        answer = Answer::Photo;
        sim().releaseWaits();
        plat::WebPagePictures::setMaxKeptBytes(std::nullopt);
        plat::BuildSettings::shared().set("connectTo", connectTo_);
        webView.reset();
        WithWindow::TearDown();
    }

    std::shared_ptr<plat::WebView> addWebView() {
        auto view = std::make_shared<plat::WebView>(plat::Rect{0, 0, 375, 667});
        window->addSubview(view);
        view->layoutIfNeeded();
        return view;
    }

    // `count` photos of `photo` under /<set>/<i>.jpg of the photos' host, with `headers`.
    std::vector<std::string> servePhotos(const std::string& set, int count, const Photo& photo,
                                         sim::Headers headers = {}) {
        auto file = std::make_shared<const std::string>(
            vtest::phonePhoto(photo.width, photo.height, photo.grain, unsigned(set.size())));
        sim().route(kPhotosHost, "GET", "/" + set + "/*", [this, file, headers](const sim::Request&) {
            if (answer == Answer::Hang) {
                ++hanging;
                sim().waitUnlessStopped(plat::Seconds(3600));
                --hanging;
            }
            if (answer == Answer::NotFound) return sim::Response::text("gone", "text/plain", 404);
            auto response = sim::Response::text(*file, "image/jpeg");
            response.headers = headers;
            return response;
        });
        std::vector<std::string> addresses;
        for (int i = 0; i < count; ++i)
            addresses.push_back(std::string("http://") + kPhotosHost + "/" + set + "/" + std::to_string(i) +
                                ".jpg");
        fileBytes = file->size();
        return addresses;
    }

    // A page of photos one under another at its full width (343 points); their tops are noted.
    std::string photoPage(const std::vector<std::string>& addresses, const Photo& photo,
                          std::string before = {}) {
        std::string page = "<html><body style=\"margin:0 16px\">" + before;
        tops.clear();
        bottom = 0;
        for (const auto& address : addresses) {
            page += "<img style=\"display:block;width:100%\" src=\"" + address + "\">";
            tops.push_back(bottom);
            bottom += std::floor(343.0 * photo.height / photo.width);
        }
        return page + "</body></html>";
    }

    // `bound` only ends a load that never ends; camera photos decoded in turn on a loaded machine take long.
    void load(plat::WebView& view, const std::string& path, const std::string& html,
              std::chrono::seconds bound = 30s) {
        sim().route(sim::kWebPagesHost, "GET", path,
                    [html](const sim::Request&) { return sim::Response::text(html, "text/html"); });
        view.loadRequest(plat::HttpRequest(urlOf(kPages + path)));
        ASSERT_TRUE(loop().runUntil([&] { return !view.isLoading(); }, bound));
        settleAll();
    }

    // Until everything started has finished but the answers held and the reads waiting behind them.
    void settleAll() {
        if (hanging == 0 && !mayHang) return settle();
        auto held = [&] {
            return std::size_t(hanging.load()) + (webView ? webView->waitingPictureReads() : 0);
        };
        EXPECT_TRUE(loop().runUntil(
            [&] { return plat::PendingWork::count() <= held() && loop().runPending() == 0; }, 30s))
            << "the loop did not come to rest";
    }

    void setNetwork(Network network) {
        plat::Json connectTo = plat::Json::array();
        if (network != Network::Up) {
            if (network == Network::Down && !closedPort_) {
                int port = 0;
                ::close(vtest::listenOnLoopback(1, port));
                closedPort_ = port;
            }
            if (network == Network::Resetting && !resetting_)
                resetting_ = std::make_unique<vtest::ForkedServer>(std::vector<vtest::ServedAnswer>{
                    {"/nothing-here", "HTTP/1.1 204 No Content\r\n\r\n", 0}});
            const int port = network == Network::Down ? closedPort_ : resetting_->port();
            connectTo.push_back(std::string(kPhotosHost) + ":80:127.0.0.1:" + std::to_string(port));
        }
        for (const auto& entry : connectTo_) connectTo.push_back(entry);
        plat::BuildSettings::shared().set("connectTo", connectTo);
    }

    void scrollTo(plat::WebView& view, double y, plat::Seconds passing = plat::Seconds(0.1)) {
        view.scrollView()->setContentOffset({0, y});
        clock().advance(passing);
        settleAll();
    }

    // The photos whose boxes meet what `view` shows.
    std::vector<std::size_t> inView(const plat::WebView& view) const {
        const double y = view.scrollView()->contentOffset().y, screen = view.scrollView()->bounds().height();
        std::vector<std::size_t> shown;
        for (std::size_t i = 0; i < tops.size(); ++i) {
            const double end = i + 1 < tops.size() ? tops[i + 1] : bottom;
            if (end > y && tops[i] < y + screen) shown.push_back(i);
        }
        return shown;
    }

    // Those photos in view that are not drawn, by number.
    std::string notDrawn(const plat::WebView& view, const std::vector<std::string>& addresses) const {
        std::string missing;
        for (std::size_t i : inView(view))
            if (!view.imageForAddress(urlOf(addresses[i]))) missing += " " + std::to_string(i);
        return missing;
    }

    // How many times each photo was asked for.
    std::map<std::string, int> requests(const std::string& set) {
        std::map<std::string, int> counts;
        for (const auto& request : sim().journal().matching("GET", "/" + set + "/*")) ++counts[request.path];
        return counts;
    }

    std::shared_ptr<plat::WebView> webView;
    std::atomic<Answer> answer{Answer::Photo};
    std::atomic<int> hanging{0};
    // Answers may be held: the loop never becomes idle while one is.
    std::atomic<bool> mayHang{false};
    std::vector<double> tops;
    double bottom = 0;
    std::size_t fileBytes = 0;

private:
    plat::Json connectTo_;
    int closedPort_ = 0;
    std::unique_ptr<vtest::ForkedServer> resetting_;
};

constexpr Photo kPhonePhoto{839, 629, 80};

// ---- a connection that drops for a moment

enum class Failure { Down, Resetting, NotFound, Hanging };

struct OutageCase {
    std::string name;
    bool kept;  // the page keeps its files (else none, and every photo let go is read again)
    Failure failure;
    int from;   // the step of a third of a screen it starts at
    int steps;  // how long it lasts; 0: to the end of the page
    double secondsPerStep;
};

void PrintTo(const OutageCase& c, std::ostream* os) {
    *os << c.name;
}

class PhotosThroughAnOutage : public PagePhotos, public ::testing::WithParamInterface<OutageCase> {};

// A page of forty photos scrolled down while the network fails: every box keeps its height, no photo
// is asked for again in a loop, and once the network is back every photo in view is drawn. Before, a
// photo whose pixels were let go and whose read failed was removed: the page's height fell by the
// photos lost, and each removal pulled more of them near while the network was down.
TEST_P(PhotosThroughAnOutage, BoxesKeepTheirSizeAndPhotosAreDrawnOnceTheNetworkIsBack) {
    const OutageCase& c = GetParam();
    if (!c.kept) plat::WebPagePictures::setMaxKeptBytes(0);
    const auto addresses = servePhotos("outage", 40, kPhonePhoto);
    load(*webView, "/outage.html", photoPage(addresses, kPhonePhoto));
    auto scroll = webView->scrollView();
    ASSERT_EQ(scroll->contentSize().height, bottom);
    const double third = scroll->bounds().height() / 3;
    const auto before = requests("outage");

    auto fail = [&](bool on) {
        switch (c.failure) {
            case Failure::Down:
                setNetwork(on ? Network::Down : Network::Up);
                break;
            case Failure::Resetting:
                setNetwork(on ? Network::Resetting : Network::Up);
                break;
            case Failure::NotFound:
                answer = on ? Answer::NotFound : Answer::Photo;
                break;
            case Failure::Hanging:
                mayHang = true;
                answer = on ? Answer::Hang : Answer::Photo;
                if (!on) sim().releaseWaits();
                break;
        }
    };
    int step = 0;
    bool failing = false;
    for (double y = 0;; y = std::min(y + third, scroll->maximumContentOffset().y), ++step) {
        if (step == c.from) fail(failing = true);
        if (failing && c.steps > 0 && step == c.from + c.steps) fail(failing = false);
        scrollTo(*webView, y, plat::Seconds(failing ? c.secondsPerStep : 0.1));
        EXPECT_EQ(scroll->contentSize().height, bottom) << "at step " << step;
        if (y >= scroll->maximumContentOffset().y) break;
    }
    if (failing) fail(false);
    // Never a loop: a photo is tried again after pauses that grow.
    int most = 0;
    for (const auto& [path, count] : requests("outage")) most = std::max(most, count - before.at(path));
    EXPECT_LE(most, 8);

    // The network is back: once the longest pause has passed, every photo in view is drawn, on the way
    // up as on the way down.
    clock().advance(plat::WebPagePictures::kLastRetry);
    settleAll();
    for (int pass = 0; pass < 2; ++pass)
        for (double y = pass ? 0 : scroll->maximumContentOffset().y;;) {
            scrollTo(*webView, y);
            EXPECT_EQ(notDrawn(*webView, addresses), "") << "at " << y;
            EXPECT_EQ(scroll->contentSize().height, bottom);
            if (pass ? y >= scroll->maximumContentOffset().y : y <= 0) break;
            y = pass ? std::min(y + third, scroll->maximumContentOffset().y) : std::max(y - third, 0.0);
        }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PhotosThroughAnOutage,
    ::testing::Values(OutageCase{"a step without network", true, Failure::Down, 4, 1, 0.1},
                      OutageCase{"a screen without network", true, Failure::Down, 3, 3, 0.1},
                      OutageCase{"a minute without network", true, Failure::Down, 3, 3, 20},
                      OutageCase{"a step without network, nothing kept", false, Failure::Down, 4, 1, 0.1},
                      OutageCase{"a screen without network, nothing kept", false, Failure::Down, 3, 3, 0.1},
                      OutageCase{"a minute without network, nothing kept", false, Failure::Down, 3, 3, 20},
                      OutageCase{"second requests answered 404", false, Failure::NotFound, 1, 0, 0.1},
                      OutageCase{"second requests reset", false, Failure::Resetting, 1, 0, 0.1},
                      OutageCase{"second requests never answered", false, Failure::Hanging, 1, 0, 0.1}),
    vtest::CaseName());

// ---- scrolling reads nothing again

enum class Moves { DownAndUpTwice, Jumps, SmallMovesOverTwoPhotos };

struct ReadOnceCase {
    std::string name;
    int count;
    Photo photo;
    std::string cacheControl;  // "" for none
    Moves moves;
};

void PrintTo(const ReadOnceCase& c, std::ostream* os) {
    *os << c.name;
}

class PhotosReadOnce : public PagePhotos, public ::testing::WithParamInterface<ReadOnceCase> {};

// While a page is open each photo's bytes come from the network once, whatever its answer's cache
// headers say: scrolling, jumps and small moves decode the photos let go from the files the page keeps, and a
// move of 20 points back and forth decodes nothing. Before, every pass read the page again: 36.6 MB of
// a page of a hundred photos without cache headers, and 24 requests for a few small moves.
TEST_P(PhotosReadOnce, ScrollingReadsNothingAgain) {
    const ReadOnceCase& c = GetParam();
    sim::Headers headers;
    if (!c.cacheControl.empty()) headers.emplace("Cache-Control", c.cacheControl);
    const auto addresses = servePhotos("once", c.count, c.photo, headers);
    load(*webView, "/once.html", photoPage(addresses, c.photo));
    auto scroll = webView->scrollView();
    const double screen = scroll->bounds().height(), end = scroll->maximumContentOffset().y;
    ASSERT_EQ(scroll->contentSize().height, bottom);
    const auto loaded = requests("once");
    auto visit = [&](double y) {
        scrollTo(*webView, y);
        EXPECT_EQ(notDrawn(*webView, addresses), "") << "at " << y;
    };
    switch (c.moves) {
        case Moves::DownAndUpTwice:
            for (int pass = 0; pass < 2; ++pass) {
                for (double y = 0; y < end; y += screen / 3) visit(y);
                for (double y = end; y > 0; y -= screen / 3) visit(y);
            }
            break;
        case Moves::Jumps:
            for (double y : {end, end / 2, 0.0, end, 0.0, end / 3}) visit(y);
            break;
        case Moves::SmallMovesOverTwoPhotos: {
            // Far enough down that the page holds pixels for as many photos behind as ahead.
            const double y = tops[tops.size() / 2] - screen / 2;
            visit(y);
            std::vector<plat::ImagePtr> held;
            for (const auto& address : addresses) held.push_back(webView->imageForAddress(urlOf(address)));
            for (int i = 0; i < 12; ++i) visit(y + (i % 2 ? 20 : -20));
            for (std::size_t i = 0; i < addresses.size(); ++i) {
                if (held[i]) {
                    EXPECT_EQ(webView->imageForAddress(urlOf(addresses[i])), held[i]) << "photo " << i;
                }
            }
            break;
        }
    }
    // At the load, a photo whose room was short when its answer told its length was asked again.
    for (const auto& [path, count] : loaded) EXPECT_LE(count, 2) << path;
    EXPECT_EQ(requests("once"), loaded) << "photos read again while the page was open";
    std::printf("figure: %s: %d photos of %zu KB, %zu requests\n", c.name.c_str(), c.count, fileBytes >> 10,
                sim().journal().matching("GET", "/once/*").size());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PhotosReadOnce,
    ::testing::Values(
        ReadOnceCase{"forty photos without cache headers", 40, kPhonePhoto, "", Moves::DownAndUpTwice},
        ReadOnceCase{"twelve camera photos above the URL cache's entry, max-age",
                     12,
                     {4000, 3000, 64},
                     "max-age=3600",
                     Moves::DownAndUpTwice},
        ReadOnceCase{"sixteen photos marked no-store", 16, kPhonePhoto, "no-store", Moves::DownAndUpTwice},
        ReadOnceCase{"jumps over forty photos", 40, kPhonePhoto, "", Moves::Jumps},
        ReadOnceCase{"small moves between two photos", 40, kPhonePhoto, "no-cache",
                     Moves::SmallMovesOverTwoPhotos}),
    vtest::CaseName());

// ---- a host that never answers

struct StalledCase {
    std::string name;
    int stalled;   // pictures of the host that never answers, placed first
    bool rereads;  // the photos of that host answer once, and hang when read again
};

void PrintTo(const StalledCase& c, std::ostream* os) {
    *os << c.name;
}

class PhotosBesideAStalledHost : public PagePhotos, public ::testing::WithParamInterface<StalledCase> {};

// Pictures of a host that never answers, placed before twenty photos of another host (or among them,
// hanging when read again): the other host's photos in view are drawn while the manual clock moves no
// more than two seconds (a third of a second of real time on loopback, the figure printed). Before,
// they waited for the stalled reads' time-out: 61 s behind four of them.
TEST_P(PhotosBesideAStalledHost, TheOtherHostsPhotosInViewAreDrawnWithinTwoSecondsOfTheClock) {
    const StalledCase& c = GetParam();
    std::atomic<int> stalledAnswers{0};
    mayHang = true;
    sim().route(kStalledHost, "GET", "/*", [&](const sim::Request&) {
        if (!c.rereads || stalledAnswers++ >= 10) {
            ++hanging;
            sim().waitUnlessStopped(plat::Seconds(3600));
            --hanging;
            return sim::Response::text("late", "text/plain", 404);
        }
        static const std::string photo = vtest::phonePhoto(839, 629, 80, 7);
        return sim::Response::text(photo, "image/jpeg");
    });
    const auto photos = servePhotos("beside", 20, kPhonePhoto);
    std::vector<std::string> addresses;
    std::string first;
    for (int i = 0; i < c.stalled; ++i)
        first += std::string("<img width=\"16\" height=\"16\" src=\"http://") + kStalledHost + "/" +
                 std::to_string(i) + ".png\">";
    for (std::size_t i = 0; i < photos.size(); ++i) {
        // Among the photos, every other one of the host that hangs when read again.
        if (c.rereads && i < 20 && i % 2)
            addresses.push_back(std::string("http://") + kStalledHost + "/" + std::to_string(i) + ".jpg");
        else
            addresses.push_back(photos[i]);
    }
    std::string page = photoPage(addresses, kPhonePhoto, first);
    if (c.stalled > 0) {
        // The small pictures sit in one line above the photos.
        const double line = std::ceil(c.stalled * 16.0 / 343.0) * 16 + 8;
        for (double& top : tops) top += line;
        bottom += line;
    }
    auto drawnInView = [&] {
        for (std::size_t i : inView(*webView))
            if (addresses[i].find(kPhotosHost) != std::string::npos &&
                !webView->imageForAddress(urlOf(addresses[i])))
                return false;
        return true;
    };
    // Waits on the photos in view, the manual clock moving at most two seconds: held up by the stalled
    // host they would wait for its time-outs, a minute of the clock, so the real-time bound only ends a
    // failing wait on a loaded machine; the time they took is the figure printed.
    auto drawnWithin = [&](std::chrono::steady_clock::time_point start) {
        const plat::Seconds limit(2);
        plat::Seconds moved(0);
        while (!drawnInView() && std::chrono::steady_clock::now() - start < 30s) {
            if (moved < limit) {
                clock().advance(plat::Seconds(0.05));
                moved += plat::Seconds(0.05);
            }
            loop().runUntil(drawnInView, 50ms);
        }
        std::printf("figure: %s: the other host's photos in view drawn after %.2f s\n", c.name.c_str(),
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        return drawnInView();
    };
    if (c.rereads) plat::WebPagePictures::setMaxKeptBytes(0);
    sim().route(sim::kWebPagesHost, "GET", "/beside.html",
                [page](const sim::Request&) { return sim::Response::text(page, "text/html"); });
    auto start = std::chrono::steady_clock::now();
    webView->loadRequest(plat::HttpRequest(urlOf(kPages + "/beside.html")));
    if (c.rereads) {
        // Down to the end, where the first photos let their pixels go, and back up, where they are read
        // again and hang.
        ASSERT_TRUE(loop().runUntil([&] { return !webView->isLoading(); }, 30s));
        settleAll();
        auto scroll = webView->scrollView();
        for (double y = 0; y < scroll->maximumContentOffset().y; y += scroll->bounds().height())
            scrollTo(*webView, y);
        scrollTo(*webView, scroll->maximumContentOffset().y);
        start = std::chrono::steady_clock::now();
        scroll->setContentOffset({0, 0});
    }
    EXPECT_TRUE(drawnWithin(start)) << "not drawn:" << notDrawn(*webView, addresses);
    answer = Answer::Photo;
    sim().releaseWaits();
}

INSTANTIATE_TEST_SUITE_P(Cases, PhotosBesideAStalledHost,
                         ::testing::Values(StalledCase{"four stalled pictures first", 4, false},
                                           StalledCase{"eight stalled pictures first", 8, false},
                                           StalledCase{"thirty stalled pictures first", 30, false},
                                           StalledCase{"photos of a host whose second reads hang", 0, true}),
                         vtest::CaseName());

// ---- a pager's pages

enum class Leaving { TheWindow, Hidden, AfterTheSixth };

struct PagerCase {
    std::string name;
    Leaving leaving;
};

void PrintTo(const PagerCase& c, std::ostream* os) {
    *os << c.name;
}

class PhotosOfAPager : public PagePhotos, public ::testing::WithParamInterface<PagerCase> {};

// Six pages of twelve photos opened in turn, as the portal's pager keeps them: a page off screen lets
// its pixels go and decodes again, from the files it kept, when shown; a decode the pixel budget
// refuses waits for room, its box kept. Every page shows its photos in view. Before, the pages off
// screen kept their pixels, and on the sixth no photo was drawn and every box was removed.
TEST_P(PhotosOfAPager, EveryPageShowsItsPhotosInView) {
    const PagerCase& c = GetParam();
    webView->removeFromSuperview();
    std::vector<std::shared_ptr<plat::WebView>> pages;
    std::vector<std::vector<std::string>> addresses;
    auto show = [&](std::size_t i, bool shown) {
        plat::WebView& page = *pages[i];
        if (c.leaving == Leaving::Hidden) {
            page.setHidden(!shown);
        } else if (!shown) {
            page.removeFromSuperview();
        } else {
            window->addSubview(pages[i]);
            page.layoutIfNeeded();
        }
        clock().advance(plat::Seconds(0.1));
        settleAll();
    };
    for (std::size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE("page " + std::to_string(i));
        pages.push_back(addWebView());
        const std::string set = "pager" + std::to_string(i);
        addresses.push_back(servePhotos(set, 12, kPhonePhoto));
        load(*pages[i], "/" + set + ".html", photoPage(addresses[i], kPhonePhoto));
        EXPECT_EQ(pages[i]->scrollView()->contentSize().height, bottom);
        if (c.leaving != Leaving::AfterTheSixth) {
            EXPECT_EQ(notDrawn(*pages[i], addresses[i]), "");
            show(i, false);
        }
    }
    if (c.leaving == Leaving::AfterTheSixth) {
        for (std::size_t i = 0; i < 5; ++i) show(i, false);
        clock().advance(plat::WebPagePictures::kLastRetry);
        settleAll();
        EXPECT_EQ(notDrawn(*pages[5], addresses[5]), "");
        EXPECT_EQ(pages[5]->scrollView()->contentSize().height, bottom);
        show(5, false);
    }
    // Each shown again in turn, the others off screen.
    for (std::size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE("page " + std::to_string(i) + " again");
        show(i, true);
        EXPECT_EQ(notDrawn(*pages[i], addresses[i]), "");
        EXPECT_EQ(pages[i]->scrollView()->contentSize().height, bottom);
        show(i, false);
    }
    for (const auto& page : pages) page->removeFromSuperview();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PhotosOfAPager,
    ::testing::Values(PagerCase{"each page leaves the window for the next", Leaving::TheWindow},
                      PagerCase{"each page is hidden for the next", Leaving::Hidden},
                      PagerCase{"six pages in the window, then five leave", Leaving::AfterTheSixth}),
    vtest::CaseName());

// ---- the files a page keeps

struct KeptCase {
    std::string name;
    bool viewGoes;  // else another page replaces it
    bool leftover;  // a killed process left files in the page's folder
};

void PrintTo(const KeptCase& c, std::ostream* os) {
    *os << c.name;
}

class FilesOfAPage : public PagePhotos, public ::testing::WithParamInterface<KeptCase> {};

// A page keeps its photos' files in a folder of its own under the caches folder while it is open,
// clears what a killed process left there first, and takes the folder with it when it goes. Before,
// a page kept no file and read its photos again.
TEST_P(FilesOfAPage, AreKeptWhileThePageIsOpenAndGoWithIt) {
    const KeptCase& c = GetParam();
    namespace fs = std::filesystem;
    const fs::path folder = plat::Paths::cachesDir() / "Web pictures" / (std::to_string(getpid()) + "-0");
    if (c.leftover) {
        fs::create_directories(folder);
        std::ofstream(folder / "7") << std::string(1 << 20, 'x');
    }
    const auto addresses = servePhotos("kept", 6, kPhonePhoto);
    load(*webView, "/kept.html", photoPage(addresses, kPhonePhoto));
    std::vector<std::uintmax_t> sizes;
    if (fs::is_directory(folder))
        for (const auto& entry : fs::directory_iterator(folder)) sizes.push_back(entry.file_size());
    EXPECT_EQ(sizes, std::vector<std::uintmax_t>(6, fileBytes));
    if (c.viewGoes) {
        webView->removeFromSuperview();
        webView.reset();
    } else {
        load(*webView, "/text.html", "<html><body><p>Text alone</p></body></html>");
    }
    settle();
    EXPECT_FALSE(fs::exists(folder));
}

INSTANTIATE_TEST_SUITE_P(Cases, FilesOfAPage,
                         ::testing::Values(KeptCase{"another page replaces it", false, false},
                                           KeptCase{"its view goes", true, false},
                                           KeptCase{"a killed process left files", false, true}),
                         vtest::CaseName());

// ---- decodes behind a scroll

// Photos queued for their decodes while the decoding queue is held, the page then scrolled a screen
// down: those now in view decode before those left above, however they were queued. Before, the
// decodes ran in the order queued, and a page scrolled faster than its photos decoded drew the photos
// it had left behind while those in view waited.
TEST_F(PagePhotos, PhotosInViewDecodeBeforeThoseScrolledPast) {
    constexpr Photo kSmallPhoto{400, 300, 80};  // 257 points high, all near ones within the page's total
    const auto addresses = servePhotos("behind", 12, kSmallPhoto);
    struct Held {
        std::promise<void> released;
        bool held = true;
        void release() {
            if (std::exchange(held, false)) released.set_value();
        }
        ~Held() { release(); }
    } decoding;
    plat::PixelBudget::decodingQueue()->async(
        [wait = decoding.released.get_future().share()] { wait.wait(); });
    sim().route(sim::kWebPagesHost, "GET", "/behind.html",
                [html = photoPage(addresses, kSmallPhoto)](const sim::Request&) {
                    return sim::Response::text(html, "text/html");
                });
    webView->loadRequest(plat::HttpRequest(urlOf(kPages + "/behind.html")));
    // Within a screen of the top: photos 0 to 5.
    ASSERT_TRUE(loop().runUntil([] { return plat::PixelBudget::waitingDecodes() == 6; }, 30s));
    const double screen = webView->scrollView()->bounds().height();
    webView->scrollView()->setContentOffset({0, screen});
    clock().advance(plat::Seconds(0.1));
    // And 6 and 7 below; 2 to 5 in view, 0 and 1 a screen above at most, never let go.
    ASSERT_TRUE(loop().runUntil([] { return plat::PixelBudget::waitingDecodes() == 8; }, 30s));
    ASSERT_EQ(inView(*webView), (std::vector<std::size_t>{2, 3, 4, 5}));

    decoding.release();
    auto drawn = [&](std::size_t i) { return webView->imageForAddress(urlOf(addresses[i])) != nullptr; };
    std::string early;
    ASSERT_TRUE(loop().runUntil(
        [&] {
            if ((drawn(0) || drawn(1)) && !(drawn(2) && drawn(3) && drawn(4) && drawn(5)) && early.empty())
                early = "a photo above drawn while one in view waits:" + notDrawn(*webView, addresses);
            return drawn(0) && drawn(1) && drawn(6) && drawn(7);
        },
        60s));
    EXPECT_EQ(early, "");
    EXPECT_EQ(notDrawn(*webView, addresses), "");
}

// ---- files the page does not keep

constexpr Photo kCameraPhoto{4000, 3000, 64};

enum class NotKept { NoStore, FullDisk, BoundPassed };

struct NotKeptCase {
    std::string name;
    NotKept why;
    int count;
};

void PrintTo(const NotKeptCase& c, std::ostream* os) {
    *os << c.name;
}

class CameraPhotosNotKept : public PagePhotos, public ::testing::WithParamInterface<NotKeptCase> {
protected:
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(plat::Paths::cachesDir() / "Web pictures", ignored);
        PagePhotos::TearDown();
    }
};

// Camera photos one under another at the page's width whose files the page does not keep: marked
// no-store past what it keeps in memory, on a disk that takes nothing, or past the page's bound. Each
// file and its room go once its decode took it: the load ends and every photo in view is drawn, at the
// top as at the middle and the end. Before, a decoded file not kept held its room for as long as its photo
// was near: the reads behind it waited for room no layout gave back, and the load never ended.
TEST_P(CameraPhotosNotKept, TheLoadEndsAndEveryPhotoInViewIsDrawn) {
    const NotKeptCase& c = GetParam();
    namespace fs = std::filesystem;
    sim::Headers headers;
    if (c.why == NotKept::NoStore) headers.emplace("Cache-Control", "no-store");
    if (c.why == NotKept::FullDisk) {
        // Where the page's folder would be there is a file: no folder is made, and no write succeeds.
        const fs::path pictures = plat::Paths::cachesDir() / "Web pictures";
        fs::remove_all(pictures);
        fs::create_directories(pictures.parent_path());
        std::ofstream(pictures) << "not a folder";
    }
    const auto addresses = servePhotos("camera", c.count, kCameraPhoto, headers);
    // Two files kept, the others past the bound.
    if (c.why == NotKept::BoundPassed) plat::WebPagePictures::setMaxKeptBytes(fileBytes * 5 / 2);
    load(*webView, "/camera.html", photoPage(addresses, kCameraPhoto), 180s);
    auto scroll = webView->scrollView();
    EXPECT_EQ(scroll->contentSize().height, bottom);
    EXPECT_EQ(notDrawn(*webView, addresses), "");
    // Those far from the top, read again.
    const double end = scroll->maximumContentOffset().y;
    for (double y : {end / 2, end}) {
        scrollTo(*webView, y);
        EXPECT_EQ(notDrawn(*webView, addresses), "") << "at " << y;
    }
    EXPECT_EQ(webView->waitingPictureReads(), 0u);
    std::printf("figure: %s: %d photos of %zu KB, %zu requests\n", c.name.c_str(), c.count, fileBytes >> 10,
                sim().journal().matching("GET", "/camera/*").size());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CameraPhotosNotKept,
    ::testing::Values(NotKeptCase{"twelve marked no-store", NotKept::NoStore, 12},
                      NotKeptCase{"forty marked no-store", NotKept::NoStore, 40},
                      NotKeptCase{"twelve on a disk that takes nothing", NotKept::FullDisk, 12},
                      NotKeptCase{"forty on a disk that takes nothing", NotKept::FullDisk, 40},
                      NotKeptCase{"twelve past the page's bound", NotKept::BoundPassed, 12},
                      NotKeptCase{"forty past the page's bound", NotKept::BoundPassed, 40}),
    vtest::CaseName());

// ---- pictures that do not decode, reads that keep failing

enum class Fault { ManyScans, DamagedPng, ReadAgainFails };

struct FaultCase {
    std::string name;
    Fault fault;
    bool kept;  // the page keeps its files (else none)
    int most;   // requests of the picture in the hour
};

void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.name;
}

class APictureThatFails : public PagePhotos, public ::testing::WithParamInterface<FaultCase> {};

// One picture in view for an hour of the clock. A file that arrives whole and does not decode is drawn
// empty in the box it declared and neither read nor decoded again; a read again that fails is tried a
// bounded number of times while the picture stays in view. Before, a file that did not decode lost its
// kept copy and was downloaded again at each pause: 65 requests of a 2.1 MB picture in an hour.
TEST_P(APictureThatFails, IsAskedForABoundedNumberOfTimesInAnHour) {
    const FaultCase& c = GetParam();
    if (!c.kept) plat::WebPagePictures::setMaxKeptBytes(0);
    const Photo size{839, 629, 80};
    std::string file;
    if (c.fault == Fault::ManyScans) file = vtest::jpegOfRepeatedScans(size.width, size.height, 150);
    if (c.fault == Fault::DamagedPng) {
        std::vector<unsigned char> rgb(std::size_t(size.width) * std::size_t(size.height) * 3);
        for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<unsigned char>(i * 7 % 251);
        file = vtest::encodePng(size.width, size.height, 3, rgb.data());
        for (std::size_t i = file.size() / 2; i < file.size() / 2 + 64; ++i) file[i] = char(~file[i]);
    }
    if (c.fault == Fault::ReadAgainFails) file = vtest::phonePhoto(size.width, size.height, size.grain, 3);
    std::atomic<int> asked{0};
    sim().route(kPhotosHost, "GET", "/broken/*", [&](const sim::Request&) {
        // A photo read again finds it gone.
        if (c.fault == Fault::ReadAgainFails && asked++ > 0)
            return sim::Response::text("gone", "text/plain", 404);
        return sim::Response::text(file, c.fault == Fault::DamagedPng ? "image/png" : "image/jpeg");
    });
    const std::vector<std::string> addresses{std::string("http://") + kPhotosHost + "/broken/0"};
    load(*webView, "/broken.html", photoPage(addresses, size));
    if (c.fault == Fault::ReadAgainFails) {
        // Drawn, then let go off screen and wanted again.
        EXPECT_EQ(notDrawn(*webView, addresses), "");
        webView->setHidden(true);
        clock().advance(plat::Seconds(0.1));
        settleAll();
        webView->setHidden(false);
    }
    for (int minute = 0; minute < 60; ++minute) {
        clock().advance(plat::Seconds(60));
        settleAll();
    }
    EXPECT_EQ(webView->scrollView()->contentSize().height, bottom);
    const auto requests = sim().journal().matching("GET", "/broken/*").size();
    EXPECT_LE(requests, std::size_t(c.most));
    std::printf("figure: %s: %zu requests in an hour\n", c.name.c_str(), requests);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, APictureThatFails,
    ::testing::Values(FaultCase{"a JPEG of 150 scans", Fault::ManyScans, true, 2},
                      FaultCase{"a JPEG of 150 scans, nothing kept", Fault::ManyScans, false, 2},
                      FaultCase{"a PNG with damaged data", Fault::DamagedPng, true, 2},
                      FaultCase{"a PNG with damaged data, nothing kept", Fault::DamagedPng, false, 2},
                      FaultCase{"a photo whose reads again fail", Fault::ReadAgainFails, false,
                                2 + plat::WebPagePictures::kMaxTries}),
    vtest::CaseName());

}  // namespace
