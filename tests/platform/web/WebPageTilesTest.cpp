// The web view keeps what its frames drew as tiles: a scroll draws only the tiles that came near, a tile a
// frame's bound stopped is finished from where it stopped, and a change draws again the tiles it touched.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/ScrollView.h"
#include "platform/web/WebDocument.h"
#include "platform/web/WebPageTiles.h"
#include "platform/web/WebView.h"
#include "tests/platform/web/BoundByBytes.h"
#include "tests/support/CaseName.h"
#include "tests/support/PlatformFixture.h"

namespace {

constexpr double kWidth = 375, kHeight = 667;

// Words of one to six letters, hardly any twice, each letter followed by `marksPerLetter` marks.
std::string words(int count, int marksPerLetter = 0) {
    std::string out;
    unsigned state = 72;
    for (int w = 0; w < count; ++w) {
        for (int l = 0; l <= w % 6; ++l) {
            state = state * 1103515245u + 12345u;
            out += static_cast<char>('a' + (state >> 8) % 26);
            for (int m = 0; m < marksPerLetter; ++m) {
                const unsigned c = 0x300 + (state >> 16) % 0x4F;
                out += {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
            }
        }
        out += ' ';
    }
    return out;
}

using TilesBoundByBytes = vtest::BoundByBytes;

class WebViewTiles : public TilesBoundByBytes {
protected:
    // Renders frames as the window would while the view asks for them; the tiles the last drew on.
    std::vector<plat::Rect> renderUntilStill(plat::WebView& webView) {
        int frames = 0;
        do {
            frame_.reset();
            plat::renderView(webView, frame_);
            ++frames;
            loop().runPending();
        } while (plat::treeNeedsDisplay(webView) && frames < 64);
        EXPECT_FALSE(plat::treeNeedsDisplay(webView));
        return webView.tilesDrawnLastFrame();
    }
    plat::GraphicsContext frame_{plat::Size{kWidth, kHeight}, 2};
};

TEST_F(WebViewTiles, AScrollDrawsOnlyTheTilesThatCameNearAndAStillScreenNone) {
    auto webView = std::make_shared<plat::WebView>(plat::Rect{0, 0, kWidth, kHeight});
    webView->loadHTMLString("<p style=\"font-size:11px\">" + words(12000) + "</p>", std::nullopt);
    webView->layoutIfNeeded();
    auto& scroll = *webView->scrollView();
    ASSERT_GT(scroll.contentSize().height, 10 * kHeight);
    const double top = scroll.contentSize().height / 3;
    scroll.setContentOffset({0, top});
    // A jump: every tile of the screen is new to it.
    plat::GraphicsContext first(plat::Size{kWidth, kHeight}, 2);
    plat::renderView(*webView, first);
    loop().runPending();
    const std::vector<plat::Rect> jumped = webView->tilesDrawnLastFrame();
    double covered = 0;
    for (const plat::Rect& tile : jumped) covered += tile.intersection(scroll.bounds()).height();
    EXPECT_GE(covered, kHeight);
    renderUntilStill(*webView);
    EXPECT_TRUE(renderUntilStill(*webView).empty()) << "a still screen drew again";
    for (double step : {1.0, -1.0, 1.0, 40.0, -40.0}) {
        SCOPED_TRACE("scrolled " + std::to_string(step));
        const plat::Rect before = scroll.bounds();
        scroll.setContentOffset({0, before.y() + step});
        frame_.reset();
        plat::renderView(*webView, frame_);
        loop().runPending();
        // Only tiles the screen before did not show, and no more than a row past what came into view.
        for (const plat::Rect& tile : webView->tilesDrawnLastFrame()) {
            EXPECT_FALSE(tile.intersects(before)) << tile.y() << " in " << before.y();
            EXPECT_LE(std::abs(tile.midY() - scroll.bounds().midY()),
                      kHeight / 2 + plat::WebPageTiles::kTileHeight * 1.5);
        }
    }
    // Back where it was a frame ago: all of it kept.
    scroll.setContentOffset({0, scroll.bounds().y() + 1});
    frame_.reset();
    plat::renderView(*webView, frame_);
    scroll.setContentOffset({0, scroll.bounds().y() - 1});
    frame_.reset();
    plat::renderView(*webView, frame_);
    EXPECT_TRUE(webView->tilesDrawnLastFrame().empty());
}

// A page shorter than the screen still has its background down to the screen's bottom: the tiles of a
// frame cover the whole screen, not only the page's content.
TEST_F(WebViewTiles, APageShorterThanTheScreenIsDrawnToTheScreensBottom) {
    auto webView = std::make_shared<plat::WebView>(plat::Rect{0, 0, kWidth, kHeight});
    webView->loadHTMLString("<body style=\"background:#eef0f3\"><p>Two lines of news.</p></body>",
                            std::nullopt);
    webView->layoutIfNeeded();
    auto& scroll = *webView->scrollView();
    ASSERT_LT(scroll.contentSize().height, kHeight / 2);
    std::vector<plat::Rect> drawn;
    for (int frames = 0; frames < 64 && (frames == 0 || plat::treeNeedsDisplay(*webView)); ++frames) {
        frame_.reset();
        plat::renderView(*webView, frame_);
        loop().runPending();
        for (const plat::Rect& tile : webView->tilesDrawnLastFrame())
            if (std::find(drawn.begin(), drawn.end(), tile) == drawn.end()) drawn.push_back(tile);
    }
    double covered = 0;
    for (const plat::Rect& tile : drawn) covered += tile.intersection(scroll.bounds()).height();
    EXPECT_GE(covered, scroll.bounds().height());
}

// A page drawn through tiles beside the same page drawn whole, at one screen of it.
struct TiledPage {
    explicit TiledPage(const std::string& html) : doc(plat::WebDocument::build(html, std::nullopt)) {
        doc->layout(kWidth, kHeight);
    }
    // A frame of the tiles at `visible`: whether it left some for later, and the text it drew.
    bool frame(const plat::Rect& visible, double scale = 2) {
        plat::GraphicsContext context(plat::Size{kWidth, kHeight}, scale);
        context.translate(-visible.x(), -visible.y());
        const bool more = tiles.draw(*doc, context, visible);
        bytes += doc->drawnText().bytes;
        return more;
    }
    std::unique_ptr<plat::WebDocument> doc;
    plat::WebPageTiles tiles;
    std::size_t bytes = 0;
};

// Each tile drawn whole on its own, frames until whole: the bytes of text its frames drew last.
std::size_t wholeTextOf(plat::WebDocument& doc, const std::vector<plat::Rect>& tiles) {
    std::size_t bytes = 0;
    for (const plat::Rect& tile : tiles) {
        plat::GraphicsContext context(tile.size, 2);
        context.translate(-tile.x(), -tile.y());
        for (int i = 0; i < 64; ++i) {
            doc.draw(context, tile);
            if (doc.drawnText().deferred == 0) break;
        }
        EXPECT_EQ(doc.drawnText().deferred, 0u);
        bytes += doc.drawnText().bytes;
    }
    return bytes;
}

// A screen of small marked print takes more than a frame's bound: the tiles' frames draw every text the
// screen's tiles hold, and again only the texts of the line where a frame stopped.
TEST_F(TilesBoundByBytes, ATileAFrameStoppedIsFinishedFromWhereItStopped) {
    TiledPage page("<p style=\"font-size:8px\">" + words(4000, 300) + "</p>");
    const plat::Rect visible{0, page.doc->contentSize().height / 2, kWidth, kHeight};
    int frames = 1;
    std::vector<plat::Rect> drawn;
    while (page.frame(visible) && frames < 64) {
        ++frames;
        for (const plat::Rect& tile : page.tiles.lastFrame().tilesDrawn) drawn.push_back(tile);
    }
    EXPECT_GT(frames, 1);
    ASSERT_LT(frames, 64);
    // What the screen shows of its tiles, each once.
    std::vector<plat::Rect> tiles;
    for (double y =
             std::floor(visible.y() / plat::WebPageTiles::kTileHeight) * plat::WebPageTiles::kTileHeight;
         y < visible.maxY(); y += plat::WebPageTiles::kTileHeight)
        tiles.push_back(plat::Rect{0, y, kWidth, plat::WebPageTiles::kTileHeight}.intersection(visible));
    // Every text, and again only those of the line each stop cut.
    const std::size_t whole = wholeTextOf(*page.doc, tiles);
    EXPECT_GE(page.bytes, whole);
    EXPECT_LE(page.bytes, whole + whole / 8);
    // Once whole, a frame of the same screen draws nothing.
    const std::size_t before = page.bytes;
    EXPECT_FALSE(page.frame(visible));
    EXPECT_EQ(page.bytes, before);
    EXPECT_TRUE(page.tiles.lastFrame().tilesDrawn.empty());
}

// A jump draws what the screen shows of its tiles first, over as many frames as that takes; the rest of
// them waits for the view to move.
TEST_F(TilesBoundByBytes, AJumpDrawsWhatTheScreenShowsFirst) {
    TiledPage page("<p style=\"font-size:8px\">" + words(4000, 300) + "</p>");
    constexpr double kTile = plat::WebPageTiles::kTileHeight;
    const plat::Rect visible{0, std::floor(page.doc->contentSize().height / 2 / kTile) * kTile + 40.5, kWidth,
                             kHeight};
    const auto screenOf = [](const plat::Rect& r) {
        return plat::Rect{0, std::floor(r.y()), kWidth, std::ceil(r.maxY()) - std::floor(r.y())};
    };
    int frames = 0;
    for (bool more = true; more && frames < 64; ++frames) {
        more = page.frame(visible);
        for (const plat::Rect& area : page.tiles.lastFrame().tilesDrawn)
            EXPECT_TRUE(screenOf(visible).contains(area)) << area.y() << " to " << area.maxY();
    }
    EXPECT_GT(frames, 1);
    ASSERT_LT(frames, 64);
    // A point on: a strip new to the screen, and with what the bound leaves, the rest of the tiles.
    const plat::Rect next{0, visible.y() + 1, kWidth, kHeight};
    EXPECT_FALSE(page.frame(next));
    const std::vector<plat::Rect>& drawn = page.tiles.lastFrame().tilesDrawn;
    EXPECT_TRUE(std::any_of(drawn.begin(), drawn.end(),
                            [&](const plat::Rect& area) { return !screenOf(next).contains(area); }));
    for (const plat::Rect& area : drawn) EXPECT_FALSE(area.intersects(screenOf(visible)));
}

// What changes what a tile shows draws that tile again, and only it.
struct Change {
    const char* name;
    std::function<void(TiledPage&, const plat::Url&)> make;
    double scale = 2;
    // Which tiles of the screen are drawn again: those the picture lies on, or all; and whether on new
    // bitmaps (those of the tiles let go are of another size) rather than on the kept ones.
    bool all = false;
    bool newBitmaps = false;
    friend void PrintTo(const Change& c, std::ostream* os) { *os << c.name; }
};

const Change kChanges[] = {
    {"APictureArrives",
     [](TiledPage& page, const plat::Url& url) {
         page.doc->setImage(url, plat::Image::withColor(plat::Color::blackColor(), {60, 60}));
     }},
    {"APictureIsLetGo", [](TiledPage& page, const plat::Url& url) { page.doc->releaseImage(url); }},
    {"APictureFails", [](TiledPage& page, const plat::Url& url) { page.doc->setImage(url, nullptr); }},
    {"ANewLayout", [](TiledPage& page, const plat::Url&) { page.doc->layout(kWidth - 20, kHeight); }, 2,
     true},
    {"ANewScale", [](TiledPage&, const plat::Url&) {}, 3, true, true},
};

class WebPageTileChanges : public TilesBoundByBytes, public ::testing::WithParamInterface<Change> {};

TEST_P(WebPageTileChanges, DrawTheTilesTheyTouchAgain) {
    const Change& change = GetParam();
    const auto url = plat::Url::parse("http://pictures.invalid/square.png");
    ASSERT_TRUE(url);
    // A picture a screen and a half down, among words.
    TiledPage page("<p>" + words(600) + "</p><img src=\"" + url->absoluteString() +
                   "\" width=\"60\" height=\"60\"><p>" + words(600) + "</p>");
    page.doc->setImageSize(*url, {60, 60});
    page.doc->setImage(*url, plat::Image::withColor(plat::Color::whiteColor(), {60, 60}));
    page.doc->layout(kWidth, kHeight);
    const auto boxes = page.doc->laidOutImageBoxes();
    ASSERT_EQ(boxes.count(url->absoluteString()), 1u);
    const plat::Rect picture = boxes.at(url->absoluteString()).front();
    const plat::Rect visible{0, std::max(0.0, picture.midY() - kHeight / 2), kWidth, kHeight};
    while (page.frame(visible)) {
    }
    ASSERT_FALSE(page.frame(visible));
    ASSERT_TRUE(page.tiles.lastFrame().tilesDrawn.empty());
    change.make(page, *url);
    EXPECT_FALSE(page.frame(visible, change.scale));
    const std::vector<plat::Rect>& drawn = page.tiles.lastFrame().tilesDrawn;
    ASSERT_FALSE(drawn.empty());
    double covered = 0;
    for (const plat::Rect& tile : drawn) {
        if (!change.all) {
            EXPECT_TRUE(tile.intersects(picture)) << tile.y() << " beside " << picture.y();
        }
        covered += tile.intersection(visible).height();
    }
    if (change.all) {
        EXPECT_GE(covered, kHeight);
    }
    EXPECT_EQ(page.tiles.lastFrame().bitmapsMade > 0, change.newBitmaps);
}

INSTANTIATE_TEST_SUITE_P(Changes, WebPageTileChanges, ::testing::ValuesIn(kChanges), vtest::CaseName());

}  // namespace
