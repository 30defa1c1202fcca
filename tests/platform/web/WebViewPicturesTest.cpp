// Pictures of a web page against the simulator's pictures that are small on the wire and large once
// decoded: decoded on a worker after the page is laid out, at the size the page shows them at the
// screen's scale, within the bytes one page may hold and the process-wide pixel budget.
#include <gtest/gtest.h>

#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/DispatchQueue.h"
#include "platform/core/RealTimeGuard.h"
#include "platform/graphics/PixelBudget.h"
#include "platform/graphics/Screen.h"
#include "platform/net/ImageLoader.h"
#include "platform/ui/ScrollView.h"
#include "platform/web/WebView.h"
#include "tests/platform/ui/UiFixture.h"
#include "tests/platform/web/PhonePhotos.h"
#include "tests/support/CaseName.h"
#include "tests/support/HostilePictures.h"
#include "tests/support/SimFixture.h"
#include "tests/support/TestImages.h"
#include "tools/sim/WebPages.h"

namespace {

using namespace std::chrono_literals;

const std::string kPages = std::string("http://") + sim::kWebPagesHost;

plat::Url urlOf(const std::string& address) {
    auto url = plat::Url::parse(address);
    EXPECT_TRUE(url) << address;
    return url.value_or(plat::Url());
}

class WebViewPicturesTest : public vtest::WithWindow<vtest::SimFixture> {
protected:
    void SetUp() override {
        WithWindow::SetUp();
        webView = std::make_shared<plat::WebView>(plat::Rect{0, 0, 375, 667});
        window->addSubview(webView);
        webView->layoutIfNeeded();
        plat::PixelBudget::forgetPeak();
    }
    void TearDown() override {
        unblockDecoding();
        webView.reset();
        WithWindow::TearDown();
    }

    // Holds the decoding queue until unblockDecoding: pictures queued meanwhile wait.
    void blockDecoding() {
        auto released = std::make_shared<std::promise<void>>();
        blocker_ = released;
        plat::PixelBudget::decodingQueue()->async([wait = released->get_future().share()] { wait.wait(); });
    }
    void unblockDecoding() {
        if (blocker_) blocker_->set_value();
        blocker_.reset();
    }

    void servePage(const std::string& path, const std::string& body) {
        sim().route(sim::kWebPagesHost, "GET", path,
                    [body](const sim::Request&) { return sim::Response::text(body, "text/html"); });
    }
    void loadAndSettle(const std::string& address, std::chrono::seconds bound = 20s) {
        webView->loadRequest(plat::HttpRequest(urlOf(address)));
        ASSERT_TRUE(loop().runUntil([&] { return !webView->isLoading(); }, bound));
        settle();
    }
    std::size_t pageImageBytes(const std::vector<std::string>& addresses) {
        std::size_t bytes = 0;
        for (const auto& address : addresses)
            if (auto image = webView->imageForAddress(urlOf(address)))
                bytes += static_cast<std::size_t>(image->pixelWidth()) * image->pixelHeight() * 4;
        return bytes;
    }

    std::shared_ptr<plat::WebView> webView;

private:
    std::shared_ptr<std::promise<void>> blocker_;
};

// Eight pictures that declare 8192 x 8192: the page is laid out and its text shown while none of
// them is decoded yet (the main loop goes on while the decoding queue is held), and then each is read
// into the pixels its 160 points take at scale 2, never holding its own size.
TEST_F(WebViewPicturesTest, PageOfHugePicturesLaysOutFirstAndStaysWithinTheBudget) {
    const std::size_t before = plat::PixelBudget::reservedBytes();
    blockDecoding();
    webView->loadRequest(plat::HttpRequest(urlOf(kPages + "/pictures/wall.html")));
    ASSERT_TRUE(loop().runUntil([&] { return webView->estimatedProgress() >= 0.9; }, 20s));
    ASSERT_EQ(sim().journal().matching("GET", "/pictures/8192x8192-*").size(), 8u);
    EXPECT_NE(webView->laidOutText().find("Eight large pictures."), std::string::npos)
        << webView->laidOutText();
    EXPECT_TRUE(webView->isLoading()) << "the load ended before its pictures were decoded";
    for (int i = 0; i < 8; ++i)
        EXPECT_FALSE(
            webView->imageForAddress(urlOf(kPages + "/pictures/8192x8192-" + std::to_string(i) + ".png")))
            << i;

    unblockDecoding();
    // Eight pictures of 8192 x 8192 are read in turn: a bound for slow builds.
    ASSERT_TRUE(loop().runUntil([&] { return !webView->isLoading(); }, 90s));
    settle();
    EXPECT_LE(plat::PixelBudget::peakBytes(), plat::PixelBudget::kBytes);
    // Eight kept pictures of 320 x 320 and the rows of the one being read.
    EXPECT_LT(plat::PixelBudget::peakBytes() - before, std::size_t{8} << 20);
    for (int i = 0; i < 8; ++i) {
        auto image =
            webView->imageForAddress(urlOf(kPages + "/pictures/8192x8192-" + std::to_string(i) + ".png"));
        ASSERT_TRUE(image) << i;
        EXPECT_EQ(image->pixelWidth(), 320);  // 8192 / 25, the whole factor that covers it, brought to 320
        EXPECT_NEAR(image->size().width, 8192, 25);
    }
    EXPECT_NE(webView->laidOutText().find("Eight large pictures."), std::string::npos);
}

// Many pictures that each fit: the page keeps no more than its bound of decoded bytes, the first
// pictures at the size they are shown, the others smaller or not at all.
TEST_F(WebViewPicturesTest, PageHoldsAtMostItsBoundOfPictureBytes) {
    std::string page = "<html><body><p>Gallery</p>";
    std::vector<std::string> addresses;
    for (int i = 0; i < 24; ++i) {
        addresses.push_back(kPages + "/pictures/1024x1024-" + std::to_string(i) + ".png");
        page += "<img src=\"" + addresses.back() + "\" width=\"300\" height=\"300\">";
    }
    servePage("/gallery.html", page + "</body></html>");
    loadAndSettle(kPages + "/gallery.html");
    EXPECT_LE(pageImageBytes(addresses), plat::WebView::kMaxPictureBytesPerPage);
    auto first = webView->imageForAddress(urlOf(addresses.front()));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->pixelWidth(), 600);  // 300 points at scale 2
    EXPECT_LE(plat::PixelBudget::peakBytes(), plat::PixelBudget::kBytes);
}

struct ShownCase {
    std::string name;
    std::string img;            // the attributes after src
    int width, height;          // what the picture declares
    int keptWidth, keptHeight;  // its pixels kept at scale 2
};

void PrintTo(const ShownCase& c, std::ostream* os) {
    *os << c.name;
}

class WebViewPictureSizes : public WebViewPicturesTest, public ::testing::WithParamInterface<ShownCase> {};

// A picture is kept at the size its <img> is laid out at, times the screen's scale (scaled down by a
// whole factor while it is read, then brought to that size), and takes the room its declared size
// gives it in points.
TEST_P(WebViewPictureSizes, KeptAtTheLaidOutSizeTimesTheScale) {
    const ShownCase& c = GetParam();
    ASSERT_EQ(plat::Screen::scale(), 2.0);
    const std::string address =
        kPages + "/pictures/" + std::to_string(c.width) + "x" + std::to_string(c.height) + ".png";
    servePage("/one.html", "<html><body><img src=\"" + address + "\" " + c.img + "></body></html>");
    loadAndSettle(kPages + "/one.html");
    auto image = webView->imageForAddress(urlOf(address));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelWidth(), c.keptWidth);
    EXPECT_EQ(image->pixelHeight(), c.keptHeight);
    EXPECT_NEAR(image->size().width, c.width, 1.0);
    EXPECT_LE(plat::PixelBudget::peakBytes(), plat::PixelBudget::kBytes);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WebViewPictureSizes,
    ::testing::Values(ShownCase{"width and height attributes", "width=\"100\" height=\"75\"", 1200, 900, 200,
                                150},
                      ShownCase{"style sizes", "style=\"width:120px;height:30px\"", 1600, 400, 240, 60},
                      ShownCase{"width alone keeps the proportions", "width=\"50\"", 2000, 1000, 100, 50},
                      ShownCase{"no size: its own, whole", "", 300, 200, 300, 200},
                      ShownCase{"huge, shown small", "width=\"200\" height=\"200\"", 8192, 8192, 400, 400}),
    vtest::CaseName());

struct Photo {
    int width, height, grain;
};

struct ScrolledCase {
    std::string name;
    int count;
    std::vector<Photo> photos;  // taken in turn
    std::string type;
};

void PrintTo(const ScrolledCase& c, std::ostream* os) {
    *os << c.name;
}

class WebViewScrolledPhotos : public WebViewPicturesTest,
                              public ::testing::WithParamInterface<ScrolledCase> {};

// A page of photos a person took, each laid out at the page's full width (343 points at scale 2):
// scrolled through a third of a screen at a time, every photo is drawn at the pixels its box takes once
// it is in view, while the photos the page holds decoded stay within its total (those far away let
// their pixels go and are decoded again from the files the page keeps when they come near). Before, the
// page's total went to the first photos and the rest were never drawn: eleven of thirty.
TEST_P(WebViewScrolledPhotos, EveryPhotoIsDrawnOnceScrolledIntoView) {
    const ScrolledCase& c = GetParam();
    ASSERT_EQ(plat::Screen::scale(), 2.0);
    std::vector<std::shared_ptr<const std::string>> files;
    for (std::size_t i = 0; i < c.photos.size(); ++i)
        files.push_back(std::make_shared<const std::string>(
            vtest::phonePhoto(c.photos[i].width, c.photos[i].height, c.photos[i].grain, unsigned(i))));
    std::string page = "<html><body style=\"margin:0 16px\">";
    std::vector<std::string> addresses;
    std::vector<double> tops;
    double bottom = 0;
    for (int i = 0; i < c.count; ++i) {
        const std::size_t kind = std::size_t(i) % c.photos.size();
        const std::string path = "/photos/" + std::to_string(i) + ".jpg";
        sim().route(sim::kWebPagesHost, "GET", path,
                    [file = files[kind], type = c.type](const sim::Request&) {
                        return sim::Response::text(*file, type);
                    });
        addresses.push_back(kPages + path);
        page += "<img style=\"display:block;width:100%\" src=\"" + path + "\">";
        // 343 points wide, and as high as its proportions give in whole points.
        tops.push_back(bottom);
        bottom += std::floor(343.0 * c.photos[kind].height / c.photos[kind].width);
    }
    servePage("/photos.html", page + "</body></html>");
    const std::size_t before = plat::PixelBudget::reservedBytes();
    loadAndSettle(kPages + "/photos.html");

    auto scroll = webView->scrollView();
    const double screen = scroll->bounds().height();
    ASSERT_EQ(scroll->contentSize().height, bottom);
    std::vector<bool> seen(std::size_t(c.count), false);
    std::size_t most = 0;
    for (double y = 0;; y = std::min(y + screen / 3, scroll->maximumContentOffset().y)) {
        scroll->setContentOffset({0, y});
        clock().advance(plat::Seconds(0.1));
        settle();
        most = std::max(most, pageImageBytes(addresses));
        for (int i = 0; i < c.count; ++i) {
            const double top = tops[std::size_t(i)];
            const double end = std::size_t(i) + 1 < tops.size() ? tops[std::size_t(i) + 1] : bottom;
            if (end <= y || top >= y + screen) continue;
            auto image = webView->imageForAddress(urlOf(addresses[std::size_t(i)]));
            EXPECT_TRUE(image && image->pixelWidth() == 686) << "photo " << i << " in view at " << y;
            seen[std::size_t(i)] = true;
        }
        if (y >= scroll->maximumContentOffset().y) break;
    }
    EXPECT_EQ(std::count(seen.begin(), seen.end(), true), c.count) << "photos never in view";
    EXPECT_LE(most, plat::WebView::kMaxPictureBytesPerPage);
    // The page's total, and one photo being decoded at its whole factor before it is brought to its box.
    EXPECT_LE(plat::PixelBudget::peakBytes() - before,
              plat::WebView::kMaxPictureBytesPerPage + (std::size_t{4} << 20));
    std::string sizes;
    for (const auto& file : files) sizes += " " + std::to_string(file->size() >> 10) + " KB";
    std::printf("figure: %s (files of%s): decoded at most %.1f MB\n", c.name.c_str(), sizes.c_str(),
                double(most) / (1 << 20));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WebViewScrolledPhotos,
    ::testing::Values(
        ScrolledCase{"thirty photos of 1000 x 750", 30, {{1000, 750, 80}}, "image/jpeg"},
        ScrolledCase{"thirty photos of 4000 x 3000 typed as files",
                     30,
                     {{4000, 3000, 42}},
                     "application/octet-stream"},
        ScrolledCase{
            "a hundred photos of 1000 to 4000 a side",
            100,
            {{1000, 750, 80}, {1500, 2000, 64}, {2000, 1500, 48}, {3000, 2250, 40}, {4000, 3000, 42}},
            "image/jpeg"}),
    vtest::CaseName());

struct GalleryCase {
    std::string name;
    int count;
};

void PrintTo(const GalleryCase& c, std::ostream* os) {
    *os << c.name;
}

class WebViewGallery : public WebViewPicturesTest, public ::testing::WithParamInterface<GalleryCase> {};

// A gallery of small pictures one under another, scrolled to its end: the pictures on screen there are
// drawn. Before, a page read its first 256 pictures and those after stayed empty boxes.
TEST_P(WebViewGallery, ThePicturesOnScreenAtItsEndAreDrawn) {
    const GalleryCase& c = GetParam();
    constexpr double kHeight = 90;
    std::string page = "<html><body style=\"margin:0\">";
    std::vector<std::string> addresses;
    for (int i = 0; i < c.count; ++i) {
        addresses.push_back(kPages + "/pictures/64x48-" + std::to_string(i) + ".png");
        page += "<img style=\"display:block\" width=\"120\" height=\"90\" src=\"" + addresses.back() + "\">";
    }
    servePage("/gallery.html", page + "</body></html>");
    // Thousands of reads in turn: a bound for slow builds.
    loadAndSettle(kPages + "/gallery.html", 240s);
    auto scroll = webView->scrollView();
    ASSERT_EQ(scroll->contentSize().height, c.count * kHeight);
    scroll->setContentOffset(scroll->maximumContentOffset());
    clock().advance(plat::Seconds(0.1));
    settle();
    const double y = scroll->contentOffset().y;
    std::string missing;
    int shown = 0;
    for (int i = int(y / kHeight); i < c.count && i * kHeight < y + scroll->bounds().height(); ++i, ++shown)
        if (!webView->imageForAddress(urlOf(addresses[std::size_t(i)]))) missing += " " + std::to_string(i);
    EXPECT_EQ(missing, "") << "of " << shown << " pictures on screen";
    EXPECT_EQ(sim().journal().matching("GET", "/pictures/64x48-*").size(), std::size_t(c.count));
}

INSTANTIATE_TEST_SUITE_P(Cases, WebViewGallery,
                         ::testing::Values(GalleryCase{"three hundred pictures", 300},
                                           GalleryCase{"three thousand pictures", 3000}),
                         vtest::CaseName());

double processSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// A JPEG made to take a minute of work queued before a small picture: the slow one is given up after
// a share of the work, and the small one shows. Measured in the process's processor time, which a
// loaded machine does not stretch; before, the slow one alone took 50 s of it.
TEST_F(WebViewPicturesTest, ASmallPictureBehindOneMadeSlowShowsSoon) {
    static const std::string slow = vtest::jpegOfRepeatedScans(2000, 2000, 20000);
    sim().route(sim::kWebPagesHost, "GET", "/slow.jpg",
                [](const sim::Request&) { return sim::Response::text(slow, "image/jpeg"); });
    const std::string small = kPages + "/pictures/16x16.png";
    servePage("/slow.html", "<html><body><img src=\"/slow.jpg\" width=\"200\" height=\"200\"><img src=\"" +
                                small + "\"></body></html>");
    const double start = processSeconds();
    webView->loadRequest(plat::HttpRequest(urlOf(kPages + "/slow.html")));
    ASSERT_TRUE(loop().runUntil([&] { return webView->imageForAddress(urlOf(small)) != nullptr; }, 60s));
    // A sanitizer slows every thread's work as it slows the real time.
    EXPECT_LT(processSeconds() - start, 1.0 * plat::kRealTimeGuardStretch);
    ASSERT_TRUE(loop().runUntil([&] { return !webView->isLoading(); }, 60s));
    EXPECT_FALSE(webView->imageForAddress(urlOf(kPages + "/slow.jpg")));
}

// A page of forty pictures of zeros, each of 8192 x 4096 and half a second of decoding, queued before
// a small picture of another screen: that one waits for one of them at most, however many the page
// queued. Told by the order of the decodes, which a loaded machine does not change; before, it waited
// for all forty.
TEST_F(WebViewPicturesTest, APictureOfAnotherScreenWaitsForOneOfAPagesPicturesAtMost) {
    static const std::string zeros = vtest::pngOfZeros(8192, 4096, false, 129);
    std::string page = "<html><body>";
    std::vector<std::string> addresses;
    for (int i = 0; i < 40; ++i) {
        const std::string path = "/zeros-" + std::to_string(i) + ".png";
        sim().route(sim::kWebPagesHost, "GET", path,
                    [](const sim::Request&) { return sim::Response::text(zeros, "image/png"); });
        addresses.push_back(kPages + path);
        page += "<img src=\"" + path + "\" width=\"20\" height=\"20\">";
    }
    servePage("/zeros.html", page + "</body></html>");
    blockDecoding();
    webView->loadRequest(plat::HttpRequest(urlOf(kPages + "/zeros.html")));
    ASSERT_TRUE(loop().runUntil([&] { return plat::PixelBudget::waitingDecodes() == 40; }, 30s));
    plat::ImagePtr small;
    plat::ImageLoader::shared().loadImage(
        urlOf(kPages + "/pictures/16x16-elsewhere.png"), plat::ImageLoader::kNone,
        [&](plat::ImagePtr image, const auto&, plat::ImageSource) { small = std::move(image); });
    ASSERT_TRUE(loop().runUntil([&] { return plat::PixelBudget::waitingDecodes() == 41; }, 30s));

    unblockDecoding();
    auto decoded = [&] {
        int count = 0;
        for (const auto& address : addresses)
            if (webView->imageForAddress(urlOf(address))) ++count;
        return count;
    };
    ASSERT_TRUE(loop().runUntil([&] { return small != nullptr; }, 120s));
    EXPECT_LE(decoded(), 1);
    // The page's pictures do decode, after it.
    EXPECT_TRUE(loop().runUntil([&] { return decoded() >= 2; }, 60s));
}

// The decodes a page queued are dropped, never run, once the page is replaced or its view is gone.
TEST_F(WebViewPicturesTest, QueuedDecodesOfAPageThatIsGoneAreDropped) {
    std::string page = "<html><body>";
    for (int i = 0; i < 3; ++i) page += "<img src=\"/pictures/512x512-" + std::to_string(i) + ".png\">";
    servePage("/three.html", page + "</body></html>");
    servePage("/other.html", "<html><body><p>Text alone</p></body></html>");
    for (const bool viewGoes : {false, true}) {
        SCOPED_TRACE(viewGoes ? "the view goes" : "another page replaces it");
        if (!webView) {
            webView = std::make_shared<plat::WebView>(plat::Rect{0, 0, 375, 667});
            window->addSubview(webView);
            webView->layoutIfNeeded();
        }
        settle();
        const std::size_t before = plat::PixelBudget::reservedBytes();
        plat::PixelBudget::forgetPeak();
        blockDecoding();
        webView->loadRequest(plat::HttpRequest(urlOf(kPages + "/three.html")));
        ASSERT_TRUE(loop().runUntil([&] { return webView->estimatedProgress() >= 0.9; }, 20s));
        if (viewGoes) {
            webView->removeFromSuperview();
            webView.reset();
        } else {
            webView->loadRequest(plat::HttpRequest(urlOf(kPages + "/other.html")));
            ASSERT_TRUE(loop().runUntil([&] { return !webView->isLoading(); }, 20s));
        }
        unblockDecoding();
        settle();
        EXPECT_EQ(plat::PixelBudget::peakBytes(), before) << "a decode of the page that is gone ran";
    }
}

// A page's pictures asked at once of a server answering every connection at once: honest photos all
// show, however many and however typed, while the files the page holds stay within its total; answers
// that are no picture, or far larger than the picture they declare, are not held: a page of thirty of
// them, 16 MB each, takes no more than the pixel budget's share of a page while it loads, however the
// answer says or hides its length. Before, a page of thirty photos of 400 KB showed twenty, and a
// photo typed as a file none.
TEST_F(WebViewPicturesTest, APagesPicturesArriveWithinItsTotal) {
    constexpr std::size_t kKB = 1024, kMB = kKB * 1024;
    std::vector<unsigned char> rgb(std::size_t{200} * 150 * 3);
    for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<unsigned char>(i * 7 / 3);
    const std::string photo = vtest::encodeJpeg(200, 150, 3, rgb.data(), 80);
    // The head of a PNG of 8 x 8; what follows is not read as pixels before the size is known.
    const std::string png = vtest::pngHead(8, 8);
    const char* const kShown = "width=\"100\" height=\"75\"";
    const char* const kNoSize = "width=\"0\" height=\"0\"";
    const std::vector<std::string> kFileTypes = {"application/octet-stream", "binary/octet-stream",
                                                 "application/vnd.tarvelion-v1+json", ""};
    struct Case {
        const char* name;
        std::string file;  // the first bytes of each answer's body; zeros follow
        std::size_t bytes;
        int count;
        bool saysLength;
        const char* size;  // the <img> attributes
        bool shown;
        std::vector<std::string> types;  // taken in turn; "" for an answer that says none
    };
    const Case cases[] = {
        {"thirty photos of 400 KB", photo, 400 * kKB, 30, true, kShown, true, {"image/jpeg"}},
        // Laid out at no size, they give their room to the pictures waiting.
        {"thirty unsized photos", photo, 400 * kKB, 30, true, kNoSize, false, {"image/jpeg"}},
        {"photos typed as files or as the web service's answers", photo, 300 * kKB, 8, false, kShown, true,
         kFileTypes},
        {"a picture of 8 x 8 saying its length", png, 16 * kMB, 30, true, kNoSize, false, {"image/png"}},
        {"a picture of 8 x 8 hiding its length", png, 16 * kMB, 30, false, kNoSize, false, {"image/png"}},
        {"html pages", "<html><body>", 16 * kMB, 30, false, kNoSize, false, {"text/html", "image/png"}},
    };
    std::vector<vtest::ServedAnswer> answers;
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const Case& c = cases[row];
        for (int i = 0; i < c.count; ++i) {
            const std::string& type = c.types[std::size_t(i) % c.types.size()];
            std::string head = "HTTP/1.1 200 OK\r\nConnection: close\r\n";
            if (!type.empty()) head += "Content-Type: " + type + "\r\n";
            if (c.saysLength) head += "Content-Length: " + std::to_string(c.bytes) + "\r\n";
            answers.push_back({"/" + std::to_string(row) + "/" + std::to_string(i) + ".jpg",
                               head + "\r\n" + c.file, c.bytes - c.file.size()});
        }
    }
    vtest::ForkedServer server(std::move(answers));
    ASSERT_GT(server.port(), 0);
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const Case& c = cases[row];
        SCOPED_TRACE(c.name);
        std::string page = "<html><body><p>Pictures</p>";
        std::vector<std::string> addresses;
        for (int i = 0; i < c.count; ++i) {
            addresses.push_back("http://127.0.0.1:" + std::to_string(server.port()) + "/" +
                                std::to_string(row) + "/" + std::to_string(i) + ".jpg");
            page += "<img " + std::string(c.size) + " src=\"" + addresses.back() + "\">";
        }
        servePage("/pictures-" + std::to_string(row) + ".html", page + "</body></html>");
        const std::size_t grown = vtest::residentGrowth(
            [&] { loadAndSettle(kPages + "/pictures-" + std::to_string(row) + ".html"); });
        int shown = 0;
        for (const auto& address : addresses)
            if (webView->imageForAddress(urlOf(address))) ++shown;
        EXPECT_EQ(shown, c.shown ? c.count : 0);
        vtest::sayFigure(c.name, "resident growth", grown);
        EXPECT_LT(grown, plat::PixelBudget::kBytes + (std::size_t{8} << 20));
        EXPECT_NE(webView->laidOutText().find("Pictures"), std::string::npos);
    }
}

// The pixel budget full of the image loader's picture and the program's own: the page's photo in view
// finds no room, keeps its box and is drawn as soon as the loader gives its picture back, with no
// pause of the clock and no other page letting pixels go. Before, only another web page's pixels woke
// it, or its pause of a second and more.
TEST_F(WebViewPicturesTest, RoomTheImageLoaderGivesBackWakesAPagesRefusedDecode) {
    const std::string photo = vtest::phonePhoto(839, 629, 80, 5);
    sim().route(sim::kWebPagesHost, "GET", "/photo.jpg",
                [photo](const sim::Request&) { return sim::Response::text(photo, "image/jpeg"); });
    const std::string loaderPicture = vtest::phonePhoto(1500, 1500, 40, 6);
    sim().route(sim::kWebPagesHost, "GET", "/loader.jpg", [loaderPicture](const sim::Request&) {
        return sim::Response::text(loaderPicture, "image/jpeg");
    });
    plat::ImagePtr held;
    plat::ImageLoader::shared().loadImage(urlOf(kPages + "/loader.jpg"), plat::ImageLoader::kNone,
                                          [&](plat::ImagePtr image, const auto&, auto) { held = image; });
    ASSERT_TRUE(loop().runUntil([&] { return held != nullptr; }, 30s));
    settle();
    // The rest of the budget, taken by the program's own pictures.
    auto own = plat::PixelBudget::take(plat::PixelBudget::kBytes - plat::PixelBudget::reservedBytes());
    const std::string address = kPages + "/photo.jpg";
    servePage("/one-photo.html",
              "<html><body style=\"margin:0\"><img style=\"display:block;width:100%\" src=\"" + address +
                  "\"></body></html>");
    loadAndSettle(kPages + "/one-photo.html");
    ASSERT_EQ(webView->imageForAddress(urlOf(address)), nullptr) << "the budget had room";
    EXPECT_EQ(webView->scrollView()->contentSize().height, std::floor(375.0 * 629 / 839));

    plat::ImageLoader::shared().clearMemory();
    held.reset();
    EXPECT_TRUE(loop().runUntil([&] { return webView->imageForAddress(urlOf(address)) != nullptr; }, 30s));
}

}  // namespace
