// Renders the shell's components in their main states into PNG files for people to look at
// (<build>/tests/gallery/shell/). Nothing here compares pixels; a render fails when it drew the
// placeholder of a named image that the image catalogue lacks.
#include <gtest/gtest.h>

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
#include "ui/shell/Palette.h"
#include "ui/shell/VLMCountingLabel.h"
#include "ui/shell/VLMNavigationViewController.h"
#include "ui/shell/VLMRefreshHeader.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using plat::Rect;

fs::path galleryDir() {
    // Follows the link to the running test binary, so the pictures land beside it whatever the
    // working directory is. Creating the folders again on a later call does no harm.
    fs::path dir = fs::read_symlink("/proc/self/exe").parent_path() / "gallery" / "shell";
    fs::create_directories(dir);
    return dir;
}

using scenes::label;

class GalleryTest : public vtest::UiFixture {
protected:
    void SetUp() override {
        vtest::UiFixture::SetUp();
        // The list of drawn placeholders is shared by the whole process, so names left by an
        // earlier test would otherwise fail this one.
        plat::Image::forgetPlaceholdersDrawn();
    }
    // Draws the view into a PNG file, then checks that a file of some size came out and that no
    // placeholder was drawn on the way.
    void write(plat::View& view, const std::string& name) {
        const fs::path path = galleryDir() / name;
        ASSERT_TRUE(plat::writeSnapshotPNG(view, path));
        EXPECT_GT(fs::file_size(path), 1000u);
        // Compared with an empty list instead of tested for emptiness, so a failure prints the
        // names of the lacking images.
        EXPECT_EQ(plat::Image::placeholdersDrawn(), std::vector<std::string>{})
            << name << " drew placeholders";
        // Cleared again for tests that write twice, so that a second picture does not answer for
        // the first one's placeholders.
        plat::Image::forgetPlaceholdersDrawn();
    }
};

// A screen with a few rows of text below its bar.
class DetailScreen : public VLMViewController {
public:
    void viewDidLoad() override {
        VLMViewController::viewDidLoad();
        view()->setBackgroundColor(paletteBackgroundGrayColor());
        const std::vector<std::string> rows = {"今日油价  92号  7.85 元/升", "空气质量  良  AQI 68",
                                               "黄浦江  水质 II 类"};
        for (std::size_t i = 0; i < rows.size(); ++i) {
            // Rows start at 80, 136 and 192. Each is 55 high in steps of 56, so one point of the
            // gray background shows between them as a separator.
            auto row = std::make_shared<plat::View>(Rect{0, 80 + 56.0 * i, 375, 55});
            row->setBackgroundColor(paletteWhiteColor());
            // The text is inset by 16 on both sides: 16 + 343 + 16 is the row's 375.
            row->addSubview(label(rows[i], 16, paletteDarkTextColor(), {16, 0, 343, 55}));
            view()->addSubview(row);
        }
    }
};

TEST_F(GalleryTest, NavigationBarOverAPushedScreen) {
    auto root = std::make_shared<VLMViewController>();
    auto stack = VLMNavigationViewController::initWithRootViewController(root);
    root->view()->setBackgroundColor(paletteWhiteColor());
    window->setRootViewController(stack);
    auto detail = std::make_shared<DetailScreen>();
    detail->setTitle("城市服务");
    stack->pushViewController(detail, true);
    // The push is animated; the picture is taken after it has ended, not halfway through.
    loop().runFor(0.5s);
    write(*window, "navigation.png");

    auto right = std::make_shared<plat::Button>(Rect{0, 0, 60, 30});
    right->setTitle("编辑", plat::ControlStateNormal);
    detail->customNavigationBar()->setRightButton(right);
    auto segments = std::make_shared<plat::View>(Rect{0, 0, 160, 28});
    segments->setBackgroundColor(paletteWhiteColor().withAlpha(0.3));
    segments->layer()->cornerRadius = 4;
    // The screen keeps its title, so the second picture shows the bar with a title view set over
    // it and a button on the right.
    detail->customNavigationBar()->setTitleView(segments);
    loop().runPending();
    write(*window, "navigation-title-view.png");
}

TEST_F(GalleryTest, CardGridWithHeaders) {
    const auto scene = scenes::makeScene("shell-cards");
    // The card grid is put into the window and pending work is run before the picture is taken.
    // The widget scene below is drawn as makeScene returns it.
    window->addSubview(scene.root);
    loop().runPending();
    write(*scene.root, "card-grid.png");
}

TEST_F(GalleryTest, CountingLabelsAtRest) {
    auto card = std::make_shared<plat::View>(Rect{0, 0, 375, 240});
    card->setBackgroundColor(paletteWhiteColor());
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
    // Keeps the labels by their own type, since the text of the first is checked after the count.
    std::vector<std::shared_ptr<VLMCountingLabel>> labels;
    for (std::size_t i = 0; i < figures.size(); ++i) {
        const auto& f = figures[i];
        // Captions start at 20, 92 and 164, each with its number 20 below. The last number ends at
        // 164 + 20 + 40 = 224, inside the card's 240.
        const double y = 20 + 72.0 * i;
        card->addSubview(label(f.caption, 13, paletteGrayTextColor(), {20, y, 200, 18}));
        auto counting = std::make_shared<VLMCountingLabel>(Rect{20, y + 20, 335, 40});
        counting->setFont(plat::Font::boldSystemFont(30));
        counting->setTextColor(f.color);
        // Prefix, suffix and format are set before the count starts, so the texts it produces have
        // them from the beginning.
        counting->prefix = f.prefix;
        counting->suffix = f.suffix;
        counting->setFormat(f.format);
        counting->countToDouble(f.target);
        card->addSubview(counting);
        labels.push_back(counting);
    }
    // Long enough for the counts to finish. Sooner, a label could still show a number on the way
    // to its target.
    loop().runFor(1.2s);
    // Prefix, formatted number and suffix joined: nothing, "3012.53" from "%.2f", and " 点".
    EXPECT_EQ(labels[0]->text(), "3012.53 点");
    write(*card, "counting-label.png");
}

TEST_F(GalleryTest, WidgetsAndCurves) {
    const auto scene = scenes::makeScene("shell-widgets");
    write(*scene.root, "widgets.png");
}

TEST_F(GalleryTest, RefreshHeaderWhilePulling) {
    auto scroll = std::make_shared<plat::ScrollView>(Rect{0, 0, 375, 300});
    scroll->setBackgroundColor(paletteBackgroundGrayColor());
    scroll->setContentSize({375, 1000});
    // The block is empty because the picture needs no refresh to happen.
    auto header = VLMRefreshHeader::headerWithRefreshingBlock([] {}, 0);
    scroll->setRefreshHeader(header);
    auto content = std::make_shared<plat::View>(Rect{0, 0, 375, 1000});
    content->setBackgroundColor(paletteWhiteColor());
    content->addSubview(label("下拉刷新的内容", 16, paletteDarkTextColor(), {16, 10, 300, 30}));
    scroll->addSubview(content);
    window->addSubview(scroll);
    // A negative offset stands for the finger's pull. The header's frame and percentage are set by
    // hand after it, so the picture shows these values whatever the offset did to the header; 0.8
    // agrees with 80 points of its height of 100.
    scroll->setContentOffset({0, -80});
    header->setFrame({0, 0, 375, 100});
    header->placeSubviews();
    header->setPullingPercent(0.8);
    write(*scroll, "refresh-header.png");
}

}  // namespace
