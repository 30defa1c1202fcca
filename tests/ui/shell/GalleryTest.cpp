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
#include "platform/ui/CollectionView.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Renderer.h"
#include "tests/platform/ui/UiFixture.h"
#include "ui/shell/BezierPathExtension.h"
#include "ui/shell/Palette.h"
#include "ui/shell/VLMAppShortCutCollectionViewCell.h"
#include "ui/shell/VLMCheckBox.h"
#include "ui/shell/VLMCircleLabel.h"
#include "ui/shell/VLMCollectionViewCell.h"
#include "ui/shell/VLMCollectionViewHeader.h"
#include "ui/shell/VLMCountingLabel.h"
#include "ui/shell/VLMCustomFlowLayout.h"
#include "ui/shell/VLMCustomTriangleView.h"
#include "ui/shell/VLMFailedReloadView.h"
#include "ui/shell/VLMNavigationViewController.h"
#include "ui/shell/VLMRefreshHeader.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using plat::Rect;

fs::path galleryDir() {
    fs::path dir = fs::read_symlink("/proc/self/exe").parent_path() / "gallery" / "shell";
    fs::create_directories(dir);
    return dir;
}

std::shared_ptr<plat::Label> label(const std::string& text, double size, plat::Color color, Rect frame) {
    auto l = std::make_shared<plat::Label>(frame);
    l->setText(text);
    l->setFont(plat::Font::systemFont(size));
    l->setTextColor(color);
    return l;
}

class GalleryTest : public vtest::UiFixture {
protected:
    void SetUp() override {
        vtest::UiFixture::SetUp();
        plat::Image::forgetPlaceholdersDrawn();
    }
    void write(plat::View& view, const std::string& name) {
        const fs::path path = galleryDir() / name;
        ASSERT_TRUE(plat::writeSnapshotPNG(view, path));
        EXPECT_GT(fs::file_size(path), 1000u);
        EXPECT_EQ(plat::Image::placeholdersDrawn(), std::vector<std::string>{})
            << name << " drew placeholders";
        plat::Image::forgetPlaceholdersDrawn();
    }
};

// A screen with a few rows of text below its bar.
class DetailScreen : public VLMViewController {
public:
    void viewDidLoad() override {
        VLMViewController::viewDidLoad();
        view()->setBackgroundColor(paletteBackgroundGrayColor());
        const std::vector<std::string> rows = {"今日油价  92号  7.85 元/升", "空气质量  良  AQI 68", "黄浦江  水质 II 类"};
        for (std::size_t i = 0; i < rows.size(); ++i) {
            auto row = std::make_shared<plat::View>(Rect{0, 80 + 56.0 * i, 375, 55});
            row->setBackgroundColor(paletteWhiteColor());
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
    loop().runFor(0.5s);
    write(*window, "navigation.png");

    auto right = std::make_shared<plat::Button>(Rect{0, 0, 60, 30});
    right->setTitle("编辑", plat::ControlStateNormal);
    detail->customNavigationBar()->setRightButton(right);
    auto segments = std::make_shared<plat::View>(Rect{0, 0, 160, 28});
    segments->setBackgroundColor(paletteWhiteColor().withAlpha(0.3));
    segments->layer()->cornerRadius = 4;
    detail->customNavigationBar()->setTitleView(segments);
    loop().runPending();
    write(*window, "navigation-title-view.png");
}

class CardGrid : public plat::CollectionViewDataSource, public VLMCustomFlowlayoutDelegate {
public:
    struct Card {
        std::shared_ptr<VLMCollectionItem> item;
        std::string title, value;
        plat::Color accent;
    };
    std::vector<std::vector<Card>> sections;

    int numberOfSectionsInCollectionView(plat::CollectionView&) override { return static_cast<int>(sections.size()); }
    int numberOfItemsInSection(plat::CollectionView&, int s) override { return static_cast<int>(sections[s].size()); }
    std::shared_ptr<plat::CollectionViewCell> cellForItemAtIndexPath(plat::CollectionView& view,
                                                                     const plat::IndexPath& path) override {
        auto cell = std::dynamic_pointer_cast<VLMCollectionViewCell>(view.dequeueReusableCell("card", path));
        const Card& card = sections[path.section][path.item()];
        auto content = cell->contentView();
        for (auto sub : std::vector<std::shared_ptr<plat::View>>(content->subviews()))
            if (sub->tag == 7) sub->removeFromSuperview();
        auto title = label(card.title, 13, paletteGrayTextColor(), {12, 12, 200, 20});
        auto value = label(card.value, 24, card.accent, {12, 40, 240, 34});
        title->tag = value->tag = 7;
        content->addSubview(title);
        content->addSubview(value);
        cell->setBackgroundColor(paletteWhiteColor());
        cell->setBorder(10);
        return cell;
    }
    std::shared_ptr<plat::CollectionReusableView> viewForSupplementaryElementOfKind(plat::CollectionView& view,
                                                                                    const std::string& kind,
                                                                                    const plat::IndexPath& path) override {
        auto header = view.dequeueReusableSupplementaryView(kind, VLMCollectionViewHeader::kReuseIdentifier, path);
        for (auto sub : std::vector<std::shared_ptr<plat::View>>(header->subviews())) sub->removeFromSuperview();
        header->addSubview(label(path.section == 0 ? "今日城市" : "生活服务", 14, paletteGrayTextColor(), {12, 0, 300, 36}));
        return header;
    }
    std::shared_ptr<VLMCollectionItem> collectionItemAtIndexPath(const plat::IndexPath& path) override {
        return sections[path.section][path.item()].item;
    }
    double headerHeightForSection(long) override { return 36; }
    double footerHeightForSection(long) override { return 0; }
};

TEST_F(GalleryTest, CardGridWithHeaders) {
    auto grid = std::make_shared<CardGrid>();
    auto units = [](double w, double h) { return std::make_shared<VLMCollectionItem>(w, h); };
    grid->sections = {
        {{units(2, 1), "天气", "晴 23°", paletteOrangeColor()},
         {units(1, 1), "空气", "良 68", paletteGreenColor()},
         {units(1, 1), "油价", "7.85", paletteThemeRedColor()},
         {units(1, 1), "指数", "3012.5", paletteThemeRedColor()},
         {units(1, 1), "路况", "畅通", paletteBlueColor()}},
        {{units(3, 1), "停车场", "空位 128", paletteIndigoColor()},
         {units(1, 1), "彩票", "07 12 19", paletteVioletColor()},
         {units(2, 1), "水质", "II 类", paletteBlueColor()}},
    };
    auto layout = std::make_shared<VLMCustomFlowLayout>();
    layout->delegate = grid;
    auto view = std::make_shared<plat::CollectionView>(Rect{0, 0, 375, 667}, layout);
    view->setBackgroundColor(paletteBackgroundGrayColor());
    view->registerCell("card", [] { return VLMCollectionViewCell::loadFromNib<VLMCollectionViewCell>(); });
    view->registerSupplementaryView(plat::kCollectionElementKindSectionHeader, VLMCollectionViewHeader::kReuseIdentifier,
                                    [] { return std::make_shared<VLMCollectionViewHeader>(); });
    view->setDataSource(std::weak_ptr<plat::CollectionViewDataSource>(grid));
    window->addSubview(view);
    view->reloadData();
    loop().runPending();
    write(*view, "card-grid.png");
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
    std::vector<std::shared_ptr<VLMCountingLabel>> labels;
    for (std::size_t i = 0; i < figures.size(); ++i) {
        const auto& f = figures[i];
        const double y = 20 + 72.0 * i;
        card->addSubview(label(f.caption, 13, paletteGrayTextColor(), {20, y, 200, 18}));
        auto counting = std::make_shared<VLMCountingLabel>(Rect{20, y + 20, 335, 40});
        counting->setFont(plat::Font::boldSystemFont(30));
        counting->setTextColor(f.color);
        counting->prefix = f.prefix;
        counting->suffix = f.suffix;
        counting->setFormat(f.format);
        counting->countToDouble(f.target);
        card->addSubview(counting);
        labels.push_back(counting);
    }
    loop().runFor(1.2s);
    EXPECT_EQ(labels[0]->text(), "3012.53 点");
    write(*card, "counting-label.png");
}

// Curves through one set of chart points, one builder per colour.
class CurvesView : public plat::View {
public:
    using plat::View::View;
    void draw(plat::GraphicsContext& context, const Rect& rect) override {
        plat::View::draw(context, rect);
        const std::vector<plat::Point> points = {{20, 150}, {80, 60}, {140, 110}, {200, 40}, {260, 130}, {340, 70}};
        const std::vector<std::pair<plat::BezierPath, plat::Color>> curves = {
            {linePathWithPoints(points), paletteLightGrayColor()},
            {quadCurvedPathWithPoints(points), paletteOrangeColor()},
            {cubicCurvedPathWithPoints(points), paletteIndigoColor()},
            {smoothCubicCurvedPathWithPoints(points), paletteThemeRedColor()},
        };
        for (auto [path, color] : curves) {
            path.lineWidth = 2;
            context.setStrokeColor(color);
            context.strokePath(path);
        }
    }
};

TEST_F(GalleryTest, WidgetsAndCurves) {
    auto board = std::make_shared<plat::View>(Rect{0, 0, 375, 667});
    board->setBackgroundColor(paletteWhiteColor());

    // Button styles by kind, then the palette's swatches.
    for (long kind = 0; kind <= 4; ++kind) {
        auto button = std::make_shared<plat::Button>(Rect{10 + 72.0 * kind, 10, 64, 32});
        button->setTitle("按钮 " + std::to_string(kind), plat::ControlStateNormal);
        styleButtonWithKind(*button, kind);
        board->addSubview(button);
    }
    const std::vector<plat::Color> swatches = {
        paletteThemeRedColor(), paletteLightRedColor(), paletteOrangeColor(), paletteAmberColor(), paletteYellowColor(),
        paletteCreamColor(), paletteGreenColor(), paletteChartGreenColor(), paletteBlueColor(), paletteIndigoColor(),
        paletteVioletColor(), paletteSlateColor(), paletteDarkSlateColor(), paletteDarkTextColor(), paletteGrayTextColor(),
        paletteLightTextColor(), paletteLightGrayColor(), paletteBorderGrayColor(), paletteBackgroundGrayColor()};
    for (std::size_t i = 0; i < swatches.size(); ++i) {
        auto swatch = std::make_shared<plat::View>(Rect{10 + 36.0 * (i % 10), 52 + 36.0 * (i / 10), 32, 32});
        swatch->setBackgroundColor(swatches[i]);
        board->addSubview(swatch);
    }

    // Check boxes, lottery balls, a triangle, the reload view.
    auto unticked = VLMCheckBox::make("不再提示");
    unticked->setCenter({70, 150});
    auto ticked = VLMCheckBox::make("已选中");
    ticked->checkBox->setSelected(true);
    ticked->setCenter({200, 150});
    board->addSubview(unticked);
    board->addSubview(ticked);
    const std::vector<std::string> balls = {"03", "11", "17", "22", "28", "31", "07", "12"};
    for (std::size_t i = 0; i < balls.size(); ++i) {
        auto ball = std::make_shared<VLMCircleLabel>(Rect{10 + 40.0 * i, 175, 32, 32});
        ball->setText(balls[i]);
        ball->setTextAlignment(plat::TextAlignment::Center);
        ball->setFont(plat::Font::systemFont(14));
        const plat::Color c = i < 6 ? paletteThemeRedColor() : paletteBlueColor();
        ball->setTextColor(c);
        ball->roundedColor = c;
        board->addSubview(ball);
    }
    auto triangle = std::make_shared<VLMCustomTriangleView>(Rect{330, 175, 40, 20});
    triangle->color = paletteThemeRedColor();
    board->addSubview(triangle);
    auto reload = VLMFailedReloadView::make();
    reload->setCenter({187.5, 260});
    board->addSubview(reload);

    // A shortcut tile and the four curve builders.
    auto tile = VLMAppShortCutCollectionViewCell::loadFromNib();
    VLMCollectionItemShortCut item(1, 1);
    item.imageName = "icon_app_weixin";
    item.appName = "微信";
    tile->updateWithItem(item);
    tile->setBorder(15);
    tile->setFrame({10, 320, 125, 137});
    board->addSubview(tile);
    auto curves = std::make_shared<CurvesView>(Rect{0, 470, 375, 190});
    board->addSubview(curves);
    write(*board, "widgets.png");
}

TEST_F(GalleryTest, RefreshHeaderWhilePulling) {
    auto scroll = std::make_shared<plat::ScrollView>(Rect{0, 0, 375, 300});
    scroll->setBackgroundColor(paletteBackgroundGrayColor());
    scroll->setContentSize({375, 1000});
    auto header = VLMRefreshHeader::headerWithRefreshingBlock([] {}, 0);
    scroll->setRefreshHeader(header);
    auto content = std::make_shared<plat::View>(Rect{0, 0, 375, 1000});
    content->setBackgroundColor(paletteWhiteColor());
    content->addSubview(label("下拉刷新的内容", 16, paletteDarkTextColor(), {16, 10, 300, 30}));
    scroll->addSubview(content);
    window->addSubview(scroll);
    scroll->setContentOffset({0, -80});
    header->setFrame({0, 0, 375, 100});
    header->placeSubviews();
    header->setPullingPercent(0.8);
    write(*scroll, "refresh-header.png");
}

}  // namespace
