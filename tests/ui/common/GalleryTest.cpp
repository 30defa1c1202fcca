// Renders the shell's components in their main states into PNG files for people to look at
// (<build>/tests/gallery/common/). Nothing here compares pixels: each render is checked by the texts
// its view tree shows and where they lie, and fails when it drew the placeholder of a named image
// that the image catalogue lacks.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/ScrollView.h"
#include "tests/platform/ui/UiFixture.h"
#include "tools/snapshot/Scenes.h"
#include "ui/common/Palette.h"
#include "ui/common/VLMCountingLabel.h"
#include "ui/common/VLMNavigationViewController.h"
#include "ui/common/VLMRefreshHeader.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using plat::Rect;

// Found from the running executable, not from the working directory, so the pictures land beside
// the test binary wherever it is started. The link under /proc is a Linux feature; where it is
// missing, read_symlink throws.
fs::path galleryDir() {
    fs::path dir = fs::read_symlink("/proc/self/exe").parent_path() / "gallery" / "common";
    // Does nothing when the directories exist, so each render can call it again.
    fs::create_directories(dir);
    return dir;
}

using scenes::label;

// A text the view tree shows, with its label's frame in the rendered view's coordinates.
struct DrawnText {
    std::string text;
    Rect frame;
};

// Walks the tree depth first, parents before children, and converts each label's bounds to the
// coordinates of `root`, so that labels at different depths can be compared directly. An empty
// label adds no entry, but its subviews are still visited.
void collectTexts(const plat::View& view, const plat::View& root, std::vector<DrawnText>& texts) {
    // Leaving here drops the whole subtree: children of a hidden view are not drawn even when they
    // are not marked hidden themselves.
    if (view.isHidden()) return;
    if (const auto* text = dynamic_cast<const plat::Label*>(&view); text && !text->text().empty())
        texts.push_back({text->text(), view.convertRectToView(view.bounds(), &root)});
    for (const auto& child : view.subviews()) collectTexts(*child, root, texts);
}

class GalleryTest : public vtest::UiFixture {
protected:
    void SetUp() override {
        vtest::UiFixture::SetUp();
        // The Image class keeps this list, not the view, so names left by an earlier test would
        // otherwise be charged to this one.
        plat::Image::forgetPlaceholdersDrawn();
    }
    // Renders `view` and reads back the texts it shows; each starts within the render.
    std::vector<DrawnText> write(plat::View& view, const std::string& name) {
        const fs::path path = galleryDir() / name;
        EXPECT_TRUE(plat::writeSnapshotPNG(view, path));
        // Has to follow the snapshot, because drawing is what adds names to the list.
        EXPECT_EQ(plat::Image::placeholdersDrawn(), std::vector<std::string>{})
            << name << " drew placeholders";
        // Cleared again so that a second render in the same test answers only for its own images.
        plat::Image::forgetPlaceholdersDrawn();
        std::vector<DrawnText> texts;
        collectTexts(view, view, texts);
        const Rect bounds = view.bounds();
        for (const auto& t : texts) {
            // Half a point of slack allows for rounding at the left and top. On the right only the
            // start of a label is checked, so a long one may run past the edge, and nothing limits
            // how far down it lies.
            EXPECT_GE(t.frame.origin.x, bounds.origin.x - 0.5) << name << ": " << t.text;
            EXPECT_GE(t.frame.origin.y, bounds.origin.y - 0.5) << name << ": " << t.text;
            EXPECT_LT(t.frame.origin.x, bounds.origin.x + bounds.size.width) << name << ": " << t.text;
        }
        return texts;
    }
    // The frame of the drawn text `text`; fails the test when the render does not show it.
    static Rect frameOf(const std::vector<DrawnText>& texts, const std::string& text) {
        // The whole text must match, prefix and suffix included. When a text is shown twice, the
        // first label in tree order wins.
        auto found =
            std::find_if(texts.begin(), texts.end(), [&](const DrawnText& t) { return t.text == text; });
        EXPECT_NE(found, texts.end()) << "\"" << text << "\" is not drawn";
        // The expectation above does not stop the function, so a missing text must not lead to
        // reading past the end; the caller gets an empty frame instead.
        return found == texts.end() ? Rect{} : found->frame;
    }
};

// A screen with a few rows of text below its bar.
class DetailScreen : public VLMViewController {
public:
    void viewDidLoad() override {
        VLMViewController::viewDidLoad();
        view()->setBackgroundColor(paletteBackgroundGrayColor());
        const std::vector<std::string> rows = {"今日油价  92号  7.85 元/升", "空气质量  良  AQI 68",
                                               "苍澜江  水质 II 类"};
        for (std::size_t i = 0; i < rows.size(); ++i) {
            // Rows are 55 high and start 56 apart, at 80, 136 and 192, so one point of the gray
            // background shows between them as a divider.
            auto row = std::make_shared<plat::View>(Rect{0, 80 + 56.0 * i, 375, 55});
            row->setBackgroundColor(paletteWhiteColor());
            // The frame is relative to the row and starts at its top, so the text's y in the
            // window equals the row's.
            row->addSubview(label(rows[i], 16, paletteDarkTextColor(), {16, 0, 343, 55}));
            view()->addSubview(row);
        }
    }
};

// Renders one screen twice: first with its title as text, then with a view in the title's place
// and a button on the right of the bar.
TEST_F(GalleryTest, NavigationBarOverAPushedScreen) {
    auto root = std::make_shared<VLMViewController>();
    auto stack = VLMNavigationViewController::initWithRootViewController(root);
    root->view()->setBackgroundColor(paletteWhiteColor());
    window->setRootViewController(stack);
    auto detail = std::make_shared<DetailScreen>();
    detail->setTitle("城市服务");
    stack->pushViewController(detail, true);
    // The push is animated. Frames read before it ends could catch the screen on its way in, and
    // the exact positions below would not hold.
    loop().runFor(0.5s);
    auto texts = write(*window, "navigation.png");
    const Rect title = frameOf(texts, "城市服务");
    // 80 is where the first row starts, so the title has to end above the content.
    EXPECT_LT(title.origin.y + title.size.height, 80) << "the title sits in the bar";
    // Compares middles, 187.5 for the 375-point window, with a point of slack for the measured
    // width of the text.
    EXPECT_NEAR(title.origin.x + title.size.width / 2, 375 / 2.0, 1.0) << "the title is centred";
    for (std::size_t i = 0; i < 3; ++i) {
        const Rect row =
            frameOf(texts, std::vector<std::string>{"今日油价  92号  7.85 元/升", "空气质量  良  AQI 68",
                                                    "苍澜江  水质 II 类"}[i]);
        EXPECT_DOUBLE_EQ(row.origin.y, 80 + 56.0 * i);
        EXPECT_DOUBLE_EQ(row.origin.x, 16);
    }

    auto right = std::make_shared<plat::Button>(Rect{0, 0, 60, 30});
    right->setTitle("编辑", plat::ControlStateNormal);
    detail->customNavigationBar()->setRightButton(right);
    auto segments = std::make_shared<plat::View>(Rect{0, 0, 160, 28});
    segments->setBackgroundColor(paletteWhiteColor().withAlpha(0.3));
    segments->layer()->cornerRadius = 4;
    detail->customNavigationBar()->setTitleView(segments);
    // Nothing is animated this time, so running the pending work is enough before drawing again.
    loop().runPending();
    texts = write(*window, "navigation-title-view.png");
    const Rect edit = frameOf(texts, "编辑");
    EXPECT_GT(edit.origin.x, 375 / 2.0) << "the right button's title is on the right of the bar";
    EXPECT_LT(edit.origin.y + edit.size.height, 80);
}

TEST_F(GalleryTest, CardGridWithHeaders) {
    // The scene is built by the snapshot tool's code under this name, so a change there shows up
    // in this render too.
    const auto scene = scenes::makeScene("shell-cards");
    window->addSubview(scene.root);
    loop().runPending();
    // The scene's root is rendered, not the window, so the frames below are relative to that root.
    const auto texts = write(*scene.root, "card-grid.png");
    const Rect header = frameOf(texts, "今日城市");
    const Rect weather = frameOf(texts, "天气");
    const Rect air = frameOf(texts, "空气");
    EXPECT_GT(weather.origin.y, header.origin.y) << "cards lie below their section's header";
    EXPECT_DOUBLE_EQ(air.origin.y, weather.origin.y) << "the first cards share a row";
    // The second card's text starts to the right of where the first card's text ends, in the same
    // row.
    EXPECT_GT(air.origin.x, weather.origin.x + weather.size.width) << "a double-width card comes first";
}

TEST_F(GalleryTest, CountingLabelsAtRest) {
    auto card = std::make_shared<plat::View>(Rect{0, 0, 375, 240});
    card->setBackgroundColor(paletteWhiteColor());
    // The target is a double even for "%d", and the label must still print 88000 without decimals.
    struct Figure {
        std::string caption, prefix, suffix, format;
        double target;
        plat::Color color;
    };
    const std::vector<Figure> figures = {
        {"城市指数", "", " 点", "%.2f", 3012.53, paletteThemeRedColor()},
        {"92号汽油", "¥", " 元/升", "%.2f", 7.85, paletteOrangeColor()},
        {"车牌均价", "", " 元", "%d", 88000, paletteBlueColor()},
    };
    std::vector<std::shared_ptr<VLMCountingLabel>> labels;
    for (std::size_t i = 0; i < figures.size(); ++i) {
        const auto& f = figures[i];
        // A caption sits at y and its figure 20 below it. With steps of 72 the captions land at
        // 20, 92 and 164 and the figures at 40, 112 and 184, the numbers checked at the end.
        const double y = 20 + 72.0 * i;
        card->addSubview(label(f.caption, 13, paletteGrayTextColor(), {20, y, 200, 18}));
        auto counting = std::make_shared<VLMCountingLabel>(Rect{20, y + 20, 335, 40});
        counting->setFont(plat::Font::boldSystemFont(30));
        counting->setTextColor(f.color);
        // Prefix, suffix and format are set before the count starts, so that the texts it produces
        // can use them.
        counting->prefix = f.prefix;
        counting->suffix = f.suffix;
        counting->setFormat(f.format);
        counting->countToDouble(f.target);
        card->addSubview(counting);
        labels.push_back(counting);
    }
    // The counts must be over before the render, or the labels would show values on the way and
    // the exact texts below would not be found.
    loop().runFor(1.2s);
    EXPECT_EQ(labels[0]->text(), "3012.53 点");
    const auto texts = write(*card, "counting-label.png");
    for (std::size_t i = 0; i < figures.size(); ++i)
        EXPECT_DOUBLE_EQ(frameOf(texts, figures[i].caption).origin.y, 20 + 72.0 * i);
    EXPECT_DOUBLE_EQ(frameOf(texts, "3012.53 点").origin.y, 40);
    EXPECT_DOUBLE_EQ(frameOf(texts, "¥7.85 元/升").origin.y, 112);
    EXPECT_DOUBLE_EQ(frameOf(texts, "88000 元").origin.y, 184);
}

TEST_F(GalleryTest, WidgetsAndCurves) {
    const auto scene = scenes::makeScene("shell-widgets");
    // The scene is rendered without being added to a window.
    const auto texts = write(*scene.root, "widgets.png");
    // The returned frame is dropped on purpose: frameOf itself fails the test when a text is
    // missing.
    for (const char* text : {"不再提示", "已选中", "地铁"}) frameOf(texts, text);
}

// Poses the header by hand, not with a finger: offset, frame, placement and pulling percent are
// set directly, so the render shows one fixed moment of a pull.
TEST_F(GalleryTest, RefreshHeaderWhilePulling) {
    auto scroll = std::make_shared<plat::ScrollView>(Rect{0, 0, 375, 300});
    scroll->setBackgroundColor(paletteBackgroundGrayColor());
    scroll->setContentSize({375, 1000});
    // The block is empty because the header stays idle here and no refresh is started.
    auto header = VLMRefreshHeader::headerWithRefreshingBlock([] {}, VLMRefreshHeader::Style::Red);
    scroll->setRefreshHeader(header);
    auto content = std::make_shared<plat::View>(Rect{0, 0, 375, 1000});
    content->setBackgroundColor(paletteWhiteColor());
    content->addSubview(label("下拉刷新的内容", 16, paletteDarkTextColor(), {16, 10, 300, 30}));
    scroll->addSubview(content);
    window->addSubview(scroll);
    // An offset of -80 moves the visible area up by 80. The content looks pulled down, yet its own
    // coordinates stay the same, which is why its text is still expected at y = 10.
    scroll->setContentOffset({0, -80});
    // The y of 0 does not last: by the checks below the header has followed the offset to -80, and
    // its height of 100 puts its lower edge at -80 + 100 = 20.
    header->setFrame({0, 0, 375, 100});
    header->placeSubviews();
    header->setPullingPercent(0.8);
    const auto texts = write(*scroll, "refresh-header.png");
    EXPECT_DOUBLE_EQ(frameOf(texts, "下拉刷新的内容").origin.y, 10);
    // The header sits at the top of the visible area, above the content pulled down, and shows the
    // idle frame that four fifths of the pull pick, still, below its top inset.
    EXPECT_EQ(header->superview(), scroll);
    EXPECT_DOUBLE_EQ(header->frame().y(), scroll->contentOffset().y);
    EXPECT_DOUBLE_EQ(header->frame().maxY(), 20);
    EXPECT_EQ(header->state(), plat::RefreshState::Idle);
    auto frames = header->gifView();
    EXPECT_EQ(frames->superview(), header);
    EXPECT_FALSE(frames->isHidden());
    EXPECT_FALSE(frames->isAnimating());
    EXPECT_DOUBLE_EQ(frames->frame().y(), VLMRefreshHeader::kImageTopInset);
    const auto& idle = header->stateImages.at(plat::RefreshState::Idle);
    ASSERT_EQ(idle.size(), static_cast<std::size_t>(VLMRefreshHeader::kIdleFrameCount));
    // Compares with the stored image itself, so a neighbouring frame that looks alike would not
    // pass.
    EXPECT_EQ(frames->image(), idle[12]);
}

}  // namespace
